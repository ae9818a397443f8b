// The SDL back end in a real X server: what reaches the screen, what comes back as events.
// The X side is checked through a connection of our own (Xlib, XTest, XFixes). Skipped when
// no display answers; tests/sdl/with-xvfb.sh provides a private one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/backend.h"
#include "runtime/sdl.h"

// Xlib last: its macros (None, Bool, CursorShape) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#undef CursorShape

namespace {

using rt::Event;
using EventType = rt::Event::Type;

constexpr const char* title = "Hueroq辩色游戏";
constexpr int win_w = 635;
constexpr int win_h = 650;
constexpr int bounded_ms = 5000;  // every wait for the server or for an event ends by then

// An ARGB32 image the run time would hand over.
struct Image {
  int width, height;
  std::vector<std::uint32_t> pixels;
  Image(int w, int h, std::uint32_t argb)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, argb) {}
  void fill(const rt::Rect& r, std::uint32_t argb) {
    for (int y = r.top; y < r.bottom(); ++y)
      for (int x = r.left; x < r.right(); ++x)
        pixels[static_cast<std::size_t>(y) * width + x] = argb;
  }
  rt::PixelView view() const {
    return {reinterpret_cast<const std::uint8_t*>(pixels.data()), width, height, width * 4};
  }
};

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// Our own client of the same X server.
class XPeer {
 public:
  bool open() {
    display_.reset(XOpenDisplay(nullptr));
    return display_ != nullptr;
  }
  Display* get() const { return display_.get(); }
  ::Window root() const { return DefaultRootWindow(get()); }

  // The window anywhere in the tree whose _NET_WM_NAME is `name` (UTF-8), or 0.
  ::Window find(const std::string& name) { return find_below(root(), name); }

  std::string net_wm_name(::Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(get(), w, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"),
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8)
      out.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return out;
  }

  rt::Rect geometry(::Window w) {
    XWindowAttributes attrs{};
    XGetWindowAttributes(get(), w, &attrs);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(get(), w, root(), 0, 0, &x, &y, &child);
    return {x, y, attrs.width, attrs.height};
  }

