// Grid geometry: the squares' rectangles in a client area, to the pixel.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "game/rules.h"

namespace game {
namespace {

GridParams game_grid(int width, int height, int cells) {
  const GridShape shape = grid_shape(cells);
  GridParams p;
  p.client_width = width;
  p.client_height = height;
  p.count = cells;
  p.rows = shape.rows;
  p.columns = shape.columns;
  p.gap_x = shape.gap;
  p.gap_y = shape.gap;
  return p;
}

// Every square of a full grid, from the lefts of its columns and the tops of its rows.
std::vector<Rect> full_grid(const std::vector<int>& lefts, const std::vector<int>& tops, int width,
                            int height) {
  std::vector<Rect> rects;
  for (const int top : tops) {
    for (const int left : lefts) rects.push_back({left, top, width, height});
  }
  return rects;
}

TEST(LayoutGrid, WorkedExamples) {
  struct Case {
    int width, height, cells;
    std::vector<int> lefts, tops;
    int square_width, square_height;
  };
  const Case cases[] = {
      {635, 650, 6, {50, 231, 413}, {310, 460}, 171, 140},
      {635,
       650,
       90,
       {50, 103, 157, 210, 264, 317, 371, 425, 478, 532},
       {310, 342, 374, 407, 439, 471, 504, 536, 568},
       52,
       31},
      {800, 700, 6, {50, 286, 523}, {310, 485}, 226, 165},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", " << c.cells);
    EXPECT_EQ(layout_grid(game_grid(c.width, c.height, c.cells)),
              full_grid(c.lefts, c.tops, c.square_width, c.square_height));
  }
}

// For every grid of the game and a few window sizes: no overlap, the space between neighbours
// is the gap or one more, and the grid ends at the far margin or one pixel before it.
TEST(LayoutGrid, GapsAndEdgesOfEveryGameGrid) {
  const int sizes[][2] = {{635, 650}, {800, 700}, {1024, 768}, {1920, 1080}, {641, 977}};
  for (const auto& size : sizes) {
    for (int level = 1; level <= 90; level = cell_count_for_level(level) + 1) {
      const int cells = cell_count_for_level(level);
      const GridParams p = game_grid(size[0], size[1], cells);
      SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << ", " << cells);
      const std::vector<Rect> rects = layout_grid(p);
      ASSERT_EQ(rects.size(), static_cast<std::size_t>(cells));
      EXPECT_EQ(rects.front().left, 50);
      EXPECT_EQ(rects.front().top, 310);
      for (int k = 0; k < cells; ++k) {
        const Rect& r = rects[k];
        const int column = k % p.columns;
        const int row = k / p.columns;
        if (column + 1 < p.columns) {
          const int space = rects[k + 1].left - (r.left + r.width);
          EXPECT_TRUE(space == p.gap_x || space == p.gap_x + 1) << "square " << k + 1;
          EXPECT_EQ(rects[k + 1].top, r.top);
        } else {
          const int right = r.left + r.width;
          EXPECT_TRUE(right == size[0] - 50 || right == size[0] - 51) << "square " << k + 1;
        }
        if (row + 1 < p.rows) {
          const int space = rects[k + p.columns].top - (r.top + r.height);
          EXPECT_TRUE(space == p.gap_y || space == p.gap_y + 1) << "square " << k + 1;
        } else {
          const int bottom = r.top + r.height;
          EXPECT_TRUE(bottom == size[1] - 50 || bottom == size[1] - 51) << "square " << k + 1;
        }
      }
    }
  }
}

TEST(LayoutGrid, CountsOtherThanTheFullGrid) {
  const std::vector<Rect> full = layout_grid(game_grid(635, 650, 9));
  ASSERT_EQ(full.size(), 9u);

  GridParams p = game_grid(635, 650, 9);
  p.count = 7;  // fills the first two rows and one square of the third
  EXPECT_EQ(layout_grid(p), std::vector<Rect>(full.begin(), full.begin() + 7));
  p.count = 1;
  EXPECT_EQ(layout_grid(p), std::vector<Rect>(full.begin(), full.begin() + 1));
  p.count = 10;  // no tenth cell: only the grid is placed
  EXPECT_EQ(layout_grid(p), full);
  p.count = INT_MAX;
  EXPECT_EQ(layout_grid(p), full);
}

