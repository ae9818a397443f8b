// PNG through libpng's row interface, so a picture can be handed on a row at a time. libpng
// reports fatal errors by longjmp from its error callback back into the step that called
// setjmp. As in jpeg.cpp, each such step is a plain function holding no object with a
// destructor; everything that owns memory lives in the callers.
#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decode/decode.h"
#include "runtime/image.h"

namespace rt {

namespace {

struct png_reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Bytes bytes;
  std::size_t at = 0;
  std::array<char, 160> message{};

  explicit png_reader(Bytes data) : bytes(data) {}
  png_reader(const png_reader&) = delete;
  png_reader& operator=(const png_reader&) = delete;
  ~png_reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

png_reader& reader_of(png_structp png) {
  return *static_cast<png_reader*>(png_get_io_ptr(png));
}

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
  png_reader& reader = *static_cast<png_reader*>(png_get_error_ptr(png));
  std::snprintf(reader.message.data(), reader.message.size(), "%s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_data(png_structp png, png_bytep out, std::size_t count) {
  png_reader& reader = reader_of(png);
  if (count > reader.bytes.size() - reader.at) png_error(png, "the file is cut short");
  std::memcpy(out, reader.bytes.data() + reader.at, count);
  reader.at += count;
}

// libpng stops after the last row of pixels; the end chunk is checked here, so a file cut short
// anywhere is refused.
bool ends_with_end_chunk(Bytes bytes) {
  static constexpr std::array<std::uint8_t, 12> end_chunk = {0,   0,   0,    0,    'I',  'E',
                                                             'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  return bytes.size() >= end_chunk.size() &&
         std::equal(end_chunk.begin(), end_chunk.end(), bytes.end() - end_chunk.size());
}

struct Header {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool has_alpha = false;
  int passes = 1;
};

bool read_header(png_reader& reader, Header& header) {
  png_structp png = reader.png;
  png_infop info = reader.info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  header.width = png_get_image_width(png, info);
  header.height = png_get_image_height(png, info);
  header.has_alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                     png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  return true;
}

// Every kind of PNG comes out as 8-bit B, G, R, A bytes.
bool set_up_rows(png_reader& reader, Header& header) {
  png_structp png = reader.png;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_expand(png);  // palette and low bit depths to 8 bits, a transparent colour to alpha
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);  // only for pictures without alpha
  header.passes = png_set_interlace_handling(png);
  png_read_update_info(png, reader.info);
  if (png_get_rowbytes(png, reader.info) != static_cast<std::size_t>(header.width) * 4) {
    png_error(png, "unexpected row layout");
  }
  return true;
}

void to_words(const std::uint8_t* bgra, std::uint32_t* words, std::size_t count) {
  std::size_t x = 0;
#if defined(__SSE2__)
  if constexpr (std::endian::native == std::endian::little) {
    // Four pixels at a time, by the same rounding as decode::premultiply: t = c * a + 128,
    // then (t + (t >> 8)) >> 8; alpha itself is kept.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i alpha_lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const auto premultiply = [&](__m128i pixels) {
      const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, 0xff), 0xff);
      __m128i t = _mm_add_epi16(_mm_mullo_epi16(pixels, alpha), half);
      t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
      return _mm_or_si128(_mm_and_si128(alpha_lanes, pixels), _mm_andnot_si128(alpha_lanes, t));
    };
    for (; x + 4 <= count; x += 4, bgra += 16) {
      const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgra));
      const __m128i low = premultiply(_mm_unpacklo_epi8(four, zero));
      const __m128i high = premultiply(_mm_unpackhi_epi8(four, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(words + x), _mm_packus_epi16(low, high));
    }
  }
#endif
  for (; x < count; ++x, bgra += 4) {
    const std::uint32_t a = bgra[3];
    if (a == 0) {
      words[x] = 0;
    } else if (a == 255 && std::endian::native == std::endian::little) {
      // B, G, R, A in memory is already the opaque word.
      std::memcpy(&words[x], bgra, 4);
    } else {
      words[x] = decode::premultiply(bgra[2], bgra[1], bgra[0], a);
    }
  }
}

// One row at a time, each handed on before the next is read.
bool read_rows(png_reader& reader, const Header& header, std::uint8_t* bytes, std::uint32_t* words,
               decode::RowSink& sink) {
  png_structp png = reader.png;
  if (setjmp(png_jmpbuf(png))) return false;
  for (png_uint_32 y = 0; y < header.height; ++y) {
    png_read_row(png, bytes, nullptr);
    to_words(bytes, words, header.width);
    sink.row(words);
  }
  return true;
}

// Interlaced pictures fill in their rows over seven passes: the whole picture is needed.
bool read_interlaced(png_reader& reader, png_bytepp rows) {
  png_structp png = reader.png;
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

bool read_end(png_reader& reader) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_read_end(reader.png, nullptr);
  return true;
}

}  // namespace

namespace decode {

std::string decode_png_rows(Bytes bytes, RowSink& sink) {
  if (bytes.empty()) return "PNG: no data";
  png_reader reader(bytes);
  const auto failed = [&reader] { return "PNG: " + std::string(reader.message.data()); };
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, on_error, on_warning);
  if (!reader.png) return "PNG: out of memory";
  reader.info = png_create_info_struct(reader.png);
  if (!reader.info) return "PNG: out of memory";
  png_set_read_fn(reader.png, &reader, read_data);
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_IGNORE_ADLER32)
  // Every chunk, the compressed pixels included, has a CRC that libpng checks: zlib's own
  // checksum on top finds nothing more and costs a fifth of the decode.
  png_set_option(reader.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif

  Header header;
  if (!read_header(reader, header)) return failed();
  // Refuse absurd sizes before anything the size of the picture is allocated.
  if (auto error = size_error(header.width, header.height); !error.empty()) {
    return "PNG: " + error;
  }
  if (!set_up_rows(reader, header)) return failed();
  const auto width = static_cast<std::size_t>(header.width);
  sink.begin(static_cast<int>(header.width), static_cast<int>(header.height), header.has_alpha);
  std::vector<std::uint32_t> words(width);
  if (header.passes == 1) {
    std::vector<std::uint8_t> row(width * 4);
    if (!read_rows(reader, header, row.data(), words.data(), sink)) return failed();
  } else {
    std::vector<std::uint8_t> picture(width * 4 * header.height);
    std::vector<png_bytep> rows(header.height);
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = picture.data() + y * width * 4;
    if (!read_interlaced(reader, rows.data())) return failed();
    for (png_bytep row : rows) {
      to_words(row, words.data(), width);
      sink.row(words.data());
    }
  }
  if (!read_end(reader)) return failed();
  if (!ends_with_end_chunk(bytes)) return "PNG: the file is cut short";
  return {};
}

}  // namespace decode

Decoded<Image> decode_png(Bytes bytes) {
  return decode::decode_whole(
      [bytes](decode::RowSink& sink) { return decode::decode_png_rows(bytes, sink); });
}

}  // namespace rt
