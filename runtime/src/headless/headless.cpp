// The headless back end: a virtual clock, scripted input and frames kept as images. The program
// runs on its own thread in lock step with the test: whenever the program would block, it marks
// itself idle and waits for the test to queue input or let time pass.
#include "runtime/headless.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "headless_backend.h"
#include "kit/kit.h"
#include "runtime/inspect.h"
#include "runtime/runtime.h"
#include "ui_calls.h"

namespace rt {

namespace headless {

// Everything the test thread and the program thread share, behind one mutex.
struct Shared {
  // What a window manager would keep for one window; `restored` holds the rect from before
  // maximize, and `frame` collects every present.
  struct Window {
    Rect rect{};
    Rect restored{};
    bool dialog = false;
    bool open = true;
    bool shown = false;
    bool maximized = false;
    bool minimized = false;
    CursorShape cursor = CursorShape::arrow;
    Image frame;
    Rect last_present{};
    std::vector<Rect> shape;
  };
  // A wake carries `call`; wait_event hands it to the UI call queue just before returning the
  // event.
  struct Queued {
    Event event;
    std::function<void()> call;  // for a wake: run on the program thread
  };

  mutable std::mutex mutex;
  std::condition_variable changed;
  HeadlessOptions options;
  std::deque<Queued> queue;
  std::int64_t clock = 0;
  // wait_event moves `clock` up to `target` as the program blocks, and spend raises both together.
  std::int64_t target = 0;  // the test lets virtual time run up to here
  // True only while the program sits in wait_event with nothing queued; the test thread waits on
  // it.
  bool idle = false;
  bool finished = false;
  // Set by ~HeadlessRun; from then on wait_event answers an empty queue with quit.
  bool closing = false;  // the run is ending: an empty queue reads as quit
  int exit_code = 0;
  std::map<int, Window> windows;
  // The first non-dialog window opened; 0 until then, and window 0 in the test calls resolves to
  // it.
  int main_window = 0;
  int presents = 0;
  std::thread program;

  Window* window(int id) {
    const auto it = windows.find(id);
    return it == windows.end() ? nullptr : &it->second;
  }
  const Window* window(int id) const {
    const auto it = windows.find(id);
    return it == windows.end() ? nullptr : &it->second;
  }
};

}  // namespace headless

// State adds no members, so `*state_` passes wherever a headless::Shared& is taken.
struct HeadlessRun::State : headless::Shared {};

namespace {

// The headless back end of the running program, for headless::spend.
std::atomic<headless::Shared*> active{nullptr};

// A view of a new size replaces the image with transparent zeros; the dirty rect is then clipped,
// e.g. left -5, right 15 on a 10-wide view copies columns 0 to 9.
void copy_rect(Image& image, const PixelView& pixels, const Rect& dirty) {
  if (image.width != pixels.width || image.height != pixels.height) {
    image.width = pixels.width;
    image.height = pixels.height;
    image.has_alpha = true;
    image.pixels.assign(static_cast<std::size_t>(pixels.width) * pixels.height, 0);
  }
  const int left = std::max(0, dirty.left);
  const int top = std::max(0, dirty.top);
  const int right = std::min(pixels.width, dirty.right());
  const int bottom = std::min(pixels.height, dirty.bottom());
  for (int y = top; y < bottom; ++y) {
    // Source rows are `stride` bytes apart, four bytes per pixel.
    std::memcpy(&image.pixels[static_cast<std::size_t>(y) * image.width + left],
                pixels.data + static_cast<std::ptrdiff_t>(y) * pixels.stride + left * 4,
                static_cast<std::size_t>(right - left) * 4);
  }
}

class HeadlessBackend final : public Backend {
 public:
  // Publishing `active` lets headless::spend and headless::shown reach this back end; the
  // destructor clears it.
  explicit HeadlessBackend(headless::Shared& state) : s_(state) { active = &s_; }
  ~HeadlessBackend() override { active = nullptr; }
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;

  Size screen_size() override { return s_.options.screen; }

  std::int64_t now_ms() override {
    const std::lock_guard lock(s_.mutex);
    return s_.clock;
  }

  // An id opened twice replaces its earlier window.
  bool open_window(int id, const WindowSpec& spec) override {
    const std::lock_guard lock(s_.mutex);
    headless::Shared::Window w;
    w.rect = spec.rect;
    w.restored = spec.rect;
    w.dialog = spec.dialog;
    s_.windows[id] = std::move(w);
    if (s_.main_window == 0 && !spec.dialog) s_.main_window = id;
    return true;
  }

