/*
 * Decodes the input as a cursor and ignores rejected data; an accepted cursor must pass the shared
 * image checks and keep its hot spot inside the image.
 */
#include <cstddef>
#include <cstdint>

#include "check.h"
#include "runtime/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto cursor = rt::read_cursor({data, size});
  if (!cursor) return 0;
  const rt::Image& image = cursor.value->image;
  fuzz::check_image(image);
  // Each coordinate must index a real pixel, from zero up to one less than the width or height.
  if (cursor.value->hot_x < 0 || cursor.value->hot_x >= image.width || cursor.value->hot_y < 0 ||
      cursor.value->hot_y >= image.height) {
    std::abort();
  }
  return 0;
}
