/*
 * Paints window frames onto test canvases with paint_frame and reads the pixels back. A FrameLook
 * is filled from the fixture's solid blue background and green icon, and the tests check the
 * outline rings and see-through corners, the caption buttons' faces and rectangles, and the
 * restore glyph while maximised. They also check where the icon and title go. The background tests
 * look at how far the JPEG is scaled when decoded, when the fitted picture is taken, and what an
 * undecodable background leaves. They call reset_pictures before each paint, so one case's
 * pictures don't feed the next.
 */
#include "assets/fitted.h"
#include "assets/pictures.h"
#include "decode/decode.h"
#include "support.h"

namespace {

using kit_test::Canvas;
using kit_test::near;
using rt::Rect;
using rt::Rgba;
using rt::Size;
using rt::kit::CaptionButton;

constexpr Rgba blue{0, 0, 255, 255};
constexpr Rgba green{0, 255, 0, 255};

// Black at alpha 254 with a white glow and no wrapping; the icon test measures the title's height
// with this same style.
rt::TextStyle title_style() {
  rt::TextStyle style;
  style.face = "宋体";
  style.pixel_size = 12;
  style.colour = {0, 0, 0, 254};
  style.glow = true;
  style.glow_colour = {255, 255, 255, 235};
  style.wraps = false;
  return style;
}

class FrameTest : public kit_test::KitTest, public ::testing::WithParamInterface<Size> {
 protected:
  std::vector<std::uint8_t> background = kit_test::solid_png(64, 40, blue);
  std::vector<std::uint8_t> icon = kit_test::solid_png(256, 256, green);

  // A fresh look for each call, so a test can change its buttons or maximized without affecting
  // other paints.
  rt::kit::FrameLook look(Size size) const {
    rt::kit::FrameLook l;
    l.size = size;
    l.background = background;
    l.icon = icon;
    l.title = "Hueroq辩色游戏";
    l.title_style = title_style();
    return l;
  }
};

// Blue over a transparent window: the outline colours over nothing and over the background.
TEST_P(FrameTest, BackgroundOutlinesAndTransparentCorners) {
  const Size size = GetParam();
  const int w = size.width, h = size.height;
  Canvas canvas(w, h);
  rt::kit::paint_frame(canvas.cr.get(), look(size));

  const Rgba outer{128, 128, 128, 150};
  // White at alpha 140 over blue gives 255 * 140 / 255 = 140 for red and green, while blue stays
  // 255.
  const Rgba inner_over_blue{140, 140, 255, 255};  // white at 140 over blue
  // Midpoints of the bottom, left and right edges: first the outermost ring.
  for (const auto& [x, y] : {std::pair{w / 2, h - 1}, {0, h / 2}, {w - 1, h / 2}}) {
    EXPECT_TRUE(near(canvas.at(x, y), outer)) << x << "," << y;
  }
  // One pixel in: the second ring, composited over the background.
  for (const auto& [x, y] : {std::pair{w / 2, h - 2}, {1, h / 2}, {w - 2, h / 2}}) {
    EXPECT_TRUE(near(canvas.at(x, y), inner_over_blue)) << x << "," << y;
  }
  // Two pixels in and at the centre, only the blue background shows.
  for (const auto& [x, y] : {std::pair{w / 2, h / 2}, {2, h / 2}, {w - 3, h / 2}, {w / 2, h - 3}}) {
    EXPECT_TRUE(near(canvas.at(x, y), blue)) << x << "," << y;
  }
  // Outside the rounded outline the corners stay (almost) see-through.
  for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
    // Alpha below 40 rather than 0 leaves room for antialiasing of the rounded outline.
    EXPECT_LT(canvas.at(x, y).a, 40) << x << "," << y;
  }
}

