// Windows cursor files: an icon directory whose first entry points at either a PNG file or a
// device-independent bitmap (a BITMAPINFOHEADER, a palette, the colour rows, then a 1-bit AND
// mask; rows bottom-up, each padded to 4 bytes). All fields are little-endian.
#include <cstdint>
#include <string>

#include "decode/decode.h"
#include "runtime/image.h"

namespace rt {

namespace {

constexpr std::size_t directory_size = 6;
constexpr std::size_t entry_size = 16;
constexpr std::size_t info_header_size = 40;

std::uint32_t u16(Bytes b, std::size_t at) {
  return b[at] | b[at + 1] << 8;
}
std::uint32_t u32(Bytes b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::int32_t i32(Bytes b, std::size_t at) {
  return static_cast<std::int32_t>(u32(b, at));
}

// Bytes in one bitmap row of `width` pixels at `bits` per pixel, padded to 4 bytes.
std::uint64_t row_bytes(std::uint64_t width, std::uint64_t bits) {
  return (width * bits + 31) / 32 * 4;
}

// The `bits`-wide sample at column x of a packed row, most significant bits first.
std::uint32_t sample(const std::uint8_t* row, int x, int bits) {
  const unsigned bit = static_cast<unsigned>(x) * static_cast<unsigned>(bits);
  const unsigned shift = 8 - bits - bit % 8;
  return row[bit / 8] >> shift & ((1u << bits) - 1);
}

Decoded<Image> read_bitmap(Bytes dib) {
  const auto failure = [](const std::string& why) { return decode::failure<Image>(why); };
  if (dib.size() < info_header_size) return failure("the bitmap header is cut short");
  const std::uint32_t header_size = u32(dib, 0);
  const std::int32_t width = i32(dib, 4);
  const std::int32_t double_height = i32(dib, 8);
  const std::uint32_t planes = u16(dib, 12);
  const int bits = static_cast<int>(u16(dib, 14));
  const std::uint32_t compression = u32(dib, 16);
  const std::uint32_t colours_used = u32(dib, 32);

  if (header_size < info_header_size || header_size > dib.size()) {
    return failure("bad bitmap header size " + std::to_string(header_size));
  }
  // The height covers the colour rows and the mask, so it is twice the picture's.
  if (double_height <= 0 || double_height % 2 != 0) {
    return failure("bad bitmap height " + std::to_string(double_height));
  }
  const int height = double_height / 2;
  if (auto error = decode::size_error(width, height); !error.empty()) return failure(error);
  if (planes != 1) return failure("bad plane count " + std::to_string(planes));
  if (compression != 0) return failure("compressed bitmaps are not supported");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    return failure(std::to_string(bits) + " bits per pixel are not supported");
  }

  std::uint64_t palette_size = 0;
  if (bits <= 8) {
    const std::uint64_t most = 1u << bits;
    palette_size = colours_used == 0 ? most : colours_used;
    if (palette_size > most) return failure(std::to_string(colours_used) + " palette colours");
  }
  // Every term is bounded by the size checks above, so none of this can overflow 64 bits.
  const std::uint64_t colour_stride = row_bytes(width, bits);
  const std::uint64_t mask_stride = row_bytes(width, 1);
  const std::uint64_t palette_at = header_size;
  const std::uint64_t colour_at = palette_at + palette_size * 4;
  const std::uint64_t mask_at = colour_at + colour_stride * height;
  const std::uint64_t end = mask_at + mask_stride * height;
  if (end > dib.size()) return failure("the bitmap is cut short");

  Image out;
  out.width = width;
  out.height = height;
  out.has_alpha = true;
  out.pixels.resize(static_cast<std::size_t>(width) * height);
  const std::uint8_t* base = dib.data();
  // A 32-bit bitmap whose alpha is zero throughout was made before alpha: its mask decides.
  bool alpha_from_mask = true;
  if (bits == 32) {
    for (std::uint64_t at = colour_at + 3; at < mask_at && alpha_from_mask; at += 4) {
      alpha_from_mask = base[at] == 0;
    }
  }
  for (int y = 0; y < height; ++y) {
    const std::size_t stored_row = static_cast<std::size_t>(height - 1 - y);
    const std::uint8_t* colours = base + colour_at + stored_row * colour_stride;
    const std::uint8_t* mask = base + mask_at + stored_row * mask_stride;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* bgr = nullptr;  // blue, green, red[, alpha]
      if (bits <= 8) {
        const std::uint32_t index = sample(colours, x, bits);
        if (index >= palette_size) return failure("palette index out of range");
        bgr = base + palette_at + index * 4;
      } else {
        bgr = colours + static_cast<std::size_t>(x) * (bits / 8);
      }
      // A set mask bit shows the screen through (or inverts it, which a colour cursor cannot).
      const std::uint32_t alpha = !alpha_from_mask ? bgr[3] : sample(mask, x, 1) ? 0 : 255;
      out.pixels[static_cast<std::size_t>(y) * width + x] =
          decode::premultiply(bgr[2], bgr[1], bgr[0], alpha);
    }
  }
  return {std::move(out), {}};
}

}  // namespace

Decoded<Cursor> read_cursor(Bytes bytes) {
  const auto failure = [](const std::string& why) {
    return decode::failure<Cursor>("cursor: " + why);
  };
  if (bytes.size() < directory_size + entry_size) return failure("the file is cut short");
  if (u16(bytes, 0) != 0 || u16(bytes, 2) != 2) return failure("not a cursor file");
  const std::uint32_t count = u16(bytes, 4);
  if (count == 0) return failure("the file holds no image");
  if (directory_size + std::uint64_t{count} * entry_size > bytes.size()) {
    return failure("the directory is cut short");
  }
  // The first entry: width, height, colour count, reserved, hot spot x and y, size, offset.
  // Its width and height are left aside: the image's own header is the one that counts.
  const std::size_t entry = directory_size;
  const int hot_x = static_cast<int>(u16(bytes, entry + 4));
  const int hot_y = static_cast<int>(u16(bytes, entry + 6));
  const std::uint64_t size = u32(bytes, entry + 8);
  const std::uint64_t offset = u32(bytes, entry + 12);
  if (offset > bytes.size() || size > bytes.size() - offset) {
    return failure("the image lies outside the file");
  }
  const Bytes resource = bytes.subspan(offset, size);

  Decoded<Image> image =
      decode::has_png_signature(resource) ? decode_png(resource) : read_bitmap(resource);
  if (!image) return failure(image.error);
  if (hot_x >= image.value->width || hot_y >= image.value->height) {
    return failure("the hot spot (" + std::to_string(hot_x) + ", " + std::to_string(hot_y) +
                   ") lies outside the image");
  }
  return {Cursor{std::move(*image.value), hot_x, hot_y}, {}};
}

}  // namespace rt
