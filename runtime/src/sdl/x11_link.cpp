#include "sdl/x11_link.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

namespace rt::sdl {
namespace {

// Xlib's handler for a broken connection is one for the whole process.
DisplayWatch* watching = nullptr;

void exit_handler(Display* display, void* watch) { DisplayWatch::on_exit(display, watch); }

// Xlib calls this first for any broken connection, then the connection's exit handler, whose
// default exits. SDL holds a second connection of its own (to wake its wait), which may be
// the first to notice: every one gets our exit handler. The run time says what happened.
int on_io_error(Display* display) {
  if (watching) XSetIOErrorExitHandler(display, exit_handler, watching);
  return 0;
}

bool x11_info(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

void DisplayWatch::on_exit(void* /*display*/, void* self) {
  // Returning from here (libX11 >= 1.7) leaves the Display marked broken: every later Xlib
  // call on it returns at once, and SDL's event wait comes back to us with the wake event.
  // Only the calls that loop waiting for one X event would never return: see NoReturn.
  auto* watch = static_cast<DisplayWatch*>(self);
  if (watch->no_return_ > 0) {
    std::fputs("hueroq: the connection to the display was lost\n", stderr);
    _exit(1);
  }
  if (watch->lost_.exchange(true)) return;
  SDL_Event wake{};
  wake.type = watch->wake_type_;
  SDL_PushEvent(&wake);
}

void DisplayWatch::attach(SDL_Window* window, std::uint32_t wake_type) {
  SDL_SysWMinfo info;
  if (attached_ || !x11_info(window, info)) return;
  attached_ = true;
  wake_type_ = wake_type;
  watching = this;
  XSetIOErrorHandler(on_io_error);
  XSetIOErrorExitHandler(info.info.x11.display, exit_handler, this);
}

DisplayWatch::~DisplayWatch() {
  if (watching == this) watching = nullptr;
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
