// The start screen, quips, the colour choice and the grid of level 1.
#include <algorithm>
#include <set>

#include "assets/pictures.h"
#include "assets/texts.h"
#include "fixture.h"

namespace scenario {
namespace {

// Matches by exact string equality against assets::text::quips, so a caption counts only if it is
// one of the listed quips verbatim; the test need not know which quip was drawn.
bool is_quip(const std::string& text) {
  return std::find(assets::text::quips.begin(), assets::text::quips.end(), text) !=
         assets::text::quips.end();
}

// Checks the screen before any colour is chosen. It expects no squares, board_cleared at 1 and
// level at 0. The window is centred on a 1920 by 1080 screen, which gives {642, 215, 635, 650}.
TEST_F(Game, StartScreenIsTheDefinitionsWithAQuip) {
  // Top-down stacking of what is shown: the runner first (a child window), then the kit's
  // controls in definition order; the hidden ones and the template are absent.
  std::vector<std::string> shown_names;
  for (const auto& c : rt::inspect::controls(run.main_window())) {
    if (c.visible) shown_names.push_back(c.name);
  }
  const std::vector<std::string> expected{
      "图片框1跑男",  "图片框EX颜色4", "图片框EX颜色3", "图片框EX颜色2", "图片框EX颜色1",
      "图片框EX5",    "标签EX2关数",   "图片框EX4头像", "图片框EX色板2", "图片框EX红心1",
      "图片框EX红心2", "图片框EX红心3", "标签EX1",       "窗口EX1"};
  EXPECT_EQ(shown_names, expected);

  // The runner starts parked with a negative left edge, off the left of the client area.
  EXPECT_EQ(rect_of(control("图片框1跑男")), (rt::Rect{-109, 408, 80, 88}));
  EXPECT_EQ(caption("标签EX2关数"), assets::text::level_one);
  EXPECT_TRUE(is_quip(caption("标签EX1")));
  EXPECT_TRUE(state().squares.empty());
  EXPECT_EQ(state().board_cleared, 1);
  EXPECT_EQ(state().level, 0);
  EXPECT_TRUE(run.window_shown());
  EXPECT_EQ(run.window_rect(), (rt::Rect{(1920 - 635) / 2, (1080 - 650) / 2, 635, 650}));
  // A point inside the client area, away from the buttons, shows the game's own cursor shape.
  run.mouse_move(300, 120);
  EXPECT_EQ(run.cursor(), rt::CursorShape::game);
}

// Checks that the quip changes only on a 5000 ms tick. After 4999 ms the caption must be
// unchanged; the next millisecond fires the tick, and the caption is again a quip, possibly the
// same one.
TEST_F(Game, QuipChangesOnlyOnTheFiveSecondTick) {
  std::set<std::string> seen{caption("标签EX1")};
  for (int tick = 0; tick < 12; ++tick) {
    const std::string before = caption("标签EX1");
    run.advance(4999);
    EXPECT_EQ(caption("标签EX1"), before) << "tick " << tick;
    run.advance(1);
    EXPECT_TRUE(is_quip(caption("标签EX1")));
    seen.insert(caption("标签EX1"));
  }
  // Twelve draws out of thirty: far more than one distinct quip for any sane generator.
  EXPECT_GT(seen.size(), 3u);
}

// One family case: the button to press, the family number kept in the state, and the main and odd
// colours the squares must show.
struct FamilyCase {
  Point button;
  int family;
  rt::Colour main;
  rt::Colour odd;
};

class ColourChoice : public Game, public ::testing::WithParamInterface<FamilyCase> {};

// Square k is in column (k-1)%3 and row (k-1)/3 and carries tag k. For example, square 5 is at
// {231, 460}. Exactly one square has the odd colour, and its index must equal odd_index.
TEST_P(ColourChoice, GivesLevelOneOfThatFamily) {
  const FamilyCase& c = GetParam();
  press(c.button);
  EXPECT_EQ(state().colour_family, c.family);
  EXPECT_EQ(state().level, 1);
  ASSERT_EQ(live_squares().size(), 6u);

  const rt::Rect expected[6] = {{50, 310, 171, 140},  {231, 310, 171, 140}, {413, 310, 171, 140},
                                {50, 460, 171, 140},  {231, 460, 171, 140}, {413, 460, 171, 140}};
  int odd_count = 0;
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(square_rect(k), expected[k - 1]) << "square " << k;
    EXPECT_EQ(rt::read_text(state().squares[k - 1], rt::prop::tag), std::to_string(k));
    EXPECT_TRUE(rt::read_int(state().squares[k - 1], rt::prop::visible));
    const rt::Colour colour = square_colour(k);
    if (colour == c.odd) {
      ++odd_count;
      EXPECT_EQ(k, state().odd_index);
    } else {
      EXPECT_EQ(colour, c.main) << "square " << k;
    }
  }
  EXPECT_EQ(odd_count, 1);
}

// For the three bright families, the odd colour raises each zero channel of the main colour to 98.
// For grey, the odd colour is 89 against a main colour of 50.
INSTANTIATE_TEST_SUITE_P(
    Families, ColourChoice,
    ::testing::Values(FamilyCase{yellow_button, 1, rgb(255, 255, 0), rgb(255, 255, 98)},
                      FamilyCase{magenta_button, 2, rgb(255, 0, 255), rgb(255, 98, 255)},
                      FamilyCase{cyan_button, 3, rgb(0, 255, 255), rgb(98, 255, 255)},
                      FamilyCase{grey_button, 4, rgb(50, 50, 50), rgb(89, 89, 89)}));

// A right answer then a wrong one take a grey game from level 1 to level 3, with one miss and the
// first heart broken. Then a magenta press must reset the level, the misses, the hearts and the
// squares, but leave grey_step as it was.
TEST_F(Game, ColourPressDuringAGameStartsOver) {
  press(grey_button);
  settle_runner();
  answer_right();
  answer_wrong();
  settle_runner();
  ASSERT_EQ(state().level, 3);
  ASSERT_EQ(state().miss_count, 1);
  ASSERT_EQ(picture("图片框EX红心1").data(), assets::heart_broken().data());
  const std::vector<rt::ControlRef> old_squares = live_squares();
  const int grey_step = state().grey_step;

  press(magenta_button);
  EXPECT_EQ(state().colour_family, 2);
  EXPECT_EQ(state().level, 1);
  EXPECT_EQ(state().miss_count, 0);
  EXPECT_EQ(state().colour_step, 2);
  EXPECT_EQ(state().grey_step, grey_step);
  EXPECT_EQ(caption("标签EX2关数"), "第 1 关");
  for (const char* heart : {"图片框EX红心1", "图片框EX红心2", "图片框EX红心3"}) {
    EXPECT_EQ(picture(heart).data(), assets::heart_full().data()) << heart;
  }
  // The squares of the abandoned game are gone: reading their tag yields std::monostate.
  for (const rt::ControlRef s : old_squares) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rt::read_property(s, rt::prop::tag)));
  }
  ASSERT_EQ(live_squares().size(), 6u);
  EXPECT_EQ(state().main_colour, rgb(255, 0, 255));
  EXPECT_EQ(state().odd_colour, rgb(255, 98, 255));
}

