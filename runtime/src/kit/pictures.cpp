// Pictures, decoded straight to the size they are shown at, so that none is held whole, each
// copy cached per size: the EX picture boxes with their skin panels, the runner's picture box,
// the frame's base and the frame's small pictures. Only the panel skins, stretched as nine
// slices, are kept as decoded. What a window's first paint needs can be made beforehand on
// worker threads.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <vector>

#include "assets/pictures.h"
#include "decode/decode.h"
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
  Image image;          // the pixels the surface shows
  surface_ptr surface;  // null when the bytes do not decode
  Size asked;           // the covering size asked of the decoder; 0 x 0 = full size
};

// What went into a cached copy besides the picture and the size.
enum Variant { plain = 0, frame_variant = 1, box_variant = 2, ex_variant = 3 /* + panel */ };

struct SizedKey {
  PictureKey picture;
  Size size;
  int variant = plain;
  friend bool operator==(const SizedKey&, const SizedKey&) = default;
};

// A copy to be made on whichever thread comes to it first: a worker, or the program thread
// when it needs the copy before any worker has started on it.
struct Job {
  explicit Job(std::function<surface_ptr()> make) : task(std::move(make)) {}
  std::packaged_task<surface_ptr()> task;
  std::atomic<bool> claimed{false};
  void run() {
    if (!claimed.exchange(true)) task();
  }
};

struct Coming {
  SizedKey key;
  std::shared_ptr<Job> job;
  std::future<surface_ptr> made;
};

struct Caches {
  Lru<PictureKey, DecodedPicture> decoded{64};
  Lru<SizedKey, surface_ptr> scaled{32};
  // Apart from the rest, as they are large and change with the window or the animation.
  Lru<SizedKey, surface_ptr> backgrounds{2};
  // A run of the runner shows it at 8 sizes: fewer entries and every tick rescales it.
  Lru<SizedKey, surface_ptr> runners{10};
  // The sizes whose copies drop_picture_box_copies gave back, in the order a run showed them.
  std::vector<SizedKey> dropped_runners;
  // Copies being made on the workers, taken into the caches above when first painted.
  std::vector<Coming> coming;
  // The first paint waits on the two largest pictures: they and the rest go side by side.
  WorkThreads workers{3};
};
Caches& caches() {
  static Caches c;
  return c;
}

// The copy coming for `key`, if one is: made here if no worker has begun it, else waited for.
std::optional<surface_ptr> take_coming(const SizedKey& key) {
  auto& coming = caches().coming;
  const auto it = std::find_if(coming.begin(), coming.end(),
                               [&key](const Coming& entry) { return entry.key == key; });
  if (it == coming.end()) return std::nullopt;
  it->job->run();
  surface_ptr made = it->made.get();
  coming.erase(it);
  return made;
}

// The cached copy for `key`, made by `make` on a miss.
template <typename Make>
cairo_surface_t* cached(Lru<SizedKey, surface_ptr>& cache, const SizedKey& key, Make&& make) {
  if (surface_ptr* hit = cache.find(key)) return hit->get();
  std::optional<surface_ptr> made = take_coming(key);
  if (!made) made = make();
  return cache.insert(key, std::move(*made)).get();
}

// Starts making the copy for `key` on a worker, unless it is cached or coming already.
void make_ahead(Lru<SizedKey, surface_ptr>& cache, const SizedKey& key,
                std::function<surface_ptr()> make) {
  auto& c = caches();
  if (cache.find(key)) return;
  for (const Coming& entry : c.coming) {
    if (entry.key == key) return;
  }
  auto job = std::make_shared<Job>(std::move(make));
  c.coming.push_back({key, job, job->task.get_future()});
  c.workers.run([job] { job->run(); });
}

// A surface over the decoded pixels themselves (they are in Cairo's own format), so a picture
// is neither held twice nor copied. The surface must not outlive `image`.
surface_ptr to_surface(Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<std::size_t>(image.width) * image.height) {
    return nullptr;
  }
  surface_ptr surface(cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(image.pixels.data()),
      image.has_alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, image.width, image.height,
      image.width * static_cast<int>(sizeof(std::uint32_t))));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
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

