// The real window: SDL2 windows with software surfaces, SDL's cursors and hit testing, and a
// blocking wait for the next event.
#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

#include "runtime/sdl.h"
#include "sdl/x11_frame_drag.h"
#include "sdl/x11_link.h"

namespace rt {
namespace {

struct WindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct CursorDeleter {
  void operator()(SDL_Cursor* c) const { SDL_FreeCursor(c); }
};
struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using CursorPtr = std::unique_ptr<SDL_Cursor, CursorDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// SDL_Init on construction, SDL_Quit on destruction.
class SdlSession {
 public:
  SdlSession() = default;
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
  ~SdlSession() {
    if (active_) SDL_Quit();
  }
  bool start() { return active_ = SDL_Init(SDL_INIT_VIDEO) == 0; }
  // With the display gone SDL_Quit would wait forever for the server to confirm that its
  // windows are unmapped; the process is ending anyway.
  void abandon() { active_ = false; }

 private:
  bool active_ = false;
};

// What SDL's hit-test callback needs; its address must stay put while the window lives.
// (Only where SDL does not drive X11: see sdl::FrameDrag.)
struct HitTarget {
  int id = 0;
  HitZone (*zone)(int window, int x, int y) = nullptr;
};

struct NativeWindow {
  int id = 0;
  int owner = 0;  // a dialog's parent window, 0 for none
  unsigned long x_window = 0;
  // Destroyed by another client: SDL calls that wait for the server would wait for good.
  bool gone = false;
  bool unmapped_by_other = false;  // a dialog unmapped by someone else, to be shown again
  bool closing = false;
  CursorShape cursor = CursorShape::arrow;
  HitTarget hit;
  // The window surface whose pixels the run time draws in, if it does. SDL frees it when it
  // makes the next one, which it does only when asked for the surface after a resize.
  SDL_Surface* lent = nullptr;
  WindowPtr handle;
};

SDL_HitTestResult hit_test(SDL_Window*, const SDL_Point* point, void* data) {
  const auto* target = static_cast<const HitTarget*>(data);
  switch (target->zone(target->id, point->x, point->y)) {
    case HitZone::normal:
      return SDL_HITTEST_NORMAL;
    case HitZone::caption:
      return SDL_HITTEST_DRAGGABLE;
    case HitZone::left:
      return SDL_HITTEST_RESIZE_LEFT;
    case HitZone::right:
      return SDL_HITTEST_RESIZE_RIGHT;
    case HitZone::top:
      return SDL_HITTEST_RESIZE_TOP;
    case HitZone::bottom:
      return SDL_HITTEST_RESIZE_BOTTOM;
    case HitZone::top_left:
      return SDL_HITTEST_RESIZE_TOPLEFT;
    case HitZone::top_right:
      return SDL_HITTEST_RESIZE_TOPRIGHT;
    case HitZone::bottom_left:
      return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    case HitZone::bottom_right:
      return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
  }
  return SDL_HITTEST_NORMAL;
}

// The keys that do something (see key_of); a repeat of any other changes nothing.
constexpr std::array<SDL_Keycode, 4> acting_keys{SDLK_ESCAPE, SDLK_RETURN, SDLK_KP_ENTER,
                                                 SDLK_SPACE};

Key key_of(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_ESCAPE:
      return Key::escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::enter;
    case SDLK_SPACE:
      return Key::space;
    default:
      return Key::other;
  }
}

Rect intersect(const Rect& a, const Rect& b) {
  const int left = std::max(a.left, b.left);
  const int top = std::max(a.top, b.top);
  const int right = std::min(a.right(), b.right());
  const int bottom = std::min(a.bottom(), b.bottom());
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

// Blocks SIGINT and SIGTERM for its lifetime (or until release()).
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t both;
    sigemptyset(&both);
    sigaddset(&both, SIGINT);
    sigaddset(&both, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &both, &previous_);
  }
  ~SignalsHeld() { release(); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  const sigset_t& previous() const { return previous_; }
  void release() {
    if (held_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    held_ = false;
  }

 private:
  sigset_t previous_{};
  bool held_ = true;
};

// The frame needs room for its caption buttons and title; below this it stops making sense.
constexpr int min_width = 200;
constexpr int min_height = 100;

class SdlBackend final : public Backend {
 public:
  bool start(const std::function<void()>& meanwhile) {
    // Software surfaces only: an accelerated framebuffer would load a GL stack (tens of MB)
    // for nothing, since the run time draws every pixel itself.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Closing the last window is the run time's business; SDL_QUIT then means a signal.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Only a real display: without one SDL would fall back to its invisible offscreen driver.
    // Wayland only when a compositor is named, else libwayland prints its own complaint.
    const char* x_display = SDL_getenv("DISPLAY");
    const char* wayland_display = SDL_getenv("WAYLAND_DISPLAY");
    const bool have_x = x_display && *x_display;
    const bool have_wayland = wayland_display && *wayland_display;
    if (!SDL_getenv("SDL_VIDEODRIVER")) {
      if (!have_x && !have_wayland) {
        std::fputs(
            "hueroq: cannot open a display (DISPLAY is not set); a graphical session or Xvfb "
            "is needed\n",
            stderr);
        return false;
      }
      SDL_SetHint(SDL_HINT_VIDEODRIVER, have_wayland ? "x11,wayland" : "x11");
    }
    sdl::report_x_errors();
    // Before `meanwhile` starts threads that read the environment.
    sdl::skip_compose_table();
    if (meanwhile) meanwhile();
    if (!session_.start()) {
      std::fprintf(stderr,
                   "hueroq: cannot open a display (SDL: %s, DISPLAY=%s); a graphical session "
                   "or Xvfb is needed\n",
                   SDL_GetError(), have_x ? x_display : "");
      return false;
    }
    // No text entry anywhere: keeps the input method out of the event stream.
    SDL_StopTextInput();
    wake_type_ = SDL_RegisterEvents(1);
    // X's own events tell when another client destroys or unmaps one of our windows, which
    // SDL does not pass on; they are read as SDL pumps them and go no further.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_SetEventFilter(&SdlBackend::watch_x, this);
    return true;
  }

  ~SdlBackend() override {
    SDL_SetEventFilter(nullptr, nullptr);
    if (x_.lost()) {
      // Destroying anything now would block on the dead connection: leave it all to SDL,
      // which still holds every window and cursor, and to the end of the process.
      for (auto& [id, w] : windows_) static_cast<void>(w.handle.release());
      static_cast<void>(game_cursor_.release());
      for (auto& c : system_cursors_) static_cast<void>(c.release());
      session_.abandon();
      return;
    }
    // Windows and cursors go before SDL_Quit (session_ is destroyed last but one).
    while (!windows_.empty()) discard(windows_.begin());
    if (x_.lost()) {
      session_.abandon();
      return;
    }
    SDL_SetCursor(SDL_GetDefaultCursor());
    game_cursor_.reset();
    for (auto& c : system_cursors_) c.reset();
  }

  Size screen_size() override {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) != 0) return {};
    return {bounds.w, bounds.h};
  }

