// Message boxes: modal nested loops that let timers and painting through and drop input to
// every other window.
#include <array>
#include <stdexcept>

#include "scenario.h"

namespace rtt {
namespace {

using ::testing::ElementsAre;

// Global tick count, reset in Boxes::SetUp so one test's ticks don't leak into the next.
int ticks = 0;
void tick() {
  ++ticks;
  // Writing the count into the "other" label makes that label, and only it, repaint on each tick;
  // OtherWindowsTakeNoInputButTimersAndPaintingGoOn checks this while a box is open.
  rt::write_property(rt::find_control(rt::event_control().window, "other"), rt::prop::label_caption,
                     rt::to_text(ticks));
}
void ask() {
  note("ask");
  // message_box runs a nested loop, so "answered" is written only after the box closes, by any of
  // the ways in ClosingBoxes or by outside destruction.
  rt::message_box("question?", 0, "title");
  note("answered");
}
void other() {
  note("other");
}
// A timer that asks once, from inside whatever loop runs when it ticks.
void ask_from_timer() {
  // Period 0 keeps the timer idle, as nester's own definition with period 0 shows, so it cannot
  // open a second inner box while its first is open.
  rt::write_property(rt::event_control(), rt::prop::timer_period, 0);
  note("inner ask");
  rt::message_box("inner", 0, "inner title");
  note("inner answered");
}

// asker covers x 10..60 and other x 100..150 at y 40..60, so press(20, 50) asks and press(110, 50)
// hits "other"; nester starts idle.
const std::array box_controls{
    timer("ticker", 100, tick),
    control("asker", rt::Kind::label_ex, {10, 40, 50, 20}, ask),
    control("other", rt::Kind::label_ex, {100, 40, 50, 20}, other),
    timer("nester", 0, ask_from_timer),
    control("frame", rt::Kind::frame_ex, {}),
};
const rt::WindowDef box_window{"boxes", {0, 0, 300, 200}, nullptr, box_controls};

class Boxes : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    ticks = 0;
    start(box_window);
  }
  // The box opens from a press, which goes through only while no box is open; the ASSERT aborts
  // just this helper, not the calling test.
  void ask_outer() {
    run->press(20, 50);
    ASSERT_EQ(rt::inspect::message_boxes().size(), 1u);
  }
  // The box opens from a timer tick, not from input. This works while another box already blocks
  // input, and it moves no mouse.
  void ask_inner_from_timer() {
    run->run_on_ui([&] { rt::write_property(ref("nester"), rt::prop::timer_period, 10); });
    run->advance(10);
  }
  // Texts of the open boxes, outermost first, as NestedBoxesCloseInnermostFirst expects.
  std::vector<std::string> box_texts() const {
    std::vector<std::string> texts;
    for (const auto& b : rt::inspect::message_boxes()) texts.push_back(b.text);
    return texts;
  }
};

TEST_F(Boxes, OpensCentredWithItsTitleAndText) {
  ask_outer();
  const auto box = rt::inspect::message_boxes().front();
  EXPECT_EQ(box.title, "title");
  EXPECT_EQ(box.text, "question?");
  const rt::Size size = rt::kit::message_box_size("question?");
  // The box is centred on the default 1920 x 1080 screen; for example, a 300 x 150 box would sit
  // at (810, 465).
  EXPECT_EQ(run->window_rect(box.window),
            (rt::Rect{(1920 - size.width) / 2, (1080 - size.height) / 2, size.width, size.height}));
  EXPECT_TRUE(run->window_shown(box.window));
  EXPECT_TRUE(run->window_shown());
}

