// The kit's own GOOD scaling against Cairo's, decoding straight to size against decoding whole
// and scaling, and the glow's bicubic shrink against the box on the same small pictures.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "assets/pictures.h"
#include "support.h"

namespace {

using rt::Size;
using rt::kit::detail::cairo_ptr;
using rt::kit::detail::surface_ptr;

// Cairo's GOOD filter, as the kit scaled before it had its own.
surface_ptr cairo_good(cairo_surface_t* source, Size size) {
  surface_ptr scaled(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height));
  cairo_ptr cr(cairo_create(scaled.get()));
  cairo_scale(cr.get(), static_cast<double>(size.width) / cairo_image_surface_get_width(source),
              static_cast<double>(size.height) / cairo_image_surface_get_height(source));
  cairo_set_source_surface(cr.get(), source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
  cairo_paint(cr.get());
  cairo_surface_flush(scaled.get());
  return scaled;
}

struct Difference {
  int largest = 0;  // on any premultiplied channel
  double mean = 0;  // over all channels
};

Difference compare(cairo_surface_t* a, cairo_surface_t* b) {
  cairo_surface_flush(a);
  cairo_surface_flush(b);
  const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
  EXPECT_EQ(w, cairo_image_surface_get_width(b));
  EXPECT_EQ(h, cairo_image_surface_get_height(b));
  Difference d;
  long total = 0;
  for (int y = 0; y < h; ++y) {
    const unsigned char* ra =
        cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a);
    const unsigned char* rb =
        cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b);
    for (int i = 0; i < w * 4; ++i) {
      const int diff = std::abs(ra[i] - rb[i]);
      d.largest = std::max(d.largest, diff);
      total += diff;
    }
  }
  d.mean = static_cast<double>(total) / (static_cast<double>(w) * h * 4);
  return d;
}

class ResampleTest : public kit_test::KitTest {};

