// Retained, incremental painting: each window keeps an image of itself; changes mark rectangles
// dirty, and once per loop turn the dirty part is repainted bottom-up and presented.
#include <algorithm>

#include "hit.h"
#include "state.h"

namespace rt::detail {
namespace {

struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

cairo_rectangle_int_t to_cairo(const Rect& r) {
  return {r.left, r.top, r.width, r.height};
}

bool touches(cairo_region_t* region, const Rect& r) {
  const cairo_rectangle_int_t cr = to_cairo(r);
  return !r.empty() && cairo_region_contains_rectangle(region, &cr) != CAIRO_REGION_OVERLAP_OUT;
}

// Paints one control; cairo state is saved around it so no control's settings leak to the next.
template <typename Paint>
void paint_saved(cairo_t* cr, Paint&& paint) {
  cairo_save(cr);
  paint();
  cairo_restore(cr);
}

void paint_frame(cairo_t* cr, const Window& w, const Control& frame) {
  kit::FrameLook look;
  look.size = {w.rect.width, w.rect.height};
  look.background = frame.def->picture;
  look.icon = frame.def->icon;
  look.title = frame.caption;
  look.title_style = frame.def->text;
  look.buttons[0] = caption_button_state(w, kit::CaptionButton::minimise);
  look.buttons[1] = caption_button_state(w, kit::CaptionButton::maximise);
  look.buttons[2] = caption_button_state(w, kit::CaptionButton::close);
  look.maximized = w.maximized;
  kit::paint_frame(cr, look);
}

void paint_control(cairo_t* cr, const Control& c) {
  switch (c.kind) {
    case Kind::label_ex:
      kit::paint_label(cr, c.rect, c.caption, c.def->text);
      return;
    case Kind::picture_ex:
      kit::paint_picture_ex(cr, c.rect, c.picture, c.def->panel);
      return;
    case Kind::picture_box:
      kit::paint_picture_box(cr, c.rect, c.picture);
      return;
    case Kind::drawing_board:
      kit::paint_drawing_board(cr, c.rect, c.colour);
      return;
    default:
      return;
  }
}

void paint_contents(cairo_t* cr, const Window& w, cairo_region_t* region) {
  // The window's own background, for whatever no control covers.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, kit::button_face.r / 255.0, kit::button_face.g / 255.0,
                       kit::button_face.b / 255.0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  if (w.is_box) {
    paint_saved(cr, [&] {
      kit::paint_message_box(cr, {w.rect.width, w.rect.height}, w.box_text, box_button_state(w));
    });
    return;
  }
  for (auto it = w.frames.rbegin(); it != w.frames.rend(); ++it) {
    const Control& frame = w.controls.at(*it);
    if (frame.visible) paint_saved(cr, [&] { paint_frame(cr, w, frame); });
  }
  // Bottom-up: the kit's controls, then the child windows above them.
  for (const auto* layer : {&w.kit_controls, &w.children}) {
    for (auto it = layer->rbegin(); it != layer->rend(); ++it) {
      const Control& c = w.controls.at(*it);
      if (c.visible && touches(region, c.rect)) paint_saved(cr, [&] { paint_control(cr, c); });
    }
  }
}

}  // namespace

void make_surface(Window& w) {
  w.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, w.rect.width),
                                             std::max(1, w.rect.height)));
  w.dirty.reset(cairo_region_create());
}

void invalidate(Window& w, const Rect& r) {
  const Rect bounds{0, 0, w.rect.width, w.rect.height};
  const int left = std::max(r.left, bounds.left);
  const int top = std::max(r.top, bounds.top);
  const int right = std::min(r.right(), bounds.right());
  const int bottom = std::min(r.bottom(), bounds.bottom());
  if (right <= left || bottom <= top) return;
  const cairo_rectangle_int_t cr{left, top, right - left, bottom - top};
  cairo_region_union_rectangle(w.dirty.get(), &cr);
}

void invalidate_all(Window& w) {
  invalidate(w, {0, 0, w.rect.width, w.rect.height});
}

void invalidate_control(Window& w, const Control& c) {
  if (!c.visible) return;
  switch (layer_of(c.kind)) {
    case Layer::frame:
      invalidate_all(w);
      return;
    case Layer::child:
    case Layer::kit:
      invalidate(w, c.rect);
      return;
    case Layer::none:
      return;
  }
}

void paint_window(Window& w) {
  Backend* backend = state().backend.get();
  if (!backend || !w.surface || cairo_surface_status(w.surface.get()) != CAIRO_STATUS_SUCCESS) {
    return;
  }
  cairo_region_t* region = w.dirty.get();
  const bool dirty = !cairo_region_is_empty(region);
  if (!dirty && !w.present_all) return;
  if (dirty) {
    const ContextPtr cr(cairo_create(w.surface.get()));
    for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(region, i, &r);
      cairo_rectangle(cr.get(), r.x, r.y, r.width, r.height);
    }
    cairo_clip(cr.get());
    paint_contents(cr.get(), w, region);
    cairo_surface_flush(w.surface.get());
  }
  Rect area{0, 0, w.rect.width, w.rect.height};
  if (!w.present_all) {
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(region, &extents);
    area = {extents.x, extents.y, extents.width, extents.height};
  }
  cairo_surface_t* s = w.surface.get();
  const PixelView view{cairo_image_surface_get_data(s), cairo_image_surface_get_width(s),
                       cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s)};
  w.dirty.reset(cairo_region_create());
  w.present_all = false;
  backend->present(w.id, view, area);
}

void paint_dirty_windows() {
  for (auto& [id, w] : state().windows) paint_window(w);
}

}  // namespace rt::detail
