// Pictures: decoded once per byte span, scaled copies cached per size, the EX picture boxes with
// their skin panels, and the runner's picture box.
#include <algorithm>
#include <cstring>

#include "assets/pictures.h"
#include "kit/kit_detail.h"
#include "runtime/image.h"

namespace rt::kit::detail {
namespace {

struct PictureKey {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  friend bool operator==(const PictureKey&, const PictureKey&) = default;
};
PictureKey key_of(Bytes bytes) {
  return {bytes.data(), bytes.size()};
}

struct DecodedPicture {
  surface_ptr surface;  // null when the bytes do not decode
  Size asked;           // the covering size asked of the decoder; 0 x 0 = full size
};

struct SizedKey {
  PictureKey picture;
  Size size;
  int variant = 0;  // what else went into the copy (the panel of an EX picture box)
  friend bool operator==(const SizedKey&, const SizedKey&) = default;
};

struct Caches {
  Lru<PictureKey, DecodedPicture> decoded{64};
  Lru<SizedKey, surface_ptr> scaled{32};
  // Apart from the rest, as they are large and change with the window or the animation.
  Lru<SizedKey, surface_ptr> backgrounds{2};
  Lru<SizedKey, surface_ptr> runners{6};
};
Caches& caches() {
  static Caches c;
  return c;
}

surface_ptr to_surface(const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<std::size_t>(image.width) * image.height) {
    return nullptr;
  }
  surface_ptr surface = make_surface(image.width, image.height,
                                     image.has_alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  unsigned char* rows = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * sizeof(std::uint32_t);
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(rows + static_cast<std::ptrdiff_t>(y) * stride,
                image.pixels.data() + static_cast<std::size_t>(y) * image.width, row_bytes);
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

bool covers(cairo_surface_t* surface, int width, int height) {
  return cairo_image_surface_get_width(surface) >= width &&
         cairo_image_surface_get_height(surface) >= height;
}

Size size_of(cairo_surface_t* surface) {
  return {cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
}

// Panel pictures keep this many pixels of each edge unscaled: the grey panel's border and the
// curved panel's corners, rim and shadow.
int panel_margin(Panel panel) {
  return panel == Panel::curved ? 10 : 3;
}

Bytes panel_picture(Panel panel) {
  switch (panel) {
    case Panel::grey:
      return assets::panel_grey();
    case Panel::curved:
      return assets::panel_curved();
    case Panel::none:
      break;
  }
  return {};
}

surface_ptr compose_picture_ex(Bytes bytes, Size size, Panel panel) {
  surface_ptr box = make_surface(size.width, size.height);
  cairo_ptr cr = make_cairo(box.get());
  if (panel != Panel::none) {
    if (cairo_surface_t* skin = picture(panel_picture(panel))) {
      paint_nine_slice(cr.get(), skin, {0, 0, size.width, size.height}, panel_margin(panel));
    }
  }
  const int inset = panel_inset(panel);
  const Size inner{size.width - 2 * inset, size.height - 2 * inset};
  cairo_surface_t* source = picture(bytes);
  if (source && inner.width > 0 && inner.height > 0) {
    surface_ptr fitted = scale_surface(source, inner, CAIRO_FILTER_GOOD);
    cairo_set_source_surface(cr.get(), fitted.get(), inset, inset);
    cairo_paint(cr.get());
  }
  cairo_surface_flush(box.get());
  return box;
}

surface_ptr compose_picture_box(Bytes bytes, Size size) {
  surface_ptr box = make_surface(size.width, size.height, CAIRO_FORMAT_RGB24);
  cairo_ptr cr = make_cairo(box.get());
  set_source(cr.get(), button_face);
  cairo_paint(cr.get());
  if (cairo_surface_t* source = picture(bytes)) {
    surface_ptr fitted = scale_surface(source, size, CAIRO_FILTER_GOOD);
    cairo_set_source_surface(cr.get(), fitted.get(), 0, 0);
    cairo_paint(cr.get());
  }
  cairo_surface_flush(box.get());
  return box;
}

}  // namespace

cairo_surface_t* picture(Bytes bytes, int min_width, int min_height) {
  if (bytes.empty()) return nullptr;
  auto& decoded = caches().decoded;
  DecodedPicture* entry = decoded.find(key_of(bytes));
  if (entry) {
    const bool asked_full = entry->asked.width == 0 && entry->asked.height == 0;
    const bool asked_enough = entry->asked.width >= min_width && entry->asked.height >= min_height;
    if (!entry->surface || asked_full || asked_enough ||
        covers(entry->surface.get(), min_width, min_height)) {
      return entry->surface.get();
    }
  }
  // First use, or a window grown past what a reduced JPEG decode covers.
  Decoded<Image> image = decode_picture(bytes, min_width, min_height);
  DecodedPicture fresh{image ? to_surface(*image.value) : nullptr, {min_width, min_height}};
  if (entry) {
    *entry = std::move(fresh);
    return entry->surface.get();
  }
  return decoded.insert(key_of(bytes), std::move(fresh)).surface.get();
}

surface_ptr scale_surface(cairo_surface_t* source, Size size, cairo_filter_t filter) {
  surface_ptr scaled = make_surface(size.width, size.height);
  const Size from = size_of(source);
  if (from.width <= 0 || from.height <= 0 || size.width <= 0 || size.height <= 0) return scaled;
  cairo_ptr cr = make_cairo(scaled.get());
  cairo_scale(cr.get(), static_cast<double>(size.width) / from.width,
              static_cast<double>(size.height) / from.height);
  cairo_set_source_surface(cr.get(), source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr.get()), filter);
  // Padding keeps the edges from fading into the transparent outside.
  cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
  cairo_paint(cr.get());
  cairo_surface_flush(scaled.get());
  return scaled;
}

cairo_surface_t* scaled_picture(Bytes bytes, Size size) {
  if (size.width <= 0 || size.height <= 0) return nullptr;
  cairo_surface_t* source = picture(bytes);
  if (!source || size_of(source) == size) return source;
  auto& cache = caches().scaled;
  const SizedKey key{key_of(bytes), size};
  if (surface_ptr* hit = cache.find(key)) return hit->get();
  return cache.insert(key, scale_surface(source, size, CAIRO_FILTER_GOOD)).get();
}

void paint_nine_slice(cairo_t* cr, cairo_surface_t* source, const Rect& dest, int margin) {
  const Size from = size_of(source);
  // Margins shrink for pictures or boxes too small to hold them.
  const int src_mx = std::clamp(margin, 0, from.width / 2);
  const int src_my = std::clamp(margin, 0, from.height / 2);
  const int dst_mx = std::min(src_mx, dest.width / 2);
  const int dst_my = std::min(src_my, dest.height / 2);
  const int src_x[] = {0, src_mx, from.width - src_mx, from.width};
  const int src_y[] = {0, src_my, from.height - src_my, from.height};
  const int dst_x[] = {0, dst_mx, dest.width - dst_mx, dest.width};
  const int dst_y[] = {0, dst_my, dest.height - dst_my, dest.height};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const Size src{src_x[col + 1] - src_x[col], src_y[row + 1] - src_y[row]};
      const Size dst{dst_x[col + 1] - dst_x[col], dst_y[row + 1] - dst_y[row]};
      if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0) continue;
      // Each cell on its own, so stretching never samples its neighbours.
      surface_ptr cell = make_surface(src.width, src.height);
      {
        cairo_ptr cell_cr = make_cairo(cell.get());
        cairo_set_source_surface(cell_cr.get(), source, -src_x[col], -src_y[row]);
        cairo_set_operator(cell_cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_paint(cell_cr.get());
      }
      cairo_save(cr);
      cairo_rectangle(cr, dest.left + dst_x[col], dest.top + dst_y[row], dst.width, dst.height);
      cairo_clip(cr);
      cairo_translate(cr, dest.left + dst_x[col], dest.top + dst_y[row]);
      cairo_scale(cr, static_cast<double>(dst.width) / src.width,
                  static_cast<double>(dst.height) / src.height);
      cairo_set_source_surface(cr, cell.get(), 0, 0);
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
      cairo_paint(cr);
      cairo_restore(cr);
    }
  }
}