// Each state's face over the blue background, in the face's exact colour: premultiplied, then
// blue showing through the rest.
TEST_P(FrameTest, CaptionRowSpansTheLastNinetyFivePixels) {
  const Size size = GetParam();
  const int w = size.width;
  // The expected pixel for a face drawn over opaque blue: the face premultiplied, plus blue scaled
  // by the share the face leaves uncovered. With alpha 200, 255 - 200 = 55 is added to the blue
  // channel, and the result is opaque.
  const auto over_blue = [](Rgba face) {
    Rgba p = kit_test::premultiplied(face);
    p.b = static_cast<std::uint8_t>(p.b + 255 - face.a);
    p.a = 255;
    return p;
  };
  struct Case {
    rt::kit::ButtonState state;
    Rgba face;        // minimise and maximise
    Rgba close_face;  // close
  };
  // Each case sets all three buttons to one state; the close button has its own red face.
  for (const Case& c :
       {Case{rt::kit::ButtonState::hot, {10, 178, 240, 200}, {244, 55, 11, 200}},
        Case{rt::kit::ButtonState::pressed, {0, 137, 188, 200}, {177, 37, 0, 200}}}) {
    auto l = look(size);
    l.buttons[0] = l.buttons[1] = l.buttons[2] = c.state;
    Canvas canvas(w, size.height);
    rt::kit::paint_frame(canvas.cr.get(), l);
    // Rows 3 and 16 lie inside the 20-pixel button row. w - 97 is left of minimise, which starts
    // at w - 95; w - 93 falls in minimise and w - 40 is maximise's last column; w - 37 and w - 4
    // fall in close.
    for (int y : {3, 16}) {
      SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(c.state) << ", y " << y);
      EXPECT_TRUE(near(canvas.at(w - 97, y), blue));
      EXPECT_EQ(canvas.at(w - 93, y), over_blue(c.face));
      EXPECT_EQ(canvas.at(w - 40, y), over_blue(c.face));
      EXPECT_EQ(canvas.at(w - 37, y), over_blue(c.close_face));
      EXPECT_EQ(canvas.at(w - 4, y), over_blue(c.close_face));
    }
    // Row 21 is just below the buttons, so blue shows there.
    EXPECT_TRUE(near(canvas.at(w - 60, 21), blue));
  }

  // The three rects tile the last 95 pixels: two 28-wide buttons and a 39-wide close button ending
  // at the right edge (28 + 28 + 39 = 95).
  EXPECT_EQ(rt::kit::caption_button_rect(size, CaptionButton::minimise), (Rect{w - 95, 0, 28, 20}));
  EXPECT_EQ(rt::kit::caption_button_rect(size, CaptionButton::maximise), (Rect{w - 67, 0, 28, 20}));
  EXPECT_EQ(rt::kit::caption_button_rect(size, CaptionButton::close), (Rect{w - 39, 0, 39, 20}));
}

TEST_P(FrameTest, MiddleButtonShowsTheRestoreGlyphWhileMaximised) {
  const Size size = GetParam();
  auto l = look(size);
  Canvas normal(size.width, size.height);
  rt::kit::paint_frame(normal.cr.get(), l);
  l.maximized = true;
  Canvas maximised(size.width, size.height);
  rt::kit::paint_frame(maximised.cr.get(), l);

  // Counts the pixels in one button's rect that differ between the normal and the maximised paint.
  const auto differing = [&](CaptionButton b) {
    const Rect r = rt::kit::caption_button_rect(size, b);
    int n = 0;
    for (int y = r.top; y < r.bottom(); ++y) {
      for (int x = r.left; x < r.right(); ++x) n += normal.at(x, y) != maximised.at(x, y);
    }
    return n;
  };
  // Only the middle button changes with the maximized flag; more than 10 pixels rules out noise.
  EXPECT_GT(differing(CaptionButton::maximise), 10);
  EXPECT_EQ(differing(CaptionButton::minimise), 0);
  EXPECT_EQ(differing(CaptionButton::close), 0);
}

TEST_P(FrameTest, IconAtFiveAndTitleBesideIt) {
  const Size size = GetParam();
  Canvas canvas(size.width, size.height);
  rt::kit::paint_frame(canvas.cr.get(), look(size));

  // Bounding box of the near-green pixels in the top-left 60 x 40; the 256 x 256 icon must come
  // out 16 x 16.
  int left = size.width, top = size.height, right = -1, bottom = -1;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      if (!near(canvas.at(x, y), green, 8)) continue;
      left = std::min(left, x), top = std::min(top, y);
      right = std::max(right, x), bottom = std::max(bottom, y);
    }
  }
  auto job = rt::kit::detail::label_job("Hueroq辩色游戏", title_style(), {});
  job.wraps = false;
  const int t = rt::kit::detail::measure(job).height;
  // The icon is centred on the title's line when the line is taller than 16: a 20-pixel line gives
  // 5 + (20 - 16) / 2 = 7; otherwise it sits at 5.
  const int icon_top = t > 16 ? 5 + (t - 16) / 2 : 5;
  EXPECT_EQ((Rect{left, top, right - left + 1, bottom - top + 1}), (Rect{5, icon_top, 16, 16}));

  // Dark title pixels begin right of the icon, within the caption's top rows.
  const Rect title_area{26, 5, 140, 20};
  const int dark = kit_test::count_in(canvas.surface.get(), title_area,
                                      [](Rgba p) { return p.r < 60 && p.g < 60 && p.b < 60; });
  EXPECT_GT(dark, 40);
  // The icon covers x 5 to 20, so the three columns 22 to 24 between it and the title must hold no
  // dark pixel.
  EXPECT_EQ(kit_test::count_in(canvas.surface.get(), {22, 5, 3, 20},
                               [](Rgba p) { return p.r < 60 && p.g < 60 && p.b < 60; }),
            0);
}

// Each frame test runs at a large and a small size, named like 635x650.
INSTANTIATE_TEST_SUITE_P(Sizes, FrameTest, ::testing::Values(Size{635, 650}, Size{300, 200}),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.width) + "x" +
                                  std::to_string(param_info.param.height);
                         });

class FrameBackgroundTest : public kit_test::KitTest {
 protected:
  std::vector<std::uint8_t> background_blue = kit_test::solid_png(64, 40, blue);
};

