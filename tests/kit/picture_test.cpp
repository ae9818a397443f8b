// EX picture boxes with their skin panels, the runner's picture box and the drawing board.
#include "assets/pictures.h"
#include "support.h"

namespace {

using kit_test::Canvas;
using kit_test::count;
using kit_test::count_in;
using kit_test::count_outside;
using kit_test::drawn;
using kit_test::near;
using rt::Rect;
using rt::Rgba;

constexpr Rgba red{255, 0, 0, 255};
constexpr Rgba blue{0, 0, 255, 255};
// The ground the runner box and an uncoloured drawing board show.
constexpr Rgba face = rt::kit::button_face;

class PictureTest : public kit_test::KitTest {};

TEST_F(PictureTest, NineSliceKeepsCornersAndStretchesTheMiddle) {
  // 9 x 9: a red 3-pixel frame with blue corners, green inside.
  const auto source_png = kit_test::make_png(9, 9, [](cairo_t* cr) {
    rt::kit::detail::fill_rect(cr, {0, 0, 9, 9}, red);
    rt::kit::detail::fill_rect(cr, {3, 3, 3, 3}, {0, 255, 0, 255});
    for (const auto& [x, y] : {std::pair{0, 0}, {6, 0}, {0, 6}, {6, 6}}) {
      rt::kit::detail::fill_rect(cr, {x, y, 3, 3}, blue);
    }
  });
  cairo_surface_t* source = rt::kit::detail::picture(source_png);
  ASSERT_NE(source, nullptr);
  Canvas canvas(40, 30);
  const Rect dest{2, 2, 36, 26};
  // Corners of 3 pixels are kept as they are, edges are stretched one way and the middle both
  // ways. A 36 x 26 dest gives a 30 x 20 middle, 600 green pixels, and 30 x 3 = 90 red pixels on
  // the top edge.
  rt::kit::detail::paint_nine_slice(canvas.cr.get(), source, dest, 3);

  EXPECT_EQ(count_outside(canvas.surface.get(), dest, drawn), 0);
  // Corners at the dest's four corners: x at 2 and 2 + 36 - 3 = 35, y at 2 and 2 + 26 - 3 = 25.
  for (const Rect& corner :
       {Rect{2, 2, 3, 3}, Rect{35, 2, 3, 3}, Rect{2, 25, 3, 3}, Rect{35, 25, 3, 3}}) {
    EXPECT_EQ(count_in(canvas.surface.get(), corner, [](Rgba p) { return near(p, blue); }), 9);
  }
  EXPECT_EQ(count_in(canvas.surface.get(), {5, 2, 30, 3}, [](Rgba p) { return near(p, red); }), 90);
  EXPECT_EQ(count_in(canvas.surface.get(), {5, 5, 30, 20},
                     [](Rgba p) {
                       return near(p, {0, 255, 0, 255});
                     }),
            600);
}

TEST_F(PictureTest, PictureExFillsTheBoxInsideItsPanel) {
  const auto picture = kit_test::solid_png(30, 20, blue);
  struct Case {
    rt::Panel panel;
    int inset;
  };
  for (const Case c :
       {Case{rt::Panel::none, 0}, Case{rt::Panel::grey, 2}, Case{rt::Panel::curved, 3}}) {
    // The picture fills the rect less the panel's inset on every side: with grey, 56 - 2 * 2 = 52
    // pixels square.
    ASSERT_EQ(rt::kit::detail::panel_inset(c.panel), c.inset);
    const Rect rect{10, 10, 56, 56};
    Canvas canvas(80, 80);
    rt::kit::paint_picture_ex(canvas.cr.get(), rect, picture, c.panel);
    const Rect inner{rect.left + c.inset, rect.top + c.inset, rect.width - 2 * c.inset,
                     rect.height - 2 * c.inset};
    SCOPED_TRACE(c.inset);
    EXPECT_EQ(count_in(canvas.surface.get(), inner, [](Rgba p) { return near(p, blue); }),
              inner.width * inner.height);
    EXPECT_EQ(count_outside(canvas.surface.get(), rect, drawn), 0);
    if (c.panel != rt::Panel::none) {
      // The panel shows in the inset ring.
      EXPECT_GT(count_outside(canvas.surface.get(), inner, drawn), 0);
      // In the ring between rect and inner only the panel shows; no blue reaches it.
      EXPECT_EQ(count_outside(canvas.surface.get(), inner, [](Rgba p) { return near(p, blue); }),
                0);
    }
  }
}

// The panels are small pictures stretched as nine slices: a large box keeps the grey panel's
// 1-pixel border at the edge and its light fill inside, the fill's colour exact to the stored
// (premultiplied) unit.
TEST_F(PictureTest, GreyPanelKeepsItsBorderOnALargeBox) {
  // A fully transparent picture, so only the panel is seen.
  const auto nothing = kit_test::make_png(4, 4, [](cairo_t*) {});
  Canvas canvas(400, 532);
  rt::kit::paint_picture_ex(canvas.cr.get(), {0, 0, 400, 532}, nothing, rt::Panel::grey);
  const Rgba border{154, 154, 154, 255};
  // Edge midpoints carry the border colour within 6 per channel; at the centre the stored bytes
  // must equal the fill premultiplied, exactly.
  for (const auto& [x, y] : {std::pair{200, 0}, {0, 266}, {399, 266}, {200, 531}}) {
    EXPECT_TRUE(near(canvas.at(x, y), border, 6)) << x << "," << y;
  }
  EXPECT_EQ(kit_test::stored(canvas.surface.get(), 200, 266),
            kit_test::premultiplied({193, 195, 197, 179}));
}

TEST_F(PictureTest, RunnerBoxShowsButtonFaceWherePictureIsTransparent) {
  // Left half transparent, right half opaque blue, a half-transparent red strip at the bottom.
  const auto runner = kit_test::make_png(40, 40, [](cairo_t* cr) {
    rt::kit::detail::fill_rect(cr, {20, 0, 20, 30}, blue);
    rt::kit::detail::fill_rect(cr, {0, 30, 40, 10}, {255, 0, 0, 128});
  });
  const Rect rect{5, 6, 80, 88};
  Canvas canvas(100, 100);
  rt::kit::paint_picture_box(canvas.cr.get(), rect, runner);

  EXPECT_EQ(count_outside(canvas.surface.get(), rect, drawn), 0);
  // The 40 x 40 picture is stretched to 80 x 88 from (5, 6). (10, 10) maps to x 2.5, on the
  // transparent half; (80, 10) maps to x 37.5, on the blue half; (40, 90) maps to y about 38, in
  // the red strip.
  EXPECT_TRUE(near(canvas.at(10, 10), face));
  EXPECT_TRUE(near(canvas.at(80, 10), blue));
  EXPECT_TRUE(near(canvas.at(40, 90), {248, 120, 120, 255}, 4));  // red at half over the face
  // The face under the picture leaves every pixel of the box opaque.
  EXPECT_EQ(count_in(canvas.surface.get(), rect, [](Rgba p) { return p.a == 255; }), 80 * 88);
}

TEST_F(PictureTest, RealRunnerStandsOnButtonFaceAtEverySize) {
  // Three sizes, one of them only a pixel off the first; each must show the face in its corner and
  // the runner over at least a twentieth of the box.
  for (const Rect rect : {Rect{0, 0, 80, 88}, Rect{0, 0, 380, 388}, Rect{0, 0, 81, 89}}) {
    Canvas canvas(rect.width, rect.height);
    rt::kit::paint_picture_box(canvas.cr.get(), rect, assets::runner());
    EXPECT_TRUE(near(canvas.at(0, 0), face)) << rect.width;
    EXPECT_GT(count_in(canvas.surface.get(), rect, [](Rgba p) { return !near(p, face, 10); }),
              rect.width * rect.height / 20)
        << "the runner shows";
  }
}

TEST_F(PictureTest, RunnerCopiesGoWhenIdleAndComeBackTheSame) {
  // Sizes of a run in the order it shows them; it starts with the first.
  const std::vector<Rect> run{{0, 0, 100, 108}, {0, 0, 380, 388}, {0, 0, 290, 298}};
  const auto paint = [](const Rect& r) {
    Canvas canvas(r.width, r.height);
    rt::kit::paint_picture_box(canvas.cr.get(), r, assets::runner());
    std::vector<Rgba> pixels;
    for (int y = 0; y < r.height; ++y) {
      for (int x = 0; x < r.width; ++x) pixels.push_back(canvas.at(x, y));
    }
    return pixels;
  };
  std::vector<std::vector<Rgba>> first_run;
  for (const Rect& r : run) first_run.push_back(paint(r));
  // The bytes the picture-box copies take once all three sizes have been painted.
  const std::size_t held = rt::kit::detail::picture_box_copy_bytes();

  rt::kit::detail::drop_picture_box_copies();
  // After the drop only the 100 x 108 copy stays, at 4 bytes a pixel: 100 * 4 * 108 = 43200 bytes.
  EXPECT_EQ(rt::kit::detail::picture_box_copy_bytes(), std::size_t{100 * 4 * 108})
      << "only the copy a run starts with stays";
  // The next run's first tick has the workers make the others, from one decode of the picture.
  EXPECT_EQ(paint(run[0]), first_run[0]);
  // Waits for the copies being made before the other two sizes are painted; afterwards the bytes
  // held must match the first run's.
  rt::kit::detail::finish_coming_pictures();
  EXPECT_EQ(paint(run[1]), first_run[1]);
  EXPECT_EQ(paint(run[2]), first_run[2]);
  EXPECT_EQ(rt::kit::detail::picture_box_copy_bytes(), held);
}

TEST_F(PictureTest, DrawingBoardFrameLiesInsideItsRectangle) {
  const Rect rect{10, 12, 48, 38};
  // The frame is board_frame_width pixels on each side; the fill lies inside it.
  const int f = rt::kit::board_frame_width;
  const Rect inner{rect.left + f, rect.top + f, rect.width - 2 * f, rect.height - 2 * f};
  // A Colour packs red in the low byte, then green, then blue: here 255, 128, 0.
  const rt::Colour orange = 255 | 128 << 8 | 0 << 16;
  Canvas canvas(70, 70);
  rt::kit::paint_drawing_board(canvas.cr.get(), rect, orange);

  EXPECT_EQ(count_outside(canvas.surface.get(), rect, drawn), 0);
  EXPECT_EQ(count_in(canvas.surface.get(), inner,
                     [](Rgba p) {
                       return p == Rgba{255, 128, 0, 255};
                     }),
            inner.width * inner.height);
  // The same count over the whole rect shows that no pixel of the frame has the fill colour.
  EXPECT_EQ(count_in(canvas.surface.get(), rect,
                     [](Rgba p) {
                       return p == Rgba{255, 128, 0, 255};
                     }),
            inner.width * inner.height);
  // Raised: light on the top and left, dark on the bottom and right.
  const Rgba top = canvas.at(30, rect.top), left = canvas.at(rect.left, 30);
  const Rgba bottom = canvas.at(30, rect.bottom() - 1), right = canvas.at(rect.right() - 1, 30);
  EXPECT_GT(top.r, bottom.r + 60);
  EXPECT_GT(left.r, right.r + 60);
  // The second ring is raised too, by a smaller margin.
  EXPECT_GT(canvas.at(30, rect.top + 1).r, canvas.at(30, rect.bottom() - 2).r + 40);
}

TEST_F(PictureTest, DrawingBoardWithoutColourAndEmptyBoards) {
  Canvas canvas(60, 60);
  // Without a colour the board shows the button face; zero and negative sizes below must draw
  // nothing.
  rt::kit::paint_drawing_board(canvas.cr.get(), {0, 0, 20, 20}, std::nullopt);
  EXPECT_EQ(canvas.at(10, 10), face);
  for (const Rect empty : {Rect{30, 30, 0, 10}, Rect{30, 30, 10, 0}, Rect{30, 30, -5, 10}}) {
    rt::kit::paint_drawing_board(canvas.cr.get(), empty, 0x00ff00);
  }
  EXPECT_EQ(count_outside(canvas.surface.get(), {0, 0, 20, 20}, drawn), 0);
}

// The child windows' opaque copies give the pixels their painting gives, inside the clip only,
// for a place partly off the target and a clip partly away from the place.
TEST_F(PictureTest, OpaqueCopiesMatchPaintingInsideTheClip) {
  // Packed as red, green, blue from the low byte: 0, 200, 0.
  const rt::Colour green = 0 | 200 << 8 | 0 << 16;
  const Rect clip_rects[] = {{0, 0, 30, 70}, {40, 50, 30, 20}, {60, 0, 10, 10}};
  // Three rectangles joined into one region; pixels inside it must match the paint, pixels outside
  // must stay empty.
  const std::unique_ptr<cairo_region_t, decltype(&cairo_region_destroy)> clip(
      cairo_region_create(), &cairo_region_destroy);
  for (const Rect& r : clip_rects) {
    const cairo_rectangle_int_t cr{r.left, r.top, r.width, r.height};
    cairo_region_union_rectangle(clip.get(), &cr);
  }
  const auto inside_clip = [&](int x, int y) {
    return cairo_region_contains_point(clip.get(), x, y) != 0;
  };
  // The first place runs off the left of the 70 x 70 target, the second off its top, right and
  // bottom.
  for (const Rect rect : {Rect{-10, 20, 48, 38}, Rect{20, -5, 80, 88}}) {
    for (const bool board : {true, false}) {
      SCOPED_TRACE(board ? "board" : "picture box");
      Canvas painted(70, 70), copied(70, 70);
      if (board) {
        rt::kit::paint_drawing_board(painted.cr.get(), rect, green);
        rt::kit::copy_drawing_board(copied.surface.get(), clip.get(), rect, green);
      } else {
        rt::kit::paint_picture_box(painted.cr.get(), rect, assets::runner());
        rt::kit::copy_picture_box(copied.surface.get(), clip.get(), rect, assets::runner());
      }
      // Tells cairo the surface's memory may have changed outside cairo before its pixels are
      // read.
      cairo_surface_mark_dirty(copied.surface.get());
      int differ = 0, outside = 0;
      for (int y = 0; y < 70; ++y) {
        for (int x = 0; x < 70; ++x) {
          if (inside_clip(x, y)) {
            differ += copied.at(x, y) == painted.at(x, y) ? 0 : 1;
          } else {
            outside += drawn(copied.at(x, y)) ? 1 : 0;
          }
        }
      }
      EXPECT_EQ(differ, 0);
      EXPECT_EQ(outside, 0);
      // More than 300 drawn pixels rule out a copy that draws nothing and so passes both counts.
      EXPECT_GT(count(copied.surface.get(), drawn), 300);
    }
  }
}

TEST_F(PictureTest, UndecodablePicturesDrawNothingButTheirGround) {
  // Bytes that are no picture: the EX box draws nothing, and the runner box only its 50 x 50
  // ground, 2500 pixels of face.
  const std::vector<std::uint8_t> junk(64, 0x17);
  Canvas canvas(100, 100);
  rt::kit::paint_picture_ex(canvas.cr.get(), {0, 0, 50, 50}, junk, rt::Panel::none);
  EXPECT_EQ(kit_test::count(canvas.surface.get(), drawn), 0);
  rt::kit::paint_picture_box(canvas.cr.get(), {50, 50, 50, 50}, junk);
  EXPECT_EQ(count_in(canvas.surface.get(), {50, 50, 50, 50}, [](Rgba p) { return p == face; }),
            2500);
}

// A control larger than any window shows nothing of its own, at once: its own image would take
// gigabytes (or fail and leave the canvas unusable). The canvas goes on taking the others.
TEST_F(PictureTest, ControlsLargerThanAnyWindowDrawNothing) {
  const std::vector<std::uint8_t> red_png = kit_test::solid_png(4, 4, red);
  const rt::TextStyle style{"宋体", 14, {0, 0, 0, 255}, false, {}, rt::Align::centre, true};
  // One past max_image_side in a single dimension is enough for a control to draw nothing.
  constexpr int beyond = rt::kit::max_image_side + 1;
  Canvas canvas(100, 100);
  // 40000 square is past the limit in both dimensions and partly off the canvas.
  rt::kit::paint_picture_box(canvas.cr.get(), {-20, -20, 40000, 40000}, red_png);
  rt::kit::paint_picture_ex(canvas.cr.get(), {0, 0, beyond, 50}, red_png, rt::Panel::grey);
  rt::kit::paint_label(canvas.cr.get(), {0, 0, 50, beyond}, "字", style);
  EXPECT_EQ(kit_test::count(canvas.surface.get(), drawn), 0);
  // The context must still be in a good state, so a later small box paints red as usual.
  ASSERT_EQ(cairo_status(canvas.cr.get()), CAIRO_STATUS_SUCCESS);
  rt::kit::paint_picture_box(canvas.cr.get(), {0, 0, 10, 10}, red_png);
  EXPECT_TRUE(kit_test::near(canvas.at(5, 5), red));
}

}  // namespace
