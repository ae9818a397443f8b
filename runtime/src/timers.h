#pragma once
// Timer arithmetic, apart so that it can be checked on its own.
#include <cstdint>

namespace rt::detail {

// The deadline that follows a tick due at `deadline` and handled at `now`: one period on, or,
// for a timer that fell behind, the first deadline of its rhythm after `now` (no burst).
std::int64_t next_tick_after(std::int64_t deadline, int period, std::int64_t now);

}  // namespace rt::detail
