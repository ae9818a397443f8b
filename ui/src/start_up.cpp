// Program start, the game's lists and the window's creation.
#include "assets/pictures.h"
#include "game_internal.h"
#include "runtime/runtime.h"

namespace ui {

GameState state;
Controls controls;

const GameState& game_state() { return state; }

namespace {

void create_global_arrays() {
  state.squares = {};
  state.colour_list = {};
  state.shuffled_colours = {};
}

// The squares named in the list belong to the window, which is gone by now: only storage goes.
void free_global_arrays() {
  std::vector<rt::ControlRef>().swap(state.squares);
  std::vector<rt::Colour>().swap(state.colour_list);
  std::vector<rt::Colour>().swap(state.shuffled_colours);
}

void load_main_window() { rt::load_window(main_window(), {}, true); }

}  // namespace

void find_controls(int window) {
  auto find = [window](std::string_view name) { return rt::find_control(window, name); };
  controls.window = rt::ControlRef{window, 0};
  controls.runner_exit_timer = find("时钟3");
  controls.runner = find("图片框1跑男");
  controls.again_label = find("标签EX3");
  controls.result_label = find("标签EX2");
  controls.runner_grow_timer = find("时钟2");
  controls.result_panel = find("图片框EX1展示");
  controls.colour_buttons[0] = find("图片框EX颜色1");
  controls.colour_buttons[1] = find("图片框EX颜色2");
  controls.colour_buttons[2] = find("图片框EX颜色3");
  controls.colour_buttons[3] = find("图片框EX颜色4");
  controls.level_label = find("标签EX2关数");
  controls.hearts[0] = find("图片框EX红心1");
  controls.hearts[1] = find("图片框EX红心2");
  controls.hearts[2] = find("图片框EX红心3");
  controls.quip_label = find("标签EX1");
  controls.square_template = find("画板1");
}

int program_main() {
  // Every run starts from zero, also when one process runs the game several times (tests).
  state = GameState{};
  controls = Controls{};
  rt::start_runtime();
  create_global_arrays();
  rt::register_exit_routine(free_global_arrays);
  load_main_window();
  rt::run_message_loop();
  return 0;
}

void main_window_created() {
  find_controls(rt::event_control().window);
  rt::write_property(controls.window, rt::prop::pointer, rt::Bytes(assets::pointer()));
  rt::set_random_seed();
  state.board_cleared = 1;
  show_quip();
}

}  // namespace ui
