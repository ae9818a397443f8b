// The built-in pictures and the pointer: their containers read byte by byte, then decoded by the
// run time's own decoders and probed where each picture must show a known colour.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assets/pictures.h"
#include "runtime/image.h"

namespace {

using assets::ButtonState;
using assets::CaptionButton;

struct Picture {
  std::string name;
  assets::Bytes bytes;
  int width;
  int height;
};

std::vector<Picture> pngs() {
  std::vector<Picture> list = {
      {"heart_full", assets::heart_full(), 60, 60},
      {"heart_broken", assets::heart_broken(), 60, 60},
      {"runner", assets::runner(), 392, 522},
      {"result_panel", assets::result_panel(), 400, 532},
      {"button_yellow", assets::button_yellow(), 256, 256},
      {"button_magenta", assets::button_magenta(), 256, 256},
      {"button_cyan", assets::button_cyan(), 256, 256},
      {"button_grey", assets::button_grey(), 256, 256},
      {"ornament", assets::ornament(), 600, 349},
      {"heart_board", assets::heart_board(), 1004, 1354},
      {"window_icon", assets::window_icon(), 256, 256},
      {"panel_grey", assets::panel_grey(), 45, 25},
      {"panel_curved", assets::panel_curved(), 32, 33},
  };
  const char* glyphs[] = {"minimise", "maximise", "restore", "close"};
  const char* states[] = {"normal", "hot", "pressed"};
  for (int b = 0; b < 4; ++b) {
    for (int s = 0; s < 3; ++s) {
      list.push_back(
          {std::string("caption_") + glyphs[b] + "_" + states[s],
           assets::caption_button(static_cast<CaptionButton>(b), static_cast<ButtonState>(s)),
           b == 3 ? 39 : 28, 20});
    }
  }
  return list;
}

std::uint32_t big_endian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint32_t little_endian(assets::Bytes b, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | b[at + i];
  return value;
}

TEST(Pictures, PngHeaderIsEightBitRgbaOfTheStatedSize) {
  static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  for (const Picture& p : pngs()) {
    SCOPED_TRACE(p.name);
    ASSERT_GE(p.bytes.size(), 33u);
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), p.bytes.begin()));
    // The first chunk is IHDR: length 13, then width, height, depth, colour type, ..., interlace.
    const std::uint8_t* ihdr = p.bytes.data() + 8;
    EXPECT_EQ(big_endian(ihdr), 13u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ihdr + 4), 4), "IHDR");
    EXPECT_EQ(big_endian(ihdr + 8), static_cast<std::uint32_t>(p.width));
    EXPECT_EQ(big_endian(ihdr + 12), static_cast<std::uint32_t>(p.height));
    EXPECT_EQ(ihdr[16], 8) << "bit depth";
    EXPECT_EQ(ihdr[17], 6) << "colour type (RGBA)";
    EXPECT_EQ(ihdr[20], 0) << "interlace";
    // The file ends with the IEND chunk, so nothing was cut off when it was embedded.
    const std::uint8_t* end = p.bytes.data() + p.bytes.size() - 12;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(end + 4), 4), "IEND");
  }
}

TEST(Pictures, EveryPngDecodesToItsStatedSize) {
  for (const Picture& p : pngs()) {
    SCOPED_TRACE(p.name);
    auto decoded = rt::decode_png(p.bytes);
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(decoded.value->width, p.width);
    EXPECT_EQ(decoded.value->height, p.height);
    EXPECT_TRUE(decoded.value->has_alpha);
  }
}

