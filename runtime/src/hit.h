#pragma once
// Hit testing along the stacking, shared by input, the window manager's zones and painting.
#include <optional>

#include "kit/kit.h"
#include "runtime/backend.h"
#include "state.h"

namespace rt::detail {

struct Target {
  int control = 0;                           // the topmost shown control under the point; 0: none
  bool fires = false;                        // a press there raises the control's handler
  std::optional<kit::CaptionButton> button;  // else the frame's caption button under the point
};
Target target_at(const Window& w, int x, int y);

HitZone zone_of(const Window& w, int x, int y);

// A drawing board's area inside its frame: only presses there raise its handler.
Rect board_inner(const Rect& r);

kit::ButtonState caption_button_state(const Window& w, kit::CaptionButton b);
kit::ButtonState box_button_state(const Window& box);

}  // namespace rt::detail
