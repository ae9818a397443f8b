#pragma once
// A window and its controls described as data. The run time creates them from this table;
// stacking, creation order and hit testing all follow the order of `controls`.
#include <span>
#include <string_view>

#include "runtime/types.h"

namespace rt {

using Handler = void (*)();

enum class Align {
  centre,      // centred across and down
  top_centre,  // centred across, at the top
};

struct TextStyle {
  std::string_view face;  // empty: the kit's default font
  int pixel_size = 12;
  Rgba colour{0, 0, 0, 254};
  bool glow = false;
  Rgba glow_colour{255, 255, 255, 235};
  Align align = Align::centre;
  bool wraps = true;
};

// The skin panel an EX picture box draws under its picture.
enum class Panel {
  none,    // no panel and no inset
  grey,    // 1-px grey border, light grey fill
  curved,  // curved corners, grey rim top/left, soft shadow right/bottom
};

struct ControlDef {
  std::string_view name;
  Kind kind = Kind::timer;
  Rect rect{};  // unused for timers; the frame always covers the whole window
  bool visible = true;
  int period = 0;             // timer: ms; > 0 starts at creation
  std::string_view caption;   // EX label caption; frame title
  TextStyle text{};           // EX label text; frame title
  Bytes picture{};            // picture box, EX picture box, frame background
  Bytes icon{};               // frame icon
  // Frame: the background already scaled to the inside of the window (less its 1-pixel edge)
  // at one size, used instead of scaling `picture` while the window has that size; optional.
  Bytes fitted{};
  Panel panel = Panel::none;  // EX picture box
  Handler handler = nullptr;  // timer: tick; others: left-button press
};

struct WindowDef {
  std::string_view name;
  Rect rect{};  // the stored place is ignored: the window opens centred on the screen
  Handler on_created = nullptr;
  std::span<const ControlDef> controls;
};

}  // namespace rt
