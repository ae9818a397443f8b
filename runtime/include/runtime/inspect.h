#pragma once
// Read-only views of the run time's state, for tests, benchmarks and the soak.
#include <string>
#include <vector>

#include "runtime/types.h"

namespace rt::inspect {

struct ControlInfo {
  ControlRef ref;
  std::string name;  // a copy has its source's name
  Kind kind = Kind::timer;
  Rect rect{};
  bool visible = false;
  bool is_copy = false;
};

// The controls of a window from the top of the stacking down (timers and the window excluded).
std::vector<ControlInfo> controls(int window);
// Every live control of a window, timers included (not the window itself).
int control_count(int window);

struct MessageBoxInfo {
  int window = 0;
  std::string title;
  std::string text;
};
// The open message boxes, innermost last.
std::vector<MessageBoxInfo> message_boxes();

// Whether `timer` names a timer that is running.
bool timer_running(ControlRef timer);

}  // namespace rt::inspect