// `skin` is the panel's picture, decoded; null for none.
surface_ptr compose_picture_ex(Bytes bytes, Size size, Panel panel, cairo_surface_t* skin) {
  surface_ptr box = make_surface(size.width, size.height);
  cairo_ptr cr = make_cairo(box.get());
  const int inset = panel_inset(panel);
  const Size inner{size.width - 2 * inset, size.height - 2 * inset};
  // The picture straight into the empty box, a picture less to make (the result panel's would be
  // most of a megabyte), then the skin under it: DEST_OVER is OVER with the two swapped.
  if (inner.width > 0 && inner.height > 0) {
    cairo_surface_flush(box.get());
    if (!decode_scaled_into(bytes, box.get(), inset, inset, inner)) {
      // What a failed decode left half written goes; the skin shows alone.
      cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
      cairo_paint(cr.get());
    }
  }
  if (skin) {
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_DEST_OVER);
    paint_nine_slice(cr.get(), skin, {0, 0, size.width, size.height}, panel_margin(panel));
  }
  cairo_surface_flush(box.get());
  return box;
}

// On a worker: the skin is decoded there too, as the decoded-picture cache is the program
// thread's.
surface_ptr compose_picture_ex_apart(Bytes bytes, Size size, Panel panel) {
  Decoded<Image> skin =
      panel == Panel::none ? Decoded<Image>{} : decode_picture(panel_picture(panel));
  surface_ptr skin_surface = skin ? to_surface(*skin.value) : nullptr;
  return compose_picture_ex(bytes, size, panel, skin_surface.get());
}

// Opaque in ARGB32, so that copying it is a plain copy of words. `fitted` is the picture at
// the box's size (null: none).
surface_ptr compose_picture_box(cairo_surface_t* fitted, Size size) {
  surface_ptr box = make_surface(size.width, size.height);
  cairo_ptr cr = make_cairo(box.get());
  set_source(cr.get(), button_face);
  cairo_paint(cr.get());
  if (fitted) {
    cairo_set_source_surface(cr.get(), fitted, 0, 0);
    cairo_paint(cr.get());
  }
  cairo_surface_flush(box.get());
  return box;
}
surface_ptr compose_picture_box(Bytes bytes, Size size) {
  return compose_picture_box(decode_scaled(bytes, size).get(), size);
}

// A picture decoded whole once, by whichever worker needs it first, for the copies of several
// sizes made from it; freed with the last of them.
struct SharedDecode {
  explicit SharedDecode(Bytes picture) : bytes(picture) {}
  const Image* get() {
    std::call_once(once, [this] { image = decode_picture(bytes); });
    return image ? &*image.value : nullptr;
  }
  Bytes bytes;
  std::once_flag once;
  Decoded<Image> image;
};

// The copies at the sizes the last run showed, made on the workers: a new run has begun.
void remake_dropped_runners() {
  auto& c = caches();
  std::vector<SizedKey> sizes = std::move(c.dropped_runners);
  c.dropped_runners.clear();
  std::shared_ptr<SharedDecode> decoded;
  for (const SizedKey& key : sizes) {
    const Bytes bytes(key.picture.data, key.picture.size);
    const Size size = key.size;
    if (!decode::has_png_signature(bytes)) {
      // A JPEG may decode reduced to the size asked: no one decode fits every size.
      make_ahead(c.runners, key, [bytes, size] { return compose_picture_box(bytes, size); });
      continue;
    }
    if (!decoded || decoded->bytes.data() != bytes.data()) {
      decoded = std::make_shared<SharedDecode>(bytes);
    }
    make_ahead(c.runners, key, [decoded, size] {
      const Image* picture = decoded->get();
      return compose_picture_box(picture ? scale_decoded(*picture, size).get() : nullptr, size);
    });
  }
}

// Rows of a picture that is exactly `size`, copied as they come into `target` at (x, y).
class FittedSink final : public decode::RowSink {
 public:
  FittedSink(cairo_surface_t* target, int x, int y, Size size)
      : target_(target), x_(x), y_(y), size_(size) {}
  void begin(int width, int height, bool /*has_alpha*/) override {
    fits_ = width == size_.width && height == size_.height;
  }
  void row(const std::uint32_t* words) override {
    if (!fits_ || rows_ >= size_.height) return;
    unsigned char* to =
        cairo_image_surface_get_data(target_) +
        static_cast<std::ptrdiff_t>(y_ + rows_) * cairo_image_surface_get_stride(target_);
    std::memcpy(to + static_cast<std::ptrdiff_t>(x_) * 4, words,
                static_cast<std::size_t>(size_.width) * 4);
    ++rows_;
  }
  bool done() const { return fits_ && rows_ == size_.height; }

