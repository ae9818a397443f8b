// Judging answers: the outcome table, the message boxes, game over and the result screen.
#include <algorithm>

#include "assets/pictures.h"
#include "assets/texts.h"
#include "fixture.h"

namespace scenario {
namespace {

using rt::inspect::message_boxes;

// Each test starts on level 1 with the yellow family. Advancing time lets the runner's run end, so
// it covers no square.
class Answers : public Game {
 protected:
  void SetUp() override {
    press(yellow_button);
    settle_runner();
  }
  // Heart n counts as broken when its picture's data() equals that of the broken-heart asset.
  bool heart_broken(int n) const {
    return picture("图片框EX红心" + std::to_string(n)).data() == assets::heart_broken().data();
  }
  // Exactly one box must be open. The check reads that box's title and text.
  void expect_box(std::string_view title, std::string_view text) const {
    const auto boxes = message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back().title, title);
    EXPECT_EQ(boxes.back().text, text);
  }
};

TEST_F(Answers, RightAnswerMovesOnWithoutABox) {
  const rt::ControlRef odd = state().squares.at(state().odd_index - 1);
  answer_right();
  EXPECT_TRUE(message_boxes().empty());
  EXPECT_EQ(state().level, 2);
  EXPECT_EQ(caption("标签EX2关数"), "第 2 关");
  EXPECT_EQ(state().miss_count, 0);
  EXPECT_FALSE(heart_broken(1));
  // Once answered, the odd square reads an empty tag, so live_squares no longer counts it. The six
  // live squares are the new level's.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(rt::read_property(odd, rt::prop::tag)));
  EXPECT_EQ(live_squares().size(), 6u);
}

// How a box is closed makes no difference.
enum class Close { enter, escape, space, button, close_request };

// The same three-miss story runs once for each of the five ways of closing a box.
class MissBoxes : public Answers, public ::testing::WithParamInterface<Close> {
 protected:
  void close_box() {
    switch (GetParam()) {
      case Close::enter: run.answer_box(rt::Key::enter); break;
      case Close::escape: run.answer_box(rt::Key::escape); break;
      case Close::space: run.answer_box(rt::Key::space); break;
      case Close::button: run.click_box_button(); break;
      case Close::close_request: run.close_box(); break;
    }
  }
};

TEST_P(MissBoxes, ThreeMissesFromLevelOneScoreLevelThree) {
  // First miss: the heart breaks before the box opens; the grid changes only after it closes.
  const std::vector<rt::ControlRef> grid = live_squares();
  press_square(wrong_square());
  expect_box("你答错了", "炮弹同你擦肩而过！");
  EXPECT_TRUE(heart_broken(1));
  EXPECT_EQ(state().level, 1);
  // The grid is compared while the box is open. The level moves on only after the box is closed.
  EXPECT_EQ(live_squares(), grid);
  close_box();
  EXPECT_TRUE(message_boxes().empty());
  EXPECT_EQ(state().level, 2);
  EXPECT_EQ(caption("标签EX2关数"), "第 2 关");

  press_square(wrong_square());
  expect_box("你答错了", "炮弹同你擦肩而过！");
  EXPECT_TRUE(heart_broken(2));
  close_box();
  EXPECT_EQ(state().level, 3);

  // The third miss shows the game-over box instead of the miss box.
  press_square(wrong_square());
  expect_box("你妈喊你吃饭。", "你已出局");
  close_box();
  // At game over the third heart is not shown broken. The level caption keeps "第 3 关" while the
  // state goes back to level 1.
  EXPECT_FALSE(heart_broken(3));
  EXPECT_EQ(caption("标签EX2关数"), "第 3 关");
  EXPECT_EQ(state().level, 1);
  EXPECT_EQ(state().miss_count, 3);
  EXPECT_EQ(state().board_cleared, 1);
  EXPECT_TRUE(live_squares().empty());

  // The score line names the level where the game ended, followed by one taunt from the list.
  const std::string score = caption("标签EX2");
  const std::string prefix = "你的成绩为：  3关\r\n";
  ASSERT_EQ(score.substr(0, prefix.size()), prefix);
  const std::string taunt = score.substr(prefix.size());
  EXPECT_NE(std::find(assets::text::taunts.begin(), assets::text::taunts.end(), taunt),
            assets::text::taunts.end())
      << taunt;
}

INSTANTIATE_TEST_SUITE_P(EveryWay, MissBoxes,
                         ::testing::Values(Close::enter, Close::escape, Close::space,
                                           Close::button, Close::close_request));

TEST_F(Answers, RightAnswersBetweenMissesKeepTheHeartsAndCount) {
  answer_wrong();
  answer_right();
  answer_right();
  EXPECT_EQ(state().miss_count, 1);
  EXPECT_TRUE(heart_broken(1));
  EXPECT_FALSE(heart_broken(2));
  answer_wrong();
  EXPECT_TRUE(heart_broken(2));
  answer_right();
  // Levels run 1 → 2 (miss) → 3 → 4 → 5 (miss) → 6, so the third miss scores 6.
  answer_wrong();  // the third miss falls on level 3 plus three right answers
  EXPECT_NE(caption("标签EX2").find("你的成绩为：  6关\r\n"), std::string::npos);
}

TEST_F(Answers, ResultScreenThenAgainLabelBackToStart) {
  answer_wrong();
  answer_wrong();
  answer_wrong();
  // The result screen.
  EXPECT_TRUE(shown("图片框EX1展示"));
  EXPECT_TRUE(shown("标签EX2"));
  EXPECT_TRUE(shown("标签EX3"));
  for (const char* button : {"图片框EX颜色1", "图片框EX颜色2", "图片框EX颜色3", "图片框EX颜色4"}) {
    EXPECT_FALSE(shown(button)) << button;
  }
  EXPECT_FALSE(shown("标签EX1"));

  // A press where a colour button was reaches the panel, which does nothing.
  press(yellow_button);
  EXPECT_TRUE(live_squares().empty());
  EXPECT_EQ(state().miss_count, 3);

  // The again label clears the result screen, the score caption and the hearts. No squares appear
  // until a colour is chosen.
  press(again_label);
  EXPECT_FALSE(shown("图片框EX1展示"));
  EXPECT_FALSE(shown("标签EX2"));
  EXPECT_FALSE(shown("标签EX3"));
  EXPECT_EQ(caption("标签EX2"), "");
  EXPECT_TRUE(shown("标签EX1"));
  EXPECT_TRUE(shown("图片框EX颜色1"));
  EXPECT_EQ(caption("标签EX2关数"), "第 1 关");
  EXPECT_FALSE(heart_broken(1));
  EXPECT_FALSE(heart_broken(2));
  EXPECT_EQ(state().miss_count, 0);
  EXPECT_TRUE(live_squares().empty());

  press(cyan_button);
  EXPECT_EQ(state().colour_family, 3);
  EXPECT_EQ(live_squares().size(), 6u);
}

TEST_F(Answers, QuipAndRunnerGoOnWhileABoxIsOpenAndPressesAreDropped) {
  press_square(wrong_square());
  ASSERT_EQ(message_boxes().size(), 1u);
  const std::string quip_before = caption("标签EX1");
  bool quip_changed = false;
  // Up to ten 5-second steps of virtual time give the quip label room to change while the box
  // stays open.
  for (int i = 0; i < 10 && !quip_changed; ++i) {
    run.advance(5000);
    quip_changed = caption("标签EX1") != quip_before;
  }
  EXPECT_TRUE(quip_changed);

  // Presses on the main window meanwhile change nothing, not even later.
  const int odd = state().odd_index;
  press(magenta_button);
  press_square(odd);
  // None of these reaches the main window while the box is open: neither the colour press, the
  // right square nor Esc. Closing the box afterwards applies only the miss.
  run.key(rt::Key::escape);  // Esc on the main window must not close it during the box
  EXPECT_EQ(state().colour_family, 1);
  EXPECT_EQ(state().level, 1);
  run.answer_box(rt::Key::enter);
  EXPECT_EQ(state().level, 2);
  EXPECT_EQ(state().colour_family, 1);
  EXPECT_TRUE(message_boxes().empty());
  EXPECT_FALSE(run.finished());
}

TEST_F(Answers, RunnerKeepsRunningBehindAnOpenBox) {
  answer_right();  // starts a run
  run.advance(60);
  press_square(wrong_square());  // the runner is still small and left of the grid
  // A total of 60 + 270 = 330 ms gives the eleven 30 ms ticks of a whole run. The runner then
  // rests at its start with both accumulators at zero.
  run.advance(30 * 9);
  EXPECT_EQ(rect_of(control("图片框1跑男")), (rt::Rect{-85, 408, 80, 88}));
  EXPECT_EQ(state().runner_dx, 0);
  EXPECT_EQ(state().runner_shrink, 0);
  run.answer_box(rt::Key::enter);
}

TEST_F(Answers, WhenAllSquaresShareOneColourSquareOneIsRight) {
  while (state().level < 50) answer_right();
  ASSERT_EQ(state().main_colour, state().odd_colour);
  ASSERT_EQ(state().odd_index, 1);
  press_square(2);
  EXPECT_EQ(message_boxes().size(), 1u);
  run.answer_box(rt::Key::enter);
  EXPECT_EQ(state().miss_count, 1);
  press_square(1);
  EXPECT_TRUE(message_boxes().empty());
  // The miss at level 50 moves to level 51, and the right answer then moves to 52.
  EXPECT_EQ(state().level, 52);
  EXPECT_EQ(state().miss_count, 1);
}

}  // namespace
}  // namespace scenario