  // Not SDL_GetTicks64: it counts from SDL's start, so the first random seed of every launch
  // would fall in the narrow range of start-up times.
  std::int64_t now_ms() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
  }

  bool open_window(int id, const WindowSpec& spec) override {
    if (x_.lost() || windows_.contains(id)) return false;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!spec.dialog) {
      // The kit draws the frame; a dialog keeps the window manager's, so its title shows.
      flags |= SDL_WINDOW_BORDERLESS;
      if (spec.resizable) flags |= SDL_WINDOW_RESIZABLE;
    }
    WindowPtr handle(SDL_CreateWindow(spec.title.c_str(), spec.rect.left, spec.rect.top,
                                      std::max(1, spec.rect.width), std::max(1, spec.rect.height),
                                      flags));
    if (!handle) {
      std::fprintf(stderr, "hueroq: cannot create a window (SDL: %s)\n", SDL_GetError());
      return false;
    }
    x_.attach(handle.get(), wake_type_);
    NativeWindow& w = windows_[id];
    w.id = id;
    w.x_window = sdl::x_handles(handle.get()).window;
    w.hit.id = id;
    if (spec.dialog) {
      w.owner = last_main_;
      if (NativeWindow* owner = find(w.owner))
        SDL_SetWindowModalFor(handle.get(), owner->handle.get());
    } else {
      last_main_ = id;
      if (spec.resizable)
        SDL_SetWindowMinimumSize(handle.get(), std::min(min_width, spec.rect.width),
                                 std::min(min_height, spec.rect.height));
    }
    w.handle = std::move(handle);
    return true;
  }

  void show_window(int id) override {
    NativeWindow* w = live(id);
    if (!w) return;
    const sdl::XConnection::NoReturn waits_for_map(x_);
    SDL_ShowWindow(w->handle.get());
    SDL_RaiseWindow(w->handle.get());
    take_keyboard(*w);
  }

  void close_window(int id) override {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    const int owner = it->second.owner;
    discard(it);
    if (last_main_ == id) last_main_ = 0;
    // A window manager gives the keyboard back to the window a dialog was for; without one
    // we do.
    NativeWindow* parent = live(owner);
    if (parent &&
        (SDL_GetWindowFlags(parent->handle.get()) & (SDL_WINDOW_SHOWN | SDL_WINDOW_MINIMIZED)) ==
            SDL_WINDOW_SHOWN &&
        !sdl::window_manager_running(parent->handle.get()))
      SDL_SetWindowInputFocus(parent->handle.get());
  }

  Size window_size(int id) override {
    NativeWindow* w = find(id);
    if (!w) return {};
    Size size;
    SDL_GetWindowSize(w->handle.get(), &size.width, &size.height);
    return size;
  }

  void set_shape(int id, std::span<const Rect> shape) override {
    if (NativeWindow* w = live(id)) sdl::set_window_shape(w->handle.get(), shape);
  }

  std::uint8_t* lend_pixels(int id, Size size, int* stride) override {
    NativeWindow* w = live(id);
    if (!w) return nullptr;
    w->lent = nullptr;
    SDL_Surface* surface = SDL_GetWindowSurface(w->handle.get());
    // Only the same words as the run time's image (X ignores the alpha byte), at its size.
    if (!surface || SDL_MUSTLOCK(surface) || surface->w != size.width ||
        surface->h != size.height ||
        (surface->format->format != SDL_PIXELFORMAT_XRGB8888 &&
         surface->format->format != SDL_PIXELFORMAT_ARGB8888)) {
      return nullptr;
    }
    w->lent = surface;
    *stride = surface->pitch;
    return static_cast<std::uint8_t*>(surface->pixels);
  }

  void present(int id, const PixelView& pixels, const Rect& dirty) override {
    NativeWindow* w = live(id);
    if (!w || pixels.data == nullptr) return;
    if (w->lent && pixels.data == w->lent->pixels) {
      // Asking for the surface now would free the pixels the run time still draws in. After a
      // resize SDL will not show them anyway; the run time lends anew when it hears of it.
      int width = 0, height = 0;
      SDL_GetWindowSize(w->handle.get(), &width, &height);
      if (width != w->lent->w || height != w->lent->h) return;
      const Rect area = intersect(dirty, {0, 0, width, height});
      if (area.empty()) return;
      const SDL_Rect rect{area.left, area.top, area.width, area.height};
      SDL_UpdateWindowSurfaceRects(w->handle.get(), &rect, 1);
      return;
    }
    // Recreated by SDL after a resize, so asked for every time.
    SDL_Surface* surface = SDL_GetWindowSurface(w->handle.get());
    if (!surface) return;
    // Right after a resize the run time's image and the surface may differ in size.
    const Rect area = intersect(intersect(dirty, {0, 0, pixels.width, pixels.height}),
                                {0, 0, surface->w, surface->h});
    if (area.empty()) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    const std::uint8_t* src =
        pixels.data + static_cast<std::ptrdiff_t>(area.top) * pixels.stride + area.left * 4;
    auto* dst = static_cast<std::uint8_t*>(surface->pixels) +
                static_cast<std::ptrdiff_t>(area.top) * surface->pitch +
                area.left * surface->format->BytesPerPixel;
    const Uint32 format = surface->format->format;
    if (format == SDL_PIXELFORMAT_XRGB8888 || format == SDL_PIXELFORMAT_ARGB8888) {
      // The same 32-bit words: X ignores the alpha byte, which leaves premultiplied pixels
      // composed over black. The frame's transparent corners lie outside the window's shape;
      // only a server without the Shape extension shows them, black.
      for (int row = 0; row < area.height; ++row)
        std::memcpy(dst + static_cast<std::ptrdiff_t>(row) * surface->pitch,
                    src + static_cast<std::ptrdiff_t>(row) * pixels.stride,
                    static_cast<std::size_t>(area.width) * 4);
    } else {
      SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_ARGB8888, src, pixels.stride,
                        format, dst, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    const SDL_Rect rect{area.left, area.top, area.width, area.height};
    SDL_UpdateWindowSurfaceRects(w->handle.get(), &rect, 1);
  }

  void define_game_cursor(const PixelView& image, int hot_x, int hot_y) override {
    if (x_.lost() || image.data == nullptr || image.width <= 0 || image.height <= 0) return;
    // Cairo's premultiplied ARGB goes to SDL unchanged: SDL hands the words straight to
    // Xcursor (and to Wayland's shm buffers), and both expect premultiplied alpha.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.data),
                                                          image.width, image.height, 32,
                                                          image.stride, SDL_PIXELFORMAT_ARGB8888));
    if (!surface) return;
    CursorPtr cursor(SDL_CreateColorCursor(surface.get(), std::clamp(hot_x, 0, image.width - 1),
                                           std::clamp(hot_y, 0, image.height - 1)));
    if (!cursor) return;
    // Freeing the shown cursor makes SDL fall back to its default, so show the new one.
    game_cursor_ = std::move(cursor);
    if (shown_shape_ == CursorShape::game) {
      shown_ = nullptr;
      apply_cursor(CursorShape::game);
    }
  }

  void set_cursor(int id, CursorShape shape) override {
    NativeWindow* w = live(id);
    if (!w) return;
    w->cursor = shape;
    // SDL has one pointer for all its windows: show the shape only while the mouse is over
    // this window, and switch on entering another (see wait_event).
    SDL_Window* focus = SDL_GetMouseFocus();
    if (focus == nullptr || focus == w->handle.get()) apply_cursor(shape);
  }

  void set_hit_test(int id, HitZone (*zone)(int window, int x, int y)) override {
    NativeWindow* w = live(id);
    if (!w) return;
    w->hit.zone = zone;
    if (x_.attached()) return;  // see translate
    if (zone)
      SDL_SetWindowHitTest(w->handle.get(), hit_test, &w->hit);
    else
      SDL_SetWindowHitTest(w->handle.get(), nullptr, nullptr);
  }

  void minimize(int id) override {
    if (NativeWindow* w = live(id)) SDL_MinimizeWindow(w->handle.get());
  }
  void maximize(int id) override {
    if (NativeWindow* w = live(id)) SDL_MaximizeWindow(w->handle.get());
  }
  void restore(int id) override {
    const sdl::XConnection::NoReturn may_wait_for_map(x_);
    if (NativeWindow* w = live(id)) SDL_RestoreWindow(w->handle.get());
  }
  bool maximized(int id) override {
    NativeWindow* w = find(id);
    return w && (SDL_GetWindowFlags(w->handle.get()) & SDL_WINDOW_MAXIMIZED) != 0;
  }

  std::optional<Event> wait_event(std::int64_t deadline_ms) override {
    for (;;) {
      if (x_.lost()) return Event{.type = Event::Type::display_lost};
      // SIGINT and SIGTERM (SDL_QUIT) must not slip in between the last look at the queue
      // and the wait: they are let through only inside the wait.
      SignalsHeld held;
      // Not SDL_PollEvent: it ends a pass at a marker it queues, and events SDL queues behind
      // that marker (from our own calls) would wait for the next X input.
      SDL_PumpEvents();
      if (reshow_due_ && !x_.lost()) reshow_boxes();
      if (!news_.empty()) {
        const Event event = news_.front();
        news_.pop_front();
        return event;
      }
      SDL_Event e;
      while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        if (auto event = translate(e)) return event;
      if (x_.lost()) continue;
      int timeout = -1;
      if (deadline_ms >= 0) {
        const std::int64_t left = deadline_ms - now_ms();
        if (left <= 0) return std::nullopt;
        timeout = static_cast<int>(std::min<std::int64_t>(left, INT_MAX));
      }
      if (x_.attached()) {
        x_.wait_input(timeout, held.previous());
        continue;
      }
      // Not X11, or no window yet: SDL's own wait, signals let through.
      held.release();
      if ((timeout < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout)) == 1)
        if (auto event = translate(e)) return event;
    }
  }

 private:
  NativeWindow* find(int id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second;
  }

  // A window that may still be talked to: once the display is lost, or the window destroyed
  // by another client, SDL calls that reach the server can block for good.
  NativeWindow* live(int id) {
    NativeWindow* w = x_.lost() ? nullptr : find(id);
    return w && !w->gone ? w : nullptr;
  }

  // Destroys the window and forgets it, waiting on the server at most for a round trip.
  void discard(std::map<int, NativeWindow>::iterator it) {
    NativeWindow& w = it->second;
    w.closing = true;
    const auto shown = [&] { return (SDL_GetWindowFlags(w.handle.get()) & SDL_WINDOW_SHOWN) != 0; };
    // SDL_DestroyWindow hides a window it thinks shown and then waits for the server to say
    // it is unmapped, which it never says of a window that is gone. So it is unmapped here
    // first, and SDL reads that before it is destroyed.
    if (!x_.lost() && !w.gone && shown()) {
      sdl::withdraw(w.handle.get());
      SDL_PumpEvents();
    }
    // Destroyed by someone else while SDL thought it shown: SDL is told of the unmap that X
    // would only have sent had it been mapped. Should SDL still not take it, the window is
    // left to the end of the process, and SDL_Quit, which would hide it too, with it.
    if (!x_.lost() && w.gone && shown()) {
      sdl::queue_unmapped(w.handle.get());
      SDL_PumpEvents();
    }
    if (x_.lost() || (w.gone && shown())) {
      static_cast<void>(w.handle.release());
      session_.abandon();
    }
    const sdl::XConnection::NoReturn waits_for_unmap(x_);
    windows_.erase(it);
  }

  static int SDLCALL watch_x(void* self, SDL_Event* e) {
    if (e->type != SDL_SYSWMEVENT) return 1;
    if (e->syswm.msg) static_cast<SdlBackend*>(self)->take_news(sdl::window_news(*e->syswm.msg));
    // The frame drag reads releases in their place among SDL's own events.
    return sdl::FrameDrag::wants_x(*e) ? 1 : 0;
  }

  void take_news(const sdl::WindowNews& news) {
    if (news.kind == sdl::WindowNews::Kind::none || news.window == 0) return;
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const auto& entry) { return entry.second.x_window == news.window; });
    if (it == windows_.end() || it->second.closing) return;
    NativeWindow& w = it->second;
    switch (news.kind) {
      case sdl::WindowNews::Kind::destroyed:
        if (!w.gone) news_.push_back(Event{.type = Event::Type::window_gone, .window = w.id});
        w.gone = true;
        return;
      case sdl::WindowNews::Kind::unmapped:
        if (w.owner != 0) {
          w.unmapped_by_other = true;
          reshow_due_ = true;
        }
        return;
      case sdl::WindowNews::Kind::mapped:
        w.unmapped_by_other = false;
        // A main window shown again (after an iconify) brings back its boxes.
        if (w.owner == 0) reshow_due_ = true;
        return;
      case sdl::WindowNews::Kind::none:
        return;
    }
  }

  // A modal box that someone else unmapped would leave the program waiting on something
  // nobody can see or answer. Shown again while its owner is shown, but not while a window
  // manager holds it iconified with its owner.
  void reshow_boxes() {
    reshow_due_ = false;
    for (auto& [id, w] : windows_) {
      if (!w.unmapped_by_other || w.gone || w.closing) continue;
      const NativeWindow* owner = live(w.owner);
      if (!owner || (SDL_GetWindowFlags(owner->handle.get()) &
                     (SDL_WINDOW_SHOWN | SDL_WINDOW_MINIMIZED)) != SDL_WINDOW_SHOWN)
        continue;
      if (sdl::iconic(w.handle.get())) continue;
      w.unmapped_by_other = false;
      sdl::map_again(w.handle.get());
      take_keyboard(w);
    }
  }

  // With no window manager nobody else hands out the keyboard to a window just shown. (With
  // one, the window may not be viewable yet here, and asking would be an X error.)
  static void take_keyboard(NativeWindow& w) {
    if (!sdl::window_manager_running(w.handle.get())) SDL_SetWindowInputFocus(w.handle.get());
  }

  NativeWindow* find_sdl(Uint32 sdl_id) {
    SDL_Window* handle = SDL_GetWindowFromID(sdl_id);
    if (!handle) return nullptr;
    for (auto& [id, w] : windows_)
      if (w.handle.get() == handle) return &w;
    return nullptr;
  }

  SDL_Cursor* cursor_for(CursorShape shape) {
    if (shape == CursorShape::game) {
      if (game_cursor_) return game_cursor_.get();
      shape = CursorShape::arrow;
    }
    static constexpr std::array<SDL_SystemCursor, 6> system{
        SDL_SYSTEM_CURSOR_ARROW,  SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_SIZEWE,
        SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENESW};
    const auto index = static_cast<std::size_t>(shape);
    CursorPtr& cached = system_cursors_[index];
    if (!cached) cached.reset(SDL_CreateSystemCursor(system[index]));
    return cached ? cached.get() : SDL_GetDefaultCursor();
  }

  void apply_cursor(CursorShape shape) {
    if (x_.lost()) return;
    shown_shape_ = shape;
    SDL_Cursor* cursor = cursor_for(shape);
    if (cursor == shown_) return;
    shown_ = cursor;
    SDL_SetCursor(cursor);
  }

  std::optional<std::size_t> acting_index(SDL_Keycode sym) const {
    const auto* it = std::find(acting_keys.begin(), acting_keys.end(), sym);
    if (it == acting_keys.end()) return std::nullopt;
    return static_cast<std::size_t>(it - acting_keys.begin());
  }
  // Follows the acting keys through `e`; for a key press, returns whether it repeats a key
  // already down. SDL's own repeat flag does not do: SDL lets go of every key just before it
  // reports that a window lost the keyboard focus, so a key held while a message box takes the
  // focus would reach the box as a fresh press at its next repeat.
  bool track_keys(const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN) {
      const std::optional<std::size_t> i = acting_index(e.key.keysym.sym);
      if (!i) return e.key.repeat != 0;
      const bool was_down = held_[*i];
      held_[*i] = true;
      return was_down || e.key.repeat != 0;
    }
    if (e.type == SDL_KEYUP) {
      const std::optional<std::size_t> i = acting_index(e.key.keysym.sym);
      if (i && !focus_loss_ahead()) held_[*i] = false;
    } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED &&
               held_.any() && !x_.lost()) {
      // Released while another program had the keyboard.
      SDL_Window* focused = SDL_GetWindowFromID(e.window.windowID);
      for (std::size_t i = 0; i < acting_keys.size(); ++i)
        if (held_[i]) held_[i] = focused && sdl::key_down(focused, acting_keys[i]);
    }
    return false;
  }
  // Whether the key releases at the head of the queue come right before a lost focus, as the
  // ones SDL makes up do.
  static bool focus_loss_ahead() {
    std::array<SDL_Event, 16> ahead;
    const int n = SDL_PeepEvents(ahead.data(), static_cast<int>(ahead.size()), SDL_PEEKEVENT,
                                 SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < n; ++i) {
      if (ahead[i].type == SDL_KEYUP) continue;
      return ahead[i].type == SDL_WINDOWEVENT &&
             ahead[i].window.event == SDL_WINDOWEVENT_FOCUS_LOST;
    }
    return false;
  }

  std::optional<Event> translate(const SDL_Event& e) {
    if (e.type == wake_type_) return std::nullopt;
    if (e.type == SDL_QUIT) return Event{.type = Event::Type::quit};
    const bool repeat = track_keys(e);
    if (e.type == SDL_SYSWMEVENT) {
      frame_drag_.follow_x(e);
      return std::nullopt;
    }
    Uint32 sdl_id = 0;
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        sdl_id = e.button.windowID;
        break;
      case SDL_MOUSEMOTION:
        sdl_id = e.motion.windowID;
        break;
      case SDL_KEYDOWN: {
        // With the X focus following the pointer SDL knows no keyboard focus: the key is
        // for the window under the pointer.
        SDL_Window* under = SDL_GetMouseFocus();
        sdl_id = e.key.windowID != 0 ? e.key.windowID : under ? SDL_GetWindowID(under) : 0;
        break;
      }
      case SDL_WINDOWEVENT:
        sdl_id = e.window.windowID;
        break;
      default:
        return std::nullopt;
    }
    NativeWindow* w = find_sdl(sdl_id);
    if (!w) return std::nullopt;  // a window already closed, or none
    // On X11 the back end follows presses in the frame's zones itself (see FrameDrag).
    if (x_.attached() && !x_.lost() && frame_drag_.follow(e, w->id, w->hit.zone))
      return std::nullopt;
    Event out;
    out.window = w->id;
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        out.type = e.type == SDL_MOUSEBUTTONDOWN ? Event::Type::mouse_down : Event::Type::mouse_up;
        out.x = e.button.x;
        out.y = e.button.y;
        out.button = e.button.button;
        return out;
      case SDL_MOUSEMOTION:
        out.type = Event::Type::mouse_move;
        out.x = e.motion.x;
        out.y = e.motion.y;
        return out;
      case SDL_KEYDOWN:
        out.type = Event::Type::key_down;
        out.key = key_of(e.key.keysym.sym);
        out.repeat = repeat;
        return out;
      default:
        break;
    }
    switch (e.window.event) {
      case SDL_WINDOWEVENT_CLOSE:
        out.type = Event::Type::close_request;
        return out;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        out.type = Event::Type::resized;
        out.width = e.window.data1;
        out.height = e.window.data2;
        return out;
      case SDL_WINDOWEVENT_EXPOSED:
        out.type = Event::Type::exposed;
        return out;
      case SDL_WINDOWEVENT_LEAVE:
        out.type = Event::Type::mouse_leave;
        return out;
      case SDL_WINDOWEVENT_ENTER:
        apply_cursor(w->cursor);
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }

  // Declaration order is teardown order reversed: the session (SDL_Quit) goes last but the
  // watch, which Xlib may still call while SDL closes the display.
  sdl::XConnection x_;
  SdlSession session_;
  Uint32 wake_type_ = 0;
  std::array<CursorPtr, 6> system_cursors_;
  CursorPtr game_cursor_;
  SDL_Cursor* shown_ = nullptr;
  CursorShape shown_shape_ = CursorShape::arrow;
  int last_main_ = 0;
  std::bitset<acting_keys.size()> held_;  // the acting keys down, see track_keys
  sdl::FrameDrag frame_drag_;
  std::map<int, NativeWindow> windows_;
  // What X said of our windows while SDL pumped, for the run time.
  std::deque<Event> news_;
  bool reshow_due_ = false;
};

}  // namespace

std::unique_ptr<Backend> make_sdl_backend(const std::function<void()>& meanwhile) {
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->start(meanwhile)) return nullptr;
  return backend;
}

}  // namespace rt