  // 0xRRGGBB on the screen.
  std::uint32_t pixel(int x, int y) {
    XImage* image = XGetImage(get(), root(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xDEADBEEF;
    const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return value;
  }

  void key(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(get(), sym);
    XTestFakeKeyEvent(get(), code, True, 0);
    XTestFakeKeyEvent(get(), code, False, 0);
    XSync(get(), False);
  }
  void move(int x, int y) {
    XTestFakeMotionEvent(get(), 0, x, y, 0);
    XSync(get(), False);
  }
  void button(unsigned button, bool down) {
    XTestFakeButtonEvent(get(), button, down ? True : False, 0);
    XSync(get(), False);
  }

  // What a window manager sends for its close button.
  void ask_to_close(::Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atom("WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(get(), w, False, NoEventMask, &e);
    XSync(get(), False);
  }

  // The _NET_WM_MOVERESIZE requests to the window manager since the last call, their five
  // numbers each; the first call starts listening.
  std::vector<std::array<long, 5>> move_resize_requests() {
    const Atom move_resize = atom("_NET_WM_MOVERESIZE");
    if (!listening_) XSelectInput(get(), root(), SubstructureNotifyMask);
    listening_ = true;
    XSync(get(), False);
    std::vector<std::array<long, 5>> out;
    while (XPending(get()) > 0) {
      XEvent e;
      XNextEvent(get(), &e);
      if (e.type == ClientMessage && e.xclient.message_type == move_resize)
        out.push_back({e.xclient.data.l[0], e.xclient.data.l[1], e.xclient.data.l[2],
                       e.xclient.data.l[3], e.xclient.data.l[4]});
    }
    return out;
  }

  ::Window transient_for(::Window w) {
    ::Window owner = 0;
    return XGetTransientForHint(get(), w, &owner) ? owner : 0;
  }

  Atom atom(const char* name) { return XInternAtom(get(), name, False); }

 private:
  ::Window find_below(::Window parent, const std::string& name) {
    ::Window root_return = 0, parent_return = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(get(), parent, &root_return, &parent_return, &children, &count)) return 0;
    ::Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
      found = net_wm_name(children[i]) == name ? children[i] : find_below(children[i], name);
    if (children) XFree(children);
    return found;
  }

  std::unique_ptr<Display, DisplayCloser> display_;
  bool listening_ = false;
};

// Polls `check` for up to bounded_ms; the X server and SDL talk over separate connections,
// so what one did is not always seen by the other at once.
bool eventually(const std::function<bool()>& check) {
  for (int waited = 0; waited < bounded_ms; waited += 10) {
    if (check()) return true;
    usleep(10'000);
  }
  return check();
}

class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY (run under with-xvfb.sh)";
    if (!x_.open()) GTEST_SKIP() << "no X server answers on " << std::getenv("DISPLAY");
    backend_ = rt::make_sdl_backend();
    ASSERT_NE(backend_, nullptr);
  }

  // The next event for which `match` holds, skipping others; nullopt after bounded_ms.
  std::optional<Event> next(const std::function<bool(const Event&)>& match) {
    const std::int64_t give_up = backend_->now_ms() + bounded_ms;
    while (backend_->now_ms() < give_up) {
      auto e = backend_->wait_event(give_up);
      if (e && match(*e)) return e;
    }
    return std::nullopt;
  }
  // Every event up to and including the first for which `match` holds (empty after bounded_ms).
  std::vector<Event> until(const std::function<bool(const Event&)>& match) {
    std::vector<Event> seen;
    if (!next([&](const Event& e) {
          seen.push_back(e);
          return match(e);
        }))
      seen.clear();
    return seen;
  }
  std::optional<Event> next_of(EventType type, int window) {
    return next([=](const Event& e) { return e.type == type && e.window == window; });
  }

  rt::Rect centred() const {
    const int sw = DisplayWidth(x_.get(), DefaultScreen(x_.get()));
    const int sh = DisplayHeight(x_.get(), DefaultScreen(x_.get()));
    return {(sw - win_w) / 2, (sh - win_h) / 2, win_w, win_h};
  }

  // Opens and shows the main window; returns its X window once it is on the screen.
  ::Window show_main(int id = 1) {
    EXPECT_TRUE(backend_->open_window(id, {title, centred(), true, false}));
    backend_->show_window(id);
    EXPECT_TRUE(next_of(EventType::exposed, id));
    ::Window w = 0;
    EXPECT_TRUE(eventually([&] { return (w = x_.find(title)) != 0; }));
    return w;
  }

  // Opens and shows a dialog of the main window; returns its X window once it is on the screen.
  ::Window show_box(int id = 2) {
    EXPECT_TRUE(backend_->open_window(id, {box_title, {500, 400, 300, 120}, false, true}));
    backend_->show_window(id);
    EXPECT_TRUE(next_of(EventType::exposed, id));
    ::Window w = 0;
    EXPECT_TRUE(eventually([&] { return (w = x_.find(box_title)) != 0; }));
    return w;
  }

  bool viewable(::Window w) {
    XWindowAttributes attrs{};
    return XGetWindowAttributes(x_.get(), w, &attrs) && attrs.map_state == IsViewable;
  }

  // Lets the back end read what the server says until `check` holds; false after bounded_ms.
  bool while_pumping(const std::function<bool()>& check) {
    const std::int64_t give_up = backend_->now_ms() + bounded_ms;
    while (!check()) {
      if (backend_->now_ms() >= give_up) return false;
      backend_->wait_event(std::min(give_up, backend_->now_ms() + 10));
    }
    return true;
  }

  const std::string box_title = "提示";
  XPeer x_;
  std::unique_ptr<rt::Backend> backend_;
};

TEST_F(SdlBackendTest, ScreenSizeAndClock) {
  const rt::Size screen = backend_->screen_size();
  EXPECT_EQ(screen.width, DisplayWidth(x_.get(), DefaultScreen(x_.get())));
  EXPECT_EQ(screen.height, DisplayHeight(x_.get(), DefaultScreen(x_.get())));
  // A deadline with nothing to report ends the wait with nullopt, not before the deadline.
  const std::int64_t deadline = backend_->now_ms() + 30;
  EXPECT_EQ(backend_->wait_event(deadline), std::nullopt);
  EXPECT_GE(backend_->now_ms(), deadline);

  // The clock counts from the system's start, not the program's: it is the tick count the
  // random generator is seeded from, and two launches that start up equally fast must not
  // get the same seed.
  const auto monotonic_ms = [] {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1'000'000;
  };
  const std::int64_t before = monotonic_ms();
  const std::int64_t now = backend_->now_ms();
  const std::int64_t after = monotonic_ms();
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}

TEST_F(SdlBackendTest, WindowHasItsTitlePlaceAndSize) {
  const ::Window w = show_main();
  ASSERT_NE(w, 0u) << "no window named " << title;
  EXPECT_EQ(x_.net_wm_name(w), title);
  EXPECT_EQ(x_.geometry(w), centred());
  EXPECT_EQ(backend_->window_size(1), (rt::Size{win_w, win_h}));
  EXPECT_FALSE(backend_->maximized(1));
}

TEST_F(SdlBackendTest, PresentCopiesTheDirtyRectangleOnly) {
  const ::Window w = show_main();
  ASSERT_NE(w, 0u);
  const rt::Rect at = x_.geometry(w);

  Image frame(win_w, win_h, 0xFF2060A0);
  frame.fill({200, 300, 40, 30}, 0xFFE0C040);
  frame.fill({10, 10, 4, 4}, 0x80402010);  // premultiplied half-transparent: shows over black
  backend_->present(1, frame.view(), {0, 0, win_w, win_h});

  struct Probe {
    int x, y;
    std::uint32_t rgb;
  };
  auto check = [&](const std::vector<Probe>& probes) {
    for (const auto& p : probes)
      EXPECT_EQ(x_.pixel(at.left + p.x, at.top + p.y), p.rgb) << "at " << p.x << "," << p.y;
  };
  check({{0, 0, 0x2060A0},
         {win_w - 1, win_h - 1, 0x2060A0},
         {200, 300, 0xE0C040},
         {239, 329, 0xE0C040},
         {240, 330, 0x2060A0},
         {199, 300, 0x2060A0},
         {11, 11, 0x402010}});

  // The whole image changes, but only the dirty rectangle may reach the screen.
  Image next_frame(win_w, win_h, 0xFF10C020);
  backend_->present(1, next_frame.view(), {100, 100, 50, 40});
  check({{100, 100, 0x10C020},
         {149, 139, 0x10C020},
         {99, 100, 0x2060A0},
         {150, 139, 0x2060A0},
         {149, 140, 0x2060A0},
         {200, 300, 0xE0C040}});

  // A dirty rectangle reaching past the image or the window is clipped, not a crash.
  Image small(50, 50, 0xFF808080);
  backend_->present(1, small.view(), {-20, -20, 5000, 5000});
  check({{0, 0, 0x808080}, {49, 49, 0x808080}, {50, 50, 0x2060A0}, {100, 100, 0x10C020}});
}

TEST_F(SdlBackendTest, KeysArriveAsTheirKind) {
  ASSERT_NE(show_main(), 0u);
  const struct {
    KeySym sym;
    rt::Key key;
  } cases[] = {{XK_Escape, rt::Key::escape},
               {XK_Return, rt::Key::enter},
               {XK_KP_Enter, rt::Key::enter},
               {XK_space, rt::Key::space},
               {XK_a, rt::Key::other}};
  for (const auto& c : cases) {
    x_.key(c.sym);
    const auto e = next_of(EventType::key_down, 1);
    ASSERT_TRUE(e) << "no key_down for keysym " << c.sym;
    EXPECT_EQ(e->key, c.key) << "keysym " << c.sym;
  }
}

TEST_F(SdlBackendTest, MouseEventsAreInWindowCoordinates) {
  const ::Window w = show_main();
  ASSERT_NE(w, 0u);
  const rt::Rect at = x_.geometry(w);
  // The top 30 rows are the caption: SDL hands presses there to the window manager.
  static std::vector<int> asked;
  backend_->set_hit_test(1, [](int window, int, int y) {
    asked.push_back(window);
    return y < 30 ? rt::HitZone::caption : rt::HitZone::normal;
  });

  // Earlier motions (the pointer entering) may come first; this one must come through.
  x_.move(at.left + 40, at.top + 100);
  EXPECT_TRUE(next([](const Event& e) {
    return e.type == EventType::mouse_move && e.window == 1 && e.x == 40 && e.y == 100;
  }));

  x_.button(1, true);
  auto down = next_of(EventType::mouse_down, 1);
  ASSERT_TRUE(down);
  EXPECT_EQ((std::pair{down->x, down->y}), (std::pair{40, 100}));
  EXPECT_EQ(down->button, 1);
  x_.button(1, false);
  auto up = next_of(EventType::mouse_up, 1);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->button, 1);

