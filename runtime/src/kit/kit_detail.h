#pragma once
// The kit's insides, shared by its source files and its tests: owners for the C resources,
// a small LRU cache, fonts, text rendering and the picture caches.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "runtime/image.h"

namespace rt::kit::detail {

template <auto release>
struct releaser {
  template <typename T>
  void operator()(T* p) const {
    release(p);
  }
};
using surface_ptr = std::unique_ptr<cairo_surface_t, releaser<cairo_surface_destroy>>;

// The bytes an image surface's pixels take.
inline std::size_t image_bytes(const surface_ptr& image) {
  return static_cast<std::size_t>(cairo_image_surface_get_stride(image.get())) *
         static_cast<std::size_t>(cairo_image_surface_get_height(image.get()));
}
using cairo_ptr = std::unique_ptr<cairo_t, releaser<cairo_destroy>>;
using pattern_ptr = std::unique_ptr<cairo_pattern_t, releaser<cairo_pattern_destroy>>;
using font_options_ptr =
    std::unique_ptr<cairo_font_options_t, releaser<cairo_font_options_destroy>>;
using layout_ptr = std::unique_ptr<PangoLayout, releaser<g_object_unref>>;
using font_map_ptr = std::unique_ptr<PangoFontMap, releaser<g_object_unref>>;
using context_ptr = std::unique_ptr<PangoContext, releaser<g_object_unref>>;
using font_ptr = std::unique_ptr<PangoFont, releaser<g_object_unref>>;
using font_description_ptr =
    std::unique_ptr<PangoFontDescription, releaser<pango_font_description_free>>;
using fc_config_ptr = std::unique_ptr<FcConfig, releaser<FcConfigDestroy>>;

// A new transparent ARGB32 image; never null (Cairo hands back an error surface instead).
surface_ptr make_surface(int width, int height, cairo_format_t format = CAIRO_FORMAT_ARGB32);
inline cairo_ptr make_cairo(cairo_surface_t* surface) {
  return cairo_ptr(cairo_create(surface));
}
void set_source(cairo_t* cr, Rgba colour);
void fill_rect(cairo_t* cr, const Rect& rect, Rgba colour);
// Paints `picture` with its top left corner at (x, y), clipped to its own size.
void blit(cairo_t* cr, cairo_surface_t* picture, int x, int y);
// Copies `picture` at (0, 0) over what `cr` draws on, inside its clip, as a plain copy of words;
// false, with nothing done, unless `cr` draws untransformed onto an image of the same format
// with a clip of rectangles.
bool copy_within_clip(cairo_t* cr, cairo_surface_t* picture);
// Copies `picture` with its top left corner at (x, y) into `target`, inside `clip` and the
// target's bounds only. The picture must be opaque: RGB24, or ARGB32 with every alpha 255.
void copy_opaque(cairo_surface_t* target, const cairo_region_t* clip, cairo_surface_t* picture,
                 int x, int y);

// Most recently used first; the oldest entry goes when the cache is full. Few entries, so a
// linear search costs less than hashing the keys.
template <typename Key, typename Value>
class Lru {
 public:
  explicit Lru(std::size_t capacity) : capacity_(capacity) {}

  Value* find(const Key& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == key) {
        entries_.splice(entries_.begin(), entries_, it);
        return &entries_.front().second;
      }
    }
    return nullptr;
  }
  Value& insert(Key key, Value value) {
    entries_.emplace_front(std::move(key), std::move(value));
    if (entries_.size() > capacity_) entries_.pop_back();
    return entries_.front().second;
  }
  std::size_t size() const { return entries_.size(); }
  // Calls f(key, value) for each entry, the most recently used first.
  template <typename F>
  void each(F&& f) const {
    for (const auto& [key, value] : entries_) f(key, value);
  }
  void erase(const Key& key) {
    entries_.remove_if([&key](const auto& entry) { return entry.first == key; });
  }
  void clear() { entries_.clear(); }
  // Drops the oldest entries, all but the newest, while the weights of those left add up to more
  // than `limit`.
  template <typename Weight>
  void trim_to(std::size_t limit, Weight&& weight) {
    std::size_t total = 0;
    for (const auto& [key, value] : entries_) total += weight(value);
    while (total > limit && entries_.size() > 1) {
      total -= weight(entries_.back().second);
      entries_.pop_back();
    }
  }

 private:
  std::list<std::pair<Key, Value>> entries_;
  std::size_t capacity_;
};

// Threads that run queued work in order, started as work comes and ended by finish(), which lets
// the queue run dry first. Idle ones wait on the queue and cost nothing (work_threads.cpp).
class WorkThreads {
 public:
  explicit WorkThreads(std::size_t count) : count_(count) {}
  WorkThreads(const WorkThreads&) = delete;
  WorkThreads& operator=(const WorkThreads&) = delete;
  ~WorkThreads() { finish(); }
  void run(std::function<void()> work);
  void finish();
  bool running() const { return !threads_.empty(); }

 private:
  void serve();

  std::size_t count_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  bool finishing_ = false;
};

// ---- Fonts -------------------------------------------------------------------------------------

// The installed family each of the definition's faces is set in; empty when none is installed.
struct FontPlan {
  std::string song;  // 宋体
  std::string hei;   // 微软雅黑
  std::string kai;   // 楷体
  // The first of 宋体, 微软雅黑, 楷体 that maps to an installed family, else a generic family.
  std::string default_face;
  // Fontconfig rules that alias the faces to the families above.
  std::string config_xml;
};
FontPlan plan_fonts(const std::function<bool(std::string_view family)>& installed);