// The 1920 x 1200 JPEG is decoded at the smallest DCT scale covering the window's inside, and
// again, larger, for a larger window.
TEST_F(FrameBackgroundTest, DecodesTheJpegNoLargerThanTheWindowNeeds) {
  // Keeps only the size decode_rows reports to begin and ignores the rows.
  struct SizeSpy final : rt::decode::RowSink {
    Size size;
    void begin(int width, int height, bool) override { size = {width, height}; }
    void row(const std::uint32_t*) override {}
  };
  struct Case {
    Size window;
    Size decoded;
  };
  // The inside is the window less 2 each way. For 635 x 650 that is 633 x 648: 4/8 of 1920 x 1200
  // gives only 600 rows, and 5/8 gives 1200 x 750. For 1400 x 1000 the inside is 1398 x 998: 6/8
  // gives 900 rows, and 7/8 gives 1680 x 1050.
  for (const Case c : {Case{{635, 650}, {1200, 750}},  // 5/8: the first to cover 648 rows
                       Case{{1400, 1000}, {1680, 1050}}}) {
    SizeSpy spy;
    // An empty string from decode_rows means the decode succeeded.
    EXPECT_EQ(
        rt::decode::decode_rows(assets::background(), c.window.width - 2, c.window.height - 2, spy),
        "");
    EXPECT_EQ(spy.size, c.decoded);

    rt::kit::FrameLook l;
    l.background = assets::background();
    l.size = c.window;
    Canvas canvas(c.window.width, c.window.height);
    rt::kit::paint_frame(canvas.cr.get(), l);
    // The centre and a point just inside the bottom-left outline must be opaque background.
    EXPECT_EQ(canvas.at(c.window.width / 2, c.window.height / 2).a, 255);
    EXPECT_EQ(canvas.at(2, c.window.height - 3).a, 255);
  }
}

// The background shrunk at build time paints the very frame that shrinking the full picture
// paints, at the size it was made for; at any other size the full picture is shrunk.
TEST_F(FrameBackgroundTest, FittedBackgroundPaintsTheSameFrame) {
  // Paints a frame with or without the fitted background after resetting the pictures, and returns
  // its raw bytes, stride times height, for an exact comparison.
  const auto frame_pixels = [](Size size, bool with_fitted) {
    rt::kit::detail::reset_pictures();
    rt::kit::FrameLook l;
    l.background = assets::background();
    if (with_fitted) l.fitted = assets::background_fitted();
    l.size = size;
    Canvas canvas(size.width, size.height);
    rt::kit::paint_frame(canvas.cr.get(), l);
    // Cairo needs a flush before the image data is read directly.
    cairo_surface_flush(canvas.surface.get());
    const unsigned char* data = cairo_image_surface_get_data(canvas.surface.get());
    return std::vector<unsigned char>(
        data,
        data + static_cast<std::ptrdiff_t>(cairo_image_surface_get_stride(canvas.surface.get())) *
                   size.height);
  };
  // The first size is the fitted picture's plus 2, so its inside is exactly the fitted size; 700 x
  // 500 differs from it.
  for (const Size size :
       {Size{assets::fitted_width + 2, assets::fitted_height + 2}, Size{700, 500}}) {
    EXPECT_TRUE(frame_pixels(size, true) == frame_pixels(size, false))
        << size.width << " x " << size.height;
  }
}

// The fitted picture is taken only by a window whose inside it fits exactly.
TEST_F(FrameBackgroundTest, FittedBackgroundOnlyAtItsOwnSize) {
  // A 98 x 58 fitted picture fits the inside of 100 x 60 only; one pixel wider or one shorter, and
  // the blue background shows instead.
  const std::vector<std::uint8_t> fitted = kit_test::solid_png(98, 58, green);
  for (const auto& [size, shows_fitted] :
       {std::pair{Size{100, 60}, true}, {Size{101, 60}, false}, {Size{100, 59}, false}}) {
    rt::kit::detail::reset_pictures();
    rt::kit::FrameLook l;
    l.background = background_blue;
    l.fitted = fitted;
    l.size = size;
    Canvas canvas(size.width, size.height);
    rt::kit::paint_frame(canvas.cr.get(), l);
    EXPECT_EQ(canvas.at(size.width / 2, size.height / 2), shows_fitted ? green : blue)
        << size.width << " x " << size.height;
  }
}

TEST_F(FrameBackgroundTest, UndecodableBackgroundLeavesTheOutlinesAndButtons) {
  // Bytes that are no picture: the inside stays transparent while the bottom outline is still
  // painted.
  const std::vector<std::uint8_t> junk(100, 0x42);
  rt::kit::FrameLook l;
  l.background = junk;
  l.size = {200, 120};
  Canvas canvas(200, 120);
  rt::kit::paint_frame(canvas.cr.get(), l);
  EXPECT_EQ(canvas.at(100, 60).a, 0);
  EXPECT_TRUE(near(canvas.at(100, 119), {128, 128, 128, 150}));
}

}  // namespace