  x_.button(3, true);
  x_.button(3, false);
  auto right = next_of(EventType::mouse_down, 1);
  ASSERT_TRUE(right);
  EXPECT_EQ(right->button, 3);
  EXPECT_FALSE(asked.empty());
  for (int window : asked) EXPECT_EQ(window, 1);

  // A press in the caption goes to the window manager: no mouse_down for us.
  x_.move(at.left + 40, at.top + 10);
  x_.button(1, true);
  x_.button(1, false);
  x_.move(at.left + 40, at.top + 200);
  x_.button(1, true);
  x_.button(1, false);
  auto next_down = next_of(EventType::mouse_down, 1);
  ASSERT_TRUE(next_down);
  EXPECT_EQ(next_down->y, 200);

  x_.move(at.left + win_w + 50, at.top + 100);
  EXPECT_TRUE(next_of(EventType::mouse_leave, 1));
}

// Without a window manager here, the requests meant for one are read off the root window.
TEST_F(SdlBackendTest, FrameZonesAskForTheWindowManagersLoopsOnlyWhenDragged) {
  const ::Window w = show_main();
  ASSERT_NE(w, 0u);
  const rt::Rect at = x_.geometry(w);
  backend_->set_hit_test(1, [](int, int x, int y) {
    if (x >= win_w - 5 && y >= win_h - 5) return rt::HitZone::bottom_right;
    if (x < 5) return rt::HitZone::left;
    return y < 30 ? rt::HitZone::caption : rt::HitZone::normal;
  });
  x_.move_resize_requests();
  // The pointer comes to rest at (40, 100), and the back end has seen all that came before.
  auto settle = [&] {
    x_.move(at.left + 40, at.top + 100);
    return until(
        [](const Event& e) { return e.type == EventType::mouse_move && e.x == 40 && e.y == 100; });
  };
  auto presses = [](const std::vector<Event>& events) {
    return std::count_if(events.begin(), events.end(), [](const Event& e) {
      return e.type == EventType::mouse_down || e.type == EventType::mouse_up;
    });
  };

  // A click, or a tap with no time between press and release: nothing to move, nothing for us.
  x_.move(at.left + 200, at.top + 10);
  x_.button(1, true);
  x_.button(1, false);
  x_.move(at.left + 260, at.top + 60);
  std::vector<Event> seen = settle();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(presses(seen), 0) << "a press in the caption reached the window";
  EXPECT_TRUE(x_.move_resize_requests().empty()) << "a click in the caption asked for a move";

  // Each drag ends over the window, so that with no window manager to take it, the release
  // reaches us.
  const struct {
    const char* zone;
    int x, y, dx, dy;
    long direction;
  } drags[] = {{"caption", 200, 10, 3, 4, 8},
               {"left edge", 2, 300, 4, 0, 7},
               {"bottom right corner", win_w - 2, win_h - 3, 0, -5, 4}};
  for (const auto& d : drags) {
    x_.move(at.left + d.x, at.top + d.y);
    x_.button(1, true);
    x_.move(at.left + d.x + d.dx / 2, at.top + d.y + d.dy / 2);  // not far enough yet
    seen = until([&](const Event& e) {
      return e.type == EventType::mouse_move && e.x == d.x + d.dx / 2 && e.y == d.y + d.dy / 2;
    });
    ASSERT_FALSE(seen.empty()) << d.zone;
    EXPECT_TRUE(x_.move_resize_requests().empty()) << d.zone << ": asked before the threshold";
    x_.move(at.left + d.x + d.dx, at.top + d.y + d.dy);
    seen = until([&](const Event& e) {
      return e.type == EventType::mouse_move && e.x == d.x + d.dx && e.y == d.y + d.dy;
    });
    ASSERT_FALSE(seen.empty()) << d.zone;
    const std::vector<std::array<long, 5>> asked = x_.move_resize_requests();
    ASSERT_EQ(asked.size(), 1u) << d.zone;
    // From the press's place on the screen, with the left button, by an application.
    EXPECT_EQ(asked[0], (std::array<long, 5>{at.left + d.x, at.top + d.y, d.direction, 1, 1}))
        << d.zone;

    // The release the window manager should have taken: the loop is called off.
    x_.button(1, false);
    seen = settle();
    ASSERT_FALSE(seen.empty()) << d.zone;
    EXPECT_EQ(presses(seen), 0) << d.zone;
    const std::vector<std::array<long, 5>> cancelled = x_.move_resize_requests();
    ASSERT_EQ(cancelled.size(), 1u) << d.zone;
    EXPECT_EQ(cancelled[0][2], 11) << d.zone << ": not _NET_WM_MOVERESIZE_CANCEL";
  }

  // SDL has not been left thinking the button is down: the next press comes through.
  x_.button(1, true);
  x_.button(1, false);
  seen = until([](const Event& e) { return e.type == EventType::mouse_up; });
  EXPECT_EQ(presses(seen), 2) << "the press after the drags was lost";
}