// Starts setting up the fonts on a thread of their own (kit::init).
void start_fonts();
// Runs `work` on the fonts' thread once they are set up, a head start on text the program thread
// will want; nothing when that thread is gone.
void warm_fonts(std::function<void()> work);
// The fonts and the text caches are the fonts' thread's while it runs: the program thread waits
// for it to finish before it touches either. Every function below that needs them calls this.
void settle_fonts();

// A layout context with the aliases in place, zh-cn glyph forms and grey anti-aliasing.
PangoContext* text_context();
const FontPlan& font_plan();
// The family Pango really opens for `face` at `pixel_size` (for checks and diagnostics).
std::string opened_family(std::string_view face, int pixel_size);

// ---- Text --------------------------------------------------------------------------------------

// One block of text on a transparent canvas: what is drawn and the cache key at once.
struct TextJob {
  std::string text;  // lines broken by "\n"
  std::string face;  // never empty
  int pixel_size = 12;
  Rgba colour{0, 0, 0, 255};
  std::optional<Rgba> glow;
  bool wraps = true;
  bool centre_across = true;  // else left
  bool centre_down = true;    // else top
  Size canvas;
  friend bool operator==(const TextJob&, const TextJob&) = default;
};
// A label's job: the default font applied for an empty face, "\r\n" turned into "\n".
TextJob label_job(std::string_view caption, const TextStyle& style, Size canvas);
layout_ptr make_layout(const TextJob& job);
// The layout's logical size in pixels (lines wrapped at the canvas width when the job wraps).
Size measure(const TextJob& job);
// The canvas with the text drawn, cached; null for an empty canvas.
cairo_surface_t* rendered_text(const TextJob& job);
// The frame's title: one line, on a canvas with room for its glow.
TextJob title_job(std::string_view title, const TextStyle& style);

// ---- Pictures ----------------------------------------------------------------------------------

// The picture decoded once (at a size covering min_width x min_height where the format allows);
// null when it cannot be decoded.
cairo_surface_t* picture(Bytes bytes, int min_width = 0, int min_height = 0);
surface_ptr scale_surface(cairo_surface_t* source, Size size, cairo_filter_t filter);
// The picture at `size`, cached per size; null when it cannot be decoded.
cairo_surface_t* scaled_picture(Bytes bytes, Size size);
// Starts making scaled_picture's copy on a worker thread.
void prepare_scaled_picture(Bytes bytes, Size size);
// `source` scaled as Cairo's GOOD filter scales it, only much faster; null where Cairo is as
// fast (no side shrinks) and for a format other than ARGB32 or RGB24 (resample.cpp).
surface_ptr scale_good(cairo_surface_t* source, Size size);
// `source` shrunk to `size` by a cubic stretched over the reduction, so that it filters as it
// shrinks (a high-quality bicubic shrink); null for a format other than ARGB32 or RGB24.
surface_ptr shrink_bicubic(cairo_surface_t* source, Size size);
// The picture decoded and scaled (GOOD) to `size` in one pass, never held whole; null when it
// cannot be decoded.
surface_ptr decode_scaled(Bytes bytes, Size size);
// What decode_scaled makes of a PNG, from the picture decoded whole: one decode for several
// sizes.
surface_ptr scale_decoded(const Image& picture, Size size);
// The same, written straight into `target` (ARGB32) at (x, y) over what is there; false, with
// part or none of it written, when it cannot be decoded or does not fit there.
bool decode_scaled_into(Bytes bytes, cairo_surface_t* target, int x, int y, Size size);
// Stretches `source` over `dest` keeping a border of `margin` pixels unscaled at every side.
void paint_nine_slice(cairo_t* cr, cairo_surface_t* source, const Rect& dest, int margin);
// What never changes in a frame of `window` size: the background stretched inside a 1-pixel
// edge, with `outline` drawn over it; `fitted` (optional) is the background already scaled to
// one such inside, used when it fits. Cached for the last few window sizes.
cairo_surface_t* frame_base(Bytes background, Bytes fitted, Size window,
                            void (*outline)(cairo_t*, Size));
// Starts making frame_base's copy on a worker thread.
void prepare_frame_base(Bytes background, Bytes fitted, Size window,
                        void (*outline)(cairo_t*, Size));
// How far inside its skin panel an EX picture box draws its picture.
int panel_inset(Panel panel);

// Notes that text was laid out, so that the fonts' pages are worth giving back (memory.cpp).
void note_fonts_used();

// Gives back the picture boxes' scaled copies but for the size the last run showed first (the
// runner's: one for each size a run shows it at, 2 MB that only a run needs), and keeps their
// sizes. The next paint of a picture box has the workers make them again, from one decode,
// ahead of the run's next ticks. For when the program idles, which it never does during a run
// (release_idle_memory).
void drop_picture_box_copies();
// Waits until the copies being made on the workers are made: for benchmarks, whose animation
// ticks come back to back where the game's come 30 ms apart.
void finish_coming_pictures();
// What the picture boxes' copies hold, in bytes.
std::size_t picture_box_copy_bytes();

// What the copies of EX picture boxes hold, in bytes.
std::size_t picture_ex_copy_bytes();

// Drops every cache and the fonts (kit::shutdown).
void reset_text();
void reset_pictures();

}  // namespace rt::kit::detail