TEST(Pictures, BackgroundIsABaselineColourJpeg) {
  assets::Bytes jpeg = assets::background();
  ASSERT_GE(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
  EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
  // Walk the markers up to the frame header: it must be SOF0 (baseline) with 8-bit samples,
  // 1920 x 1200 and three components.
  std::size_t at = 2;
  int frame = -1;
  while (at + 4 <= jpeg.size() && frame < 0) {
    ASSERT_EQ(jpeg[at], 0xFF) << "at " << at;
    int marker = jpeg[at + 1];
    std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      frame = marker;
      ASSERT_LE(at + 10, jpeg.size());
      EXPECT_EQ(jpeg[at + 4], 8) << "sample precision";
      EXPECT_EQ(std::size_t{jpeg[at + 5]} << 8 | jpeg[at + 6], 1200u);
      EXPECT_EQ(std::size_t{jpeg[at + 7]} << 8 | jpeg[at + 8], 1920u);
      EXPECT_EQ(jpeg[at + 9], 3) << "components";
    }
    at += 2 + length;
  }
  EXPECT_EQ(frame, 0xC0);

  auto decoded = rt::decode_jpeg(jpeg);
  ASSERT_TRUE(decoded) << decoded.error;
  EXPECT_EQ(decoded.value->width, 1920);
  EXPECT_EQ(decoded.value->height, 1200);
  EXPECT_FALSE(decoded.value->has_alpha);
}

TEST(Pointer, CursorFileHoldsOne32BitImageWithHotSpot8x3) {
  assets::Bytes cur = assets::pointer();
  // ICONDIR: reserved 0, type 2 (cursor), one entry.
  ASSERT_GE(cur.size(), 22u + 40u);
  EXPECT_EQ(little_endian(cur, 0, 2), 0u);
  EXPECT_EQ(little_endian(cur, 2, 2), 2u);
  EXPECT_EQ(little_endian(cur, 4, 2), 1u);
  // The entry: 32 x 32, hot spot (8, 3), then the image's size and offset.
  EXPECT_EQ(cur[6], 32);
  EXPECT_EQ(cur[7], 32);
  EXPECT_EQ(little_endian(cur, 10, 2), 8u);
  EXPECT_EQ(little_endian(cur, 12, 2), 3u);
  std::uint32_t size = little_endian(cur, 14, 4);
  std::uint32_t offset = little_endian(cur, 18, 4);
  EXPECT_EQ(offset + size, cur.size());
  // BITMAPINFOHEADER: twice the height (colour and AND mask), 32 bits per pixel, no compression;
  // then 32 x 32 BGRA pixels and a 32 x 32 one-bit mask of 4-byte rows.
  ASSERT_LE(offset + 40u, cur.size());
  EXPECT_EQ(little_endian(cur, offset, 4), 40u);
  EXPECT_EQ(little_endian(cur, offset + 4, 4), 32u);
  EXPECT_EQ(little_endian(cur, offset + 8, 4), 64u);
  EXPECT_EQ(little_endian(cur, offset + 14, 2), 32u);
  EXPECT_EQ(little_endian(cur, offset + 16, 4), 0u);
  EXPECT_EQ(size, 40u + 32 * 32 * 4 + 32 * 4);

  auto decoded = rt::read_cursor(cur);
  ASSERT_TRUE(decoded) << decoded.error;
  EXPECT_EQ(decoded.value->hot_x, 8);
  EXPECT_EQ(decoded.value->hot_y, 3);
  EXPECT_EQ(decoded.value->image.width, 32);
  EXPECT_EQ(decoded.value->image.height, 32);
  EXPECT_TRUE(decoded.value->image.has_alpha);
}

// Points where a picture must show a given colour (un-premultiplied, within `tolerance` per
// channel). They catch a swapped or mis-drawn file as well as a decoder that mixes channels up.
struct Probe {
  const char* what;
  assets::Bytes bytes;
  int x;
  int y;
  rt::Rgba colour;
  int tolerance;
};