TEST_F(Boxes, OtherWindowsTakeNoInputButTimersAndPaintingGoOn) {
  ask_outer();
  const rt::Rect close = rt::kit::caption_button_rect({300, 200}, rt::kit::CaptionButton::close);
  // Each of these inputs to the main window must be dropped: a press on "other", hovering and
  // pressing its close button, Esc and a close request.
  run->press(110, 50);
  run->mouse_move(close.left + 2, close.top + 2);
  run->key(rt::Key::escape);
  run->request_close();
  run->press(close.left + 2, close.top + 2);
  EXPECT_THAT(journal, ElementsAre("ask"));
  const rt::detail::Window* main = rt::detail::find_window(window());
  ASSERT_NE(main, nullptr) << "neither Esc nor the close request reached the window";
  // The hover over the close button left no hot state.
  EXPECT_FALSE(main->hot_button.has_value());

  const int presents = run->presents();
  // Over 250 ms the 100 ms ticker fires twice. Each tick writes a new caption, so two presents
  // follow, the last covering only the "other" label.
  run->advance(250);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(rt::read_text(ref("other"), rt::prop::label_caption), "2");
  EXPECT_EQ(run->presents(), presents + 2);
  EXPECT_EQ(run->last_present(), (rt::Rect{100, 40, 50, 20})) << "only the label repainted";

  run->answer_box(rt::Key::enter);
  EXPECT_THAT(journal, ElementsAre("ask", "answered"));
  run->press(110, 50);
  EXPECT_THAT(journal, ElementsAre("ask", "answered", "other")) << "input flows again";
}

TEST_F(Boxes, OpeningABoxDropsTheHotStateOfTheOtherWindows) {
  const rt::Rect close = rt::kit::caption_button_rect({300, 200}, rt::kit::CaptionButton::close);
  run->mouse_move(close.left + 2, close.top + 2);
  const rt::detail::Window& main = *rt::detail::find_window(window());
  ASSERT_TRUE(main.hot_button.has_value());
  // The box is opened by a timer so that no mouse move away from the close button clears the hot
  // state beforehand.
  ask_inner_from_timer();
  ASSERT_EQ(box_texts(), std::vector<std::string>{"inner"});
  EXPECT_FALSE(main.hot_button.has_value());
  // Closes the box so the test ends with no box open.
  run->answer_box(rt::Key::space);
}

enum class Closing { enter, escape, space, button, close_request };

class ClosingBoxes : public Boxes, public ::testing::WithParamInterface<Closing> {};

TEST_P(ClosingBoxes, EveryWayOfClosingResumesTheHandler) {
  ask_outer();
  // A key other than Enter, Esc or Space is sent to the box and leaves it open.
  run->key(rt::Key::other, rt::inspect::message_boxes().front().window);
  ASSERT_EQ(rt::inspect::message_boxes().size(), 1u) << "other keys leave the box open";
  switch (GetParam()) {
    case Closing::enter:
      run->answer_box(rt::Key::enter);
      break;
    case Closing::escape:
      run->answer_box(rt::Key::escape);
      break;
    case Closing::space:
      run->answer_box(rt::Key::space);
      break;
    case Closing::button:
      run->click_box_button();
      break;
    case Closing::close_request:
      run->close_box();
      break;
  }
  EXPECT_TRUE(rt::inspect::message_boxes().empty());
  EXPECT_THAT(journal, ElementsAre("ask", "answered"));
  EXPECT_FALSE(run->finished()) << "Esc in a box closes only the box";
}

INSTANTIATE_TEST_SUITE_P(Boxes, ClosingBoxes,
                         ::testing::Values(Closing::enter, Closing::escape, Closing::space,
                                           Closing::button, Closing::close_request));

// A key held down keeps repeating: its repeats must neither close a box that opens meanwhile nor,
// once a fresh Esc has closed the box, the window behind it.
TEST_F(Boxes, HeldKeysRepeatWithoutClosingAnything) {
  ask_outer();
  const int box = rt::inspect::message_boxes().front().window;
  for (const rt::Key key : {rt::Key::enter, rt::Key::escape, rt::Key::space}) {
    // Repeats of each closing key go to the open box, and none of them may close it.
    run->key_repeat(key, box);
  }
  ASSERT_EQ(rt::inspect::message_boxes().size(), 1u) << "a repeat closed the box";
  run->key(rt::Key::escape, box);
  EXPECT_TRUE(rt::inspect::message_boxes().empty()) << "a fresh Esc leaves the box open";
  EXPECT_THAT(journal, ElementsAre("ask", "answered"));

  // This Esc repeat goes to the main window once the box has closed; it must not end the program,
  // while the fresh Esc after it does.
  run->key_repeat(rt::Key::escape);
  EXPECT_FALSE(run->finished()) << "the held Esc closed the window behind the box";
  run->key(rt::Key::escape);
  EXPECT_TRUE(run->finished()) << "a fresh Esc leaves the window open";
}

