/*
 * Builds cursor files in memory byte by byte and checks what rt::read_cursor makes of them. bitmap
 * turns a bitmap_spec into a header, an optional palette, bottom-up colour rows and a one-bit
 * mask, and cursor_file wraps that image, or a PNG, behind a one-entry directory. The tests check
 * hot spots, sizes and premultiplied pixels at 1, 4, 8, 24 and 32 bits and with an embedded PNG.
 * RefusesBadInput takes the good file from argb_cursor and changes one field per case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fixtures.h"
#include "runtime/image.h"

namespace {

using decode_test::byte_vector;
using decode_test::bytes;

// Writes low byte first and indexes rather than appends, so `v` must already reach at + 2.
void put16(byte_vector& v, std::size_t at, std::uint32_t value) {
  v[at] = static_cast<std::uint8_t>(value);
  v[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
// Writes the low half at `at` and the high half at at + 2, so 0x12345678 is stored as 78 56 34 12.
void put32(byte_vector& v, std::size_t at, std::uint32_t value) {
  put16(v, at, value & 0xFFFF);
  put16(v, at + 2, value >> 16);
}

// Where the first image starts in a file made by cursor_file, and the fields of its entry.
constexpr std::size_t image_at = 22;
// A 6-byte directory header comes first and then one 16-byte entry, so the image starts at 22.
// Within the entry the hot spot's x is at 10 and its y at 12.
constexpr std::size_t hot_x_at = 10, size_at = 14, offset_at = 18;
// Fields of the bitmap header, from image_at.
constexpr std::size_t width_at = 4, height_at = 8, planes_at = 12, bits_at = 14,
                      compression_at = 16, colours_used_at = 32;

// The vector starts zero-filled, so the reserved field and the unset entry bytes stay 0. The entry
// always states 32 x 32, yet the 3 x 2 cursor below decodes as 3 x 2.
byte_vector cursor_file(const byte_vector& image, int hot_x, int hot_y) {
  byte_vector file(image_at + image.size());
  put16(file, 2, 2);  // type: cursor
  put16(file, 4, 1);  // one image
  file[6] = 32;       // width and height as the directory states them
  file[7] = 32;
  put16(file, hot_x_at, static_cast<std::uint32_t>(hot_x));
  put16(file, hot_x_at + 2, static_cast<std::uint32_t>(hot_y));
  put32(file, size_at, static_cast<std::uint32_t>(image.size()));
  put32(file, offset_at, image_at);
  std::copy(image.begin(), image.end(), file.begin() + image_at);
  return file;
}

// Describes one bitmap. When `bits` is 8 or less, `colour` returns a palette index; otherwise it
// returns the pixel value itself.
struct bitmap_spec {
  int width = 0;
  int height = 0;
  int bits = 32;
  // Each entry is written as blue, green, red, then a zero byte.
  std::vector<std::uint32_t> palette = {};  // 0xRRGGBB
  // A palette index, or 0xAARRGGBB (24 bits: alpha ignored).
  std::function<std::uint32_t(int x, int y)> colour = {};
  // A true bit sets the pixel's mask bit. By default nothing is masked.
  std::function<bool(int x, int y)> transparent = [](int, int) { return false; };
};

// A bitmap as a cursor holds it: the colour rows, then the mask, both bottom-up.
byte_vector bitmap(const bitmap_spec& s) {
  // The 40-byte header starts zeroed, which leaves compression at 0.
  byte_vector out(40);
  put32(out, 0, 40);
  put32(out, width_at, static_cast<std::uint32_t>(s.width));
  // Stated twice over because the header's height covers the colour rows and the mask rows
  // together.
  put32(out, height_at, static_cast<std::uint32_t>(s.height * 2));
  put16(out, planes_at, 1);
  put16(out, bits_at, static_cast<std::uint32_t>(s.bits));
  // A full palette of 2^bits entries is stated as 0. Any other size is stated as it is, which lets
  // "palette too long" state 3 entries at 1 bit.
  const bool full_palette = s.palette.size() == (std::size_t{1} << s.bits);
  put32(out, colours_used_at, full_palette ? 0 : static_cast<std::uint32_t>(s.palette.size()));
  for (std::uint32_t c : s.palette) {
    out.insert(out.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                           static_cast<std::uint8_t>(c >> 16), 0});
  }
  const auto put_rows = [&out, &s](int bits, const std::function<std::uint32_t(int, int)>& value) {
    // Rows are padded to whole 4-byte words. With width 5, 4 bits need 20 bits, giving (20 + 31) /
    // 32 * 4 = 4 bytes; 24 bits need 120 bits, giving 16 bytes.
    const std::size_t stride = (static_cast<std::size_t>(s.width) * bits + 31) / 32 * 4;
    // Rows go out bottom-up: the last row comes first.
    for (int y = s.height - 1; y >= 0; --y) {
      byte_vector row(stride);
      for (int x = 0; x < s.width; ++x) {
        const std::uint32_t v = value(x, y);
        if (bits <= 8) {
          const int bit = x * bits;
          // Pixels are packed from the high bit down. At 4 bits, x = 0 shifts by 4 into the high
          // nibble and x = 1 shifts by 0 into the low nibble.
          row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - bits - bit % 8));
        } else {
          // The value's bytes go out low first, so 0xRRGGBB becomes B, G, R, and 32 bits add A
          // last.
          for (int i = 0; i < bits / 8; ++i)
            row[x * bits / 8 + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
      }
      out.insert(out.end(), row.begin(), row.end());
    }
  };
  put_rows(s.bits, s.colour);
  // The mask is always one bit per pixel, with 1 meaning transparent.
  put_rows(1, [&s](int x, int y) { return s.transparent(x, y) ? 1u : 0u; });
  return out;
}

// 3 x 2, laid out as in the PNG test:
//   opaque red        half-transparent red   transparent green
//   opaque (10,20,30) quarter-opaque white   opaque blue
const std::uint32_t argb[2][3] = {{0xFFFF0000, 0x80FF0000, 0x0000FF00},
                                  {0xFF0A141E, 0x40FFFFFF, 0xFF0000FF}};
// Each colour channel is scaled by alpha: 0x80FF0000 becomes 0x80800000 and 0x40FFFFFF becomes
// 0x40404040. The fully transparent green becomes 0.
const std::vector<std::uint32_t> argb_premultiplied = {0xFFFF0000, 0x80800000, 0x00000000,
                                                       0xFF0A141E, 0x40404040, 0xFF0000FF};

// The hot spot (2, 1) is the last pixel of the 3 x 2 image. The refusal cases push it to x = 3 or
// y = 2, just outside.
byte_vector argb_cursor() {
  return cursor_file(
      bitmap({.width = 3, .height = 2, .colour = [](int x, int y) { return argb[y][x]; }}), 2, 1);
}

TEST(ReadCursor, ThirtyTwoBitsWithAlphaAndHotSpot) {
  const auto cursor = rt::read_cursor(bytes(argb_cursor()));
  ASSERT_TRUE(cursor) << cursor.error;
  EXPECT_EQ(cursor.value->hot_x, 2);
  EXPECT_EQ(cursor.value->hot_y, 1);
  const rt::Image& image = cursor.value->image;
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_TRUE(image.has_alpha);
  // The expected list is top row first, so the bottom-up rows must come back flipped.
  EXPECT_EQ(image.pixels, argb_premultiplied);
  EXPECT_EQ(image.rgba(1, 0), (rt::Rgba{255, 0, 0, 128}));
}

// Every alpha byte here is 0. The expected pixels are opaque except (1, 0), the only masked one,
// which comes out as 0.
TEST(ReadCursor, ThirtyTwoBitsWithoutAlphaUseTheMask) {
  const auto cursor = rt::read_cursor(bytes(cursor_file(
      bitmap(
          {.width = 2,
           .height = 2,
           .colour = [](int x, int y) { return x == 0   ? 0x00102030u
                                               : y == 0 ? 0u
                                                        : 0x00FFFFFFu; },
           .transparent = [](int x, int y) { return x == 1 && y == 0; }}),
      0, 0)));
  ASSERT_TRUE(cursor) << cursor.error;
  const std::vector<std::uint32_t> expected = {0xFF102030, 0x00000000, 0xFF102030, 0xFFFFFFFF};
  EXPECT_EQ(cursor.value->image.pixels, expected);
}

TEST(ReadCursor, PaletteAndTrueColourBitmapsUseTheMask) {
  // 5 x 3: rows of 1, 3, 5 and 15 bytes before padding; the top right pixel is masked out.
  const std::vector<std::uint32_t> colours = {0x000000, 0xFFFFFF, 0xC01020, 0x30D040, 0x5060F0};
  // The index cycles through (x + 2y) mod count. At 1 bit count is 2, so every index stays in the
  // two-entry palette.
  const auto index = [](int x, int y, std::size_t count) {
    return static_cast<std::uint32_t>((x + 2 * y) % count);
  };
  for (int bits : {1, 4, 8, 24}) {
    SCOPED_TRACE(testing::Message() << bits << " bits");
    const std::size_t count = bits == 1 ? 2 : colours.size();
    bitmap_spec spec{.width = 5, .height = 3, .bits = bits};
    if (bits <= 8) {
      // At 4 and 8 bits the palette has five entries and is stated as five. At 1 bit its two
      // entries are a full palette and are stated as 0.
      spec.palette.assign(colours.begin(), colours.begin() + static_cast<std::ptrdiff_t>(count));
      spec.colour = [&](int x, int y) { return index(x, y, count); };
    } else {
      spec.colour = [&](int x, int y) { return colours[index(x, y, count)]; };
    }
    spec.transparent = [](int x, int y) { return x == 4 && y == 0; };
    const auto cursor = rt::read_cursor(bytes(cursor_file(bitmap(spec), 4, 2)));
    ASSERT_TRUE(cursor) << cursor.error;
    const rt::Image& image = cursor.value->image;
    ASSERT_EQ(image.width, 5);
    ASSERT_EQ(image.height, 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        const std::uint32_t want =
            x == 4 && y == 0 ? 0u : 0xFF000000u | colours[index(x, y, count)];
        EXPECT_EQ(image.at(x, y), want) << x << ", " << y;
      }
    }
  }
}

TEST(ReadCursor, EmbeddedPng) {
  // The entry points at PNG bytes instead of a bitmap header. Its pixels come out premultiplied,
  // as bitmap pixels do.
  const byte_vector png = decode_test::encode_png(2, 1, 4, {255, 0, 0, 128, 0, 0, 255, 255});
  const auto cursor = rt::read_cursor(bytes(cursor_file(png, 1, 0)));
  ASSERT_TRUE(cursor) << cursor.error;
  EXPECT_EQ(cursor.value->hot_x, 1);
  const std::vector<std::uint32_t> expected = {0x80800000, 0xFF0000FF};
  EXPECT_EQ(cursor.value->image.pixels, expected);
}

TEST(ReadCursor, RefusesBadInput) {
  const byte_vector good = argb_cursor();
  const auto changed = [&good](std::size_t at, std::uint32_t value, int width = 4) {
    byte_vector file = good;
    (width == 2 ? put16 : put32)(file, at, value);
    return file;
  };
  const auto header = [&](std::size_t field, std::uint32_t value, int width = 4) {
    return changed(image_at + field, value, width);
  };
  // The mask of two 4-byte rows is dropped. The entry's size is lowered to match, so only the
  // bitmap's own length check can catch the loss.
  byte_vector no_mask = good;  // the entry's size agrees, but the mask is missing
  no_mask.resize(no_mask.size() - 8);
  put32(no_mask, size_at, static_cast<std::uint32_t>(no_mask.size() - image_at));
  byte_vector cut_png = decode_test::encode_png(2, 1, 4, byte_vector(8, 255));
  cut_png.resize(cut_png.size() - 20);
  // A 4-bit bitmap with two palette entries whose second pixel uses index 5.
  bitmap_spec bad_index{.width = 2, .height = 1, .bits = 4, .palette = {0, 0xFFFFFF}};
  bad_index.colour = [](int x, int) { return x == 0 ? 0u : 5u; };

  // Each case changes one thing: 1000 entries would need 16000 directory bytes. Offset 0xFFFFFFF0
  // plus the image size passes 2^32. A size equal to the whole file cannot fit after offset 22.
  // Height 3 is odd, so it cannot be split into colour and mask halves.
  decode_test::expect_refused(
      {
          {"empty", {}, "cut short"},
          {"directory cut short", byte_vector(good.begin(), good.begin() + 21), "cut short"},
          {"reserved field set", changed(0, 1, 2), "not a cursor"},
          {"an icon", changed(2, 1, 2), "not a cursor"},
          {"no image", changed(4, 0, 2), "no image"},
          {"more entries than bytes", changed(4, 1000, 2), "directory"},
          {"offset beyond the end", changed(offset_at, static_cast<std::uint32_t>(good.size() + 1)),
           "outside the file"},
          {"size beyond the end", changed(size_at, static_cast<std::uint32_t>(good.size())),
           "outside the file"},
          {"offset and size overflow", changed(offset_at, 0xFFFFFFF0), "outside the file"},
          {"hot spot right of the image", changed(hot_x_at, 3, 2), "hot spot"},
          {"hot spot below the image", changed(hot_x_at + 2, 2, 2), "hot spot"},
          {"core header", header(0, 12), "header size"},
          {"header larger than the image", header(0, 4000), "header size"},
          {"odd height", header(height_at, 3), "height"},
          {"negative height", header(height_at, static_cast<std::uint32_t>(-4)), "height"},
          {"zero width", header(width_at, 0), "empty"},
          {"absurd width", header(width_at, 100000), "too large"},
          {"two planes", header(planes_at, 2, 2), "plane"},
          {"16 bits", header(bits_at, 16, 2), "16 bits per pixel are not supported"},
          {"compressed", header(compression_at, 3), "compressed"},
          {"mask missing", no_mask, "cut short"},
          {"palette too long",
           cursor_file(bitmap({.width = 1,
                               .height = 1,
                               .bits = 1,
                               .palette = {0, 1, 2},
                               .colour = [](int, int) { return 0u; }}),
                       0, 0),
           "palette"},
          {"palette index out of range", cursor_file(bitmap(bad_index), 0, 0), "palette index"},
          {"PNG cut short", cursor_file(cut_png, 0, 0), "PNG"},
      },
      "cursor: ", rt::read_cursor);
}

TEST(ReadCursor, RefusesEveryTruncation) {
  const byte_vector good = argb_cursor();
  decode_test::expect_truncations_refused(good, rt::read_cursor);
}

}  // namespace
