// A program's life: creation order, the creation handler, centring, closing, exit routines,
// random seeds from the clock and several runs in one process.
#include <array>

#include "headless/headless_backend.h"
#include "scenario.h"

namespace rtt {
namespace {

using ::testing::ElementsAre;

// Tick handler of the timer defined first in life_controls; its journal entry lets
// ControlsAreCreatedLastToFirst see which of the two equal timers ticks first.
void tick_early() {
  note("tick defined first");
}
void tick_late() {
  note("tick defined last");
}

// Creation handler: it records the event control's window and control numbers, the control count
// at that moment and whether the window is shown yet. The first test expects "created 1:0",
// "controls 3" and "not shown", so it runs once every control exists and before the window
// appears.
void created() {
  const rt::ControlRef self = rt::event_control();
  note("created " + rt::to_text(self.window) + ":" + rt::to_text(self.control));
  note("controls " + rt::to_text(rt::inspect::control_count(self.window)));
  note(rt::headless::shown(self.window) ? "shown" : "not shown");
}

// Two timers with the same 100 ms period on either side of a label; the order in which they tick
// shows the order in which the controls were created.
const std::array life_controls{
    timer("early", 100, tick_early),
    control("label", rt::Kind::label_ex, {10, 10, 50, 20}),
    timer("late", 100, tick_late),
};
// The 50, 50 position gives way to centring (see WindowOpensCentredOnTheScreen); only the 300 x
// 200 size is kept.
const rt::WindowDef life_window{"life", {50, 50, 300, 200}, created, life_controls};

// Registers another routine while the exit routines are running. The expected journal puts "exit
// 3" after "exit 2", so a routine added during the run-down still runs, after those already
// queued.
void first_exit() {
  note("exit 1");
  rt::register_exit_routine([] { note("exit 3"); });
}
void second_exit() {
  note("exit 2");
}

// Registers two exit routines, then loads modally (third argument true). Once Esc or a close
// request ends the load it returns 1, the message loop is entered, and 7 becomes the exit code,
// with the routines running after that.
int main_with_exits() {
  rt::start_runtime();
  rt::register_exit_routine(first_exit);
  rt::register_exit_routine(second_exit);
  note("load returned " + rt::to_text(rt::load_window(life_window, {}, true)));
  rt::run_message_loop();
  return 7;
}

TEST_F(Scenario, CreationHandlerRunsWithAllControlsBeforeTheWindowShows) {
  start(life_window);
  EXPECT_THAT(journal, ElementsAre("created 1:0", "controls 3", "not shown"));
  // By the time start returns, the window is shown, at least one frame has been presented, and the
  // frame has the defined width.
  EXPECT_TRUE(run->window_shown());
  EXPECT_GT(run->presents(), 0);
  EXPECT_EQ(run->frame().width, 300);
}

TEST_F(Scenario, ControlsAreCreatedLastToFirst) {
  // Timers start as they are created: at equal deadlines the one created first ticks first.
  start(life_window);
  journal.clear();
  // Both timers fall due at 100 ms. The one defined last ticks first, so it was created first.
  run->advance(100);
  EXPECT_THAT(journal, ElementsAre("tick defined last", "tick defined first"));
}

TEST_F(Scenario, WindowOpensCentredOnTheScreen) {
  // Each expected position is ((screen width - 300) / 2, (screen height - 200) / 2). For 1001 x
  // 701 that is 701 / 2 = 350 and 501 / 2 = 250 in integer division, and a 200 x 100 screen gives
  // -50, -50.
  const struct {
    rt::Size screen;
    rt::Rect rect;
  } cases[] = {
      {{1920, 1080}, {810, 440, 300, 200}},
      {{1001, 701}, {350, 250, 300, 200}},  // halves truncated
      {{200, 100}, {-50, -50, 300, 200}},   // larger than the screen
  };
  for (const auto& c : cases) {
    start(life_window, {c.screen});
    EXPECT_EQ(run->window_rect(), c.rect) << c.screen.width << "x" << c.screen.height;
    run.reset();
  }
}

TEST_F(Scenario, EscOrCloseRequestEndsTheModalLoadThenExitRoutinesRunInOrder) {
  // The same program is run twice, once ended by Esc and once by a close request, and both must
  // give the same journal and exit code.
  for (const bool by_key : {true, false}) {
    journal.clear();
    run.emplace(main_with_exits);
    journal.clear();
    if (by_key) {
      run->key(rt::Key::escape);
    } else {
      run->request_close();
    }
    // ASSERT stops this case here, so the exit code of an unfinished run is never read.
    ASSERT_TRUE(run->finished());
    EXPECT_EQ(run->exit_code(), 7);
    EXPECT_THAT(journal, ElementsAre("load returned 1", "exit 1", "exit 2", "exit 3"));
    run.reset();
  }
}

TEST_F(Scenario, EveryRunStartsFromAFreshRunTime) {
  start(life_window);
  rt::ControlRef copy;
  run->run_on_ui([&] { ASSERT_TRUE(rt::copy_control(ref("label"), copy)); });
  EXPECT_EQ(copy.control, 4);
  run.reset();
  // After reset the ended run's window 1 holds no controls, so the next start cannot see them.
  EXPECT_EQ(rt::inspect::control_count(1), 0) << "the ended run left nothing behind";

  journal.clear();
  start(life_window);
  EXPECT_THAT(journal, ElementsAre("created 1:0", "controls 3", "not shown"));
  run->run_on_ui([&] { ASSERT_TRUE(rt::copy_control(ref("label"), copy)); });
  // The second run gives the label the same window and control numbers as the first, so numbering
  // does not carry over between runs.
  EXPECT_EQ(copy, (rt::ControlRef{1, 4}));
}

// Filled by the creation handler on the program thread and read by the test after the run has
// ended.
std::vector<int> draws;
void draw_numbers() {
  // Seeds from the clock, then draws four numbers between 1 and 1,000,000.
  rt::set_random_seed();
  draws.clear();
  for (int i = 0; i < 4; ++i) draws.push_back(rt::random_int(1, 1'000'000));
}
const rt::WindowDef seeding_window{"seeding", {0, 0, 10, 10}, draw_numbers, {}};

TEST_F(Scenario, RandomSeedComesFromTheVirtualClock) {
  // Starts a run whose virtual clock begins at start_ms, ends it and returns the draws. The same
  // start must give the same draws, and a start one millisecond later must give different ones.
  const auto draws_at = [&](std::int64_t start_ms) {
    start(seeding_window, {{1920, 1080}, start_ms});
    run.reset();
    return draws;
  };
  const std::vector<int> first = draws_at(5'000);
  EXPECT_EQ(draws_at(5'000), first);
  EXPECT_NE(draws_at(5'001), first);
}

}  // namespace
}  // namespace rtt