TEST_F(Boxes, ButtonActsOnlyWhenReleasedOverIt) {
  ask_outer();
  const int box = rt::inspect::message_boxes().front().window;
  const rt::Rect r = run->window_rect(box);
  const rt::Rect button = rt::kit::message_box_button({r.width, r.height});
  // Two half clicks: pressed on the button and released off it, then pressed off it and released
  // on it; neither may close the box.
  run->mouse_down(button.left + 1, button.top + 1, box);
  run->mouse_up(button.left - 5, button.top - 5, box);
  run->mouse_down(button.left - 5, button.top - 5, box);
  run->mouse_up(button.left + 1, button.top + 1, box);
  EXPECT_EQ(rt::inspect::message_boxes().size(), 1u);
  run->click_box_button();
  EXPECT_TRUE(rt::inspect::message_boxes().empty());
}

TEST_F(Boxes, NestedBoxesCloseInnermostFirst) {
  ask_outer();
  ask_inner_from_timer();
  EXPECT_THAT(box_texts(), ElementsAre("question?", "inner"));
  // Two ticks within 200 ms show that the outer window's timer keeps running under the inner box.
  run->advance(200);
  EXPECT_EQ(ticks, 2) << "timers run inside the inner loop too";

  run->answer_box(rt::Key::enter);
  EXPECT_THAT(box_texts(), ElementsAre("question?"));
  EXPECT_THAT(journal, ElementsAre("ask", "inner ask", "inner answered"));
  run->answer_box(rt::Key::enter);
  EXPECT_THAT(journal, ElementsAre("ask", "inner ask", "inner answered", "answered"));
  // With no box left open, answer_box throws.
  EXPECT_THROW(run->answer_box(rt::Key::enter), std::logic_error);
}

TEST_F(Boxes, QuitInsideNestedBoxesEndsEveryLoopAndTheProgram) {
  ask_outer();
  ask_inner_from_timer();
  // The quit unwinds both nested loops, and each waiting handler finishes, the inner one first,
  // before the program ends with code 0.
  run->send_quit();
  EXPECT_TRUE(run->finished());
  EXPECT_EQ(run->exit_code(), 0);
  EXPECT_THAT(journal, ElementsAre("ask", "inner ask", "inner answered", "answered"));
}

TEST_F(Boxes, DisplayLostInsideABoxEndsTheProgramWithAnError) {
  ask_outer();
  ::testing::internal::CaptureStderr();
  // Losing the display ends the run with exit code 1 and a message containing "display" on stderr,
  // and the waiting handler still finishes.
  run->lose_display();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(run->finished());
  EXPECT_EQ(run->exit_code(), 1);
  EXPECT_THAT(journal, ElementsAre("ask", "answered"));
  EXPECT_NE(said.find("display"), std::string::npos) << said;
}

TEST_F(Boxes, BoxDestroyedByAnotherProgramCountsAsAnswered) {
  ask_outer();
  // A box destroyed from outside resumes its handler as if answered, and the main window's timers
  // keep running.
  run->destroy_from_outside(rt::inspect::message_boxes().front().window);
  EXPECT_TRUE(rt::inspect::message_boxes().empty());
  EXPECT_THAT(journal, ElementsAre("ask", "answered"));
  ASSERT_FALSE(run->finished());
  run->advance(100);
  EXPECT_EQ(ticks, 1) << "the main window goes on";
  run->send_quit();
  EXPECT_EQ(run->exit_code(), 0);
}

class MainWindowDestroyed : public Boxes, public ::testing::WithParamInterface<bool> {};

TEST_P(MainWindowDestroyed, EndsTheProgramWithAnError) {
  // Runs with and without an open box; either way, destroying the main window from outside ends
  // the run with code 1 and a message containing "destroyed".
  const bool box_open = GetParam();
  if (box_open) ask_outer();
  ::testing::internal::CaptureStderr();
  run->destroy_from_outside();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(run->finished());
  EXPECT_EQ(run->exit_code(), 1);
  const std::vector<std::string> handled =
      box_open ? std::vector<std::string>{"ask", "answered"} : std::vector<std::string>{};
  EXPECT_EQ(journal, handled) << "the handler waiting on the box goes on to its end";
  EXPECT_NE(said.find("destroyed"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Boxes, MainWindowDestroyed, ::testing::Bool());

}  // namespace
}  // namespace rtt
