// Small Cairo helpers, and the drawing board with its raised dialog frame.
#include <algorithm>

#include "kit/kit_detail.h"

namespace rt::kit::detail {

surface_ptr make_surface(int width, int height, cairo_format_t format) {
  return surface_ptr(cairo_image_surface_create(format, std::max(width, 0), std::max(height, 0)));
}

void set_source(cairo_t* cr, Rgba colour) {
  cairo_set_source_rgba(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a / 255.0);
}

void fill_rect(cairo_t* cr, const Rect& rect, Rgba colour) {
  if (rect.empty()) return;
  set_source(cr, colour);
  cairo_rectangle(cr, rect.left, rect.top, rect.width, rect.height);
  cairo_fill(cr);
}

void blit(cairo_t* cr, cairo_surface_t* picture, int x, int y) {
  cairo_save(cr);
  cairo_set_source_surface(cr, picture, x, y);
  cairo_rectangle(cr, x, y, cairo_image_surface_get_width(picture),
                  cairo_image_surface_get_height(picture));
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace rt::kit::detail

namespace rt::kit {

namespace {
// The classic 3-D colours of a raised dialog frame.
constexpr Rgba light{227, 227, 227, 255};
constexpr Rgba highlight{255, 255, 255, 255};
constexpr Rgba shadow{160, 160, 160, 255};
constexpr Rgba dark_shadow{105, 105, 105, 255};

Rect shrink(const Rect& r, int by) {
  return {r.left + by, r.top + by, r.width - 2 * by, r.height - 2 * by};
}
// The top-left part of a bevel: one pixel shorter on the right and the bottom, so the dark
// side keeps the two far corners.
Rect top_left_part(const Rect& r) {
  return {r.left, r.top, r.width - 1, r.height - 1};
}
}  // namespace

void paint_drawing_board(cairo_t* cr, const Rect& rect, std::optional<Colour> colour) {
  using detail::fill_rect;
  if (rect.empty()) return;
  cairo_save(cr);
  const Rect inner_bevel = shrink(rect, 1);
  fill_rect(cr, rect, dark_shadow);
  fill_rect(cr, top_left_part(rect), light);
  fill_rect(cr, inner_bevel, shadow);
  fill_rect(cr, top_left_part(inner_bevel), highlight);
  fill_rect(cr, shrink(rect, 2), button_face);
  Rgba inside = button_face;
  if (colour) {
    inside = {static_cast<std::uint8_t>(*colour & 0xff),
              static_cast<std::uint8_t>((*colour >> 8) & 0xff),
              static_cast<std::uint8_t>((*colour >> 16) & 0xff), 255};
  }
  fill_rect(cr, shrink(rect, board_frame_width), inside);
  cairo_restore(cr);
}

}  // namespace rt::kit
