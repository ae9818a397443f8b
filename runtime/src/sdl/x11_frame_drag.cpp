#include "sdl/x11_frame_drag.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>

#include "sdl/x11_link.h"

namespace rt::sdl {
namespace {

// How far the pointer moves with the left button down before a press becomes a move or a
// resize: less is a click, which moves nothing.
constexpr int drag_threshold = 4;

// The directions of _NET_WM_MOVERESIZE.
constexpr long size_top_left = 0;
constexpr long size_top = 1;
constexpr long size_top_right = 2;
constexpr long size_right = 3;
constexpr long size_bottom_right = 4;
constexpr long size_bottom = 5;
constexpr long size_bottom_left = 6;
constexpr long size_left = 7;
constexpr long move = 8;
constexpr long cancel = 11;

long direction_of(HitZone zone) {
  switch (zone) {
    case HitZone::top_left:
      return size_top_left;
    case HitZone::top:
      return size_top;
    case HitZone::top_right:
      return size_top_right;
    case HitZone::right:
      return size_right;
    case HitZone::bottom_right:
      return size_bottom_right;
    case HitZone::bottom:
      return size_bottom;
    case HitZone::bottom_left:
      return size_bottom_left;
    case HitZone::left:
      return size_left;
    case HitZone::caption:
    case HitZone::normal:
      break;
  }
  return move;
}

void send_move_resize(const XHandles& w, long root_x, long root_y, long direction) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w.window;
  e.xclient.message_type = XInternAtom(w.display, "_NET_WM_MOVERESIZE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = root_x;
  e.xclient.data.l[1] = root_y;
  e.xclient.data.l[2] = direction;
  e.xclient.data.l[3] = Button1;
  e.xclient.data.l[4] = 1;  // asked for by an application
  XSendEvent(w.display, DefaultRootWindow(w.display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(w.display);
}

}  // namespace

bool FrameDrag::follow(const SDL_Event& e, int id, Zone zone) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT) return false;
      // The window manager took the last release, so its loop has ended.
      end();
      zone_ = zone ? zone(id, e.button.x, e.button.y) : HitZone::normal;
      if (zone_ == HitZone::normal) return false;
      stage_ = Stage::pressed;
      sdl_window_ = e.button.windowID;
      x_ = e.button.x;
      y_ = e.button.y;
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) return false;
      if (stage_ == Stage::none) return false;
      // A click or a tap, or after a hand-over SDL's own release (see hand_over).
      if (stage_ == Stage::pressed) end();
      return true;
    case SDL_MOUSEMOTION:
      if (stage_ == Stage::pressed && e.motion.windowID == sdl_window_ &&
          std::max(std::abs(e.motion.x - x_), std::abs(e.motion.y - y_)) >= drag_threshold)
        hand_over();
      return false;
    default:
      return false;
  }
}

void FrameDrag::hand_over() {
  const XHandles w = x_handles(SDL_GetWindowFromID(sdl_window_));
  Window root = 0;
  Window child = 0;
  int root_x = 0;
  int root_y = 0;
  int x = 0;
  int y = 0;
  unsigned int buttons = 0;
  // Released already: its release is on its way to us, and the window manager would miss it.
  if (!w.display ||
      !XQueryPointer(w.display, w.window, &root, &child, &root_x, &root_y, &x, &y, &buttons) ||
      (buttons & Button1Mask) == 0) {
    end();
    return;
  }
  // The window manager grabs the pointer for its loop, which it cannot while we hold it.
  XUngrabPointer(w.display, CurrentTime);
  send_move_resize(w, root_x - x + x_, root_y - y + y_, direction_of(zone_));
  stage_ = Stage::handed_over;
  // The release goes to the window manager. SDL would go on thinking the button is down and
  // drop the next press as no change: it gets a release of its own, first in the queue. (So SDL
  // drops a release that still reaches us, one the window manager missed; follow_x looks for
  // it among the X events themselves.)
  XEvent release{};
  release.xbutton.type = ButtonRelease;
  release.xbutton.send_event = True;
  release.xbutton.display = w.display;
  release.xbutton.window = w.window;
  release.xbutton.root = root;
  release.xbutton.x = x;
  release.xbutton.y = y;
  release.xbutton.x_root = root_x;
  release.xbutton.y_root = root_y;
  release.xbutton.state = buttons;
  release.xbutton.button = Button1;
  release.xbutton.same_screen = True;
  XPutBackEvent(w.display, &release);
}

bool FrameDrag::wants_x(const SDL_Event& e) {
  if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr || e.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& x = e.syswm.msg->msg.x11.event;
  return x.type == ButtonRelease && x.xbutton.button == Button1 && !x.xbutton.send_event;
}

void FrameDrag::follow_x(const SDL_Event& e) {
  if (stage_ != Stage::handed_over || !wants_x(e)) return;
  // The window manager would wait for this release for good.
  if (const XHandles w = x_handles(SDL_GetWindowFromID(sdl_window_)); w.display)
    send_move_resize(w, 0, 0, cancel);
  end();
}

void FrameDrag::end() {
  stage_ = Stage::none;
}

}  // namespace rt::sdl
