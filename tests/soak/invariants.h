#pragma once
// What must hold between any two events of a running game, whatever the player has done.
#include <string>

#include "runtime/headless.h"

namespace soak {

// Empty when every invariant holds, else a description of the first one broken.
std::string check_game(const rt::HeadlessRun& run);

// Once the program has returned: its status and the released lists.
std::string check_finished(const rt::HeadlessRun& run);

}  // namespace soak
