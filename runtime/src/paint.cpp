// Retained, incremental painting: each window keeps an image of itself; changes mark rectangles
// dirty, and once per loop turn the dirty part is repainted bottom-up and presented. The child
// windows are opaque and lie above all the kit draws: they are copied in last, and once one has
// moved on its own, the kit's part is kept in an image of its own to copy back from.
#include <algorithm>
#include <cstring>

#include "hit.h"
#include "state.h"

namespace rt::detail {
namespace {

constexpr int max_dirty_rectangles = 8;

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
  look.fitted = frame.def->fitted;
  look.icon = frame.def->icon;
  look.title = frame.caption;
  look.title_style = frame.def->text;
  look.buttons[0] = caption_button_state(w, kit::CaptionButton::minimise);
  look.buttons[1] = caption_button_state(w, kit::CaptionButton::maximise);
  look.buttons[2] = caption_button_state(w, kit::CaptionButton::close);
  look.maximized = w.maximized;
  kit::paint_frame(cr, look);
}

// One of the kit's own controls.
void paint_kit_control(cairo_t* cr, const Control& c) {
  if (c.kind == Kind::label_ex) {
    kit::paint_label(cr, c.rect, c.caption, c.def->text);
  } else if (c.kind == Kind::picture_ex) {
    kit::paint_picture_ex(cr, c.rect, c.picture, c.def->panel);
  }
}

// The frame and the kit's controls: everything but the child windows.
void paint_base(cairo_t* cr, const Window& w, cairo_region_t* region) {
  // The window's own background, for whatever no control covers; a frame covers the whole
  // window and replaces every pixel under it.
  const bool framed = std::any_of(w.frames.begin(), w.frames.end(),
                                  [&w](int id) { return w.controls.at(id).visible; });
  if (!framed) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, kit::button_face.r / 255.0, kit::button_face.g / 255.0,
                         kit::button_face.b / 255.0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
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
  for (auto it = w.kit_controls.rbegin(); it != w.kit_controls.rend(); ++it) {
    const Control& c = w.controls.at(*it);
    if (c.visible && touches(region, c.rect)) paint_saved(cr, [&] { paint_kit_control(cr, c); });
  }
}

// The child windows bottom-up, each an opaque copy.
void copy_children(cairo_surface_t* target, const Window& w, cairo_region_t* region) {
  for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
    const Control& c = w.controls.at(*it);
    if (!c.visible || !touches(region, c.rect)) continue;
    if (c.kind == Kind::drawing_board) {
      kit::copy_drawing_board(target, region, c.rect, c.colour);
    } else if (c.kind == Kind::picture_box) {
      kit::copy_picture_box(target, region, c.rect, c.picture);
    }
  }
}

// Both images have the same size and format.
void copy_region(cairo_surface_t* target, cairo_surface_t* source, cairo_region_t* region) {
  unsigned char* to = cairo_image_surface_get_data(target);
  const unsigned char* from = cairo_image_surface_get_data(source);
  const int stride = cairo_image_surface_get_stride(target);
  for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    for (int row = r.y; row < r.y + r.height; ++row) {
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(row) * stride + r.x * 4;
      std::memcpy(to + at, from + at, static_cast<std::size_t>(r.width) * 4);
    }
  }
}

void clip_to(cairo_t* cr, cairo_region_t* region) {
  for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  }
  cairo_clip(cr);
}

// Adds `r`, as far as it lies in the window, to `region`.
void add_dirty(RegionPtr& region, const Window& w, const Rect& r) {
  const int left = std::max(r.left, 0);
  const int top = std::max(r.top, 0);
  const int right = std::min(r.right(), w.rect.width);
  const int bottom = std::min(r.bottom(), w.rect.height);
  if (right <= left || bottom <= top) return;
  const cairo_rectangle_int_t cr{left, top, right - left, bottom - top};
  cairo_region_union_rectangle(region.get(), &cr);
  // A new grid dirties a hundred small rectangles; every later union and every control's clip
  // would walk them all, so past a few the region becomes the box around them.
  if (cairo_region_num_rectangles(region.get()) > max_dirty_rectangles) {
    cairo_rectangle_int_t box;
    cairo_region_get_extents(region.get(), &box);
    region.reset(cairo_region_create_rectangle(&box));
  }
}