TEST(Pictures, ShowTheirColoursWhereTheyMust) {
  constexpr rt::Rgba clear{0, 0, 0, 0};
  auto caption = [](CaptionButton b, ButtonState s) { return assets::caption_button(b, s); };
  const Probe probes[] = {
      {"heart ground", assets::heart_full(), 1, 1, clear, 0},
      {"heart body", assets::heart_full(), 30, 35, {226, 24, 40, 255}, 30},
      {"broken heart's gap", assets::heart_broken(), 30, 30, clear, 0},
      {"broken heart's stitch", assets::heart_broken(), 29, 24, {40, 10, 10, 244}, 20},
      {"runner's ground", assets::runner(), 0, 0, clear, 0},
      {"runner's red nose", assets::runner(), 310, 138, {232, 34, 40, 255}, 20},
      {"runner's white face", assets::runner(), 200, 120, {255, 255, 255, 255}, 5},
      {"runner's red stripe", assets::runner(), 212, 250, {220, 44, 52, 255}, 20},
      {"cook's empty board", assets::result_panel(), 203, 388, {255, 246, 196, 255}, 6},
      {"board's brown frame", assets::result_panel(), 55, 420, {142, 88, 46, 255}, 10},
      {"cook's white hat", assets::result_panel(), 200, 60, {255, 255, 255, 255}, 5},
      {"yellow monster", assets::button_yellow(), 128, 40, {255, 184, 28, 255}, 10},
      {"magenta monster", assets::button_magenta(), 60, 150, {246, 110, 186, 255}, 10},
      {"cyan monster", assets::button_cyan(), 50, 150, {56, 204, 226, 255}, 10},
      {"grey tablet", assets::button_grey(), 20, 120, {84, 86, 94, 255}, 10},
      {"green monster", assets::window_icon(), 60, 140, {96, 196, 64, 255}, 10},
      {"ornament's open middle", assets::ornament(), 300, 175, clear, 0},
      {"ornament's black corner", assets::ornament(), 4, 50, {0, 0, 0, 255}, 0},
      {"heart board's white panel", assets::heart_board(), 502, 900, {255, 255, 255, 255}, 0},
      {"heart board's pink frame", assets::heart_board(), 34, 700, {240, 130, 170, 255}, 6},
      {"grey panel's border", assets::panel_grey(), 0, 0, {154, 154, 154, 255}, 0},
      {"grey panel's far corner", assets::panel_grey(), 44, 24, {154, 154, 154, 255}, 0},
      {"curved panel's cut corner", assets::panel_curved(), 0, 0, clear, 0},
      {"minimise glyph",
       caption(CaptionButton::minimise, ButtonState::normal),
       14,
       12,
       {255, 255, 255, 255},
       0},
      {"close glyph",
       caption(CaptionButton::close, ButtonState::pressed),
       19,
       10,
       {255, 255, 255, 255},
       3},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    auto decoded = rt::decode_png(p.bytes);
    ASSERT_TRUE(decoded) << decoded.error;
    rt::Rgba got = decoded.value->rgba(p.x, p.y);
    EXPECT_NEAR(got.a, p.colour.a, p.tolerance);
    if (p.colour.a != 0) {
      EXPECT_NEAR(got.r, p.colour.r, p.tolerance);
      EXPECT_NEAR(got.g, p.colour.g, p.tolerance);
      EXPECT_NEAR(got.b, p.colour.b, p.tolerance);
    }
  }
}

