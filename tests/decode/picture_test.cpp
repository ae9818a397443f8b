#include <gtest/gtest.h>

#include "fixtures.h"
#include "runtime/image.h"

namespace {

using decode_test::byte_vector;
using decode_test::bytes;

TEST(DecodePicture, TellsFormatsApartBySignature) {
  const byte_vector png = decode_test::encode_png(2, 2, 4, byte_vector(16, 200));
  const auto from_png = rt::decode_picture(bytes(png), 1, 1);
  ASSERT_TRUE(from_png) << from_png.error;
  EXPECT_TRUE(from_png.value->has_alpha);
  EXPECT_EQ(from_png.value->width, 2);  // PNG is never scaled

  // The scale request reaches the JPEG decoder.
  const byte_vector jpeg = decode_test::encode_jpeg(32, 16, 1, byte_vector(512, 50));
  const auto from_jpeg = rt::decode_picture(bytes(jpeg), 8, 4);
  ASSERT_TRUE(from_jpeg) << from_jpeg.error;
  EXPECT_FALSE(from_jpeg.value->has_alpha);
  EXPECT_EQ(from_jpeg.value->width, 8);
  EXPECT_EQ(from_jpeg.value->height, 4);

  const byte_vector others[] = {
      {},
      {0xFF, 0xD8},                                  // too short for the JPEG start
      {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A},       // too short for the PNG signature
      {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0}  //
  };
  for (const auto& input : others) {
    const auto decoded = rt::decode_picture(bytes(input));
    EXPECT_FALSE(decoded);
    EXPECT_EQ(decoded.error, "picture: neither a PNG nor a JPEG file");
  }
}

TEST(ImageRgba, UndoesPremultiplication) {
  const struct {
    std::uint32_t pixel;
    rt::Rgba want;
  } cases[] = {
      {0xFF102030, {0x10, 0x20, 0x30, 255}},
      {0x80800000, {255, 0, 0, 128}},
      {0x40202020, {128, 128, 128, 64}},
      {0x01010000, {255, 0, 0, 1}},
      {0x00000000, {0, 0, 0, 0}},
      {0x00FFFFFF, {0, 0, 0, 0}},     // no alpha, no colour
      {0x10FF0000, {255, 0, 0, 16}},  // colour above alpha is not valid; it saturates
  };
  rt::Image image{.width = 1, .height = 1, .has_alpha = true, .pixels = {0}};
  for (const auto& c : cases) {
    image.pixels[0] = c.pixel;
    EXPECT_EQ(image.rgba(0, 0), c.want) << std::hex << c.pixel;
  }
}

}  // namespace
