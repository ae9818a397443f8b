#pragma once
// The game: its state, its window and the entry point the run time calls.
#include <cstdint>
#include <vector>

#include "runtime/types.h"
#include "runtime/window_def.h"

namespace ui {

// The game's one state record. Numbers start at 0 and the lists empty at program start.
// The lists count places from 1 in the game's terms: square k is squares[k - 1].
struct GameState {
  std::int32_t new_game_pending = 0;  // 1 from a new-game reset until the next level start
  std::int32_t miss_count = 0;        // 0..3 in the current game
  std::int32_t colour_family = 0;     // 1 yellow, 2 magenta, 3 cyan, 4 grey
  std::int32_t level = 0;
  std::int32_t colour_step = 0;    // families 1..3: +2 per level start, held at 100
  std::int32_t board_cleared = 0;  // 1 when no square exists
  rt::Colour odd_colour = 0;
  rt::Colour main_colour = 0;
  std::int32_t grey_step = 0;  // +1 per grey level start, held at 50, kept for the whole run
  std::int32_t cell_count = 0;
  std::vector<rt::ControlRef> squares;  // may name destroyed squares while board_cleared is 1
  std::vector<rt::Colour> colour_list;
  std::vector<rt::Colour> shuffled_colours;
  std::int32_t odd_index = 0;  // from 1
  std::int32_t runner_dx = 0;
  std::int32_t runner_grow = 0;
  std::int32_t runner_dx2 = 0;
  std::int32_t runner_shrink = 0;
};

// Called once by the run time (through rt::run_program); the whole game runs inside it.
int program_main();

// The state, for tests and the soak.
const GameState& game_state();

// The window definition: the main window and its 21 controls.
const rt::WindowDef& main_window();

}  // namespace ui
