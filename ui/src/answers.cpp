// Judging a press on a square: next level, a broken heart and a box, or the end of the game.
#include "assets/pictures.h"
#include "assets/texts.h"
#include "game/rules.h"
#include "game_internal.h"
#include "runtime/runtime.h"

namespace ui {
namespace {

void next_level() {
  state.level += 1;
  rt::write_property(controls.level_label, rt::prop::label_caption, level_caption(state.level));
  start_level();
}

}  // namespace

// The pressed square is destroyed inside this very handler (by start_level or at game over).
void square_press() {
  const rt::ControlRef pressed = rt::event_control();
  const std::string tag = rt::read_text(pressed, rt::prop::tag);
  const game::Outcome outcome = game::judge(tag, state.odd_index, state.miss_count);
  if (outcome == game::Outcome::right) {
    next_level();
    return;
  }

  state.miss_count += 1;
  if (outcome == game::Outcome::game_over) {
    rt::message_box(assets::text::out_message, 0, assets::text::out_title);
    if (state.board_cleared == 0) {
      destroy_squares();
      state.board_cleared = 1;
    }
    show_game_over();
    return;
  }

  // A heart breaks before its box opens; the grid changes only after the box is closed.
  const rt::ControlRef heart =
      controls.hearts[outcome == game::Outcome::first_miss ? 0 : 1];
  rt::write_property(heart, rt::prop::picture_ex_picture, rt::Bytes(assets::heart_broken()));
  rt::message_box(assets::text::miss_message, 0, assets::text::miss_title);
  next_level();
}

}  // namespace ui