TEST(LayoutGrid, NothingToPlace) {
  struct Case {
    int count, rows, columns;
  };
  const Case cases[] = {{0, 2, 3},  {-4, 2, 3},      {6, 0, 3},       {6, 2, 0},
                        {6, -1, 3}, {6, 2, INT_MIN}, {INT_MIN, 2, 3}, {1, 0, 0}};
  for (const Case& c : cases) {
    GridParams p = game_grid(635, 650, 6);
    p.count = c.count;
    p.rows = c.rows;
    p.columns = c.columns;
    EXPECT_TRUE(layout_grid(p).empty()) << c.count << " in " << c.rows << "x" << c.columns;
  }
}

// A client area too small for the margins and gaps: sizes stop at 0, places still follow the
// arithmetic (the cell size is negative, so later columns move left).
TEST(LayoutGrid, TooSmallClientAreas) {
  const int sizes[][2] = {{0, 0}, {1, 1}, {100, 360}, {109, 369}, {-500, -500}, {INT_MIN, INT_MIN}};
  for (const auto& size : sizes) {
    for (const int cells : {6, 90}) {
      SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << ", " << cells);
      const std::vector<Rect> rects = layout_grid(game_grid(size[0], size[1], cells));
      ASSERT_EQ(rects.size(), static_cast<std::size_t>(cells));
      for (const Rect& r : rects) {
        EXPECT_EQ(r.width, 0);
        EXPECT_EQ(r.height, 0);
      }
      EXPECT_EQ(rects.front().left, 50);
      EXPECT_EQ(rects.front().top, 310);
    }
  }
  // 2x3 in 100x360: cw = -20/3, so the columns step by 10 - 6.67 = 3.33 pixels.
  const std::vector<Rect> rects = layout_grid(game_grid(100, 360, 6));
  EXPECT_EQ(rects[1], (Rect{53, 310, 0, 0}));
  EXPECT_EQ(rects[2], (Rect{56, 310, 0, 0}));
  EXPECT_EQ(rects[3], (Rect{50, 315, 0, 0}));  // ch = (360 - 360 - 10) / 2 = -5
  // One pixel more each way and the sizes just reach 0 and 1.
  const std::vector<Rect> edge = layout_grid(game_grid(121, 372, 6));
  EXPECT_EQ(edge[0], (Rect{50, 310, 0, 1}));
}

// Values far beyond any window: sizes and places clamp into int range.
TEST(LayoutGrid, HugeValuesClampIntoIntRange) {
  GridParams p;
  p.client_width = INT_MAX;  // cw = 2^31 - 1, which rounds up to 2^31 as a float
  p.client_height = INT_MAX;
  p.count = 2;
  p.rows = 1;
  p.columns = 1;
  p.side_margin = 0;
  p.top_margin = 0;
  p.bottom_margin = 0;
  std::vector<Rect> rects = layout_grid(p);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (Rect{0, 0, INT_MAX, INT_MAX}));

  // Three columns whose second step reaches past INT_MAX; cw = (2^31 + 1) / 3 as a float.
  p.count = 3;
  p.columns = 3;
  p.side_margin = INT_MIN;
  p.gap_x = INT_MAX;
  rects = layout_grid(p);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0].left, INT_MIN);
  EXPECT_EQ(rects[1].left, 715827903);  // -2^31 + 715827904 + (2^31 - 1)
  EXPECT_EQ(rects[2].left, INT_MAX);
  EXPECT_EQ(rects[0].width, 715827904);

  // The other extreme: a negative cell size, columns running off to the left.
  p.side_margin = INT_MAX;
  p.gap_x = INT_MIN;
  p.client_width = INT_MIN;
  p.top_margin = INT_MAX;
  p.bottom_margin = INT_MAX;
  rects = layout_grid(p);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0].left, INT_MAX);
  EXPECT_EQ(rects[2].left, INT_MIN);
  for (const Rect& r : rects) {
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
    EXPECT_EQ(r.top, INT_MAX);
  }
}

}  // namespace
}  // namespace game