// Shrinks of every kind the game makes (by 7, by 2 across and bilinear down, a quarter for the
// glow), a stretch, and a same-size copy.
TEST_F(ResampleTest, MatchesCairosGoodFilter) {
  // Sharp black and white stripes with see-through gaps, the hardest case for a filter.
  const auto stripes = kit_test::make_png(41, 13, [](cairo_t* cr) {
    for (int x = 0; x < 41; x += 3) rt::kit::detail::fill_rect(cr, {x, 0, 1, 13}, {0, 0, 0, 255});
    for (int y = 0; y < 13; y += 4)
      rt::kit::detail::fill_rect(cr, {0, y, 41, 1}, {255, 255, 255, 200});
  });
  struct Case {
    const char* name;
    rt::Bytes picture;
    Size decoded_at;  // 0 x 0: full size
    Size size;
  };
  const Case cases[] = {
      {"heart board", assets::heart_board(), {}, {144, 194}},
      {"background", assets::background(), {633, 648}, {633, 648}},
      {"runner, large", assets::runner(), {}, {380, 388}},
      {"runner, small", assets::runner(), {}, {50, 58}},
      {"button", assets::button_yellow(), {}, {52, 52}},
      {"ornament, stretched", assets::ornament(), {}, {600, 350}},
      {"stripes, a quarter", stripes, {}, {10, 3}},
      {"stripes, stretched", stripes, {}, {90, 40}},
      {"stripes, same size", stripes, {}, {41, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cairo_surface_t* source =
        rt::kit::detail::picture(c.picture, c.decoded_at.width, c.decoded_at.height);
    ASSERT_NE(source, nullptr);
    const surface_ptr ours = rt::kit::detail::scale_surface(source, c.size, CAIRO_FILTER_GOOD);
    ASSERT_NE(ours, nullptr);
    const Difference d = compare(ours.get(), cairo_good(source, c.size).get());
    EXPECT_LE(d.largest, 2);
    EXPECT_LT(d.mean, 0.1);
  }
}

// Rows handed on as they are decoded give the very pixels of a whole decode scaled.
TEST_F(ResampleTest, DecodingToSizeEqualsDecodingWholeThenScaling) {
  for (const rt::Bytes picture : {assets::heart_board(), assets::runner(), assets::background()}) {
    const Size size{97, 131};
    const surface_ptr direct = rt::kit::detail::decode_scaled(picture, size);
    ASSERT_NE(direct, nullptr);
    cairo_surface_t* whole = rt::kit::detail::picture(picture, size.width, size.height);
    const Difference d = compare(direct.get(), rt::kit::detail::scale_good(whole, size).get());
    EXPECT_EQ(d.largest, 0);
  }
  // Into a larger picture at an offset: the same pixels there, nothing written elsewhere.
  const Size size{60, 40};
  const surface_ptr alone = rt::kit::detail::decode_scaled(assets::runner(), size);
  const surface_ptr into = rt::kit::detail::make_surface(70, 45);
  ASSERT_TRUE(rt::kit::detail::decode_scaled_into(assets::runner(), into.get(), 7, 3, size));
  const surface_ptr expected = rt::kit::detail::make_surface(70, 45);
  rt::kit::detail::blit(cairo_ptr(cairo_create(expected.get())).get(), alone.get(), 7, 3);
  EXPECT_EQ(compare(into.get(), expected.get()).largest, 0);
  EXPECT_FALSE(rt::kit::detail::decode_scaled_into(assets::runner(), into.get(), 11, 3, size))
      << "does not fit";

  const std::vector<std::uint8_t> junk(64, 0x17);
  EXPECT_EQ(rt::kit::detail::decode_scaled(junk, {10, 10}), nullptr);
  EXPECT_FALSE(rt::kit::detail::decode_scaled_into(junk, into.get(), 0, 0, {10, 10}));
  EXPECT_EQ(rt::kit::detail::decode_scaled(assets::runner(), {0, 10}), nullptr);
}

// A quarter of a line and of a step edge, each along one axis, then the other. A box averages
// the four source pixels under each output pixel: the line stays in its one output pixel and
// the edge stays sharp. The bicubic shrink (Keys' cubic, a = -0.5, stretched 4 times over 16
// source pixels, each output's weights summed to 1, the edge pixels repeated) spreads the line
// into its neighbour and rings at the edge: darker before it, lighter after it, and on the
// transparent ground its negative lobes stop at 0. The expected values come from that
// definition computed in floating point, e.g. for the line at source pixel 7 (centre 7.5),
// output pixel 1 (centre 6) weighs it cubic(1.5 / 4) = 0.727 of a total of 4.0 (the sum of its
// 16 weights): 255 * 0.727 / 4 = 46.4.
TEST_F(ResampleTest, BicubicShrinkSpreadsAndRingsWhereABoxDoesNot) {
  struct Case {
    const char* name;
    std::vector<int> profile;  // premultiplied value of each source pixel along the axis
    bool opaque;               // alpha 255 (greys); else alpha is the value (white on clear)
    std::vector<int> box;
    std::vector<int> bicubic;
  };
  std::vector<int> line(16, 0);
  line[7] = 255;
  std::vector<int> step(32, 64);
  std::fill(step.begin() + 16, step.end(), 192);
  const Case cases[] = {
      {"a bright line on a clear ground", line, false, {0, 64, 0, 0}, {0, 46, 25, 0}},
      {"an edge from grey 64 to grey 192",
       step,
       true,
       {64, 64, 64, 64, 192, 192, 192, 192},
       {64, 64, 62, 74, 182, 194, 192, 192}},
  };
  constexpr int rows = 4;  // across the axis, shrunk to 1
  for (const Case& c : cases) {
    for (const bool down : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (down ? ", down" : ", across"));
      const int n = static_cast<int>(c.profile.size());
      const surface_ptr source = rt::kit::detail::make_surface(down ? rows : n, down ? n : rows);
      auto* data = cairo_image_surface_get_data(source.get());
      const int stride = cairo_image_surface_get_stride(source.get());
      for (int k = 0; k < n; ++k) {
        const auto v = static_cast<std::uint32_t>(c.profile[static_cast<std::size_t>(k)]);
        const std::uint32_t word = (c.opaque ? 255u : v) << 24 | v << 16 | v << 8 | v;
        for (int r = 0; r < rows; ++r) {
          const int x = down ? r : k, y = down ? k : r;
          std::memcpy(data + y * stride + x * 4, &word, 4);
        }
      }
      cairo_surface_mark_dirty(source.get());
      const Size size{down ? 1 : n / 4, down ? n / 4 : 1};
      const surface_ptr boxed = rt::kit::detail::scale_good(source.get(), size);
      const surface_ptr cubic = rt::kit::detail::shrink_bicubic(source.get(), size);
      ASSERT_NE(boxed, nullptr);
      ASSERT_NE(cubic, nullptr);
      for (int i = 0; i < n / 4; ++i) {
        SCOPED_TRACE(testing::Message() << "output pixel " << i);
        const auto word_at = [&](cairo_surface_t* s) {
          std::uint32_t word = 0;
          std::memcpy(&word,
                      cairo_image_surface_get_data(s) +
                          (down ? i : 0) * cairo_image_surface_get_stride(s) + (down ? 0 : i) * 4,
                      4);
          return word;
        };
        const auto expect_pixel = [&](std::uint32_t word, int value) {
          EXPECT_NEAR(static_cast<int>(word >> 24), c.opaque ? 255 : value, 1) << "alpha";
          for (int shift : {16, 8, 0}) {
            EXPECT_NEAR(static_cast<int>(word >> shift & 0xff), value, 1) << "channel " << shift;
          }
        };
        expect_pixel(word_at(boxed.get()), c.box[static_cast<std::size_t>(i)]);
        expect_pixel(word_at(cubic.get()), c.bicubic[static_cast<std::size_t>(i)]);
      }
    }
  }
}

}  // namespace
