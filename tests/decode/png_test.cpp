/*
 * Tests rt::decode_png, whose output is one premultiplied 0xAARRGGBB word per pixel. Simple
 * pictures come from the fixture encoder. Palettes, low bit depths, 16-bit samples, grey with
 * alpha and interlacing need a low-level libpng writer, built here from png_writer, png_spec and
 * write_png. Expected words are worked out with the same rounding the decoder is expected to use.
 * Further tests check that opaque formats report no alpha, that bad input is refused with "PNG: "
 * errors, and that truncated or flipped files are refused or give the original pixels.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>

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
  // Half-transparent red (255, 0, 0, 128) becomes 0x80800000 because 255 * 128 / 255 rounds to
  // 0x80; quarter-opaque white (alpha 64) becomes 0x40404040; fully transparent green becomes 0.
  const std::vector<std::uint32_t> expected = {0xFFFF0000, 0x80800000, 0x00000000,
                                               0xFF0A141E, 0x40404040, 0xFF0000FF};
  EXPECT_EQ(image.pixels, expected);
  // rgba divides the colour back out, giving the original 255 red at alpha 128.
  EXPECT_EQ(image.rgba(1, 0), (rt::Rgba{255, 0, 0, 128}));
  EXPECT_EQ(image.rgba(2, 0), (rt::Rgba{0, 0, 0, 0}));
  EXPECT_EQ(image.rgba(1, 1), (rt::Rgba{255, 255, 255, 64}));
}

// Owns the libpng write structures and the output bytes; the destructor frees the structures when
// encode_png_as returns, whether the write succeeded or not.
struct png_writer {
  png_structp png = nullptr;
  png_infop info = nullptr;
  byte_vector out;
  ~png_writer() { png_destroy_write_struct(&png, &info); }
};

// What the simplified writer cannot make: any colour type and depth, a palette with
// transparency, interlacing. `rows` holds the packed rows as libpng takes them.
struct png_spec {
  int width = 0;
  int height = 0;
  int colour_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  byte_vector transparency;  // palette alpha
};

bool write_png(png_writer& w, const png_spec& spec, std::vector<png_bytep>& rows) {
  // libpng reports errors by longjmp back to this point, which turns them into a false return;
  // setjmp must sit in a frame that stays live through every libpng call below.
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_set_write_fn(
      w.png, &w.out,
      [](png_structp png, png_bytep data, std::size_t n) {
        auto* out = static_cast<byte_vector*>(png_get_io_ptr(png));
        out->insert(out->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(spec.width),
               static_cast<png_uint_32>(spec.height), spec.bit_depth, spec.colour_type,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty()) {
    png_set_PLTE(w.png, w.info, spec.palette.data(), static_cast<int>(spec.palette.size()));
  }
  if (!spec.transparency.empty()) {
    png_set_tRNS(w.png, w.info, spec.transparency.data(),
                 static_cast<int>(spec.transparency.size()), nullptr);
  }
  // libpng requires this order: header and palette chunks first, then the rows, then the end
  // chunk.
  png_write_info(w.png, w.info);
  png_write_image(w.png, rows.data());
  png_write_end(w.png, nullptr);
  return true;
}

// Takes `samples` by value so that the rows can be non-const pointers into it.
byte_vector encode_png_as(const png_spec& spec, byte_vector samples) {
  png_writer w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  w.info = png_create_info_struct(w.png);
  std::vector<png_bytep> rows;
  // Rows are assumed evenly sized; e.g. the two-bit palette case has 1 byte over 1 row, giving 1
  // byte a row.
  const std::size_t row_bytes = samples.size() / static_cast<std::size_t>(spec.height);
  for (int y = 0; y < spec.height; ++y) rows.push_back(samples.data() + y * row_bytes);
  // A libpng failure yields an empty vector, which the callers assert against.
  if (!write_png(w, spec, rows)) return {};
  return w.out;
}

// Rounds c * a / 255 without dividing: e.g. c = 255, a = 128 gives t = 32768, then (32768 + 128)
// >> 8 = 128.
std::uint32_t premultiplied(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  const auto mul = [a](std::uint32_t c) {
    const std::uint32_t t = c * a + 0x80;
    return (t + (t >> 8)) >> 8;
  };
  return a << 24 | mul(r) << 16 | mul(g) << 8 | mul(b);
}

// Every kind of PNG comes out as the same premultiplied words.
TEST(DecodePng, EveryColourTypeAndInterlacing) {
  // 16-bit samples big-endian: 0x8080 scales to 128 exactly.
  const byte_vector rgb16 = {0, 0, 0xff, 0xff, 0x80, 0x80, 0xff, 0xff, 0, 0, 0, 0};
  struct Case {
    const char* name;
    png_spec spec;
    byte_vector samples;
    std::vector<std::uint32_t> expected;
  };
  // In the palette case the transparency list gives entries 0, 1, 2 alpha 255, 128 and 0, so blue
  // comes out as 0. In the two-bit case 0b00011011 packs indices 0, 1, 2, 3, high bits first. In
  // the 16-bit case, 0xFFFF becomes 255 and 0 stays 0.
  const Case cases[] = {
      {"palette with transparency",
       {3,
        1,
        PNG_COLOR_TYPE_PALETTE,
        8,
        false,
        {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
        {255, 128, 0}},
       {0, 1, 2},
       {0xFFFF0000, premultiplied(0, 255, 0, 128), 0}},
      {"two-bit palette",
       {4,
        1,
        PNG_COLOR_TYPE_PALETTE,
        2,
        false,
        {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {250, 251, 252}},
        {}},
       {0b00011011},
       {0xFF010203, 0xFF040506, 0xFF070809, 0xFFFAFBFC}},
      {"16-bit colour",
       {2, 1, PNG_COLOR_TYPE_RGB, 16, false, {}, {}},
       rgb16,
       {0xFF00FF80, 0xFFFF0000}},
      {"grey with alpha",
       {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}, {}},
       {200, 128, 7, 255},
       {premultiplied(200, 200, 200, 128), 0xFF070707}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const byte_vector png = encode_png_as(c.spec, c.samples);
    ASSERT_FALSE(png.empty());
    const auto decoded = rt::decode_png(bytes(png));
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(decoded.value->pixels, c.expected);
  }

  // Interlaced: the seven passes put together give the picture a plain file gives.
  byte_vector rgba;
  // 13 x 9 is not a multiple of 8 on either side, so the Adam7 passes end in partial blocks; the
  // byte casts wrap the values at 256.
  for (int i = 0; i < 13 * 9; ++i) {
    rgba.insert(rgba.end(),
                {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 3),
                 static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 11)});
  }
  const byte_vector interlaced =
      encode_png_as({13, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, {}, {}}, rgba);
  const auto from_interlaced = rt::decode_png(bytes(interlaced));
  const auto from_plain = rt::decode_png(bytes(encode_png(13, 9, 4, rgba)));
  ASSERT_TRUE(from_interlaced) << from_interlaced.error;
  ASSERT_TRUE(from_plain);
  // The interlaced file must decode to the same words as a plain file made from the same samples.
  EXPECT_EQ(from_interlaced.value->pixels, from_plain.value->pixels);
}

// A row long enough to be premultiplied four pixels at a time, with a tail: every alpha and
// colour level a row of 11 can hold, each word as decode::premultiply rounds it.
TEST(DecodePng, WideRowsPremultiplyAsSinglePixelsDo) {
  // 11 pixels make two groups of four plus a tail of three.
  constexpr int width = 11;
  byte_vector samples;
  std::vector<std::uint32_t> expected;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t r = (x * 97 + y * 31) % 256, g = (x * 53 + 7) % 256,
                          b = (y * 89 + x) % 256;
      // Alpha varies along the row and between rows, so both the four-pixel path and the tail meet
      // many levels, including 0 at (0, 0).
      const std::uint32_t a = (x * 26 + y * 101) % 256;
      samples.insert(samples.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                     static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)});
      const auto mul = [a](std::uint32_t c) {
        const std::uint32_t t = c * a + 0x80;
        return (t + (t >> 8)) >> 8;
      };
      // Uses the same rounding as premultiplied above.
      expected.push_back(a << 24 | mul(r) << 16 | mul(g) << 8 | mul(b));
    }
  }
  const auto decoded = rt::decode_png(bytes(encode_png(width, 3, 4, samples)));
  ASSERT_TRUE(decoded) << decoded.error;
  EXPECT_EQ(decoded.value->pixels, expected);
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
  // The first 8 bytes of any PNG are its signature.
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
  // Every shorter prefix, from zero bytes up to one short of the whole file, must fail.
  decode_test::expect_truncations_refused(good, rt::decode_png);
  // Checksums catch damage; only a damaged optional chunk is dropped, leaving the same pixels.
  const auto original = rt::decode_png(bytes(good));
  ASSERT_TRUE(original);
  int refused = 0;
  for (std::size_t at = 0; at < good.size(); ++at) {
    byte_vector flipped = good;
    // XOR with 0x10 flips a single bit of the byte.
    flipped[at] ^= 0x10;
    const auto decoded = rt::decode_png(bytes(flipped));
    if (decoded) {
      EXPECT_EQ(decoded.value->pixels, original.value->pixels) << "flipped byte " << at;
    } else {
      ++refused;
    }
  }
  // More than three quarters of the single-byte flips must be refused outright.
  EXPECT_GT(refused, static_cast<int>(good.size()) * 3 / 4);
}

}  // namespace