// All painted in the window's own image.
void render_in_place(Window& w) {
  {
    const ContextPtr cr(cairo_create(w.surface.get()));
    clip_to(cr.get(), w.dirty.get());
    paint_base(cr.get(), w, w.dirty.get());
  }
  cairo_surface_flush(w.surface.get());
  copy_children(w.surface.get(), w, w.dirty.get());
  cairo_surface_mark_dirty(w.surface.get());
}

// With the base kept apart: the base repainted where it changed, then the window made of the
// base where no child window lies, and of the child windows.
void render_over_backdrop(Window& w) {
  cairo_region_t* dirty = w.dirty.get();
  if (!cairo_region_is_empty(w.backdrop_dirty.get())) {
    const ContextPtr cr(cairo_create(w.backdrop.get()));
    clip_to(cr.get(), w.backdrop_dirty.get());
    paint_base(cr.get(), w, w.backdrop_dirty.get());
  }
  cairo_surface_flush(w.backdrop.get());
  const RegionPtr uncovered(cairo_region_copy(dirty));
  for (const int id : w.children) {
    const Control& c = w.controls.at(id);
    if (!c.visible || !touches(dirty, c.rect)) continue;
    const cairo_rectangle_int_t r = to_cairo(c.rect);
    cairo_region_subtract_rectangle(uncovered.get(), &r);
  }
  cairo_surface_flush(w.surface.get());
  copy_region(w.surface.get(), w.backdrop.get(), uncovered.get());
  copy_children(w.surface.get(), w, dirty);
  cairo_surface_mark_dirty(w.surface.get());
}

}  // namespace

void make_surface(Window& w) {
  // Straight into the window's own pixels where the back end lends them: an image of the
  // window less to hold, and to copy at every present.
  int stride = 0;
  Backend* backend = state().backend.get();
  std::uint8_t* lent =
      backend ? backend->lend_pixels(w.id, {w.rect.width, w.rect.height}, &stride) : nullptr;
  if (lent) {
    w.surface.reset(cairo_image_surface_create_for_data(lent, CAIRO_FORMAT_ARGB32, w.rect.width,
                                                        w.rect.height, stride));
  }
  if (!lent || cairo_surface_status(w.surface.get()) != CAIRO_STATUS_SUCCESS) {
    w.surface.reset(kit::make_image(w.rect.width, w.rect.height));
  }
  w.dirty.reset(cairo_region_create());
  w.backdrop.reset();
  w.backdrop_dirty.reset(cairo_region_create());
  w.children_changed = false;
}

void invalidate(Window& w, const Rect& r) {
  add_dirty(w.dirty, w, r);
  add_dirty(w.backdrop_dirty, w, r);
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
      // Nothing the kit draws changes under a child window.
      add_dirty(w.dirty, w, c.rect);
      w.children_changed = true;
      return;
    case Layer::kit:
      invalidate(w, c.rect);
      return;
    case Layer::none:
      return;
  }
}

bool render_dirty(Window& w) {
  if (w.cursor_stale) {
    w.cursor_stale = false;
    update_cursor(w);
  }
  cairo_surface_t* surface = w.surface.get();
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
  if (cairo_region_is_empty(w.dirty.get())) return false;
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  // Made here the first time a child window changes on its own, unless the loop made it while
  // idle (prepare_backdrop).
  if (!w.backdrop && w.children_changed && !w.is_box) {
    w.backdrop.reset(kit::make_image(width, height));
    const cairo_rectangle_int_t whole{0, 0, width, height};
    w.backdrop_dirty.reset(cairo_region_create_rectangle(&whole));
  }
  if (w.backdrop && cairo_surface_status(w.backdrop.get()) == CAIRO_STATUS_SUCCESS) {
    render_over_backdrop(w);
  } else {
    render_in_place(w);
  }
  w.dirty.reset(cairo_region_create());
  w.backdrop_dirty.reset(cairo_region_create());
  return true;
}