TEST_F(SdlBackendTest, CloseRequestAndOutsideResize) {
  const ::Window w = show_main();
  ASSERT_NE(w, 0u);
  x_.ask_to_close(w);
  EXPECT_TRUE(next_of(EventType::close_request, 1));

  // Sized from outside, as a window manager would.
  XResizeWindow(x_.get(), w, 700, 500);
  XSync(x_.get(), False);
  const auto resized = next_of(EventType::resized, 1);
  ASSERT_TRUE(resized);
  EXPECT_EQ((rt::Size{resized->width, resized->height}), (rt::Size{700, 500}));
  EXPECT_EQ(backend_->window_size(1), (rt::Size{700, 500}));

  // The old, larger-in-height image is clipped to the new surface; the new width is covered.
  Image old_size(win_w, win_h, 0xFF3050F0);
  backend_->present(1, old_size.view(), {0, 0, win_w, win_h});
  Image new_size(700, 500, 0xFFF05030);
  backend_->present(1, new_size.view(), {640, 0, 60, 500});
  const rt::Rect at = x_.geometry(w);
  EXPECT_EQ(x_.pixel(at.left + 10, at.top + 499), 0x3050F0u);
  EXPECT_EQ(x_.pixel(at.left + 699, at.top + 499), 0xF05030u);
}

