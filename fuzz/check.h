#pragma once
// What every successful decode must hold, checked by each fuzz target.
#include <cstdlib>

#include "runtime/image.h"

namespace fuzz {

inline void check_image(const rt::Image& image) {
  if (image.width <= 0 || image.height <= 0 || image.width > rt::max_side ||
      image.height > rt::max_side ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    std::abort();
  }
  // Reading every pixel lets the address sanitizer see a short buffer; premultiplied colour
  // never exceeds alpha.
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.at(x, y);
      const std::uint32_t a = p >> 24;
      if ((p >> 16 & 0xFF) > a || (p >> 8 & 0xFF) > a || (p & 0xFF) > a) std::abort();
      if (!image.has_alpha && a != 0xFF) std::abort();
    }
  }
}

}  // namespace fuzz
