/*
 * Tests rt::decode_jpeg on pictures encoded at run time by the fixtures. The cases cover choosing
 * a reduced scale from a minimum size, grey input turned into RGB, and refusal of malformed files
 * with errors that begin "JPEG: ". They also check every truncation and every flipped byte.
 * Results are checked by sampling the middle of each flat quadrant, within a tolerance, because
 * JPEG is lossy.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixtures.h"
#include "runtime/image.h"

namespace {

using decode_test::byte_vector;
using decode_test::bytes;
using decode_test::encode_jpeg;

struct rgb {
  int r, g, b;
};

// 64 x 48 in four flat quadrants, so the row order and the channel order both show:
//   red    | green
//   blue   | white
const rgb quadrant_colours[4] = {{220, 30, 30}, {30, 200, 40}, {20, 40, 210}, {250, 250, 250}};

// Packs width * height RGB triples, row after row.
byte_vector quadrants(int width, int height) {
  byte_vector samples;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Bottom half adds 2 and right half adds 1 to the index; e.g. in 64 x 48, pixel (40, 10)
      // gives 0 * 2 + 1 = 1, green.
      const rgb& c = quadrant_colours[(y >= height / 2) * 2 + (x >= width / 2)];
      samples.insert(samples.end(), {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                     static_cast<std::uint8_t>(c.b)});
    }
  }
  return samples;
}

// Wraps the decoder so it can be called with the image alone, as the fixture helpers do, leaving
// the minimum size at its default.
const auto full_size = [](rt::Bytes jpeg) { return rt::decode_jpeg(jpeg); };

// JPEG is lossy: flat areas come back within a few levels.
void expect_near(std::uint32_t pixel, rgb want) {
  // Decoded words hold alpha in the top byte, then red, green and blue; each colour may be off by
  // up to 6 levels.
  EXPECT_EQ(pixel >> 24, 0xFFu);
  EXPECT_LE(std::abs(static_cast<int>(pixel >> 16 & 0xFF) - want.r), 6) << std::hex << pixel;
  EXPECT_LE(std::abs(static_cast<int>(pixel >> 8 & 0xFF) - want.g), 6) << std::hex << pixel;
  EXPECT_LE(std::abs(static_cast<int>(pixel & 0xFF) - want.b), 6) << std::hex << pixel;
}

void expect_quadrants(const rt::Image& image) {
  const int w = image.width, h = image.height;
  // Quarter points lie at the middle of each quadrant, away from the edges where compression blurs
  // the colours together.
  expect_near(image.at(w / 4, h / 4), quadrant_colours[0]);
  expect_near(image.at(3 * w / 4, h / 4), quadrant_colours[1]);
  expect_near(image.at(w / 4, 3 * h / 4), quadrant_colours[2]);
  expect_near(image.at(3 * w / 4, 3 * h / 4), quadrant_colours[3]);
}

// Scales go in eighths of 64 x 48; the smallest n with 64n/8 >= min width and 48n/8 >= min height
// wins. E.g. 17 x 12: n = 2 gives 16 wide, one short, so n = 3 gives 24 x 18.
TEST(DecodeJpeg, PicksTheSmallestScaleThatCovers) {
  const struct {
    int min_width, min_height;
    int width, height;
  } cases[] = {
      {0, 0, 64, 48},      // full size
      {16, 12, 16, 12},    // 1/4
      {17, 12, 24, 18},    // 3/8: 1/4 is a pixel short
      {16, 13, 24, 18},    //
      {1, 1, 8, 6},        // 1/8 is the least
      {64, 48, 64, 48},    //
      {100, 100, 64, 48},  // never above full size
      {0, 12, 64, 48},     // a side of 0 asks for full size
      {-5, 12, 64, 48},    //
  };
  // Each case runs on a baseline file and on a progressive one.
  for (bool progressive : {false, true}) {
    const byte_vector jpeg = encode_jpeg(64, 48, 3, quadrants(64, 48), progressive);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "progressive " << progressive << ", min " << c.min_width
                                      << " x " << c.min_height);
      const auto decoded = rt::decode_jpeg(bytes(jpeg), c.min_width, c.min_height);
      ASSERT_TRUE(decoded) << decoded.error;
      const rt::Image& image = *decoded.value;
      EXPECT_EQ(image.width, c.width);
      EXPECT_EQ(image.height, c.height);
      EXPECT_FALSE(image.has_alpha);
      // One 32-bit word per pixel.
      ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(c.width * c.height));
      expect_quadrants(image);
    }
  }
}

TEST(DecodeJpeg, GreyBecomesRgb) {
  // 16 x 8 grey is 128 samples, all at level 90.
  const auto decoded = rt::decode_jpeg(bytes(encode_jpeg(16, 8, 1, byte_vector(128, 90))));
  ASSERT_TRUE(decoded) << decoded.error;
  EXPECT_EQ(decoded.value->width, 16);
  expect_near(decoded.value->at(5, 5), {90, 90, 90});
}

TEST(DecodeJpeg, RefusesBadInput) {
  const byte_vector good = encode_jpeg(64, 48, 3, quadrants(64, 48));
  // Each case gets its own copy of the good file, with only the frame header's size rewritten.
  const auto with_size = [&good](std::uint16_t width, std::uint16_t height) {
    byte_vector jpeg = good;
    decode_test::set_jpeg_size(jpeg, width, height);
    return jpeg;
  };
  // A real 1 x 1 PNG, whose signature the JPEG decoder must not accept.
  const byte_vector png = decode_test::encode_png(1, 1, 1, {0});
  decode_test::expect_refused(
      {
          {"empty", {}, "no data"},
          {"start marker only", {0xFF, 0xD8, 0xFF}, ""},
          {"a PNG", png, "Not a JPEG file"},
          {"absurd size", with_size(65000, 65000), "too large"},
          {"too many pixels", with_size(5000, 5000), "too large"},
          {"size larger than the data", with_size(1000, 1000), ""},
          {"zero height", with_size(64, 0), ""},
          {"CMYK", encode_jpeg(8, 8, 4, byte_vector(256, 7)), "CMYK"},
          {"too many scans", decode_test::encode_jpeg_many_scans(8, 8, byte_vector(64, 99)),
           "more than 500 scans"},
      },
      "JPEG: ", full_size);
}

TEST(DecodeJpeg, RefusesEveryTruncation) {
  for (bool progressive : {false, true}) {
    const byte_vector good = encode_jpeg(64, 48, 3, quadrants(64, 48), progressive);
    SCOPED_TRACE(testing::Message() << "progressive " << progressive);
    decode_test::expect_truncations_refused(good, full_size);
  }
}

// JPEG has no checksum, so a damaged file may still decode; it must not crash, and what it gives
// has the size its frame header states.
TEST(DecodeJpeg, SurvivesEveryFlippedByte) {
  // Scans the whole file; a flip may still decode, but it must never crash and must never report
  // an empty error.
  const byte_vector good = encode_jpeg(64, 48, 3, quadrants(64, 48));
  // The four size bytes are found first, because a flip inside them may change the reported size.
  const std::size_t size_at = decode_test::jpeg_size_offset(good);
  for (std::size_t at = 0; at < good.size(); ++at) {
    byte_vector flipped = good;
    // XOR with 0x41 alters two bits of the byte.
    flipped[at] ^= 0x41;
    const auto decoded = rt::decode_jpeg(bytes(flipped));
    if (!decoded) {
      EXPECT_FALSE(decoded.error.empty());
    } else if (at < size_at || at >= size_at + 4) {
      EXPECT_EQ(decoded.value->width, 64) << "flipped byte " << at;
      EXPECT_EQ(decoded.value->height, 48) << "flipped byte " << at;
    }
  }
}

}  // namespace
