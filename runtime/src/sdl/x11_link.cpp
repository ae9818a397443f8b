#include "sdl/x11_link.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>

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
  SDL_SysWMinfo info;
  if (!x11_info(window, info)) return false;
  Display* display = info.info.x11.display;
  const KeyCode code = XKeysymToKeycode(display, sym);
  if (code == 0) return false;
  char keys[32] = {};
  XQueryKeymap(display, keys);
  return (keys[code / 8] >> (code % 8) & 1) != 0;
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
