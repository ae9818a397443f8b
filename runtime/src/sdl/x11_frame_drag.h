#pragma once
// Moving and sizing the window by the frame's zones on X11: the window manager's own move and
// size loops (_NET_WM_MOVERESIZE), asked for only once the pointer has moved a little with the
// left button down. SDL's hit testing asks on the press itself, and a press and release with
// no time between them (a touchpad's tap) then leaves the window manager waiting for a release
// that has already gone by, with the window stuck to the pointer.
#include <SDL_events.h>

#include "runtime/backend.h"

namespace rt::sdl {

class FrameDrag {
 public:
  using Zone = HitZone (*)(int window, int x, int y);

  // Follows `e`, an SDL event for the X11 window `id`, where `zone` (if any) tells the frame's
  // zones. True when it belongs to a press in a zone and goes no further.
  bool follow(const SDL_Event& e, int id, Zone zone);
  // Whether the SDL_SYSWMEVENT `e` is one follow_x looks at: a real release of the left button.
  static bool wants_x(const SDL_Event& e);
  // Follows such an event, in its place among SDL's own; it matters only while the window
  // manager's loop runs.
  void follow_x(const SDL_Event& e);

 private:
  enum class Stage {
    none,
    pressed,      // the button is down, the pointer has not gone far yet
    handed_over,  // the window manager runs its loop, and takes the release
  };
  void hand_over();
  void end();

  Stage stage_ = Stage::none;
  Uint32 sdl_window_ = 0;
  HitZone zone_ = HitZone::normal;
  int x_ = 0, y_ = 0;  // the press, in window coordinates
};

}  // namespace rt::sdl
