// Small Cairo helpers, and the drawing board with its raised dialog frame.
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/kit_detail.h"

namespace rt::kit::detail {

// ARGB32 surfaces of at least 32768 pixels (128 KiB at 4 bytes each) go through make_image;
// 200×200 is 40000 pixels and does, 100×100 is 10000 and does not. Other sizes clamp negatives to
// zero.
surface_ptr make_surface(int width, int height, cairo_format_t format) {
  // Large ones (a window's frame, a picture box) come with their memory in place.
  constexpr std::int64_t large = 128 * 1024;
  if (format == CAIRO_FORMAT_ARGB32 && width > 0 && height > 0 &&
      std::int64_t{width} * height >= large / 4) {
    return surface_ptr(make_image(width, height));
  }
  return surface_ptr(cairo_image_surface_create(format, std::max(width, 0), std::max(height, 0)));
}

// Cairo takes channels as 0–1, so each 0–255 value is divided by 255.
void set_source(cairo_t* cr, Rgba colour) {
  cairo_set_source_rgba(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a / 255.0);
}

void fill_rect(cairo_t* cr, const Rect& rect, Rgba colour) {
  if (rect.empty()) return;
  set_source(cr, colour);
  cairo_rectangle(cr, rect.left, rect.top, rect.width, rect.height);
  cairo_fill(cr);
}

// Save and restore keep the picture from staying the source; only the picture's own area at (x, y)
// is filled.
void blit(cairo_t* cr, cairo_surface_t* picture, int x, int y) {
  cairo_save(cr);
  cairo_set_source_surface(cr, picture, x, y);
  cairo_rectangle(cr, x, y, cairo_image_surface_get_width(picture),
                  cairo_image_surface_get_height(picture));
  cairo_fill(cr);
  cairo_restore(cr);
}

// Copies pixel rows straight from a picture placed at the origin instead of compositing. It
// returns false, having written nothing, when the target is not an image of the picture's format,
// the matrix is not the identity, the clip cannot be listed, or a clip edge falls inside a pixel.
bool copy_within_clip(cairo_t* cr, cairo_surface_t* picture) {
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(target) != cairo_image_surface_get_format(picture)) {
    return false;
  }
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  if (matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 || matrix.yx != 0 || matrix.x0 != 0 ||
      matrix.y0 != 0) {
    return false;
  }
  const std::unique_ptr<cairo_rectangle_list_t, releaser<cairo_rectangle_list_destroy>> clip(
      cairo_copy_clip_rectangle_list(cr));
  if (clip->status != CAIRO_STATUS_SUCCESS) return false;
  // Clip boxes are clamped to the overlap of the two surfaces.
  const int width =
      std::min(cairo_image_surface_get_width(target), cairo_image_surface_get_width(picture));
  const int height =
      std::min(cairo_image_surface_get_height(target), cairo_image_surface_get_height(picture));
  std::vector<cairo_rectangle_int_t> boxes;
  for (int i = 0; i < clip->num_rectangles; ++i) {
    const cairo_rectangle_t& r = clip->rectangles[i];
    const int left = std::max(0, static_cast<int>(r.x));
    const int top = std::max(0, static_cast<int>(r.y));
    const int right = std::min(width, static_cast<int>(r.x + r.width));
    const int bottom = std::min(height, static_cast<int>(r.y + r.height));
    // Whole pixels only: a clip edge inside a pixel needs Cairo's blending.
    if (r.x != static_cast<int>(r.x) || r.y != static_cast<int>(r.y) ||
        r.width != static_cast<int>(r.width) || r.height != static_cast<int>(r.height)) {
      return false;
    }
    if (right > left && bottom > top) boxes.push_back({left, top, right - left, bottom - top});
  }
  // Raw data may be read only after a flush, and Cairo must be told with mark_dirty once it is
  // written.
  cairo_surface_flush(target);
  cairo_surface_flush(picture);
  unsigned char* to = cairo_image_surface_get_data(target);
  const unsigned char* from = cairo_image_surface_get_data(picture);
  const int to_stride = cairo_image_surface_get_stride(target);
  const int from_stride = cairo_image_surface_get_stride(picture);
  for (const cairo_rectangle_int_t& b : boxes) {
    for (int row = b.y; row < b.y + b.height; ++row) {
      std::memcpy(to + static_cast<std::ptrdiff_t>(row) * to_stride + b.x * 4,
                  from + static_cast<std::ptrdiff_t>(row) * from_stride + b.x * 4,
                  static_cast<std::size_t>(b.width) * 4);
    }
  }
  cairo_surface_mark_dirty(target);
  return true;
}