  void show_window(int id) override {
    with_window(id, [](auto& w) { w.shown = true; });
  }

  void close_window(int id) override {
    with_window(id, [](auto& w) {
      w.open = false;
      w.shown = false;
    });
  }

  Size window_size(int id) override {
    Size size;
    with_window(id, [&](auto& w) { size = {w.rect.width, w.rect.height}; });
    return size;
  }

  void set_shape(int id, std::span<const Rect> shape) override {
    with_window(id, [&](auto& w) { w.shape.assign(shape.begin(), shape.end()); });
  }

  std::uint8_t* lend_pixels(int, Size, int*) override { return nullptr; }
  // Counted even for an unknown id; only the dirty rect is copied into the kept frame.
  void present(int id, const PixelView& pixels, const Rect& dirty) override {
    const std::lock_guard lock(s_.mutex);
    ++s_.presents;
    if (auto* w = s_.window(id)) {
      copy_rect(w->frame, pixels, dirty);
      w->last_present = dirty;
    }
  }

  void define_game_cursor(const PixelView&, int, int) override {}

  void set_cursor(int id, CursorShape shape) override {
    with_window(id, [&](auto& w) { w.cursor = shape; });
  }

  // Nothing to hand the zones to: no window manager moves headless windows.
  void set_hit_test(int, HitZone (*)(int, int, int)) override {}

  void minimize(int id) override {
    with_window(id, [](auto& w) { w.minimized = true; });
  }

  // A second maximize is ignored, so `restored` keeps the pre-maximize rect rather than the screen
  // rect.
  void maximize(int id) override {
    const std::lock_guard lock(s_.mutex);
    auto* w = s_.window(id);
    if (!w || w->maximized) return;
    w->restored = w->rect;
    w->rect = {0, 0, s_.options.screen.width, s_.options.screen.height};
    w->maximized = true;
    queue_resize(id, *w);
  }

  // Un-minimizes any window, but only a maximized one gets its rect back and a resize event.
  void restore(int id) override {
    const std::lock_guard lock(s_.mutex);
    auto* w = s_.window(id);
    if (!w) return;
    w->minimized = false;
    if (!w->maximized) return;
    w->rect = w->restored;
    w->maximized = false;
    queue_resize(id, *w);
  }

  bool maximized(int id) override {
    bool result = false;
    with_window(id, [&](auto& w) { result = w.maximized; });
    return result;
  }

  // Order matters: queued events first, then quit when closing, then a timeout if the deadline
  // lies within target, else block. Example: clock 100, target 150, deadline 120 sets clock 120
  // and returns empty; deadline 200 sets clock 150, goes idle and waits until advance(100) lifts
  // target to 250, when the next pass sets clock 200.
  std::optional<Event> wait_event(std::int64_t deadline_ms) override {
    std::unique_lock lock(s_.mutex);
    for (;;) {
      if (!s_.queue.empty()) {
        headless::Shared::Queued next = std::move(s_.queue.front());
        s_.queue.pop_front();
        s_.idle = false;
        if (next.call) detail::queue_ui_call(std::move(next.call));
        return next.event;
      }
      if (s_.closing) return Event{Event::Type::quit};
      // A deadline of -1 waits with no time limit.
      if (deadline_ms != -1 && deadline_ms <= s_.target) {
        s_.clock = std::max(s_.clock, deadline_ms);
        s_.idle = false;
        return std::nullopt;
      }
      s_.clock = std::max(s_.clock, s_.target);
      s_.idle = true;
      s_.changed.notify_all();
      // Compared against this copy, so a wake with no new input, no close and an unchanged target
      // keeps waiting.
      const std::int64_t target = s_.target;
      s_.changed.wait(lock, [&] { return !s_.queue.empty() || s_.closing || s_.target != target; });
    }
  }

 private:
  template <typename Fn>
  void with_window(int id, Fn&& fn) {
    const std::lock_guard lock(s_.mutex);
    if (auto* w = s_.window(id)) fn(*w);
  }

  // A window manager answers a size change with a resize event.
  void queue_resize(int id, const headless::Shared::Window& w) {
    Event e{Event::Type::resized};
    e.window = id;
    e.width = w.rect.width;
    e.height = w.rect.height;
    s_.queue.push_back({e, {}});
  }

