#pragma once
// Canvases, pixel reads and made-up pictures for the kit's tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "kit/kit_detail.h"

namespace rt {
inline void PrintTo(const Rgba& c, std::ostream* os) {
  *os << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ", " << int{c.a} << ")";
}
}  // namespace rt

namespace kit_test {

using rt::Rgba;
using rt::kit::detail::cairo_ptr;
using rt::kit::detail::surface_ptr;

// Every test starts with empty caches: pictures are cached by the address of their bytes,
// and a test's buffers may reuse an earlier test's addresses.
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::kit::init();
    rt::kit::detail::reset_pictures();
    rt::kit::detail::reset_text();
  }
};

struct Canvas {
  surface_ptr surface;
  cairo_ptr cr;
  Canvas(int width, int height)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
        cr(cairo_create(surface.get())) {}
  int width() const { return cairo_image_surface_get_width(surface.get()); }
  int height() const { return cairo_image_surface_get_height(surface.get()); }
  // Un-premultiplied.
  Rgba at(int x, int y) const;
};

Rgba pixel(cairo_surface_t* surface, int x, int y);
// A pixel's channels as stored, premultiplied.
Rgba stored(cairo_surface_t* surface, int x, int y);
// `colour` premultiplied by its alpha, rounded to the nearest.
Rgba premultiplied(Rgba colour);
// Counts pixels of `area` (or of the whole surface) that pass `test`.
int count(cairo_surface_t* surface, const std::function<bool(Rgba)>& test);
int count_in(cairo_surface_t* surface, const rt::Rect& area, const std::function<bool(Rgba)>& test);
int count_outside(cairo_surface_t* surface, const rt::Rect& area,
                  const std::function<bool(Rgba)>& test);
inline bool drawn(Rgba p) {
  return p.a != 0;
}
// Within `tolerance` on every channel.
bool near(Rgba a, Rgba b, int tolerance = 3);

// A PNG of `width` x `height` painted by `paint` (given a Cairo context on a transparent
// canvas).
std::vector<std::uint8_t> make_png(int width, int height,
                                   const std::function<void(cairo_t*)>& paint);
std::vector<std::uint8_t> solid_png(int width, int height, Rgba colour);

}  // namespace kit_test
