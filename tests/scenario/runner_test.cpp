// The runner: its two phases, their accumulators and what other events do to a run.
#include "fixture.h"

namespace scenario {
namespace {

using R = rt::Rect;

class Runner : public Game {
 protected:
  R runner() const { return rect_of(control("图片框1跑男")); }
  bool grow_running() const { return rt::inspect::timer_running(control("时钟2")); }
  bool exit_running() const { return rt::inspect::timer_running(control("时钟3")); }
  // One 30 ms tick of whichever timers run, and the rectangle after it.
  R tick() {
    run.advance(30);
    return runner();
  }
  void expect_idle_at_rest() const {
    EXPECT_FALSE(grow_running());
    EXPECT_FALSE(exit_running());
    EXPECT_EQ(runner(), (R{-85, 408, 80, 88}));
    EXPECT_EQ(state().runner_dx, 0);
    EXPECT_EQ(state().runner_grow, 0);
    EXPECT_EQ(state().runner_dx2, 0);
    EXPECT_EQ(state().runner_shrink, 0);
  }
};

const std::vector<R> undisturbed_run{
    {-73, 398, 100, 108}, {-49, 378, 140, 148}, {-13, 348, 200, 208}, {35, 308, 280, 288},
    {95, 258, 380, 388},  {95, 258, 380, 388},  {155, 273, 350, 358}, {275, 303, 290, 298},
    {455, 348, 200, 208}, {695, 408, 80, 88},   {-85, 408, 80, 88}};

TEST_F(Runner, OneLevelStartGivesTheElevenRectangles) {
  EXPECT_EQ(runner(), (R{-109, 408, 80, 88}));
  press(yellow_button);
  EXPECT_EQ(runner(), (R{-85, 408, 80, 88}));
  EXPECT_TRUE(grow_running());
  std::vector<R> seen;
  for (int i = 0; i < 11; ++i) {
    seen.push_back(tick());
    if (i == 5) {  // the hand-over
      EXPECT_FALSE(grow_running());
      EXPECT_TRUE(exit_running());
    }
  }
  EXPECT_EQ(seen, undisturbed_run);
  expect_idle_at_rest();
  run.advance(300);
  EXPECT_EQ(runner(), (R{-85, 408, 80, 88}));
}

TEST_F(Runner, LevelStartDuringTheGrowPhaseChangesNothing) {
  press(yellow_button);
  std::vector<R> seen{tick(), tick()};
  answer_right();  // the runner is still left of the grid
  for (int i = 2; i < 11; ++i) seen.push_back(tick());
  EXPECT_EQ(seen, undisturbed_run);
  expect_idle_at_rest();
}

TEST_F(Runner, ColourPressAfterGrowTickThree) {
  press(yellow_button);
  tick();
  tick();
  tick();
  press(magenta_button);  // above the runner, which covers x -13..187 at most
  EXPECT_EQ(runner(), (R{-85, 408, 80, 88}));
  std::vector<R> seen;
  for (int i = 0; i < 7; ++i) seen.push_back(tick());
  EXPECT_EQ(seen, (std::vector<R>{{-37, 368, 160, 168},
                                  {23, 318, 260, 268},
                                  {23, 318, 260, 268},
                                  {83, 333, 230, 238},
                                  {203, 363, 170, 178},
                                  {383, 408, 80, 88},
                                  {-85, 408, 80, 88}}));
  expect_idle_at_rest();
}

TEST_F(Runner, ColourPressAfterGrowTickFourPassesThroughAZeroWideBox) {
  press(yellow_button);
  for (int i = 0; i < 4; ++i) tick();
  press(cyan_button);  // (366, 252): right of the runner at (35, 308, 280, 288)
  std::vector<R> seen;
  for (int i = 0; i < 6; ++i) seen.push_back(tick());
  EXPECT_EQ(seen, (std::vector<R>{{-25, 358, 180, 188},
                                  {-25, 358, 180, 188},
                                  {35, 373, 150, 158},
                                  {155, 403, 90, 98},
                                  {335, 448, 0, 8},
                                  {-85, 408, 80, 88}}));
  expect_idle_at_rest();
}

TEST_F(Runner, LevelStartDuringTheExitPhaseRunsBothPhases) {
  press(yellow_button);
  for (int i = 0; i < 7; ++i) tick();  // exit tick 1 done: (155, 273, 350, 358)
  ASSERT_EQ(state().runner_dx2, 60);
  press(yellow_button);  // a reset and a level start; the runner's top (273) is below the button
  EXPECT_EQ(runner(), (R{-85, 408, 80, 88}));
  EXPECT_TRUE(grow_running());
  EXPECT_TRUE(exit_running());
  // Each phase keeps its own accumulators.
  EXPECT_EQ(state().runner_dx2, 60);
  EXPECT_EQ(state().runner_shrink, 30);
  EXPECT_EQ(state().runner_grow, 0);
  run.advance(30 * 20);
  expect_idle_at_rest();
}

TEST_F(Runner, PressOnASquareUnderTheRunnerIsLost) {
  press(yellow_button);
  for (int i = 0; i < 5; ++i) tick();  // (95, 258, 380, 388) covers squares 2 and 5
  const int level = state().level;
  press(centre(square_rect(2)));
  press(centre(square_rect(5)));
  EXPECT_EQ(state().level, level);
  EXPECT_EQ(state().miss_count, 0);
  EXPECT_TRUE(rt::inspect::message_boxes().empty());
}

}  // namespace
}  // namespace scenario