// After the resize, the next level sizes squares from the 800 by 700 client area, giving 226 by
// 165. Square 5 then takes lefts[1] and tops[1], which is {286, 485}.
TEST_F(Game, GridFitsTheClientAreaReadAtEachLevel) {
  press(yellow_button);
  settle_runner();
  run.resize(800, 700);
  // The grid on show keeps its places until the next level.
  EXPECT_EQ(square_rect(2), (rt::Rect{231, 310, 171, 140}));
  answer_right();
  const int lefts[3] = {50, 286, 523};
  const int tops[2] = {310, 485};
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(square_rect(k), (rt::Rect{lefts[(k - 1) % 3], tops[(k - 1) / 3], 226, 165}));
  }
}

// A new grey game resumes grey_step one past where the last grey game stopped, even with a yellow
// game in between. At step 11 the odd colour is 79 grey.
TEST_F(Game, GreyStepCarriesOverBetweenGreyGames) {
  press(grey_button);
  for (int level = 1; level < 10; ++level) answer_right();  // ten grey levels started
  ASSERT_EQ(state().grey_step, 10);
  press(yellow_button);  // another family in between changes nothing for grey
  press(grey_button);
  EXPECT_EQ(state().grey_step, 11);
  EXPECT_EQ(state().odd_colour, rgb(79, 79, 79));
  EXPECT_EQ(square_colour(state().odd_index), rgb(79, 79, 79));
}

// 150 ms after the press, the runner covers y from 258 down. A press at y 270 in the magenta
// button's column lands on the runner, so neither the family nor the squares change. A press at y
// 240 reaches the button.
TEST_F(Game, RunnerOverAColourButtonTakesThePress) {
  press(yellow_button);
  const rt::ControlRef first_square = state().squares.front();
  run.advance(150);  // grow tick 5: the runner at (95, 258, 380, 388)
  ASSERT_EQ(rect_of(control("图片框1跑男")), (rt::Rect{95, 258, 380, 388}));
  run.press(magenta_button.x, 270);  // the magenta button's lower strip, under the runner
  EXPECT_EQ(state().colour_family, 1);
  EXPECT_EQ(state().squares.front(), first_square);
  run.press(magenta_button.x, 240);  // above the runner's top edge the button takes it
  EXPECT_EQ(state().colour_family, 2);
}

// 标签EX3 is hidden on the start screen. Pressing where it lies neither sets new_game_pending nor
// moves the runner from its parked place.
TEST_F(Game, AgainLabelIsNeitherShownNorHitOnTheStartScreen) {
  EXPECT_FALSE(shown("标签EX3"));
  press(again_label);
  EXPECT_EQ(state().new_game_pending, 0);  // the reset did not run
  EXPECT_EQ(rect_of(control("图片框1跑男")), (rt::Rect{-109, 408, 80, 88}));
}

}  // namespace
}  // namespace scenario