TEST_F(SdlBackendTest, DialogBelongsToTheMainWindowAndGoesOnClose) {
  const ::Window main_w = show_main();
  ASSERT_NE(main_w, 0u);
  const ::Window box = show_box();
  ASSERT_NE(box, 0u);
  EXPECT_EQ(x_.transient_for(box), main_w);
  EXPECT_EQ(backend_->window_size(2), (rt::Size{300, 120}));

  // The dialog takes the keyboard while it is open, the main window gets it back after.
  x_.key(XK_Return);
  const auto key = next([](const Event& e) { return e.type == EventType::key_down; });
  ASSERT_TRUE(key);
  EXPECT_EQ(key->window, 2);

  backend_->close_window(2);
  EXPECT_TRUE(eventually([&] { return x_.find(box_title) == 0; }));
  EXPECT_EQ(backend_->window_size(2), (rt::Size{}));
  x_.key(XK_Escape);
  const auto after = next([](const Event& e) { return e.type == EventType::key_down; });
  ASSERT_TRUE(after);
  EXPECT_EQ(after->window, 1);
}

// Another client destroys our windows (a crashing window manager, xkill and its kin): each is
// an event, not an exit, and closing what is gone neither waits for the server nor fails. A
// hang here ends in the test's time-out.
TEST_F(SdlBackendTest, WindowsDestroyedByAnotherClientAreEvents) {
  const ::Window main_w = show_main();
  const ::Window box = show_box();
  ASSERT_NE(box, 0u);
  XDestroyWindow(x_.get(), box);
  XSync(x_.get(), False);
  EXPECT_TRUE(next_of(EventType::window_gone, 2));
  Image frame(300, 120, 0xFF3050F0);
  backend_->present(2, frame.view(), {0, 0, 300, 120});
  backend_->close_window(2);

  // The main window still takes keys.
  x_.key(XK_Escape);
  const auto key = next([](const Event& e) { return e.type == EventType::key_down; });
  ASSERT_TRUE(key);
  EXPECT_EQ(key->window, 1);

  XDestroyWindow(x_.get(), main_w);
  XSync(x_.get(), False);
  EXPECT_TRUE(next_of(EventType::window_gone, 1));
  backend_->close_window(1);
}

