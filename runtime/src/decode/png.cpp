#include <png.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "decode/decode.h"
#include "runtime/image.h"

namespace rt {

namespace {

// Owns the simplified-API state; png_image_free is a no-op once libpng has released it itself.
struct png_reader {
  png_image image{};
  png_reader() { image.version = PNG_IMAGE_VERSION; }
  png_reader(const png_reader&) = delete;
  png_reader& operator=(const png_reader&) = delete;
  ~png_reader() { png_image_free(&image); }
};

Decoded<Image> png_failure(const png_image& image) {
  return decode::failure<Image>(std::string("PNG: ") + image.message);
}

// libpng stops after the last row of pixels; the end chunk is checked here, so a file cut short
// anywhere is refused.
bool ends_with_end_chunk(Bytes bytes) {
  static constexpr std::array<std::uint8_t, 12> end_chunk = {0,   0,   0,    0,    'I',  'E',
                                                             'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  return bytes.size() >= end_chunk.size() &&
         std::equal(end_chunk.begin(), end_chunk.end(), bytes.end() - end_chunk.size());
}

}  // namespace

Decoded<Image> decode_png(Bytes bytes) {
  if (bytes.empty()) return decode::failure<Image>("PNG: no data");
  png_reader reader;
  png_image& image = reader.image;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return png_failure(image);
  }
  // Refuse absurd sizes before anything the size of the picture is allocated.
  if (auto error = decode::size_error(image.width, image.height); !error.empty()) {
    return decode::failure<Image>("PNG: " + error);
  }
  Image out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);

  // libpng writes B, G, R, A bytes into the words; each word is then rebuilt in place in native
  // order, so the result does not depend on the machine's byte order.
  image.format = PNG_FORMAT_BGRA;
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    return png_failure(image);
  }
  if (!ends_with_end_chunk(bytes)) return decode::failure<Image>("PNG: the file is cut short");
  for (std::uint32_t& word : out.pixels) {
    std::uint8_t bgra[4];
    std::memcpy(bgra, &word, sizeof bgra);
    word = decode::premultiply(bgra[2], bgra[1], bgra[0], bgra[3]);
  }
  return {std::move(out), {}};
}

}  // namespace rt
