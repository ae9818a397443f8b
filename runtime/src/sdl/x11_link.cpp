#include "sdl/x11_link.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace rt::sdl {
namespace {

// Xlib calls this first for a broken connection, then the connection's exit handler. The
// default prints Xlib's own message; the run time says what happened instead.
int quiet_io_error(Display*) {
  return 0;
}

// Xlib's default handler prints the error and exits, from inside whatever call (often SDL's
// event pump) read it. An error ends no request of ours that matters: report it and go on.
int report_error(Display* display, XErrorEvent* error) {
  // Another client destroyed one of our windows: SDL's requests on it fail until the
  // DestroyNotify is read, and that is reported as such. A GC that SDL made for the window
  // after it had gone was never made, so freeing it fails too.
  if (error->error_code == BadWindow || error->error_code == BadDrawable ||
      (error->error_code == BadGC && error->request_code == X_FreeGC))
    return 0;
  char text[160] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "hueroq: X error ignored: %s (request %d.%d)\n", text, error->request_code,
               error->minor_code);
  return 0;
}

// The first 32-bit item of `property` on `window`, when the property has type `type`.
std::optional<unsigned long> first_item(Display* display, Window window, Atom property, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, 1, False, type, &actual,
                                        &format, &count, &after, &data);
  std::optional<unsigned long> item;
  // Xlib hands 32-bit items out as longs.
  if (status == Success && actual == type && format == 32 && count == 1)
    item = *reinterpret_cast<const unsigned long*>(data);
  if (data) XFree(data);
  return item;
}

// How long one SDL call may wait for a particular answer from the server.
constexpr int answer_limit_s = 10;

volatile sig_atomic_t watchdog_armed = 0;

void on_watchdog(int) {
  // The timer may have gone off just as it was disarmed.
  if (!watchdog_armed) return;
  static constexpr char text[] = "hueroq: the window system has not answered for 10 s; ending\n";
  static_cast<void>(write(STDERR_FILENO, text, sizeof text - 1));
  _exit(1);
}

}  // namespace

Watchdog::Watchdog() {
  // A real-time signal of its own: SIGALRM may be someone else's (alarm()).
  struct sigaction action {};
  action.sa_handler = on_watchdog;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGRTMIN, &action, nullptr);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGRTMIN;
  made_ = timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
}

Watchdog::~Watchdog() {
  disarm();
  if (made_) timer_delete(timer_);
}

void Watchdog::arm(int seconds) {
  if (!made_) return;
  watchdog_armed = 1;
  const itimerspec when{{0, 0}, {seconds, 0}};
  timer_settime(timer_, 0, &when, nullptr);
}

void Watchdog::disarm() {
  watchdog_armed = 0;
  if (!made_) return;
  const itimerspec never{};
  timer_settime(timer_, 0, &never, nullptr);
}

XConnection::NoReturn::NoReturn(XConnection& x) : x_(x) {
  if (x_.no_return_++ > 0) return;
  if (!x_.watchdog_) x_.watchdog_.emplace();
  x_.watchdog_->arm(answer_limit_s);
}

XConnection::NoReturn::~NoReturn() {
  if (--x_.no_return_ == 0 && x_.watchdog_) x_.watchdog_->disarm();
}

void XConnection::on_exit(_XDisplay* /*display*/, void* self) {
  // Returning from here (libX11 >= 1.7) leaves the Display marked broken: every later Xlib
  // call on it returns at once, so SDL's event pump comes back to us with the wake event.
  // Only the calls that loop waiting for one X event would never return: see NoReturn.
  auto* x = static_cast<XConnection*>(self);
  if (x->no_return_ > 0) {
    std::fputs("hueroq: the connection to the display was lost\n", stderr);
    _exit(1);
  }
  if (x->lost_.exchange(true)) return;
  SDL_Event wake{};
  wake.type = x->wake_type_;
  SDL_PushEvent(&wake);
}

void XConnection::attach(SDL_Window* window, std::uint32_t wake_type) {
  if (display_) return;
  display_ = x_handles(window).display;
  if (!display_) return;
  wake_type_ = wake_type;
  XSetIOErrorHandler(quiet_io_error);
  XSetIOErrorExitHandler(display_, on_exit, this);
}

