#pragma once
// Internals of the headless back end that tests may reach for.
#include <cstdint>

namespace rt::headless {

// Called on the program thread, inside a handler: the handler takes `ms` of virtual time, as a
// slow handler would on a real clock. Does nothing when no headless program runs.
void spend(std::int64_t ms);

// Whether the back end shows window `window` now; callable on the program thread.
bool shown(int window);

}  // namespace rt::headless
