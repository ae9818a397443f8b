#pragma once
// Decoded pictures and the decoders for the built-in formats. All decoders take untrusted bytes:
// bad input gives an error, never a crash, and decoded sizes are capped.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/types.h"

namespace rt {

// Cairo's ARGB32: one native-endian 32-bit word per pixel, alpha in the top byte,
// colour premultiplied by alpha. Rows are `width` words apart.
struct Image {
  int width = 0;
  int height = 0;
  bool has_alpha = false;
  std::vector<std::uint32_t> pixels;

  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Un-premultiplied channels of a pixel.
  Rgba rgba(int x, int y) const;
};

// Decoded sizes above this many pixels (or a side above max_side) are refused.
inline constexpr std::int64_t max_pixels = 4096LL * 4096LL;
inline constexpr int max_side = 16384;

template <typename T>
struct Decoded {
  std::optional<T> value;
  std::string error;  // empty on success
  explicit operator bool() const { return value.has_value(); }
};

Decoded<Image> decode_png(Bytes bytes);
// Decodes at the smallest DCT scale (1/8 .. 1) whose size still covers min_width x min_height
// (0 = full size).
Decoded<Image> decode_jpeg(Bytes bytes, int min_width = 0, int min_height = 0);
// PNG or JPEG, told apart by their signatures.
Decoded<Image> decode_picture(Bytes bytes, int min_width = 0, int min_height = 0);

struct Cursor {
  Image image;
  int hot_x = 0;
  int hot_y = 0;
};
// A Windows cursor file (.cur): the first image, 32 bits per pixel with alpha, or 1/4/8/24 bpp
// with the AND mask.
Decoded<Cursor> read_cursor(Bytes bytes);

}  // namespace rt
