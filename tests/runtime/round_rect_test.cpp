// The round-rect region a window's shape is made of, drawn as sketches: '#' a pixel inside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "round_rect.h"

namespace {

// Rows of `width` characters from (left, top), '#' where a band covers the pixel.
std::vector<std::string> sketch(const std::vector<rt::Rect>& bands, int left, int top, int width,
                                int height) {
  std::vector<std::string> rows(static_cast<std::size_t>(height), std::string(width, '.'));
  for (const rt::Rect& b : bands)
    for (int y = b.top; y < b.bottom(); ++y)
      for (int x = b.left; x < b.right(); ++x) {
        if (x < left || y < top || x >= left + width || y >= top + height) return {"outside"};
        rows[y - top][x - left] = '#';
      }
  return rows;
}

TEST(RoundRectRegion, CornersFollowTheEllipse) {
  // The box reaches one pixel short of right and bottom; wider ellipses cut deeper, and one
  // larger than the box is clamped to it (a circle of five pixels).
  EXPECT_EQ(sketch(rt::round_rect_region(0, 0, 11, 9, 7, 7), 0, 0, 11, 9),
            (std::vector<std::string>{"...####....",  //
                                      ".########..",  //
                                      ".########..",  //
                                      "##########.",  //
                                      "##########.",  //
                                      ".########..",  //
                                      ".########..",  //
                                      "...####....",  //
                                      "..........."}));
  EXPECT_EQ(sketch(rt::round_rect_region(2, 1, 8, 7, 40, 40), 2, 1, 5, 5),
            (std::vector<std::string>{"..#..",  //
                                      ".###.",  //
                                      "#####",  //
                                      ".###.",  //
                                      "..#.."}));
  // An ellipse of one pixel cuts nothing.
  EXPECT_EQ(rt::round_rect_region(5, 7, 9, 10, 1, 1), (std::vector<rt::Rect>{{5, 7, 3, 2}}));
}

TEST(RoundRectRegion, ThreeByThreeCutsOnePixelAtEachCorner) {
  // The window's shape: the region of w + 1 x h + 1 is the window's own pixels less its corners,
  // in three bands.
  EXPECT_EQ(rt::round_rect_region(0, 0, 636, 651, 3, 3),
            (std::vector<rt::Rect>{{1, 0, 633, 1}, {0, 1, 635, 648}, {1, 649, 633, 1}}));
  EXPECT_EQ(sketch(rt::round_rect_region(0, 0, 5, 4, 3, 3), 0, 0, 4, 3),
            (std::vector<std::string>{".##.",  //
                                      "####",  //
                                      ".##."}));
}

TEST(RoundRectRegion, ABoxWithoutPixelsIsEmpty) {
  EXPECT_TRUE(rt::round_rect_region(0, 0, 1, 1, 3, 3).empty());
  EXPECT_TRUE(rt::round_rect_region(10, 10, 5, 20, 3, 3).empty());
  EXPECT_TRUE(rt::round_rect_region(0, 0, 100, 0, 3, 3).empty());
}

}  // namespace
