#pragma once
// Tiny pictures encoded in memory, for the decoder tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/types.h"

namespace decode_test {

using byte_vector = std::vector<std::uint8_t>;

inline rt::Bytes bytes(const byte_vector& v) {
  return {v.data(), v.size()};
}

// `samples` holds rows of `channels` bytes a pixel: 1 grey, 3 RGB, 4 RGBA.
byte_vector encode_png(int width, int height, int channels, const byte_vector& samples);

// `samples` holds rows of `channels` bytes a pixel: 1 grey, 3 RGB, 4 CMYK.
byte_vector encode_jpeg(int width, int height, int channels, const byte_vector& samples,
                        bool progressive = false);

// A valid progressive grey JPEG of over 600 scans: every coefficient on its own, one bit at a time.
byte_vector encode_jpeg_many_scans(int width, int height, const byte_vector& samples);

// Rewrites the size in a PNG's header, with a fresh checksum so only the size is wrong.
void set_png_size(byte_vector& png, std::uint32_t width, std::uint32_t height);
// Where a JPEG's frame header keeps its height and width (2 bytes each, big-endian).
std::size_t jpeg_size_offset(const byte_vector& jpeg);
void set_jpeg_size(byte_vector& jpeg, std::uint16_t width, std::uint16_t height);

struct bad_input {
  const char* name;
  byte_vector input;
  const char* message;  // part of the error; "" for any
};

// Each input must be refused with an error that starts with `prefix` and holds its message.
template <typename Decode>
void expect_refused(const std::vector<bad_input>& cases, const std::string& prefix, Decode decode) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = decode(bytes(c.input));
    EXPECT_FALSE(decoded);
    EXPECT_EQ(decoded.error.rfind(prefix, 0), 0u) << decoded.error;
    EXPECT_NE(decoded.error.find(c.message), std::string::npos) << decoded.error;
  }
}

// Every proper prefix of a good file must be refused.
template <typename Decode>
void expect_truncations_refused(const byte_vector& good, Decode decode) {
  for (std::size_t length = 0; length < good.size(); ++length) {
    const byte_vector cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(decode(bytes(cut))) << "cut to " << length << " of " << good.size();
  }
}

}  // namespace decode_test