  headless::Shared& s_;
};

}  // namespace

namespace headless {

// Charges time the program spends: clock 100 and target 100 with spend(30) both become 130, so
// later deadlines count from 130. Does nothing without an active back end or for ms <= 0.
void spend(std::int64_t ms) {
  headless::Shared* s = active.load();
  if (!s || ms <= 0) return;
  const std::lock_guard lock(s->mutex);
  s->clock += ms;
  s->target = std::max(s->target, s->clock);
}

// False when no headless back end is running.
bool shown(int window) {
  Shared* s = active.load();
  if (!s) return false;
  const std::lock_guard lock(s->mutex);
  const Shared::Window* w = s->window(window);
  return w && w->shown;
}

}  // namespace headless

namespace {

// Returns once the program has ended, or has drained the queue and blocked in wait_event.
void wait_until_idle(headless::Shared& s, std::unique_lock<std::mutex>& lock) {
  s.changed.wait(lock, [&] { return s.finished || (s.idle && s.queue.empty()); });
}

}  // namespace

// `s` lives in the heap State owned by state_, so the thread's reference stays valid until the
// destructor joins it; the constructor returns only after the program first goes idle or ends.
HeadlessRun::HeadlessRun(int (*main_routine)(), HeadlessOptions options)
    : state_(std::make_unique<State>()) {
  headless::Shared& s = *state_;
  s.options = options;
  s.clock = options.start_ms;
  s.target = options.start_ms;
  s.program = std::thread([&s, main_routine] {
    use_backend(std::make_unique<HeadlessBackend>(s));
    const int code = run_program(main_routine);
    const std::lock_guard lock(s.mutex);
    s.finished = true;
    s.exit_code = code;
    s.changed.notify_all();
  });
  std::unique_lock lock(s.mutex);
  wait_until_idle(s, lock);
}

// Closing turns any empty queue into quit, so the program unwinds and join returns.
HeadlessRun::~HeadlessRun() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->closing = true;
    state_->changed.notify_all();
  }
  if (state_->program.joinable()) state_->program.join();
}

namespace {

int resolve(const headless::Shared& s, int window) {
  return window == 0 ? s.main_window : window;
}

// Dropped once the program has finished; otherwise idle is cleared before notifying, so
// wait_until_idle cannot return on the earlier idle state, and the test blocks until the event is
// handled and the program blocks again.
void post(headless::Shared& s, Event event, std::function<void()> call = {}) {
  std::unique_lock lock(s.mutex);
  if (s.finished) return;
  s.queue.push_back({event, std::move(call)});
  s.idle = false;
  s.changed.notify_all();
  wait_until_idle(s, lock);
}

Event make_event(const headless::Shared& s, Event::Type type, int window) {
  Event e{type};
  e.window = resolve(s, window);
  return e;
}

Event mouse_event(const headless::Shared& s, Event::Type type, int x, int y, int window) {
  Event e = make_event(s, type, window);
  e.x = x;
  e.y = y;
  // Down and up use button 1; a move carries no button.
  e.button = type == Event::Type::mouse_move ? 0 : 1;
  return e;
}

Event key_event(const headless::Shared& s, Key key, bool repeat, int window) {
  Event e = make_event(s, Event::Type::key_down, window);
  e.key = key;
  e.repeat = repeat;
  return e;
}

// The innermost open message box; a test that expects one and finds none is wrong.
inspect::MessageBoxInfo innermost_box() {
  const std::vector<inspect::MessageBoxInfo> boxes = inspect::message_boxes();
  if (boxes.empty()) throw std::logic_error("no message box is open");
  return boxes.back();
}

}  // namespace

int HeadlessRun::main_window() const {
  const std::lock_guard lock(state_->mutex);
  return state_->main_window;
}

std::int64_t HeadlessRun::now() const {
  const std::lock_guard lock(state_->mutex);
  return state_->clock;
}

void HeadlessRun::press(int x, int y, int window) {
  mouse_down(x, y, window);
  mouse_up(x, y, window);
}

void HeadlessRun::mouse_down(int x, int y, int window) {
  post(*state_, mouse_event(*state_, Event::Type::mouse_down, x, y, window));
}

void HeadlessRun::mouse_up(int x, int y, int window) {
  post(*state_, mouse_event(*state_, Event::Type::mouse_up, x, y, window));
}

void HeadlessRun::mouse_move(int x, int y, int window) {
  post(*state_, mouse_event(*state_, Event::Type::mouse_move, x, y, window));
}

void HeadlessRun::key(Key key, int window) {
  post(*state_, key_event(*state_, key, false, window));
}

void HeadlessRun::key_repeat(Key key, int window) {
  post(*state_, key_event(*state_, key, true, window));
}

