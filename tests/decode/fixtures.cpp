/*
 * Builds small PNG and JPEG files in memory from raw samples for the decoder tests. It can also
 * patch the size fields of a finished file, so a test can give a decoder a header that disagrees
 * with its data. PNG goes through libpng's simplified writer in two steps: first measure, then
 * write. Both JPEG entry points share one compressor, which can take a custom scan script.
 * set_jpeg_size finds its target bytes through jpeg_size_offset, the same search the tests use to
 * locate them.
 */
#include "fixtures.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace decode_test {

byte_vector encode_png(int width, int height, int channels, const byte_vector& samples) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  // Any channel count other than 1 or 3 is written as RGBA, so `samples` must hold width * height
  // * channels bytes.
  image.format = channels == 1 ? PNG_FORMAT_GRAY : channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // A row stride of 0 means packed rows; this first call only reports the byte count the write
  // will need.
  if (!png_image_write_get_memory_size(image, size, 0, samples.data(), 0, nullptr)) {
    throw std::runtime_error(image.message);
  }
  byte_vector out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, samples.data(), 0, nullptr)) {
    throw std::runtime_error(image.message);
  }
  // Trims the buffer to the byte count the write reports.
  out.resize(size);
  return out;
}

namespace {

byte_vector compress(int width, int height, int channels, const byte_vector& samples,
                     bool progressive, const std::vector<jpeg_scan_info>* scans) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);  // the library's own handler exits on error: fine in tests
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The library allocates and grows `buffer` itself; it is copied out and released with std::free
  // once compression is finished.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = channels;
  // With 4 channels the samples are taken as CMYK, which lets the tests feed the decoder a CMYK
  // file.
  info.in_color_space = channels == 1 ? JCS_GRAYSCALE : channels == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  // Set after jpeg_set_defaults and the simple progression, so a custom script replaces whichever
  // scans those chose.
  if (scans) {
    info.scan_info = scans->data();
    info.num_scans = static_cast<int>(scans->size());
  }
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // The compressor's API takes non-const rows, hence the cast; next_scanline picks the row, e.g.
    // row 3 of a 64-wide RGB image starts at byte 3 * 64 * 3 = 576.
    auto* row =
        const_cast<JSAMPLE*>(samples.data() + std::size_t{info.next_scanline} * width * channels);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  byte_vector out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace

byte_vector encode_jpeg(int width, int height, int channels, const byte_vector& samples,
                        bool progressive) {
  return compress(width, height, channels, samples, progressive, nullptr);
}

byte_vector encode_jpeg_many_scans(int width, int height, const byte_vector& samples) {
  // Fields are components in scan, component index, first and last coefficient, then the high and
  // low approximation bits; this first scan sends only the DC coefficient.
  std::vector<jpeg_scan_info> scans = {{1, {0}, 0, 0, 0, 0}};  // DC
  constexpr int first_bit = 9;
  // Each AC coefficient k gets one first scan plus 9 refinements of one bit each, so the script
  // has 1 + 63 * 10 = 631 scans.
  for (int k = 1; k < 64; ++k) {
    scans.push_back({1, {0}, k, k, 0, first_bit});
    for (int bit = first_bit; bit > 0; --bit) scans.push_back({1, {0}, k, k, bit, bit - 1});
  }
  return compress(width, height, 1, samples, false, &scans);
}

void set_png_size(byte_vector& png, std::uint32_t width, std::uint32_t height) {
  // Signature (8), then IHDR: length (4), type (4), width (4), height (4), ... , checksum.
  const auto put = [&png](std::size_t at, std::uint32_t v) {
    // Writes v big-endian, most significant byte first.
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  put(16, width);
  put(20, height);
  // The IHDR checksum covers its 4-byte type and 13 data bytes, starting at offset 12, so 17
  // bytes; it is stored right after them at 12 + 17 = 29.
  put(29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
}

std::size_t jpeg_size_offset(const byte_vector& jpeg) {
  // Starts past the 2-byte start-of-image marker; `i + 9 < size` keeps the four size bytes at i +
  // 5 to i + 8 in range.
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    // SOF0 (baseline) or SOF2 (progressive): marker, length (2), precision, height, width.
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i + 5;
  }
  // Only baseline and progressive frame headers are recognised; any other file throws.
  throw std::runtime_error("no frame header");
}

void set_jpeg_size(byte_vector& jpeg, std::uint16_t width, std::uint16_t height) {
  const std::size_t at = jpeg_size_offset(jpeg);
  // The frame header stores the height before the width.
  jpeg[at] = static_cast<std::uint8_t>(height >> 8);
  jpeg[at + 1] = static_cast<std::uint8_t>(height);
  jpeg[at + 2] = static_cast<std::uint8_t>(width >> 8);
  jpeg[at + 3] = static_cast<std::uint8_t>(width);
}

}  // namespace decode_test