void prepare_backdrop(Window& w) {
  if (w.backdrop || w.is_box || w.children.empty() || !w.surface ||
      cairo_surface_status(w.surface.get()) != CAIRO_STATUS_SUCCESS ||
      !cairo_region_is_empty(w.dirty.get())) {
    return;
  }
  cairo_surface_t* surface = w.surface.get();
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const cairo_rectangle_int_t whole{0, 0, width, height};
  const RegionPtr all(cairo_region_create_rectangle(&whole));
  // Only while no child window shows: the window's image is then all base.
  for (const int id : w.children) {
    const Control& c = w.controls.at(id);
    if (c.visible && touches(all.get(), c.rect)) return;
  }
  w.backdrop.reset(kit::make_image(width, height));
  if (cairo_surface_status(w.backdrop.get()) != CAIRO_STATUS_SUCCESS) {
    w.backdrop.reset();
    return;
  }
  cairo_surface_flush(surface);
  copy_region(w.backdrop.get(), surface, all.get());
  cairo_surface_mark_dirty(w.backdrop.get());
  w.backdrop_dirty.reset(cairo_region_create());
}

bool paint_window(Window& w) {
  Backend* backend = state().backend.get();
  if (!backend || !w.surface || cairo_surface_status(w.surface.get()) != CAIRO_STATUS_SUCCESS) {
    return false;
  }
  Rect area{0, 0, w.rect.width, w.rect.height};
  if (!w.present_all) {
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(w.dirty.get(), &extents);
    area = {extents.x, extents.y, extents.width, extents.height};
  }
  if (!render_dirty(w) && !w.present_all) return false;
  cairo_surface_t* s = w.surface.get();
  const PixelView view{cairo_image_surface_get_data(s), cairo_image_surface_get_width(s),
                       cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s)};
  w.present_all = false;
  backend->present(w.id, view, area);
  return true;
}

void prepare_first_paint(const WindowDef& def, Size size) {
  const Rect window{0, 0, size.width, size.height};
  const auto shows = [&window](const ControlDef& c) {
    const Rect& r = c.rect;
    return c.visible && r.left < window.right() && r.top < window.bottom() &&
           r.right() > window.left && r.bottom() > window.top;
  };
  // The largest pictures take longest: they go first.
  std::vector<const ControlDef*> pictures;
  for (const ControlDef& c : def.controls) {
    if (c.kind == Kind::frame_ex && c.visible) {
      kit::FrameLook look;
      look.size = size;
      look.background = c.picture;
      look.fitted = c.fitted;
      look.icon = c.icon;
      look.title = c.caption;
      look.title_style = c.text;
      kit::prepare_frame(look);
    } else if (c.kind == Kind::picture_ex && shows(c)) {
      pictures.push_back(&c);
    } else if (c.kind == Kind::label_ex && shows(c)) {
      kit::prepare_label(c.rect, c.caption, c.text);
    }
  }
  std::stable_sort(pictures.begin(), pictures.end(), [](const ControlDef* a, const ControlDef* b) {
    return a->picture.size() > b->picture.size();
  });
  for (const ControlDef* c : pictures) kit::prepare_picture_ex(c->rect, c->picture, c->panel);
}

void prepare_labels(const Window& w) {
  for (const int id : w.kit_controls) {
    const Control& c = w.controls.at(id);
    if (c.kind == Kind::label_ex && c.visible) kit::prepare_label(c.rect, c.caption, c.def->text);
  }
}

bool paint_dirty_windows() {
  bool painted = false;
  for (auto& [id, w] : state().windows) painted = paint_window(w) || painted;
  return painted;
}

void prepare_backdrops() {
  for (auto& [id, w] : state().windows) prepare_backdrop(w);
}

void forget_hidden_pictures() {
  struct Copy {
    Size size;
    Bytes picture;
    Panel panel;
    bool operator==(const Copy& o) const {
      return size == o.size && picture.data() == o.picture.data() &&
             picture.size() == o.picture.size() && panel == o.panel;
    }
  };
  std::vector<Copy> shown, hidden;
  for (const auto& [id, w] : state().windows) {
    for (const auto& [control_id, c] : w.controls) {
      if (c.kind != Kind::picture_ex || c.picture.empty()) continue;
      (c.visible ? shown : hidden)
          .push_back({{c.rect.width, c.rect.height}, c.picture, c.def->panel});
    }
  }
  for (const Copy& copy : hidden) {
    if (std::find(shown.begin(), shown.end(), copy) == shown.end()) {
      kit::forget_picture_ex(copy.size, copy.picture, copy.panel);
    }
  }
}

}  // namespace rt::detail