// Each clip rectangle is cut to the picture's placement and the target's bounds. A 50×20 picture
// at (10, 5) with clip (0, 0, 30, 30) copies x 10–29, rows 5–24, reading from source column left −
// x = 0 and row row − y.
void copy_opaque(cairo_surface_t* target, const cairo_region_t* clip, cairo_surface_t* picture,
                 int x, int y) {
  const cairo_rectangle_int_t placed{x, y, cairo_image_surface_get_width(picture),
                                     cairo_image_surface_get_height(picture)};
  const cairo_rectangle_int_t bounds{0, 0, cairo_image_surface_get_width(target),
                                     cairo_image_surface_get_height(target)};
  unsigned char* to = cairo_image_surface_get_data(target);
  const unsigned char* from = cairo_image_surface_get_data(picture);
  if (!to || !from) return;
  const bool opaque_words = cairo_image_surface_get_format(picture) == CAIRO_FORMAT_ARGB32;
  const int to_stride = cairo_image_surface_get_stride(target);
  const int from_stride = cairo_image_surface_get_stride(picture);
  for (int i = 0, n = cairo_region_num_rectangles(clip); i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(clip, i, &r);
    const int left = std::max({r.x, placed.x, bounds.x});
    const int top = std::max({r.y, placed.y, bounds.y});
    const int right = std::min({r.x + r.width, placed.x + placed.width, bounds.width});
    const int bottom = std::min({r.y + r.height, placed.y + placed.height, bounds.height});
    if (right <= left) continue;
    for (int row = top; row < bottom; ++row) {
      auto* dst =
          reinterpret_cast<std::uint32_t*>(to + static_cast<std::ptrdiff_t>(row) * to_stride) +
          left;
      const auto* src = reinterpret_cast<const std::uint32_t*>(
                            from + static_cast<std::ptrdiff_t>(row - y) * from_stride) +
                        (left - x);
      // ARGB32 words are copied as they are; others are forced to full alpha.
      if (opaque_words) {
        std::memcpy(dst, src, static_cast<std::size_t>(right - left) * 4);
      } else {
        // RGB24 leaves the top byte undefined.
        for (int k = 0; k < right - left; ++k) dst[k] = src[k] | 0xff000000u;
      }
    }
  }
}

}  // namespace rt::kit::detail

namespace rt::kit {

// Sizes below 1 become 1. Where MAP_POPULATE exists the pixels live in an anonymous mapping freed
// by the surface's user-data destructor; any failure undoes the mapping and falls back to Cairo's
// own allocation.
cairo_surface_t* make_image(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
#ifdef MAP_POPULATE
  // One call puts every page in place, zeroed: far cheaper than a fault for each.
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (pages != MAP_FAILED) {
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(pages), CAIRO_FORMAT_ARGB32, width, height, stride);
    struct Mapping {
      void* pages;
      std::size_t bytes;
    };
    // The key's address names the user data; static, so every such surface uses one key.
    static const cairo_user_data_key_t key{};
    auto* mapping = new Mapping{pages, bytes};
    // If the destructor cannot be attached the surface would not free the mapping, so both are
    // released here.
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_set_user_data(image, &key, mapping, [](void* data) {
          const auto* m = static_cast<Mapping*>(data);
          munmap(m->pages, m->bytes);
          delete m;
        }) == CAIRO_STATUS_SUCCESS) {
      return image;
    }
    cairo_surface_destroy(image);
    delete mapping;
    munmap(pages, bytes);
  }
