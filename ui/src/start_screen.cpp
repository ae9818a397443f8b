// The start screen and the colour choice.
#include "assets/pictures.h"
#include "assets/texts.h"
#include "game/rules.h"
#include "game_internal.h"
#include "runtime/runtime.h"

namespace ui {
namespace {

void show(rt::ControlRef control, int property, bool visible) {
  rt::write_property(control, property, visible ? 1 : 0);
}

void new_game(int family) {
  reset_game_screen();
  state.colour_family = family;
  state.level = 1;
  start_level();
}

}  // namespace

// Puts back what a game changes, except the squares (the next level start replaces them) and the
// runner's timers and accumulators (a run under way goes on from the rest place).
void reset_game_screen() {
  state.new_game_pending = 1;
  rt::move_control(controls.runner, runner_rest.left, runner_rest.top, runner_rest.width,
                   runner_rest.height);
  for (const rt::ControlRef heart : controls.hearts) {
    rt::write_property(heart, rt::prop::picture_ex_picture, rt::Bytes(assets::heart_full()));
  }
  state.miss_count = 0;
  rt::write_property(controls.level_label, rt::prop::label_caption,
                     std::string(assets::text::level_one));
  show(controls.result_panel, rt::prop::picture_ex_visible, false);
  for (const rt::ControlRef button : controls.colour_buttons) {
    show(button, rt::prop::picture_ex_visible, true);
  }
  show(controls.quip_label, rt::prop::label_visible, true);
  show(controls.result_label, rt::prop::label_visible, false);
  rt::write_property(controls.result_label, rt::prop::label_caption, std::string());
  show(controls.again_label, rt::prop::label_visible, false);
}

void pick_yellow() { new_game(game::yellow); }
void pick_magenta() { new_game(game::magenta); }
void pick_cyan() { new_game(game::cyan); }
void pick_grey() { new_game(game::grey); }

void again_label_click() { reset_game_screen(); }

// The result screen: score and taunt over the result panel, the colour buttons and quip hidden.
void show_game_over() {
  const std::string level_text = rt::to_text(state.level);
  const int n = rt::random_int(1, 5);
  rt::write_property(controls.result_label, rt::prop::label_caption,
                     std::string(assets::text::score_prefix) + level_text +
                         std::string(assets::text::score_suffix) +
                         std::string(assets::text::taunts[n - 1]));
  state.level = 1;
  show(controls.result_panel, rt::prop::picture_ex_visible, true);
  for (const rt::ControlRef button : controls.colour_buttons) {
    show(button, rt::prop::picture_ex_visible, false);
  }
  show(controls.quip_label, rt::prop::label_visible, false);
  show(controls.result_label, rt::prop::label_visible, true);
  show(controls.again_label, rt::prop::label_visible, true);
}

}  // namespace ui
