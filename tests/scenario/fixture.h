#pragma once
// A whole game on the headless back end, driven as a player would: presses at window
// coordinates and virtual time.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/headless.h"
#include "runtime/inspect.h"
#include "runtime/runtime.h"
#include "ui/game.h"

namespace scenario {

struct Point {
  int x = 0;
  int y = 0;
};

inline Point centre(const rt::Rect& r) { return {r.left + r.width / 2, r.top + r.height / 2}; }

// The colour buttons' centres, yellow to grey.
inline constexpr Point yellow_button{212, 252};
inline constexpr Point magenta_button{289, 252};
inline constexpr Point cyan_button{366, 252};
inline constexpr Point grey_button{444, 252};
inline constexpr Point again_label{440, 552};

inline rt::Colour rgb(int r, int g, int b) { return r | g << 8 | b << 16; }

class Game : public ::testing::Test {
 protected:
  rt::HeadlessRun run{ui::program_main};

  const ui::GameState& state() const { return ui::game_state(); }
  rt::ControlRef control(std::string_view name) const {
    return rt::find_control(run.main_window(), name);
  }
  rt::Rect rect_of(rt::ControlRef c) const {
    return {rt::read_int(c, rt::prop::left), rt::read_int(c, rt::prop::top),
            rt::read_int(c, rt::prop::width), rt::read_int(c, rt::prop::height)};
  }
  std::string caption(std::string_view label) const {
    return rt::read_text(control(label), rt::prop::label_caption);
  }
  bool shown(std::string_view name) const {
    return rt::read_int(control(name), rt::prop::visible) != 0;
  }
  rt::Bytes picture(std::string_view name) const {
    const rt::Value v = rt::read_property(control(name), rt::prop::picture_ex_picture);
    const rt::Bytes* bytes = std::get_if<rt::Bytes>(&v);
    return bytes ? *bytes : rt::Bytes{};
  }

  // The squares that exist, in the order of the game's list (square k first at k - 1).
  std::vector<rt::ControlRef> live_squares() const {
    std::vector<rt::ControlRef> live;
    for (const rt::ControlRef s : state().squares) {
      if (!std::holds_alternative<std::monostate>(rt::read_property(s, rt::prop::tag))) {
        live.push_back(s);
      }
    }
    return live;
  }
  rt::Rect square_rect(int k) const { return rect_of(state().squares.at(k - 1)); }
  rt::Colour square_colour(int k) const {
    return rt::read_int(state().squares.at(k - 1), rt::prop::board_colour);
  }

  void press(Point p) { run.press(p.x, p.y); }
  void press_square(int k) { press(centre(square_rect(k))); }
  void answer_right() { press_square(state().odd_index); }
  int wrong_square() const { return state().odd_index == 1 ? 2 : 1; }
  // A miss whose box is closed with Enter.
  void answer_wrong() {
    press_square(wrong_square());
    run.answer_box(rt::Key::enter);
  }
  // Lets every runner run end: the grid and the hit testing are then the runner's no more.
  void settle_runner() { run.advance(1000); }
};

}  // namespace scenario