 private:
  cairo_surface_t* target_;
  int x_, y_;
  Size size_;
  bool fits_ = false;
  int rows_ = 0;
};

// `fitted` written into `target` at (x, y) when it is a picture of exactly `size`.
bool copy_fitted(Bytes fitted, cairo_surface_t* target, int x, int y, Size size) {
  if (fitted.empty()) return false;
  FittedSink sink(target, x, y, size);
  return decode::decode_rows(fitted, 0, 0, sink).empty() && sink.done();
}

// The frame's background, decoded no larger than the window needs, inside a 1-pixel edge, with
// `outline` drawn over it. The outline is a stroke, which Cairo composites through a mask as
// large as the window: drawn once per size here, a repaint of the frame is one copy.
surface_ptr compose_frame_base(Bytes background, Bytes fitted, Size window,
                               void (*outline)(cairo_t*, Size)) {
  surface_ptr base(make_image(window.width, window.height));
  if (cairo_surface_status(base.get()) != CAIRO_STATUS_SUCCESS) return base;
  const Size inner{window.width - 2, window.height - 2};
  // Straight into the base (transparent until then): a window-sized picture less to make. At
  // the size the fitted copy was made for, nothing is shrunk at all.
  cairo_surface_flush(base.get());
  if (inner.width > 0 && inner.height > 0 && !copy_fitted(fitted, base.get(), 1, 1, inner) &&
      !decode_scaled_into(background, base.get(), 1, 1, inner)) {
    // What a failed decode left half written goes.
    cairo_ptr clear = make_cairo(base.get());
    cairo_set_operator(clear.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(clear.get());
  }
  cairo_ptr cr = make_cairo(base.get());
  outline(cr.get(), window);
  cairo_surface_flush(base.get());
  return base;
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
  // First use, or asked for more than a reduced JPEG decode covers.
  Decoded<Image> image = decode_picture(bytes, min_width, min_height);
  DecodedPicture fresh;
  fresh.asked = {min_width, min_height};
  if (image) {
    fresh.image = std::move(*image.value);  // the buffer moves, so the surface stays valid
    fresh.surface = to_surface(fresh.image);
  }
  if (entry) {
    entry->surface.reset();  // before the pixels it shows
    *entry = std::move(fresh);
    return entry->surface.get();
  }
  return decoded.insert(key_of(bytes), std::move(fresh)).surface.get();
}

surface_ptr scale_surface(cairo_surface_t* source, Size size, cairo_filter_t filter) {
  if (filter == CAIRO_FILTER_GOOD) {
    if (surface_ptr scaled = scale_good(source, size)) return scaled;
  }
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
  return cached(caches().scaled, {key_of(bytes), size}, [&] { return decode_scaled(bytes, size); });
}

void prepare_scaled_picture(Bytes bytes, Size size) {
  if (size.width <= 0 || size.height <= 0) return;
  make_ahead(caches().scaled, {key_of(bytes), size}, [=] { return decode_scaled(bytes, size); });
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

namespace {
std::size_t bytes_held(const Lru<SizedKey, surface_ptr>& cache) {
  std::size_t bytes = 0;
  cache.each([&bytes](const SizedKey&, const surface_ptr& copy) { bytes += image_bytes(copy); });
  return bytes;
}
}  // namespace

std::size_t picture_ex_copy_bytes() {
  return bytes_held(caches().scaled);
}

void drop_picture_box_copies() {
  auto& c = caches();
  std::vector<SizedKey> shown;
  c.runners.each([&shown](const SizedKey& key, const surface_ptr&) { shown.push_back(key); });
  if (shown.size() < 2) return;
  // Least recently shown first: the size a run starts with, whose copy stays. A run's first
  // tick then finds its copy, and sets the workers making the others.
  std::reverse(shown.begin(), shown.end());
  // Unmapping megabytes takes the program thread a while: a worker lets them go.
  auto going = std::make_shared<std::vector<surface_ptr>>();
  for (auto it = shown.begin() + 1; it != shown.end(); ++it) {
    if (surface_ptr* copy = c.runners.find(*it)) going->push_back(std::move(*copy));
    c.runners.erase(*it);
  }
  c.workers.run([going] { going->clear(); });
  shown.erase(shown.begin());
  c.dropped_runners = std::move(shown);
  // Copies made again for a run that never came (the window changed size meanwhile) go too.
  std::erase_if(c.coming, [](const Coming& entry) { return entry.key.variant == box_variant; });
}

void finish_coming_pictures() {
  for (Coming& entry : caches().coming) entry.made.wait();
}

std::size_t picture_box_copy_bytes() {
  return bytes_held(caches().runners);
}

void reset_pictures() {
  auto& c = caches();
  c.workers.finish();
  c.dropped_runners.clear();
  c.coming.clear();
  c.decoded.clear();
  c.scaled.clear();
  c.backgrounds.clear();
  c.runners.clear();
}

cairo_surface_t* frame_base(Bytes background, Bytes fitted, Size window,
                            void (*outline)(cairo_t*, Size)) {
  if (window.width <= 0 || window.height <= 0) return nullptr;
  return cached(caches().backgrounds, {key_of(background), window, frame_variant},
                [&] { return compose_frame_base(background, fitted, window, outline); });
}

void prepare_frame_base(Bytes background, Bytes fitted, Size window,
                        void (*outline)(cairo_t*, Size)) {
  if (window.width <= 0 || window.height <= 0) return;
  make_ahead(caches().backgrounds, {key_of(background), window, frame_variant},
             [=] { return compose_frame_base(background, fitted, window, outline); });
}

}  // namespace rt::kit::detail

namespace rt::kit {

namespace {
detail::SizedKey picture_ex_key(Bytes picture, Size size, Panel panel) {
  return {detail::key_of(picture), size, detail::ex_variant + static_cast<int>(panel)};
}
}  // namespace

void paint_picture_ex(cairo_t* cr, const Rect& rect, Bytes picture, Panel panel) {
  if (!drawable(rect)) return;
  const Size size{rect.width, rect.height};
  cairo_surface_t* box =
      detail::cached(detail::caches().scaled, picture_ex_key(picture, size, panel), [&] {
        return detail::compose_picture_ex(picture, size, panel,
                                          detail::picture(detail::panel_picture(panel)));
      });
  detail::blit(cr, box, rect.left, rect.top);
}

void prepare_picture_ex(const Rect& rect, Bytes picture, Panel panel) {
  if (!drawable(rect)) return;
  const Size size{rect.width, rect.height};
  detail::make_ahead(detail::caches().scaled, picture_ex_key(picture, size, panel),
                     [=] { return detail::compose_picture_ex_apart(picture, size, panel); });
}

void forget_picture_ex(Size size, Bytes picture, Panel panel) {
  auto& c = detail::caches();
  const detail::SizedKey key = picture_ex_key(picture, size, panel);
  c.scaled.erase(key);
  std::erase_if(c.coming, [&key](const detail::Coming& entry) { return entry.key == key; });
}

namespace {
cairo_surface_t* picture_box(Bytes picture, Size size) {
  if (!detail::caches().dropped_runners.empty()) detail::remake_dropped_runners();
  return detail::cached(detail::caches().runners,
                        {detail::key_of(picture), size, detail::box_variant},
                        [&] { return detail::compose_picture_box(picture, size); });
}
}  // namespace

void paint_picture_box(cairo_t* cr, const Rect& rect, Bytes picture) {
  if (!drawable(rect)) return;
  detail::blit(cr, picture_box(picture, {rect.width, rect.height}), rect.left, rect.top);
}

void copy_picture_box(cairo_surface_t* target, const cairo_region_t* clip, const Rect& rect,
                      Bytes picture) {
  if (!drawable(rect)) return;
  detail::copy_opaque(target, clip, picture_box(picture, {rect.width, rect.height}), rect.left,
                      rect.top);
}

}  // namespace rt::kit
