// The runner: grows while it comes in from the left, then shrinks while it runs out to the right.
// Each phase has its own timer and accumulators; every move starts from the rectangle the control
// really has, since the reset and the other phase move it too.
#include "game_internal.h"
#include "runtime/runtime.h"

namespace ui {
namespace {

rt::Rect runner_rect() {
  rt::Rect r;
  r.left = rt::read_int(controls.runner, rt::prop::left);
  r.top = rt::read_int(controls.runner, rt::prop::top);
  r.width = rt::read_int(controls.runner, rt::prop::width);
  r.height = rt::read_int(controls.runner, rt::prop::height);
  return r;
}

}  // namespace

void runner_grow_tick() {
  state.runner_dx += 12;
  state.runner_grow += 20;
  if (state.runner_grow >= 120) {  // the sixth tick hands over without moving
    state.runner_grow = 0;
    state.runner_dx = 0;
    rt::write_property(controls.runner_exit_timer, rt::prop::timer_period, 30);
    rt::write_property(controls.runner_grow_timer, rt::prop::timer_period, 0);
    return;
  }
  const rt::Rect r = runner_rect();
  rt::move_control(controls.runner, r.left + state.runner_dx, r.top - state.runner_grow / 2,
                   r.width + state.runner_grow, r.height + state.runner_grow);
}

void runner_exit_tick() {
  state.runner_dx2 += 60;
  state.runner_shrink += 30;
  // Strict: a side equal to the shrink step does not keep the run going. The height is read
  // only when the width test fails.
  bool goes_on = rt::read_int(controls.runner, rt::prop::width) - state.runner_shrink > 0;
  if (!goes_on) goes_on = rt::read_int(controls.runner, rt::prop::height) - state.runner_shrink > 0;
  if (goes_on) {
    const rt::Rect r = runner_rect();
    rt::move_control(controls.runner, r.left + state.runner_dx2, r.top + state.runner_shrink / 2,
                     r.width - state.runner_shrink, r.height - state.runner_shrink);
    return;
  }
  rt::write_property(controls.runner_exit_timer, rt::prop::timer_period, 0);
  rt::move_control(controls.runner, runner_rest.left, runner_rest.top, runner_rest.width,
                   runner_rest.height);
  state.runner_dx2 = 0;
  state.runner_shrink = 0;
}

}  // namespace ui