TEST_F(SdlBackendTest, WindowsDestroyedJustBeforeTheyAreClosed) {
  const ::Window main_w = show_main();
  const ::Window box = show_box();
  ASSERT_NE(box, 0u);
  // Closed before the back end has read a word of it: SDL still thinks both shown.
  XDestroyWindow(x_.get(), box);
  XSync(x_.get(), False);
  backend_->close_window(2);
  XDestroyWindow(x_.get(), main_w);
  XSync(x_.get(), False);
  backend_.reset();
}

TEST_F(SdlBackendTest, DialogUnmappedByAnotherClientIsShownAgain) {
  show_main();
  const ::Window box = show_box();
  ASSERT_NE(box, 0u);
  XUnmapWindow(x_.get(), box);
  XSync(x_.get(), False);
  EXPECT_TRUE(while_pumping([&] { return viewable(box); }));
  // Still the back end's dialog: it takes the keys.
  x_.key(XK_Return);
  const auto key = next([](const Event& e) { return e.type == EventType::key_down; });
  ASSERT_TRUE(key);
  EXPECT_EQ(key->window, 2);
}

TEST_F(SdlBackendTest, GameCursorKeepsItsPixelsAndHotSpot) {
  const ::Window w = show_main();
  ASSERT_NE(w, 0u);
  const rt::Rect at = x_.geometry(w);
  x_.move(at.left + 300, at.top + 300);
  ASSERT_TRUE(next_of(EventType::mouse_move, 1));

  Image pointer(32, 32, 0x80400000);  // premultiplied: half-transparent dark red
  pointer.fill({8, 3, 1, 1}, 0xFF00FF00);
  backend_->define_game_cursor(pointer.view(), 8, 3);
  backend_->set_cursor(1, rt::CursorShape::game);

  auto cursor_is = [&](auto&& check) {
    return eventually([&] {
      XFixesCursorImage* image = XFixesGetCursorImage(x_.get());
      if (!image) return false;
      const bool ok = check(*image);
      XFree(image);
      return ok;
    });
  };
  EXPECT_TRUE(cursor_is([](const XFixesCursorImage& c) {
    return c.width == 32 && c.height == 32 && c.xhot == 8 && c.yhot == 3 &&
           (c.pixels[0] & 0xFFFFFFFF) == 0x80400000 &&
           (c.pixels[3 * 32 + 8] & 0xFFFFFFFF) == 0xFF00FF00;
  })) << "the game pointer did not show as given";

  backend_->set_cursor(1, rt::CursorShape::size_we);
  EXPECT_TRUE(cursor_is([](const XFixesCursorImage& c) {
    return !(c.width == 32 && c.height == 32 && c.xhot == 8 && c.yhot == 3);
  })) << "the sizing shape did not replace the game pointer";
}

TEST_F(SdlBackendTest, TerminationSignalBecomesQuit) {
  ASSERT_EQ(raise(SIGTERM), 0);
  const auto e = next([](const Event& ev) { return ev.type == EventType::quit; });
  EXPECT_TRUE(e);
}

// Sets an environment variable for one scope (nullptr: unset).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A private server that the test can kill: the other tests share theirs.
class PrivateXvfb {
 public:
  // The display name (":N"), or empty when no Xvfb could start.
  std::string start() {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, STDERR_FILENO);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, bounded_ms) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    return number.empty() ? std::string{} : ":" + number;
  }
  void kill_now() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  ~PrivateXvfb() { kill_now(); }

 private:
  pid_t pid_ = -1;
};

// Whether the back end reports the loss of `server`'s display, and then still shuts down.
bool survives_losing(PrivateXvfb& server, const std::string& name) {
  std::unique_ptr<rt::Backend> backend;
  {
    ScopedEnv display("DISPLAY", name.c_str());
    backend = rt::make_sdl_backend();
  }
  if (!backend || !backend->open_window(1, {title, {0, 0, 200, 100}, true, false})) return false;
  backend->show_window(1);

  server.kill_now();
  // Had Xlib's default handler run, the process would have ended here.
  const std::int64_t give_up = backend->now_ms() + bounded_ms;
  std::optional<Event> e;
  while (backend->now_ms() < give_up &&
         !((e = backend->wait_event(give_up)) && e->type == EventType::display_lost)) {
    Image frame(200, 100, 0xFF000000);
    backend->present(1, frame.view(), {0, 0, 200, 100});  // goes to a dead connection
  }
  if (!e || e->type != EventType::display_lost) return false;
  // Later calls neither block nor touch the dead connection.
  if (backend->wait_event(-1)->type != EventType::display_lost) return false;
  backend->show_window(1);
  backend->set_cursor(1, rt::CursorShape::size_ns);
  backend->close_window(1);
  backend.reset();
  return true;
}

