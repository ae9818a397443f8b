#pragma once
// Helpers shared by the decoders in this folder.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/image.h"

namespace rt::decode {

// One ARGB32 word with the colour premultiplied by alpha, rounded to nearest as Cairo does.
inline std::uint32_t premultiply(std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                 std::uint32_t a) {
  const auto mul = [a](std::uint32_t c) {
    const std::uint32_t t = c * a + 0x80;
    return (t + (t >> 8)) >> 8;
  };
  return a << 24 | mul(r) << 16 | mul(g) << 8 | mul(b);
}

inline std::uint32_t opaque(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return 0xFF000000u | r << 16 | g << 8 | b;
}

bool has_png_signature(Bytes bytes);

template <typename T>
Decoded<T> failure(std::string message) {
  return {std::nullopt, std::move(message)};
}

// Why a decoded size of width x height is refused, or empty when it is acceptable.
std::string size_error(std::int64_t width, std::int64_t height);

// Takes a picture row by row as it is decoded, so that a picture wanted smaller than it is
// need never be held whole. Rows come top to bottom, `width` premultiplied ARGB32 words each.
// A decode that fails part way has still handed over the rows before the fault: the sink's
// result is then to be dropped.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // Called once, after the size has passed size_error.
  virtual void begin(int width, int height, bool has_alpha) = 0;
  virtual void row(const std::uint32_t* words) = 0;
};

// Each returns an error, prefixed with the format, or empty on success.
std::string decode_png_rows(Bytes bytes, RowSink& sink);
std::string decode_jpeg_rows(Bytes bytes, int min_width, int min_height, RowSink& sink);
// PNG or JPEG, told apart by their signatures.
std::string decode_rows(Bytes bytes, int min_width, int min_height, RowSink& sink);

// Collects the rows into a whole Image.
class ImageSink final : public RowSink {
 public:
  void begin(int width, int height, bool has_alpha) override {
    image.width = width;
    image.height = height;
    image.has_alpha = has_alpha;
    // Reserved, not filled: a file that claims a large size but holds little data costs little.
    image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  }
  void row(const std::uint32_t* words) override {
    image.pixels.insert(image.pixels.end(), words, words + image.width);
  }
  Image image;
};

// Runs `decode` into an ImageSink.
template <typename Decode>
Decoded<Image> decode_whole(Decode&& decode) {
  ImageSink sink;
  std::string error = decode(sink);
  if (!error.empty()) return failure<Image>(std::move(error));
  return {std::move(sink.image), {}};
}

}  // namespace rt::decode
