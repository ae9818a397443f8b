/*
 * Reads pixels out of Cairo image surfaces and makes small PNG pictures for the kit's tests.
 * stored copies one raw premultiplied word, and pixel builds on it to undo premultiplication, or
 * to force full alpha on RGB24. Canvas::at and the three counting helpers all read through pixel.
 * make_png paints on a fresh transparent Canvas and streams its surface into a byte vector, and
 * solid_png is make_png with one colour painted over everything.
 */
#include "support.h"

#include <cstdlib>
#include <cstring>

namespace kit_test {

Rgba stored(cairo_surface_t* surface, int x, int y) {
  // Flushing puts any drawing Cairo still has pending into the memory read below.
  cairo_surface_flush(surface);
  std::uint32_t word;
  // Cairo keeps each ARGB32 or RGB24 pixel as one native-endian 32-bit word, with alpha (or
  // nothing) in the top byte and then red, green and blue, so the shifts below pick out the
  // channels.
  std::memcpy(
      &word,
      cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + x * 4,
      4);
  return {static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
          static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 24)};
}

Rgba pixel(cairo_surface_t* surface, int x, int y) {
  Rgba p = stored(surface, x, y);
  // RGB24 leaves the top byte undefined, so its channels are returned as stored with alpha forced
  // to 255.
  if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24) {
    p.a = 255;
    return p;
  }
  const int a = p.a;
  // A fully transparent pixel has no colour to recover, and this return also keeps the division
  // below from being by zero.
  if (a == 0) return {0, 0, 0, 0};
  const auto unmul = [a](std::uint8_t c) {
    // This is division rounded to the nearest: for c = 64 and a = 128, (16320 + 64) / 128 gives
    // 128.
    return static_cast<std::uint8_t>((c * 255 + a / 2) / a);
  };
  return {unmul(p.r), unmul(p.g), unmul(p.b), p.a};
}

Rgba premultiplied(Rgba colour) {
  const auto times_alpha = [&](int c) {
    // This is c * a / 255 rounded to the nearest, using integers only: for c = 255 and a = 128,
    // (65280 + 255) / 510 = 128.5, which truncates to 128.
    return static_cast<std::uint8_t>((c * colour.a * 2 + 255) / 510);
  };
  return {times_alpha(colour.r), times_alpha(colour.g), times_alpha(colour.b), colour.a};
}

Rgba Canvas::at(int x, int y) const {
  return pixel(surface.get(), x, y);
}

int count_in(cairo_surface_t* surface, const rt::Rect& area,
             const std::function<bool(Rgba)>& test) {
  int n = 0;
  // The loops treat right() and bottom() as exclusive ends, so an empty area counts 0.
  for (int y = area.top; y < area.bottom(); ++y) {
    for (int x = area.left; x < area.right(); ++x) n += test(pixel(surface, x, y)) ? 1 : 0;
  }
  return n;
}

int count(cairo_surface_t* surface, const std::function<bool(Rgba)>& test) {
  return count_in(
      surface,
      {0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)},
      test);
}

int count_outside(cairo_surface_t* surface, const rt::Rect& area,
                  const std::function<bool(Rgba)>& test) {
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  int n = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Every pixel of the surface is visited, and only those the area does not contain are
      // tested.
      if (!area.contains(x, y)) n += test(pixel(surface, x, y)) ? 1 : 0;
    }
  }
  return n;
}

bool near(Rgba a, Rgba b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

std::vector<std::uint8_t> make_png(int width, int height,
                                   const std::function<void(cairo_t*)>& paint) {
  Canvas canvas(width, height);
  paint(canvas.cr.get());
  std::vector<std::uint8_t> bytes;
  // The lambda captures nothing, so it converts to Cairo's write function pointer. It appends each
  // chunk to the vector passed in as the closure.
  cairo_surface_write_to_png_stream(
      canvas.surface.get(),
      [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  return bytes;
}

std::vector<std::uint8_t> solid_png(int width, int height, Rgba colour) {
  return make_png(width, height, [colour](cairo_t* cr) {
    rt::kit::detail::set_source(cr, colour);
    cairo_paint(cr);
  });
}

}  // namespace kit_test
