#include "sdl/x11_link.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace rt::sdl {
namespace {

// Xlib calls this first for a broken connection, then the connection's exit handler. The
// default prints Xlib's own message; the run time says what happened instead.
int quiet_io_error(Display*) {
  return 0;
}

bool x11_info(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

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
  SDL_SysWMinfo info;
  if (display_ || !x11_info(window, info)) return;
  display_ = info.info.x11.display;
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
  SDL_SysWMinfo info;
  if (!x11_info(window, info)) return;
  Display* display = info.info.x11.display;
  int event_base = 0, error_base = 0;
  if (!XShapeQueryExtension(display, &event_base, &error_base)) return;
  std::vector<XRectangle> rects;
  rects.reserve(shape.size());
  for (const Rect& r : shape)
    rects.push_back({static_cast<short>(r.left), static_cast<short>(r.top),
                     static_cast<unsigned short>(r.width), static_cast<unsigned short>(r.height)});
  XShapeCombineRectangles(display, info.info.x11.window, ShapeBounding, 0, 0, rects.data(),
                          static_cast<int>(rects.size()), ShapeSet, YXBanded);
}

bool window_manager_running(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!x11_info(window, info)) return true;
  Display* display = info.info.x11.display;
  // An EWMH window manager names its check window on the root.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data);
  const bool found = status == Success && type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return found;
}

}  // namespace rt::sdl
