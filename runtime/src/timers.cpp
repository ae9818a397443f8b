// Timers: deadlines on the back end's monotonic clock. At most a handful run at a time, so a scan
// finds the earliest; a heap would buy nothing.
#include "timers.h"

#include "state.h"

namespace rt::detail {
namespace {

struct DueTimer {
  int window = 0;
  int control = 0;
};

// The running timer with the earliest deadline not after `now`; ties go to the one armed first.
std::optional<DueTimer> earliest_due(std::int64_t now) {
  std::optional<DueTimer> best;
  const Control* best_timer = nullptr;
  for (auto& [window_id, w] : state().windows) {
    for (const int id : w.timers) {
      const Control& t = w.controls.at(id);
      if (!t.running || t.deadline > now) continue;
      if (!best_timer || t.deadline < best_timer->deadline ||
          (t.deadline == best_timer->deadline && t.armed < best_timer->armed)) {
        best_timer = &t;
        best = DueTimer{window_id, id};
      }
    }
  }
  return best;
}

}  // namespace

std::int64_t next_tick_after(std::int64_t deadline, int period, std::int64_t now) {
  std::int64_t next = deadline + period;
  if (next <= now) next += ((now - next) / period + 1) * period;
  return next;
}

void set_period(Control& timer, int period) {
  if (period < 0) period = 0;
  if (period == timer.period) return;
  Runtime& s = state();
  timer.period = period;
  timer.running = period > 0 && s.backend;
  if (timer.running) {
    timer.deadline = s.backend->now_ms() + period;
    timer.armed = s.next_arming++;
  }
}

std::int64_t next_deadline() {
  std::int64_t earliest = -1;
  for (const auto& [window_id, w] : state().windows) {
    for (const int id : w.timers) {
      const Control& t = w.controls.at(id);
      if (t.running && (earliest == -1 || t.deadline < earliest)) earliest = t.deadline;
    }
  }
  return earliest;
}

void fire_due_timers(std::int64_t now) {
  // Each tick re-arms its timer past `now` before its handler runs, so this ends; and since the
  // choice is made afresh after every handler, a timer that a handler stopped or destroyed is
  // never ticked.
  while (!state().quitting) {
    const std::optional<DueTimer> due = earliest_due(now);
    if (!due) return;
    Control& t = *find_control({due->window, due->control});
    t.deadline = next_tick_after(t.deadline, t.period, now);
    call_handler(t.def ? t.def->handler : nullptr, {due->window, due->control});
  }
}

}  // namespace rt::detail
