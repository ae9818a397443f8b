#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "check.h"
#include "runtime/image.h"

namespace {

// A few bytes can describe a huge flat picture; decoding millions of pixels again and again
// would starve the fuzzer, so full size is tried only for pictures up to about a megapixel.
constexpr std::int64_t most_eighth_pixels = 128 * 128;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto eighth = rt::decode_jpeg({data, size}, 1, 1);  // the least scale
  if (!eighth) return 0;
  fuzz::check_image(*eighth.value);
  if (std::int64_t{eighth.value->width} * eighth.value->height > most_eighth_pixels) return 0;

  const auto full = rt::decode_jpeg({data, size});
  if (!full) std::abort();  // the same data decoded once already
  fuzz::check_image(*full.value);
  if (full.value->width < eighth.value->width || full.value->height < eighth.value->height) {
    std::abort();
  }
  return 0;
}
