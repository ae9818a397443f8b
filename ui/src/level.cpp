// Starting a level: the colour pair, the grid size, the runner, and the new grid.
#include "assets/texts.h"
#include "game/rules.h"
#include "game_internal.h"
#include "runtime/runtime.h"

namespace ui {

void start_level() {
  if (state.new_game_pending) state.colour_step = 0;
  if (state.board_cleared == 0) {
    destroy_squares();
    state.board_cleared = 1;
  }

  game::Steps steps{state.colour_step, state.grey_step};
  const game::ColourPair colours = game::advance_colours(steps, state.colour_family, false);
  state.colour_step = steps.colour_step;
  state.grey_step = steps.grey_step;
  state.new_game_pending = 0;
  state.odd_colour = colours.odd;
  state.main_colour = colours.main;

  state.cell_count = game::cell_count_for_level(state.level);
  const game::GridShape shape = game::grid_shape(state.cell_count);

  // Starts the runner, or leaves a run under way undisturbed (same period).
  rt::write_property(controls.runner_grow_timer, rt::prop::timer_period, 30);

  create_squares(state.cell_count);
  layout_squares(state.cell_count, shape.rows, shape.columns, 50, 310, shape.gap, shape.gap, 50);
  state.board_cleared = 0;
}

std::string level_caption(int level) {
  return std::string(assets::text::level_prefix) + rt::to_text(level) +
         std::string(assets::text::level_suffix);
}

}  // namespace ui
