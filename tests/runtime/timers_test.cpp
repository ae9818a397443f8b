// Timer periods and rhythm on the virtual clock.
#include <array>

#include "headless/headless_backend.h"
#include "scenario.h"
#include "timers.h"

namespace rtt {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::vector<std::int64_t> ticks;
std::vector<std::int64_t> late_ticks;
void record_tick() {
  ticks.push_back(program_now() - rt::HeadlessOptions{}.start_ms);
}
void second_tick() {
  late_ticks.push_back(program_now() - rt::HeadlessOptions{}.start_ms);
}

const std::array timer_controls{timer("stopped", 0, second_tick),
                                timer("running", 100, record_tick)};
const rt::WindowDef timer_window{"timers", {0, 0, 100, 100}, nullptr, timer_controls};

class Timers : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    ticks.clear();
    late_ticks.clear();
    start(timer_window);
  }
  void write_period(std::string_view name, int period) {
    run->run_on_ui([&] { rt::write_property(ref(name), rt::prop::timer_period, period); });
  }
};

TEST_F(Timers, RunsFromCreationAtItsPeriod) {
  EXPECT_TRUE(rt::inspect::timer_running(ref("running")));
  EXPECT_FALSE(rt::inspect::timer_running(ref("stopped")));
  run->advance(99);
  EXPECT_TRUE(ticks.empty());
  run->advance(251);
  EXPECT_THAT(ticks, ElementsAre(100, 200, 300));
}

struct PeriodWrite {
  int period;
  int period_read_back;
  std::vector<std::int64_t> ticks_after_write;  // within 400 ms of the start
};

class PeriodWrites : public Timers, public ::testing::WithParamInterface<PeriodWrite> {};

// Each write lands at 150 ms, half-way between two ticks of the 100 ms rhythm.
TEST_P(PeriodWrites, FollowTheRules) {
  const PeriodWrite& c = GetParam();
  run->advance(150);
  write_period("running", c.period);
  run->advance(250);
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.front(), 100);
  EXPECT_THAT(std::vector(ticks.begin() + 1, ticks.end()), ElementsAreArray(c.ticks_after_write));
  EXPECT_EQ(rt::read_int(ref("running"), rt::prop::timer_period), c.period_read_back);
  EXPECT_EQ(rt::inspect::timer_running(ref("running")), c.period_read_back > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Timers, PeriodWrites,
    ::testing::Values(PeriodWrite{100, 100, {200, 300, 400}},          // same period: rhythm kept
                      PeriodWrite{50, 50, {200, 250, 300, 350, 400}},  // restart, one period on
                      PeriodWrite{120, 120, {270, 390}},               // restart, one period on
                      PeriodWrite{0, 0, {}},                           // stops
                      PeriodWrite{-30, 0, {}}));                       // counts as 0

TEST_F(Timers, StoppedTimerStartsOnePeriodAfterTheWrite) {
  run->advance(10);
  write_period("stopped", 30);
  run->advance(100);
  EXPECT_THAT(late_ticks, ElementsAre(40, 70, 100));
  write_period("stopped", 0);
  run->advance(100);
  EXPECT_EQ(late_ticks.size(), 3u);
}

// A handler that takes longer than the period: the timer ticks once late, then keeps its
// rhythm from the first deadline after the delay; no burst of missed ticks.
void slow_first_tick() {
  record_tick();
  if (ticks.size() == 1) rt::headless::spend(250);
}
const std::array slow_controls{timer("slow", 100, slow_first_tick)};
const rt::WindowDef slow_window{"slow", {0, 0, 100, 100}, nullptr, slow_controls};

TEST_F(Scenario, TimerThatFellBehindTicksOnceThenKeepsItsRhythm) {
  ticks.clear();
  start(slow_window);
  run->advance(520);
  EXPECT_THAT(ticks, ElementsAre(100, 350, 400, 500));
}

TEST(TimerArithmetic, NextDeadline) {
  struct Case {
    std::int64_t deadline, now, next;
  };
  for (const Case c : {Case{1000, 1000, 1100}, Case{1000, 1099, 1100}, Case{1000, 1100, 1200},
                       Case{1000, 1350, 1400}, Case{1000, 1400, 1500}}) {
    EXPECT_EQ(rt::detail::next_tick_after(c.deadline, 100, c.now), c.next) << c.now;
  }
}

// Two timers due at the same moment: the first to tick stops or destroys the other, which then
// must not tick although it was due in the same turn. Created last to first, so `first` (later
// in the definition) was armed first and ticks first.
void stop_other() {
  note("first");
  rt::write_property(rt::find_control(rt::event_control().window, "other"), rt::prop::timer_period,
                     0);
}
void destroy_other() {
  note("first");
  rt::destroy_control(rt::find_control(rt::event_control().window, "other"));
}
void other_tick() {
  note("other");
}

const std::array stopping_controls{timer("other", 100, other_tick),
                                   timer("first", 100, stop_other)};
const std::array destroying_controls{timer("other", 100, other_tick),
                                     timer("first", 100, destroy_other)};
const rt::WindowDef stopping_window{"stop", {0, 0, 100, 100}, nullptr, stopping_controls};
const rt::WindowDef destroying_window{"destroy", {0, 0, 100, 100}, nullptr, destroying_controls};

TEST_F(Scenario, TimerStoppedOrDestroyedInTheSameTurnNeverTicks) {
  for (const rt::WindowDef* def : {&stopping_window, &destroying_window}) {
    journal.clear();
    start(*def);
    run->advance(250);
    EXPECT_THAT(journal, ElementsAre("first", "first")) << def->name;
    run.reset();
  }
}

}  // namespace
}  // namespace rtt
