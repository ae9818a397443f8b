#pragma once
// Helpers shared by the decoders in this folder.
#include <cstdint>
#include <string>
#include <utility>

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

}  // namespace rt::decode
