#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "check.h"
#include "runtime/image.h"

namespace {

// Mutations nearly always break a chunk checksum, and libpng is not instrumented, so the fuzzer
// cannot learn to avoid that: a copy with the checksums made right reaches the decoding proper.
std::vector<std::uint8_t> with_checksums_fixed(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> png(data, data + size);
  std::size_t at = 8;        // after the signature
  while (size - at >= 12) {  // a whole chunk header and checksum remain
    const std::uint64_t length =
        std::uint64_t{png[at]} << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    if (length > size - at - 12) break;
    const auto crc = crc32(0, png.data() + at + 4, static_cast<uInt>(length + 4));
    const std::size_t crc_at = at + 8 + length;
    for (int i = 0; i < 4; ++i) png[crc_at + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at = crc_at + 4;
  }
  return png;
}

void decode(const std::uint8_t* data, std::size_t size) {
  const auto decoded = rt::decode_png({data, size});
  if (decoded) fuzz::check_image(*decoded.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  decode(data, size);
  if (size > 8) {
    const auto fixed = with_checksums_fixed(data, size);
    if (!std::equal(fixed.begin(), fixed.end(), data)) decode(fixed.data(), fixed.size());
  }
  return 0;
}