int panel_inset(Panel panel) {
  switch (panel) {
    case Panel::grey:
      return 2;
    case Panel::curved:
      return 3;
    case Panel::none:
      break;
  }
  return 0;
}

void reset_pictures() {
  auto& c = caches();
  c.decoded.clear();
  c.scaled.clear();
  c.backgrounds.clear();
  c.runners.clear();
}

// The frame's background, decoded no larger than the window needs and stretched once per size.
cairo_surface_t* background_picture(Bytes bytes, Size size) {
  if (size.width <= 0 || size.height <= 0) return nullptr;
  auto& cache = caches().backgrounds;
  const SizedKey key{key_of(bytes), size};
  if (surface_ptr* hit = cache.find(key)) return hit->get();
  cairo_surface_t* source = picture(bytes, size.width, size.height);
  if (!source) return nullptr;
  return cache.insert(key, scale_surface(source, size, CAIRO_FILTER_GOOD)).get();
}

}  // namespace rt::kit::detail

namespace rt::kit {

void paint_picture_ex(cairo_t* cr, const Rect& rect, Bytes picture, Panel panel) {
  if (rect.empty()) return;
  auto& cache = detail::caches().scaled;
  const Size size{rect.width, rect.height};
  const detail::SizedKey key{detail::key_of(picture), size, 1 + static_cast<int>(panel)};
  detail::surface_ptr* box = cache.find(key);
  if (!box) box = &cache.insert(key, detail::compose_picture_ex(picture, size, panel));
  detail::blit(cr, box->get(), rect.left, rect.top);
}

void paint_picture_box(cairo_t* cr, const Rect& rect, Bytes picture) {
  if (rect.empty()) return;
  auto& cache = detail::caches().runners;
  const Size size{rect.width, rect.height};
  const detail::SizedKey key{detail::key_of(picture), size};
  detail::surface_ptr* box = cache.find(key);
  if (!box) box = &cache.insert(key, detail::compose_picture_box(picture, size));
  detail::blit(cr, box->get(), rect.left, rect.top);
}

}  // namespace rt::kit