// The file's own 8-bit RGBA at (x, y), not premultiplied: what the picture stores, before any
// decoder of ours rounds it.
struct StoredPng {
  png_image image{};
  std::vector<std::uint8_t> pixels;
  explicit StoredPng(assets::Bytes bytes) {
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
  }
  StoredPng(const StoredPng&) = delete;
  StoredPng& operator=(const StoredPng&) = delete;
  ~StoredPng() { png_image_free(&image); }
  rt::Rgba at(int x, int y) const {
    const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

// The skin panels' fills and rims and the caption buttons' faces are flat colours: they carry
// them exactly, at their opacity.
TEST(Pictures, PanelsAndCaptionFacesStoreTheirExactColours) {
  struct Face {
    std::string what;
    assets::Bytes bytes;
    int x;
    int y;
    rt::Rgba colour;
  };
  std::vector<Face> faces = {
      {"grey panel's fill", assets::panel_grey(), 22, 12, {193, 195, 197, 179}},
      {"curved panel's fill", assets::panel_curved(), 15, 16, {145, 145, 145, 95}},
      {"curved panel's top rim", assets::panel_curved(), 15, 0, {161, 161, 161, 204}},
      {"curved panel's left rim", assets::panel_curved(), 0, 15, {161, 161, 161, 204}},
  };
  const char* glyphs[] = {"minimise", "maximise", "restore", "close"};
  for (int b = 0; b < 4; ++b) {
    const auto button = static_cast<CaptionButton>(b);
    const bool close = button == CaptionButton::close;
    const rt::Rgba normal{255, 255, 255, 27};
    const rt::Rgba hot = close ? rt::Rgba{244, 55, 11, 200} : rt::Rgba{10, 178, 240, 200};
    const rt::Rgba pressed = close ? rt::Rgba{177, 37, 0, 200} : rt::Rgba{0, 137, 188, 200};
    // Away from the glyph: a corner, and the middle of the far edge.
    for (const auto& [x, y] : {std::pair{2, 2}, {close ? 37 : 26, 10}}) {
      const std::string at =
          std::string(glyphs[b]) + " at " + std::to_string(x) + ", " + std::to_string(y) + ", ";
      faces.push_back(
          {at + "normal", assets::caption_button(button, ButtonState::normal), x, y, normal});
      faces.push_back({at + "hot", assets::caption_button(button, ButtonState::hot), x, y, hot});
      faces.push_back(
          {at + "pressed", assets::caption_button(button, ButtonState::pressed), x, y, pressed});
    }
  }
  for (const Face& f : faces) {
    SCOPED_TRACE(f.what);
    const StoredPng png(f.bytes);
    ASSERT_FALSE(png.pixels.empty()) << png.image.message;
    const rt::Rgba got = png.at(f.x, f.y);
    EXPECT_EQ((std::array<int, 3>{got.r, got.g, got.b}),
              (std::array<int, 3>{f.colour.r, f.colour.g, f.colour.b}));
    EXPECT_NEAR(got.a, f.colour.a, 2);
  }
}

TEST(Pictures, BackgroundIsCalmBehindTheGridAndDarkBehindTheQuip) {
  auto decoded = rt::decode_jpeg(assets::background());
  ASSERT_TRUE(decoded) << decoded.error;
  const rt::Image& image = *decoded.value;
  // Window points, mapped to the picture as the frame stretches it over 633 x 648 from (1, 1).
  auto at = [&](int x, int y) {
    return image.rgba((x - 1) * image.width / 633, (y - 1) * image.height / 648);
  };
  auto luma = [](rt::Rgba c) { return (299 * c.r + 587 * c.g + 114 * c.b) / 1000; };
  // Behind the grid: lavender grey, the same all over (within JPEG noise).
  for (auto [x, y] : {std::pair{60, 320}, {317, 455}, {575, 590}}) {
    SCOPED_TRACE(testing::Message() << "grid at " << x << ", " << y);
    rt::Rgba c = at(x, y);
    EXPECT_NEAR(c.r, 200, 8);
    EXPECT_NEAR(c.g, 196, 8);
    EXPECT_NEAR(c.b, 218, 8);
  }
  // Behind the white quip text: dark enough for it to read.
  for (auto [x, y] : {std::pair{170, 170}, {369, 190}, {570, 205}}) {
    SCOPED_TRACE(testing::Message() << "quip at " << x << ", " << y);
    EXPECT_LT(luma(at(x, y)), 120);
  }
  // The magenta disc at the top.
  rt::Rgba disc = at(318, 60);
  EXPECT_GT(disc.r, 170);
  EXPECT_LT(disc.g, 80);
  EXPECT_GT(disc.b, 100);
}

TEST(Pointer, ArrowIsDarkGreyAndOpaqueInsideAndClearInTheCorner) {
  auto decoded = rt::read_cursor(assets::pointer());
  ASSERT_TRUE(decoded) << decoded.error;
  const rt::Image& image = decoded.value->image;
  rt::Rgba inside = image.rgba(12, 12);
  EXPECT_EQ(inside.a, 255);
  EXPECT_LT(inside.r, 110);
  EXPECT_NEAR(inside.r, inside.g, 12);
  EXPECT_NEAR(inside.g, inside.b, 12);
  EXPECT_EQ(image.rgba(31, 0).a, 0);
  EXPECT_EQ(image.rgba(0, 31).a, 0);
  // The hot spot lies on the arrow's tip.
  EXPECT_GT(image.rgba(8, 4).a, 0);
}

}  // namespace