#endif
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
}

namespace {
// The classic 3-D colours of a raised dialog frame.
constexpr Rgba light{227, 227, 227, 255};
constexpr Rgba highlight{255, 255, 255, 255};
constexpr Rgba shadow{160, 160, 160, 255};
constexpr Rgba dark_shadow{105, 105, 105, 255};

// The top-left part of a bevel: one pixel shorter on the right and the bottom, so the dark
// side keeps the two far corners.
Rect top_left_part(const Rect& r) {
  // For a 10×10 rect this gives 9×9, leaving the right column and bottom row to the dark colour
  // below.
  return {r.left, r.top, r.width - 1, r.height - 1};
}

// Each fill covers part of the previous one, so the order makes the bevel: dark outside, light
// top-left, then the inner pair, then the face. The colour's low byte is red, the next green, the
// next blue, so 0x0000ff fills red.
void draw_board(cairo_t* cr, const Rect& rect, std::optional<Colour> colour) {
  using detail::fill_rect;
  cairo_save(cr);
  const Rect inner_bevel = rect.inset(1);
  fill_rect(cr, rect, dark_shadow);
  fill_rect(cr, top_left_part(rect), light);
  fill_rect(cr, inner_bevel, shadow);
  fill_rect(cr, top_left_part(inner_bevel), highlight);
  fill_rect(cr, rect.inset(2), button_face);
  Rgba inside = button_face;
  if (colour) {
    inside = {static_cast<std::uint8_t>(*colour & 0xff),
              static_cast<std::uint8_t>((*colour >> 8) & 0xff),
              static_cast<std::uint8_t>((*colour >> 16) & 0xff), 255};
  }
  fill_rect(cr, rect.inset(board_frame_width), inside);
  cairo_restore(cr);
}

// Equality on size and colour is what the cache matches.
struct BoardKey {
  Size size;
  std::optional<Colour> colour;
  friend bool operator==(const BoardKey&, const BoardKey&) = default;
};

// A grid is up to 90 boards of one size in two colours: six fills a board cost far more than
// copying one drawn board.
cairo_surface_t* board(Size size, std::optional<Colour> colour) {
  // Up to eight drawn boards are kept for the whole process; the returned surface stays owned by
  // the cache.
  static detail::Lru<BoardKey, detail::surface_ptr> boards(8);
  const BoardKey key{size, colour};
  if (detail::surface_ptr* hit = boards.find(key)) return hit->get();
  // Opaque in ARGB32, so that copying it is a plain copy of words.
  detail::surface_ptr drawn = detail::make_surface(size.width, size.height);
  draw_board(detail::make_cairo(drawn.get()).get(), {0, 0, size.width, size.height}, colour);
  // Flushed so that raw copies of its data see the finished drawing.
  cairo_surface_flush(drawn.get());
  return boards.insert(key, std::move(drawn)).get();
}

}  // namespace

// Composites the cached board through Cairo, honouring the context's clip and transform.
void paint_drawing_board(cairo_t* cr, const Rect& rect, std::optional<Colour> colour) {
  if (rect.empty()) return;
  detail::blit(cr, board({rect.width, rect.height}, colour), rect.left, rect.top);
}

// Copies the cached board's words into the target within the clip, without compositing.
void copy_drawing_board(cairo_surface_t* target, const cairo_region_t* clip, const Rect& rect,
                        std::optional<Colour> colour) {
  if (rect.empty()) return;
  detail::copy_opaque(target, clip, board({rect.width, rect.height}, colour), rect.left, rect.top);
}

}  // namespace rt::kit