TEST(SdlBackendDisplay, LostDisplayIsAnEventNotAnExit) {
  // In a child process: after the loss SDL cannot be initialised again in the same process.
  EXPECT_EXIT(
      {
        alarm(30);  // a hang ends the child with SIGALRM
        PrivateXvfb server;
        const std::string name = server.start();
        std::_Exit(name.empty() ? 77 : survives_losing(server, name) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(SdlBackendDisplay, ShowThatNeverCompletesEndsTheProgramInsteadOfHanging) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY (run under with-xvfb.sh)";
  // SDL waits for the window to be mapped: here no map ever comes, as when another client
  // destroys the window first. In a child process, which the bound ends.
  EXPECT_EXIT(
      {
        alarm(60);  // a hang ends the child with SIGALRM
        XPeer wm;
        auto backend = rt::make_sdl_backend();
        if (!wm.open() || !backend) std::_Exit(77);
        // Takes the map requests, as a window manager does, and never maps anything. (After
        // the back end started: an X error here is then reported, and the show completes.)
        XSelectInput(wm.get(), wm.root(), SubstructureRedirectMask);
        XSync(wm.get(), False);
        if (!backend->open_window(1, {title, {0, 0, 200, 100}, true, false})) std::_Exit(2);
        backend->show_window(1);
        std::_Exit(0);
      },
      testing::ExitedWithCode(1), "hueroq: the window system has not answered");
}

TEST(SdlBackendDisplay, StartsWithoutReadingAComposeTable) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY (run under with-xvfb.sh)";
  char path[] = "/tmp/hueroq-compose.XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string rule = "<Multi_key> <a> <e> : \"\xc3\xa6\"\n";
  ASSERT_EQ(write(fd, rule.data(), rule.size()), static_cast<ssize_t>(rule.size()));
  close(fd);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, path, IN_OPEN), 0);
  const auto opened = [watch] {
    alignas(inotify_event) char events[4096];
    bool any = false;
    while (read(watch, events, sizeof events) > 0) any = true;
    return any;
  };
  ScopedEnv compose("XCOMPOSEFILE", path);

  // The check can fail: Xlib's own input method, which SDL opens as it starts, reads the table.
  {
    std::unique_ptr<Display, DisplayCloser> d(XOpenDisplay(nullptr));
    ASSERT_NE(d, nullptr);
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "");
    XSetLocaleModifiers("");
    XIM im = XOpenIM(d.get(), nullptr, nullptr, nullptr);
    ASSERT_NE(im, nullptr);
    XCloseIM(im);
    std::setlocale(LC_ALL, locale.c_str());
    ASSERT_TRUE(opened()) << "Xlib's input method read no compose table here";
  }

  int calls = 0;
  auto backend = rt::make_sdl_backend([&calls] { ++calls; });
  ASSERT_NE(backend, nullptr);
  EXPECT_FALSE(opened());
  EXPECT_EQ(calls, 1);
  backend.reset();
  close(watch);
  unlink(path);
}

TEST(SdlBackendDisplay, NoDisplayGivesNullAndOneLine) {
  // Not the offscreen driver SDL would fall back to: no window would ever show.
  for (const char* display : {":9999", static_cast<const char*>(nullptr)}) {
    ScopedEnv x("DISPLAY", display);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    testing::internal::CaptureStderr();
    bool called = false;
    auto backend = rt::make_sdl_backend([&called] { called = true; });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(backend, nullptr);
    // Without DISPLAY nothing is begun; a named display is found dead only by connecting.
    if (display == nullptr) {
      EXPECT_FALSE(called);
    }
    EXPECT_EQ(said.rfind("hueroq: cannot open a display", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

}  // namespace