void XConnection::wait_input(int timeout_ms, const sigset_t& wait_mask) {
  // Flushes too. Events may already have been read off the socket (by xcb, while Xlib waited
  // for a reply), where polling the socket would not see them.
  if (XPending(display_) > 0) return;
  pollfd fd{ConnectionNumber(display_), POLLIN, 0};
  timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1'000'000L};
  ppoll(&fd, 1, timeout_ms < 0 ? nullptr : &limit, &wait_mask);
}

void set_window_shape(SDL_Window* window, std::span<const Rect> shape) {
  const XHandles w = x_handles(window);
  int event_base = 0, error_base = 0;
  if (!w.display || !XShapeQueryExtension(w.display, &event_base, &error_base)) return;
  std::vector<XRectangle> rects;
  rects.reserve(shape.size());
  for (const Rect& r : shape)
    rects.push_back({static_cast<short>(r.left), static_cast<short>(r.top),
                     static_cast<unsigned short>(r.width), static_cast<unsigned short>(r.height)});
  XShapeCombineRectangles(w.display, w.window, ShapeBounding, 0, 0, rects.data(),
                          static_cast<int>(rects.size()), ShapeSet, YXBanded);
}

void report_x_errors() {
  XSetErrorHandler(report_error);
}

void skip_compose_table() {
  setenv("XCOMPOSEFILE", "/dev/null", 1);
}

WindowNews window_news(const SDL_SysWMmsg& message) {
  if (message.subsystem != SDL_SYSWM_X11) return {};
  const XEvent& e = message.msg.x11.event;
  switch (e.type) {
    case DestroyNotify:
      return {WindowNews::Kind::destroyed, e.xdestroywindow.window};
    case UnmapNotify:
      return {WindowNews::Kind::unmapped, e.xunmap.window};
    case MapNotify:
      return {WindowNews::Kind::mapped, e.xmap.window};
    default:
      return {};
  }
}

XHandles x_handles(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

void map_again(SDL_Window* window) {
  const XHandles w = x_handles(window);
  if (!w.display) return;
  XMapRaised(w.display, w.window);
  XFlush(w.display);
}

void withdraw(SDL_Window* window) {
  const XHandles w = x_handles(window);
  if (!w.display) return;
  XWithdrawWindow(w.display, w.window, DefaultScreen(w.display));
  XSync(w.display, False);
}

void queue_unmapped(SDL_Window* window) {
  const XHandles w = x_handles(window);
  if (!w.display) return;
  XEvent e{};
  e.xunmap.type = UnmapNotify;
  e.xunmap.send_event = True;
  e.xunmap.display = w.display;
  e.xunmap.event = w.window;
  e.xunmap.window = w.window;
  XPutBackEvent(w.display, &e);
}

bool iconic(SDL_Window* window) {
  const XHandles w = x_handles(window);
  if (!w.display) return false;
  const Atom wm_state = XInternAtom(w.display, "WM_STATE", True);
  return wm_state != None && first_item(w.display, w.window, wm_state, wm_state) == IconicState;
}

bool key_down(SDL_Window* window, SDL_Keycode key) {
  KeySym sym = NoSymbol;
  switch (key) {
    case SDLK_ESCAPE:
      sym = XK_Escape;
      break;
    case SDLK_RETURN:
      sym = XK_Return;
      break;
    case SDLK_KP_ENTER:
      sym = XK_KP_Enter;
      break;
    case SDLK_SPACE:
      sym = XK_space;
      break;
    default:
      return false;
  }
  Display* display = x_handles(window).display;
  if (!display) return false;
  const KeyCode code = XKeysymToKeycode(display, sym);
  if (code == 0) return false;
  char keys[32] = {};
  XQueryKeymap(display, keys);
  return (keys[code / 8] >> (code % 8) & 1) != 0;
}

bool window_manager_running(SDL_Window* window) {
  Display* display = x_handles(window).display;
  if (!display) return true;
  // An EWMH window manager names its check window on the root.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  return check != None &&
         first_item(display, DefaultRootWindow(display), check, XA_WINDOW).has_value();
}

}  // namespace rt::sdl
