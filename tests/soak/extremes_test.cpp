// The window at extreme sizes: grids laid out in a client area too small for their margins,
// and in a huge one, then the window restored and the next grid laid out as designed.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "invariants.h"
#include "runtime/headless.h"
#include "runtime/inspect.h"
#include "runtime/runtime.h"
#include "ui/game.h"

namespace soak {
namespace {

// The 2 x 3 grid of levels 1 to 6 at the designed 635 x 650.
const std::vector<rt::Rect> designed_grid{{50, 310, 171, 140},  {231, 310, 171, 140},
                                          {413, 310, 171, 140}, {50, 460, 171, 140},
                                          {231, 460, 171, 140}, {413, 460, 171, 140}};

rt::Rect rect_of(rt::ControlRef c) {
  return {rt::read_int(c, rt::prop::left), rt::read_int(c, rt::prop::top),
          rt::read_int(c, rt::prop::width), rt::read_int(c, rt::prop::height)};
}

rt::Handler handler_of(std::string_view control) {
  for (const rt::ControlDef& def : ui::main_window().controls) {
    if (def.name == control) return def.handler;
  }
  return nullptr;
}

class Extremes : public ::testing::Test {
 protected:
  rt::HeadlessRun run{ui::program_main};

  const ui::GameState& state() const { return ui::game_state(); }
  std::vector<rt::Rect> grid() const {
    std::vector<rt::Rect> rects;
    for (const rt::ControlRef sq : state().squares) rects.push_back(rect_of(sq));
    return rects;
  }
  rt::Rect odd_square() const { return rect_of(state().squares.at(state().odd_index - 1)); }
  void press_yellow() { run.press(212, 252); }
  void press_odd() {
    const rt::Rect r = odd_square();
    run.press(r.left + r.width / 2, r.top + r.height / 2);
  }
  // The grid drawn and the runner run over it, then every invariant.
  void render_and_check() {
    run.advance(1000);
    const rt::Rect w = run.window_rect();
    const rt::Image frame = run.frame();
    EXPECT_EQ(frame.width, w.width);
    EXPECT_EQ(frame.height, w.height);
    EXPECT_EQ(check_game(run), "");
  }
  void restore_and_expect_designed_grid() {
    run.resize(635, 650);
    press_yellow();
    EXPECT_EQ(grid(), designed_grid);
    press_odd();
    EXPECT_EQ(state().level, 2);
    EXPECT_EQ(grid(), designed_grid);
    EXPECT_EQ(check_game(run), "");
  }
};

struct TinyCase {
  int width, height;
  bool no_width, no_height;  // the computed cell side is 0 or less
};

void PrintTo(const TinyCase& c, std::ostream* out) {
  *out << c.width << 'x' << c.height;
}

class TinyWindow : public Extremes, public ::testing::WithParamInterface<TinyCase> {};

// No press reaches a colour button in such a window, so the level starts through the handler
// the yellow button runs.
TEST_P(TinyWindow, LevelStartsWithoutCrashAndTheRestoredWindowGetsTheDesignedGrid) {
  const TinyCase c = GetParam();
  press_yellow();
  ASSERT_EQ(grid(), designed_grid);
  run.resize(c.width, c.height);
  EXPECT_EQ(grid(), designed_grid) << "a resize moves no square";

  run.run_on_ui([] { handler_of("图片框EX颜色1")(); });
  ASSERT_EQ(state().squares.size(), 6u);
  for (const rt::Rect& r : grid()) {
    EXPECT_EQ(r.width == 0, c.no_width) << r.width;
    EXPECT_EQ(r.height == 0, c.no_height) << r.height;
  }
  render_and_check();
  ASSERT_FALSE(run.finished());

  restore_and_expect_designed_grid();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TinyWindow,
    ::testing::Values(TinyCase{1, 1, true, true}, TinyCase{1, 650, true, false},
                      TinyCase{635, 1, false, true}, TinyCase{100, 650, true, false},
                      TinyCase{635, 360, false, true}, TinyCase{120, 370, true, true}),
    [](const ::testing::TestParamInfo<TinyCase>& param_info) {
      return std::to_string(param_info.param.width) + "x" + std::to_string(param_info.param.height);
    });

TEST_F(Extremes, ShortWindowStartedByAPressGivesFlatSquares) {
  run.resize(635, 300);  // the colour buttons still show, the grid area does not
  press_yellow();
  ASSERT_EQ(state().squares.size(), 6u);
  for (const rt::Rect& r : grid()) EXPECT_EQ(r.height, 0);
  render_and_check();
  restore_and_expect_designed_grid();
}

TEST_F(Extremes, LargestGridInAWindowTooShortForIt) {
  press_yellow();
  // Right answers up to the 9 x 10 grid, then on until the odd square lies in its top row.
  while (state().cell_count < 90 || odd_square().top != 310) {
    ASSERT_LT(state().level, 400) << "the odd square never came to the top row";
    press_odd();
  }
  run.advance(400);      // the runner out of the way
  run.resize(635, 345);  // the top row alone still inside
  press_odd();
  ASSERT_EQ(state().squares.size(), 90u);
  for (const rt::Rect& r : grid()) {
    EXPECT_EQ(r.height, 0);
    EXPECT_GT(r.width, 0);
  }
  render_and_check();
  restore_and_expect_designed_grid();
}

TEST_F(Extremes, HugeWindow) {
  run.resize(8000, 8000);
  press_yellow();
  ASSERT_EQ(state().squares.size(), 6u);
  // (8000 - 100 - 20) / 3 and (8000 - 310 - 50 - 10) / 2.
  EXPECT_EQ(grid().front(), (rt::Rect{50, 310, 2626, 3815}));
  press_odd();
  EXPECT_EQ(state().level, 2);
  EXPECT_EQ(grid().back(), (rt::Rect{5323, 4135, 2626, 3815}));
  render_and_check();
  restore_and_expect_designed_grid();
}

}  // namespace
}  // namespace soak