void HeadlessRun::request_close(int window) {
  post(*state_, make_event(*state_, Event::Type::close_request, window));
}

// Sizes clamp to at least 1, e.g. resize(0, 300) gives 1 x 300; the rect changes before posting so
// window_size already reports it while the event is handled.
void HeadlessRun::resize(int width, int height, int window) {
  Event e = make_event(*state_, Event::Type::resized, window);
  e.width = std::max(1, width);
  e.height = std::max(1, height);
  {
    const std::lock_guard lock(state_->mutex);
    if (headless::Shared::Window* w = state_->window(e.window)) {
      w->rect.width = e.width;
      w->rect.height = e.height;
    }
  }
  post(*state_, e);
}

void HeadlessRun::expose(int window) {
  post(*state_, make_event(*state_, Event::Type::exposed, window));
}

void HeadlessRun::send_quit() {
  post(*state_, Event{Event::Type::quit});
}

void HeadlessRun::lose_display() {
  post(*state_, Event{Event::Type::display_lost});
}

// Marked closed and hidden before the event arrives, as a window destroyed from outside would be.
void HeadlessRun::destroy_from_outside(int window) {
  const Event e = make_event(*state_, Event::Type::window_gone, window);
  {
    const std::lock_guard lock(state_->mutex);
    if (headless::Shared::Window* w = state_->window(e.window)) {
      w->open = false;
      w->shown = false;
    }
  }
  post(*state_, e);
}

// Ignored after the program ends or for ms <= 0; the clock itself moves in wait_event, one
// deadline at a time, up to the new target.
void HeadlessRun::advance(std::int64_t ms) {
  std::unique_lock lock(state_->mutex);
  if (state_->finished || ms <= 0) return;
  state_->target += ms;
  state_->idle = false;
  state_->changed.notify_all();
  wait_until_idle(*state_, lock);
}

// `fn` is copied into a wake event and run on the program thread.
void HeadlessRun::run_on_ui(const std::function<void()>& fn) {
  post(*state_, Event{Event::Type::wake}, fn);
}

// innermost_box throws std::logic_error when no message box is open.
void HeadlessRun::answer_box(Key key) {
  this->key(key, innermost_box().window);
}

void HeadlessRun::close_box() {
  request_close(innermost_box().window);
}

// Clicks the centre of the button rect that kit lays out for the box's size: left 10, width 80
// gives x 50.
void HeadlessRun::click_box_button() {
  const int box = innermost_box().window;
  const Rect r = window_rect(box);
  const Rect button = kit::message_box_button({r.width, r.height});
  press(button.left + button.width / 2, button.top + button.height / 2, box);
}

// Returns a copy, or an empty Image for an unknown window.
Image HeadlessRun::frame(int window) const {
  const std::lock_guard lock(state_->mutex);
  const headless::Shared::Window* w = state_->window(resolve(*state_, window));
  return w ? w->frame : Image{};
}

Rect HeadlessRun::window_rect(int window) const {
  const std::lock_guard lock(state_->mutex);
  const headless::Shared::Window* w = state_->window(resolve(*state_, window));
  return w ? w->rect : Rect{};
}

bool HeadlessRun::window_shown(int window) const {
  const std::lock_guard lock(state_->mutex);
  const headless::Shared::Window* w = state_->window(resolve(*state_, window));
  return w && w->shown;
}

CursorShape HeadlessRun::cursor(int window) const {
  const std::lock_guard lock(state_->mutex);
  const headless::Shared::Window* w = state_->window(resolve(*state_, window));
  return w ? w->cursor : CursorShape::arrow;
}

Rect HeadlessRun::last_present(int window) const {
  const std::lock_guard lock(state_->mutex);
  const headless::Shared::Window* w = state_->window(resolve(*state_, window));
  return w ? w->last_present : Rect{};
}

std::vector<Rect> HeadlessRun::shape(int window) const {
  const std::lock_guard lock(state_->mutex);
  const headless::Shared::Window* w = state_->window(resolve(*state_, window));
  return w ? w->shape : std::vector<Rect>{};
}

int HeadlessRun::presents() const {
  const std::lock_guard lock(state_->mutex);
  return state_->presents;
}

bool HeadlessRun::finished() const {
  const std::lock_guard lock(state_->mutex);
  return state_->finished;
}

int HeadlessRun::exit_code() const {
  const std::lock_guard lock(state_->mutex);
  return state_->exit_code;
}

}  // namespace rt
