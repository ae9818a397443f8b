/*
 * Refuses unusable picture sizes, recognises PNG by its signature, turns stored premultiplied
 * words back into straight RGBA, and sends picture bytes to the PNG or JPEG row decoder.
 * decode_picture runs that choice through decode_whole, so rows collect in an ImageSink and a
 * failed decode gives back only its message.
 */
#include <algorithm>
#include <array>

#include "decode/decode.h"
#include "runtime/image.h"

namespace rt {

namespace decode {

std::string size_error(std::int64_t width, std::int64_t height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width <= 0 || height <= 0) return "empty picture size " + size;
  if (width > max_side || height > max_side || width * height > max_pixels) {
    return "picture size " + size + " is too large";
  }
  return {};
}

bool has_png_signature(Bytes bytes) {
  static constexpr std::array<std::uint8_t, 8> signature = {0x89, 'P',  'N',  'G',
                                                            '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= signature.size() &&
         std::equal(signature.begin(), signature.end(), bytes.begin());
}

}  // namespace decode

Rgba Image::rgba(int x, int y) const {
  const std::uint32_t p = at(x, y);
  const std::uint32_t a = p >> 24;
  // A fully transparent word has no colour to recover, and dividing by its zero alpha below would
  // fault.
  if (a == 0) return {0, 0, 0, 0};
  const auto un = [a](std::uint32_t c) {
    // Undoes premultiplication with rounding: c = 64, a = 128 gives (16320 + 64) / 128 = 128; the
    // min clamps words whose colour exceeds their alpha.
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
  };
  return {un(p >> 16 & 0xFF), un(p >> 8 & 0xFF), un(p & 0xFF), static_cast<std::uint8_t>(a)};
}

namespace decode {

std::string decode_rows(Bytes bytes, int min_width, int min_height, RowSink& sink) {
  static constexpr std::array<std::uint8_t, 3> jpeg_start = {0xFF, 0xD8, 0xFF};
  // Only JPEG reads the wanted size; a PNG always comes back at full size.
  if (has_png_signature(bytes)) return decode_png_rows(bytes, sink);
  if (bytes.size() >= jpeg_start.size() &&
      std::equal(jpeg_start.begin(), jpeg_start.end(), bytes.begin())) {
    return decode_jpeg_rows(bytes, min_width, min_height, sink);
  }
  return "picture: neither a PNG nor a JPEG file";
}

}  // namespace decode

Decoded<Image> decode_picture(Bytes bytes, int min_width, int min_height) {
  return decode::decode_whole([&](decode::RowSink& sink) {
    return decode::decode_rows(bytes, min_width, min_height, sink);
  });
}

}  // namespace rt
