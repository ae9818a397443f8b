// JPEG through libjpeg. libjpeg reports fatal errors by calling error_exit, which must not
// return; ours longjmps back into the step that called setjmp. Each such step is a plain function
// holding no object with a destructor, so the jump skips none. Everything that owns memory lives
// in decode_jpeg_rows, which never calls setjmp.
#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "decode/decode.h"
#include "runtime/image.h"

namespace rt {

namespace {

// Far more scans than any real progressive file has; a fuzzed file can hold thousands of tiny
// scans that each cost a pass over the whole picture.
constexpr long max_scans = 500;
// libjpeg's own allocations (whole-picture coefficient buffers for progressive files) are capped.
constexpr long max_library_memory = 512L * 1024 * 1024;

struct jpeg_reader {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};

  jpeg_reader() = default;
  jpeg_reader(const jpeg_reader&) = delete;
  jpeg_reader& operator=(const jpeg_reader&) = delete;
  // Safe on a zeroed or half-created decompressor.
  ~jpeg_reader() { jpeg_destroy_decompress(&info); }
};

jpeg_reader& reader_of(j_common_ptr info) {
  return *static_cast<jpeg_reader*>(info->client_data);
}

[[noreturn]] void fail_with_message(j_common_ptr info) {
  jpeg_reader& reader = reader_of(info);
  info->err->format_message(info, reader.message);
  std::longjmp(reader.jump, 1);
}

// A warning ends the decode, as a picture with grey filler or garbage in it is no picture, except
// for the few that leave every pixel intact. None is printed.
void on_message(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  switch (info->err->msg_code) {
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_BOGUS_ICC:
    case JWRN_EXTRANEOUS_DATA:  // bytes skipped between segments
      return;
    default:
      fail_with_message(info);
  }
}

void on_progress(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > max_scans) {
    std::snprintf(reader_of(info).message, JMSG_LENGTH_MAX, "more than %ld scans", max_scans);
    std::longjmp(reader_of(info).jump, 1);
  }
}

struct cover {
  int width;
  int height;
};

// The side to cover: 0 or less asks for the full size, and no scale exceeds the full size.
unsigned side_to_cover(int want, JDIMENSION full) {
  return want <= 0 ? full : std::min(static_cast<JDIMENSION>(want), full);
}

// Reads the header and picks the smallest scale n/8 whose output covers `want`.
bool open(jpeg_reader& reader, Bytes bytes, cover want) {
  jpeg_decompress_struct& info = reader.info;
  info.err = jpeg_std_error(&reader.errors);
  reader.errors.error_exit = fail_with_message;
  reader.errors.emit_message = on_message;
  // Set before creating: creation itself can fail and report through it.
  info.client_data = &reader;
  if (setjmp(reader.jump)) return false;
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = max_library_memory;
  reader.progress.progress_monitor = on_progress;
  info.progress = &reader.progress;
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);

  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_RGB:
    case JCS_YCbCr:
      // Whole words in Cairo's native-endian layout, the fourth byte set opaque by the library.
      info.out_color_space =
          std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      std::snprintf(reader.message, JMSG_LENGTH_MAX, "CMYK pictures are not supported");
      return false;
    default:
      std::snprintf(reader.message, JMSG_LENGTH_MAX,
                    "pictures with %d colour components are not supported", info.num_components);
      return false;
  }
  if (info.image_width > static_cast<JDIMENSION>(max_side) ||
      info.image_height > static_cast<JDIMENSION>(max_side)) {
    std::snprintf(reader.message, JMSG_LENGTH_MAX, "picture size %u x %u is too large",
                  info.image_width, info.image_height);
    return false;
  }
  const unsigned cover_width = side_to_cover(want.width, info.image_width);
  const unsigned cover_height = side_to_cover(want.height, info.image_height);
  info.scale_denom = 8;
  for (unsigned n = 1; n <= 8; ++n) {
    info.scale_num = n;
    jpeg_calc_output_dimensions(&info);
    if (info.output_width >= cover_width && info.output_height >= cover_height) break;
  }
  return true;
}

bool start(jpeg_reader& reader) {
  if (setjmp(reader.jump)) return false;
  jpeg_start_decompress(&reader.info);
  if (reader.info.output_components != 4) {
    std::snprintf(reader.message, JMSG_LENGTH_MAX, "unexpected %d output components",
                  reader.info.output_components);
    return false;
  }
  return true;
}

// One scan line at a time, straight into `words`, handed on before the next is read.
bool read_rows(jpeg_reader& reader, std::uint32_t* words, decode::RowSink& sink) {
  if (setjmp(reader.jump)) return false;
  jpeg_decompress_struct& info = reader.info;
  JSAMPROW rows[1] = {reinterpret_cast<JSAMPLE*>(words)};
  while (info.output_scanline < info.output_height) {
    if (jpeg_read_scanlines(&info, rows, 1) != 1) {
      std::snprintf(reader.message, JMSG_LENGTH_MAX, "suspended at line %u", info.output_scanline);
      return false;
    }
    sink.row(words);
  }
  // Reads on to the end marker, so a file cut after its last line still fails.
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

namespace decode {

std::string decode_jpeg_rows(Bytes bytes, int min_width, int min_height, RowSink& sink) {
  if (bytes.empty()) return "JPEG: no data";
  jpeg_reader reader;
  const auto failed = [&reader] { return "JPEG: " + std::string(reader.message); };
  if (!open(reader, bytes, {min_width, min_height})) return failed();
  const auto width = static_cast<std::int64_t>(reader.info.output_width);
  const auto height = static_cast<std::int64_t>(reader.info.output_height);
  if (auto error = size_error(width, height); !error.empty()) return "JPEG: " + error;
  if (!start(reader)) return failed();
  sink.begin(static_cast<int>(width), static_cast<int>(height), false);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
  if (!read_rows(reader, row.data(), sink)) return failed();
  return {};
}

}  // namespace decode

Decoded<Image> decode_jpeg(Bytes bytes, int min_width, int min_height) {
  return decode::decode_whole([&](decode::RowSink& sink) {
    return decode::decode_jpeg_rows(bytes, min_width, min_height, sink);
  });
}

}  // namespace rt
