#pragma once
// What the game's handlers share: the state record and the references of the named controls.
#include <string>

#include "runtime/types.h"
#include "ui/game.h"

namespace ui {

extern GameState state;

// References of the window and the controls the handlers touch, looked up once the window exists.
struct Controls {
  rt::ControlRef window;
  rt::ControlRef runner_exit_timer;  // 时钟3
  rt::ControlRef runner;             // 图片框1跑男
  rt::ControlRef again_label;        // 标签EX3
  rt::ControlRef result_label;       // 标签EX2
  rt::ControlRef runner_grow_timer;  // 时钟2
  rt::ControlRef result_panel;       // 图片框EX1展示
  rt::ControlRef colour_buttons[4];  // 图片框EX颜色1 .. 图片框EX颜色4
  rt::ControlRef level_label;        // 标签EX2关数
  rt::ControlRef hearts[3];          // 图片框EX红心1 .. 图片框EX红心3
  rt::ControlRef quip_label;         // 标签EX1
  rt::ControlRef square_template;    // 画板1
};
extern Controls controls;
void find_controls(int window);

// Handlers bound in the window definition.
void main_window_created();
void quip_tick();
void runner_grow_tick();
void runner_exit_tick();
void pick_yellow();
void pick_magenta();
void pick_cyan();
void pick_grey();
void again_label_click();
void square_press();

// Operations the handlers call.
void show_quip();
void start_level();
void create_squares(int count);
void layout_squares(int count, int rows, int columns, int side_margin, int top_margin, int gap_x,
                    int gap_y, int bottom_margin);
void destroy_squares();
void reset_game_screen();
void show_game_over();

// The level label's text for a level: "第 " level " 关".
std::string level_caption(int level);

// Where the runner rests between runs.
inline constexpr rt::Rect runner_rest{-85, 408, 80, 88};

}  // namespace ui
