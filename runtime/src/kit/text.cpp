// Text: layout with Pango, the labels' glow, and a cache of rendered blocks, since labels repaint
// often over a running animation while their captions rarely change.
#include <algorithm>

#include "kit/kit_detail.h"

namespace rt::kit::detail {
namespace {

constexpr Rgba default_glow{255, 255, 255, 235};
constexpr int default_pixel_size = 12;

Lru<TextJob, surface_ptr>& text_cache() {
  static Lru<TextJob, surface_ptr> cache(48);
  settle_fonts();
  return cache;
}

// The frame measures its title at every repaint.
Lru<TextJob, Size>& measure_cache() {
  static Lru<TextJob, Size> cache(8);
  settle_fonts();
  return cache;
}

std::string with_newlines(std::string_view caption) {
  std::string text;
  text.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '\r' && i + 1 < caption.size() && caption[i + 1] == '\n') continue;
    text += caption[i];
  }
  return text;
}

struct Placed {
  layout_ptr layout;
  int x = 0;
  int y = 0;
};

Placed place(const TextJob& job) {
  Placed placed{make_layout(job)};
  PangoRectangle logical;
  pango_layout_get_pixel_extents(placed.layout.get(), nullptr, &logical);
  // A wrapping layout is as wide as the canvas and aligns its lines itself; one that does not
  // wrap is as wide as its widest line and is centred here.
  if (job.wraps || !job.centre_across) {
    placed.x = job.wraps ? 0 : -logical.x;
  } else {
    placed.x = (job.canvas.width - logical.width) / 2 - logical.x;
  }
  placed.y = job.centre_down ? (job.canvas.height - logical.height) / 2 - logical.y : -logical.y;
  return placed;
}

void draw_text(cairo_surface_t* target, const Placed& placed, Rgba colour) {
  cairo_ptr cr = make_cairo(target);
  set_source(cr.get(), colour);
  cairo_move_to(cr.get(), placed.x, placed.y);
  pango_cairo_show_layout(cr.get(), placed.layout.get());
}

// Blurs by shrinking to a quarter of each side with a bicubic filter and growing back
// bilinearly: soft and cheap, and the glow's look. The kit's own shrink (resample.cpp): Cairo's
// BEST builds a kernel for a shrink this large that costs ~10 M instructions per caption.
void draw_blurred(cairo_surface_t* target, cairo_surface_t* sharp, Size size) {
  const Size small{std::max(1, size.width / 4), std::max(1, size.height / 4)};
  surface_ptr shrunk = shrink_bicubic(sharp, small);
  if (!shrunk) return;
  cairo_ptr cr = make_cairo(target);
  cairo_scale(cr.get(), static_cast<double>(size.width) / small.width,
              static_cast<double>(size.height) / small.height);
  cairo_set_source_surface(cr.get(), shrunk.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
  cairo_paint(cr.get());
}

// The glow's sharp layer, kept from one caption to the next (a label's canvas keeps its size):
// a fresh one each time costs its pages as well as its pixels. One per thread, as the fonts'
// thread renders too.
cairo_surface_t* glow_layer(Size size) {
  thread_local surface_ptr layer;
  if (!layer || cairo_image_surface_get_width(layer.get()) != size.width ||
      cairo_image_surface_get_height(layer.get()) != size.height) {
    layer = make_surface(size.width, size.height);
    return layer.get();
  }
  cairo_ptr cr = make_cairo(layer.get());
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr.get());
  return layer.get();
}

surface_ptr render(const TextJob& job) {
  surface_ptr canvas = make_surface(job.canvas.width, job.canvas.height);
  if (job.text.empty()) return canvas;
  const Placed placed = place(job);
  if (job.glow) {
    cairo_surface_t* glow = glow_layer(job.canvas);
    draw_text(glow, placed, *job.glow);
    draw_blurred(canvas.get(), glow, job.canvas);
  }
  draw_text(canvas.get(), placed, job.colour);
  cairo_surface_flush(canvas.get());
  return canvas;
}

}  // namespace

TextJob label_job(std::string_view caption, const TextStyle& style, Size canvas) {
  TextJob job;
  job.text = with_newlines(caption);
  job.canvas = canvas;
  job.colour = style.colour;
  job.wraps = style.wraps;
  job.centre_down = style.align == Align::centre;
  if (style.face.empty()) {
    // The kit's own font: always 12 px with a white glow, whatever the style says.
    job.face = font_plan().default_face;
    job.pixel_size = default_pixel_size;
    job.glow = default_glow;
  } else {
    job.face = std::string(style.face);
    job.pixel_size = style.pixel_size > 0 ? style.pixel_size : default_pixel_size;
    if (style.glow) job.glow = style.glow_colour;
  }
  return job;
}

layout_ptr make_layout(const TextJob& job) {
  note_fonts_used();
  layout_ptr layout(pango_layout_new(text_context()));
  font_description_ptr font(pango_font_description_new());
  pango_font_description_set_family(font.get(), job.face.c_str());
  pango_font_description_set_absolute_size(font.get(), job.pixel_size * PANGO_SCALE);
  pango_font_description_set_weight(font.get(), PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(font.get(), PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout.get(), font.get());
  pango_layout_set_alignment(layout.get(),
                             job.centre_across ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
  if (job.wraps && job.canvas.width > 0) {
    pango_layout_set_width(layout.get(), job.canvas.width * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  }
  pango_layout_set_text(layout.get(), job.text.data(), static_cast<int>(job.text.size()));
  return layout;
}

Size measure(const TextJob& job) {
  if (const Size* hit = measure_cache().find(job)) return *hit;
  layout_ptr layout = make_layout(job);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
  return measure_cache().insert(job, Size{logical.width, logical.height});
}

cairo_surface_t* rendered_text(const TextJob& job) {
  if (job.canvas.width <= 0 || job.canvas.height <= 0) return nullptr;
  auto& cache = text_cache();
  if (surface_ptr* hit = cache.find(job)) return hit->get();
  cairo_surface_t* made = cache.insert(job, render(job)).get();
  // What a window shows at once takes a fraction of this; a long run of changing captions (the
  // level label, the quips) would otherwise keep dozens of canvases.
  constexpr std::size_t text_cache_bytes = 512 * 1024;
  cache.trim_to(text_cache_bytes, image_bytes);
  return made;
}

TextJob title_job(std::string_view title, const TextStyle& style) {
  // Room around the title for its glow, which would otherwise be cut at the text's edges.
  constexpr int glow_room = 4;
  TextJob job = label_job(title, style, {});
  job.wraps = false;
  const Size text = measure(job);
  job.canvas = {text.width + 2 * glow_room, text.height + 2 * glow_room};
  return job;
}

void reset_text() {
  text_cache().clear();
  measure_cache().clear();
}

}  // namespace rt::kit::detail

namespace rt::kit {

void prepare_label(const Rect& rect, std::string_view caption, const TextStyle& style) {
  if (!drawable(rect) || caption.empty()) return;
  detail::warm_fonts([rect, text = std::string(caption), style] {
    detail::rendered_text(detail::label_job(text, style, {rect.width, rect.height}));
  });
}

void paint_label(cairo_t* cr, const Rect& rect, std::string_view caption, const TextStyle& style) {
  if (!drawable(rect) || caption.empty()) return;
  const detail::TextJob job = detail::label_job(caption, style, {rect.width, rect.height});
  if (cairo_surface_t* text = detail::rendered_text(job)) {
    detail::blit(cr, text, rect.left, rect.top);
  }
}

}  // namespace rt::kit
