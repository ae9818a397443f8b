#pragma once
// Screenshots as plain RGB pixels and the few measurements the end-to-end checks make on them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int right() const { return left + width; }
  int bottom() const { return top + height; }
  bool contains(int x, int y) const { return x >= left && x < right() && y >= top && y < bottom(); }
  friend bool operator==(const Rect&, const Rect&) = default;
};

std::string to_string(const Rect& r);
Rect intersection(const Rect& a, const Rect& b);
Rect bounding_union(const Rect& a, const Rect& b);

// 0xRRGGBB.
using Rgb = std::uint32_t;
constexpr Rgb rgb(int r, int g, int b) {
  return static_cast<Rgb>(r) << 16 | static_cast<Rgb>(g) << 8 | static_cast<Rgb>(b);
}
constexpr int red(Rgb c) {
  return static_cast<int>(c >> 16 & 0xff);
}
constexpr int green(Rgb c) {
  return static_cast<int>(c >> 8 & 0xff);
}
constexpr int blue(Rgb c) {
  return static_cast<int>(c & 0xff);
}
// The largest difference of one channel.
int distance(Rgb a, Rgb b);
std::string to_string(Rgb c);

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row

  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool empty() const { return pixels.empty(); }
  // The part of the image inside `r` (clipped to the image).
  Image crop(const Rect& r) const;
  friend bool operator==(const Image&, const Image&) = default;
};

// The one colour of every pixel of `r`, or nothing when two pixels differ.
std::optional<Rgb> uniform_colour(const Image& img, const Rect& r);
// Share (0..1) of the pixels of `r` within `tolerance` (per channel) of `c`.
double share_near(const Image& img, const Rect& r, Rgb c, int tolerance);
// Share of the pixels of `r` for which `pred` holds.
template <class Pred>
double share_where(const Image& img, const Rect& r, Pred pred) {
  long hits = 0;
  long total = 0;
  for (int y = r.top; y < r.bottom(); ++y) {
    for (int x = r.left; x < r.right(); ++x) {
      ++total;
      if (pred(img.at(x, y))) ++hits;
    }
  }
  return total ? static_cast<double>(hits) / static_cast<double>(total) : 0.0;
}
// Number of distinct colours in `r`.
int colour_count(const Image& img, const Rect& r);
// Share of the pixels of `r` that differ by more than `tolerance` between two images of the
// same size, leaving out the pixels inside any of `masked`.
double share_changed(const Image& a, const Image& b, const Rect& r, int tolerance,
                     const std::vector<Rect>& masked = {});

// The smallest rectangle holding every pixel that differs between two images of the same
// size, leaving out the pixels inside any of `masked`; empty when none differs.
Rect changed_bounds(const Image& a, const Image& b, const std::vector<Rect>& masked = {});

// Writes an 8-bit RGB PNG. False (and a line on stderr) when that fails.
bool write_png(const Image& img, const std::string& path);

}  // namespace e2e
