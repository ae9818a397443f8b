#include "support.h"

namespace {

using kit_test::Canvas;
using kit_test::count_in;
using kit_test::count_outside;
using kit_test::drawn;
using rt::Rect;
using rt::TextStyle;
using rt::kit::detail::label_job;
using rt::kit::detail::make_layout;
using rt::kit::detail::measure;

// 宋体 at a given pixel size, with an optional red glow so the glow can be picked out by colour.
TextStyle song(int px, bool glow) {
  TextStyle style;
  style.face = "宋体";
  style.pixel_size = px;
  style.glow = glow;
  style.glow_colour = {255, 0, 0, 235};
  return style;
}

// The number of lines Pango lays the caption out in, for the given box.
int lines(std::string_view caption, const TextStyle& style, rt::Size box) {
  return pango_layout_get_line_count(make_layout(label_job(caption, style, box)).get());
}

class LabelTest : public kit_test::KitTest {};

TEST_F(LabelTest, GlowSpreadsAroundTheTextButStaysInsideTheRectangle) {
  const Rect rect{30, 20, 80, 32};
  Canvas plain(160, 80);
  Canvas glowing(160, 80);
  rt::kit::paint_label(plain.cr.get(), rect, "再来一次", song(16, false));
  rt::kit::paint_label(glowing.cr.get(), rect, "再来一次", song(16, true));

  // Neither paint may put a pixel outside the rectangle, glow included.
  EXPECT_EQ(count_outside(plain.surface.get(), rect, drawn), 0);
  EXPECT_EQ(count_outside(glowing.surface.get(), rect, drawn), 0);
  const int plain_pixels = count_in(plain.surface.get(), rect, drawn);
  const int glow_pixels = count_in(glowing.surface.get(), rect, drawn);
  EXPECT_GT(plain_pixels, 40);
  // The glow must add at least 40 drawn pixels beyond the plain text's.
  EXPECT_GT(glow_pixels, plain_pixels + 40);
  const int reddish = count_in(glowing.surface.get(), rect, [](rt::Rgba p) {
    return p.a > 0 && p.r > 150 && p.g < 80 && p.b < 80;
  });
  EXPECT_GT(reddish, 20) << "the glow is in the glow colour";
}

TEST_F(LabelTest, LongCaptionWrapsAndIsClippedToTheRectangle) {
  const std::string caption =
      "这是一句很长很长的话，一行放不下，只好折成好几行，还会超出标签的下边。";
  const Rect rect{10, 10, 60, 30};
  // More than two lines of 16-pixel text cannot fit in a 30-pixel-high box, so the paint below has
  // to clip.
  EXPECT_GT(lines(caption, song(16, false), {rect.width, rect.height}), 2);

  Canvas canvas(100, 60);
  rt::kit::paint_label(canvas.cr.get(), rect, caption, song(16, true));
  EXPECT_EQ(count_outside(canvas.surface.get(), rect, drawn), 0);
  EXPECT_GT(count_in(canvas.surface.get(), rect, drawn), 100);
}

TEST_F(LabelTest, LineBreaks) {
  struct Case {
    const char* caption;
    bool wraps;
    int lines;
  };
  // A trailing CRLF still adds a line. Twenty characters at 12 pixels need about 240 pixels, more
  // than the 160 available, so they take two lines when wrapping and one when not.
  const Case cases[] = {
      {"你的成绩为：  7关\r\n", true, 2},  // the trailing break leaves an empty last line
      {"第一行\r\n第二行", true, 2},
      {"一二三四五六七八九十一二三四五六七八九十", true, 2},
      {"一二三四五六七八九十一二三四五六七八九十", false, 1},
  };
  for (const Case& c : cases) {
    TextStyle style = song(12, false);
    style.wraps = c.wraps;
    EXPECT_EQ(lines(c.caption, style, {160, 100}), c.lines) << c.caption;
  }
  // label_job turns each CRLF into a single LF.
  EXPECT_EQ(label_job("a\r\nb", song(12, false), {10, 10}).text, "a\nb");
}

TEST_F(LabelTest, TrailingBlanksCountInTheMeasure) {
  TextStyle style = song(16, false);
  style.wraps = false;
  EXPECT_GT(measure(label_job("成绩  ", style, {})).width,
            measure(label_job("成绩", style, {})).width);
}

TEST_F(LabelTest, AlignmentCentresAcrossAndDownOrSitsAtTheTop) {
  const Rect rect{0, 0, 200, 100};
  // Paints 第 1 关 with the given alignment and returns the first and last rows and the leftmost and
  // rightmost columns holding any drawn pixel.
  const auto ink_rows = [&](rt::Align align) {
    TextStyle style = song(16, false);
    style.align = align;
    Canvas canvas(rect.width, rect.height);
    rt::kit::paint_label(canvas.cr.get(), rect, "第 1 关", style);
    int first = -1, last = -1, left = -1, right = -1;
    for (int y = 0; y < rect.height; ++y) {
      for (int x = 0; x < rect.width; ++x) {
        if (!drawn(canvas.at(x, y))) continue;
        if (first < 0) first = y;
        last = y;
        if (left < 0 || x < left) left = x;
        if (x > right) right = x;
      }
    }
    return std::array{first, last, left, right};
  };
  const auto centred = ink_rows(rt::Align::centre);
  const auto top = ink_rows(rt::Align::top_centre);
  ASSERT_GE(centred[0], 0);
  EXPECT_LT(top[0], 8);
  // Centred text leaves equal margins above and below, so first + last is close to the height;
  // both alignments centre across, so left + right is close to the width.
  EXPECT_NEAR(centred[0] + centred[1], rect.height, 8);
  EXPECT_NEAR(centred[2] + centred[3], rect.width, 4);
  EXPECT_NEAR(top[2] + top[3], rect.width, 4);
}

TEST_F(LabelTest, EmptyFaceUsesTheDefaultFontAtTwelvePixelsWithAWhiteGlow) {
  TextStyle style;
  style.face = "";
  style.pixel_size = 30;
  style.glow = false;
  style.colour = {255, 255, 255, 254};
  // Although the style asks for 30 pixels and no glow, the job for an empty face uses 12 pixels
  // and a white glow at alpha 235.
  const auto job = label_job("今天天气不错", style, {410, 48});
  EXPECT_EQ(job.face, rt::kit::detail::font_plan().default_face);
  EXPECT_EQ(job.pixel_size, 12);
  ASSERT_TRUE(job.glow.has_value());
  EXPECT_EQ(*job.glow, (rt::Rgba{255, 255, 255, 235}));

  const Rect rect{5, 5, 410, 48};
  Canvas canvas(420, 60);
  rt::kit::paint_label(canvas.cr.get(), rect, "今天天气不错", style);
  // More than 30 nearly opaque pixels show the white text was drawn.
  EXPECT_GT(count_in(canvas.surface.get(), rect, [](rt::Rgba p) { return p.a > 200; }), 30);
  EXPECT_EQ(count_outside(canvas.surface.get(), rect, drawn), 0);
}

TEST_F(LabelTest, RepaintComesFromTheCacheAndMatches) {
  const Rect rect{0, 0, 120, 40};
  Canvas first(120, 40);
  Canvas second(120, 40);
  rt::kit::paint_label(first.cr.get(), rect, "炮弹", song(16, true));
  const auto job = label_job("炮弹", song(16, true), {120, 40});
  // Fetches the surface the first paint cached; the second paint must leave that same pointer in
  // place and draw as many pixels.
  cairo_surface_t* cached = rt::kit::detail::rendered_text(job);
  rt::kit::paint_label(second.cr.get(), rect, "炮弹", song(16, true));
  EXPECT_EQ(rt::kit::detail::rendered_text(job), cached);
  EXPECT_EQ(kit_test::count(first.surface.get(), drawn),
            kit_test::count(second.surface.get(), drawn));
  EXPECT_GT(kit_test::count(second.surface.get(), drawn), 0);
}

}  // namespace
