#include <gtest/gtest.h>

#include "fixtures.h"
#include "runtime/image.h"

namespace {

using decode_test::byte_vector;
using decode_test::bytes;
using decode_test::encode_png;

// 3 x 2, so a swapped width and height or a wrong row order shows.
//   opaque red        half-transparent red   transparent green
//   opaque (10,20,30) quarter-opaque white   opaque blue
const byte_vector rgba_samples = {255, 0,  0,  255, 255, 0,   0,   128, 0, 255, 0,   0,  //
                                  10,  20, 30, 255, 255, 255, 255, 64,  0, 0,   255, 255};

TEST(DecodePng, PremultipliesColourByAlpha) {
  const auto decoded = rt::decode_png(bytes(encode_png(3, 2, 4, rgba_samples)));
  ASSERT_TRUE(decoded) << decoded.error;
  const rt::Image& image = *decoded.value;
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_TRUE(image.has_alpha);
  const std::vector<std::uint32_t> expected = {0xFFFF0000, 0x80800000, 0x00000000,
                                               0xFF0A141E, 0x40404040, 0xFF0000FF};
  EXPECT_EQ(image.pixels, expected);
  EXPECT_EQ(image.rgba(1, 0), (rt::Rgba{255, 0, 0, 128}));
  EXPECT_EQ(image.rgba(2, 0), (rt::Rgba{0, 0, 0, 0}));
  EXPECT_EQ(image.rgba(1, 1), (rt::Rgba{255, 255, 255, 64}));
}

TEST(DecodePng, OpaqueFormatsHaveNoAlpha) {
  struct format_case {
    int channels;
    byte_vector samples;  // two pixels
    std::vector<std::uint32_t> expected;
  };
  const format_case cases[] = {
      {3, {1, 2, 3, 250, 128, 0}, {0xFF010203, 0xFFFA8000}},
      {1, {0, 200}, {0xFF000000, 0xFFC8C8C8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    const auto decoded = rt::decode_png(bytes(encode_png(2, 1, c.channels, c.samples)));
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_FALSE(decoded.value->has_alpha);
    EXPECT_EQ(decoded.value->pixels, c.expected);
  }
}

TEST(DecodePng, RefusesBadInput) {
  const byte_vector good = encode_png(3, 2, 4, rgba_samples);
  const auto with_size = [&good](std::uint32_t width, std::uint32_t height) {
    byte_vector png = good;
    decode_test::set_png_size(png, width, height);
    return png;
  };
  const byte_vector signature(good.begin(), good.begin() + 8);
  const byte_vector jpeg = decode_test::encode_jpeg(8, 8, 1, byte_vector(64, 128));
  decode_test::expect_refused(
      {
          {"empty", {}, "no data"},
          {"signature only", signature, ""},
          {"a JPEG", jpeg, ""},
          {"text", {'h', 'e', 'l', 'l', 'o'}, ""},
          {"absurd size", with_size(100000, 100000), ""},
          {"side too long", with_size(20000, 1), "too large"},
          {"too many pixels", with_size(5000, 5000), "too large"},
          {"zero width", with_size(0, 2), ""},
      },
      "PNG: ", rt::decode_png);
}

TEST(DecodePng, RefusesEveryTruncationAndEveryFlippedByte) {
  const byte_vector good = encode_png(3, 2, 4, rgba_samples);
  decode_test::expect_truncations_refused(good, rt::decode_png);
  // Checksums catch damage; only a damaged optional chunk is dropped, leaving the same pixels.
  const auto original = rt::decode_png(bytes(good));
  ASSERT_TRUE(original);
  int refused = 0;
  for (std::size_t at = 0; at < good.size(); ++at) {
    byte_vector flipped = good;
    flipped[at] ^= 0x10;
    const auto decoded = rt::decode_png(bytes(flipped));
    if (decoded) {
      EXPECT_EQ(decoded.value->pixels, original.value->pixels) << "flipped byte " << at;
    } else {
      ++refused;
    }
  }
  EXPECT_GT(refused, static_cast<int>(good.size()) * 3 / 4);
}

}  // namespace
