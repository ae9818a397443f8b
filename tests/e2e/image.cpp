/*
 * Geometry and colour helpers for checking end-to-end screenshots. Rectangles are clipped by
 * intersection, and two colours differ by their largest difference in any one channel. The region
 * queries clip their rectangle to the image first, so parts outside the image read nothing. Two
 * shots can be compared by the share of pixels that changed or by the bounds of the change, with
 * masked rectangles skipped. A shot can be written out as an RGB PNG.
 */
#include "image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace e2e {

// snprintf, not operator+: GCC 12 warns falsely (-Wrestrict) on chains of string additions.
std::string to_string(const Rect& r) {
  char text[64];
  std::snprintf(text, sizeof text, "(%d,%d %dx%d)", r.left, r.top, r.width, r.height);
  return text;
}

// With no overlap the result keeps the corner but has zero size; e.g. {0,0,10,10} and {20,0,5,5}
// give l = 20, r = 10, so {20,0,0,0}.
Rect intersection(const Rect& a, const Rect& b) {
  const int l = std::max(a.left, b.left);
  const int t = std::max(a.top, b.top);
  const int r = std::min(a.right(), b.right());
  const int d = std::min(a.bottom(), b.bottom());
  if (r <= l || d <= t) return {l, t, 0, 0};
  return {l, t, r - l, d - t};
}

Rect bounding_union(const Rect& a, const Rect& b) {
  const int l = std::min(a.left, b.left);
  const int t = std::min(a.top, b.top);
  return {l, t, std::max(a.right(), b.right()) - l, std::max(a.bottom(), b.bottom()) - t};
}

// The largest single-channel difference: (10,20,30) against (13,15,30) gives 5.
int distance(Rgb a, Rgb b) {
  return std::max(
      {std::abs(red(a) - red(b)), std::abs(green(a) - green(b)), std::abs(blue(a) - blue(b))});
}

std::string to_string(Rgb c) {
  char text[32];
  std::snprintf(text, sizeof text, "(%d,%d,%d)", red(c), green(c), blue(c));
  return text;
}

Image Image::crop(const Rect& r) const {
  // Cropping past the edges returns only the part inside the image, possibly 0 x 0.
  const Rect c = intersection(r, {0, 0, width, height});
  Image out{c.width, c.height, {}};
  out.pixels.reserve(static_cast<std::size_t>(c.width) * c.height);
  for (int y = c.top; y < c.bottom(); ++y) {
    const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
    out.pixels.insert(out.pixels.end(), row + c.left, row + c.right());
  }
  return out;
}

std::optional<Rgb> uniform_colour(const Image& img, const Rect& r) {
  const Rect c = intersection(r, {0, 0, img.width, img.height});
  // An empty clipped area has no colour at all, rather than a uniform one.
  if (c.width <= 0 || c.height <= 0) return std::nullopt;
  const Rgb first = img.at(c.left, c.top);
  for (int y = c.top; y < c.bottom(); ++y) {
    for (int x = c.left; x < c.right(); ++x) {
      if (img.at(x, y) != first) return std::nullopt;
    }
  }
  return first;
}

double share_near(const Image& img, const Rect& r, Rgb c, int tolerance) {
  // A pixel counts as near when every channel is within `tolerance` of `c`.
  return share_where(img, intersection(r, {0, 0, img.width, img.height}),
                     [&](Rgb p) { return distance(p, c) <= tolerance; });
}

int colour_count(const Image& img, const Rect& r) {
  const Rect c = intersection(r, {0, 0, img.width, img.height});
  // Counts exact distinct words, with no tolerance.
  std::unordered_set<Rgb> seen;
  for (int y = c.top; y < c.bottom(); ++y) {
    for (int x = c.left; x < c.right(); ++x) seen.insert(img.at(x, y));
  }
  return static_cast<int>(seen.size());
}

double share_changed(const Image& a, const Image& b, const Rect& r, int tolerance,
                     const std::vector<Rect>& masked) {
  // Shots of different sizes count as wholly changed.
  if (a.width != b.width || a.height != b.height) return 1.0;
  const Rect c = intersection(r, {0, 0, a.width, a.height});
  long changed = 0;
  long total = 0;
  for (int y = c.top; y < c.bottom(); ++y) {
    for (int x = c.left; x < c.right(); ++x) {
      if (std::any_of(masked.begin(), masked.end(),
                      [&](const Rect& m) { return m.contains(x, y); })) {
        continue;
      }
      ++total;
      if (distance(a.at(x, y), b.at(x, y)) > tolerance) ++changed;
    }
  }
  // If every pixel is masked, nothing counts as changed and the share is 0.
  return total ? static_cast<double>(changed) / static_cast<double>(total) : 0.0;
}

Rect changed_bounds(const Image& a, const Image& b, const std::vector<Rect>& masked) {
  // l and t start past the far edge and r and d at -1, so r < 0 afterwards means no pixel differed
  // exactly outside the masks.
  int l = a.width;
  int t = a.height;
  int r = -1;
  int d = -1;
  // Only the area both shots share is compared.
  for (int y = 0; y < std::min(a.height, b.height); ++y) {
    for (int x = 0; x < std::min(a.width, b.width); ++x) {
      if (a.at(x, y) == b.at(x, y) || std::any_of(masked.begin(), masked.end(), [&](const Rect& m) {
            return m.contains(x, y);
          })) {
        continue;
      }
      l = std::min(l, x);
      t = std::min(t, y);
      r = std::max(r, x);
      d = std::max(d, y);
    }
  }
  if (r < 0) return {};
  // Bounds are inclusive: changes from x = 3 to x = 5 give a width of 3.
  return {l, t, r - l + 1, d - t + 1};
}

bool write_png(const Image& img, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  // Each pixel is reduced to its red, green and blue bytes.
  bytes.reserve(img.pixels.size() * 3);
  for (const Rgb p : img.pixels) {
    bytes.push_back(static_cast<std::uint8_t>(red(p)));
    bytes.push_back(static_cast<std::uint8_t>(green(p)));
    bytes.push_back(static_cast<std::uint8_t>(blue(p)));
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(img.width);
  png.height = static_cast<png_uint_32>(img.height);
  png.format = PNG_FORMAT_RGB;
  const bool ok =
      png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), img.width * 3, nullptr) != 0;
  if (!ok) std::fprintf(stderr, "e2e: cannot write %s: %s\n", path.c_str(), png.message);
  // Releases any state libpng kept in `png`, on success and on failure alike.
  png_image_free(&png);
  return ok;
}

}  // namespace e2e
