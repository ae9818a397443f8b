// Level rules: colours per family and step, the level and grid tables, judging a press.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "game/rules.h"

namespace game {
namespace {

// Lets cases give colours as channel triples, compared with the packed values through make_colour.
struct Rgb {
  int red, green, blue;
};

Colour rgb(Rgb c) {
  return make_colour(c.red, c.green, c.blue);
}

// Red goes in the low byte and blue in bits 16 to 23, and only the low 8 bits of each argument
// survive: 261 gives 5, -1 and 511 give 0xff, hence 0xffff05.
TEST(MakeColour, PacksLowBytesRedFirst) {
  struct Case {
    int red, green, blue;
    Colour packed;
  };
  const Case cases[] = {
      {0, 0, 0, 0x000000},       {255, 255, 0, 0x00ffff},      {1, 2, 3, 0x030201},
      {255, 255, 255, 0xffffff}, {256 + 5, -1, 511, 0xffff05},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(make_colour(c.red, c.green, c.blue), c.packed)
        << c.red << ", " << c.green << ", " << c.blue;
  }
}

TEST(LevelTable, BandEdgesAndOutOfRangeLevels) {
  struct Case {
    int level;
    int cells;
    GridShape shape;
  };
  // Cases sit on both edges of each band: the cell count is the smallest table count at or above
  // the level, levels below 1 get 6, and levels above 90 get 90; the gap shrinks from 10 to 1 as
  // the grids grow.
  const Case cases[] = {
      {INT_MIN, 6, {2, 3, 10}}, {-5, 6, {2, 3, 10}},    {0, 6, {2, 3, 10}},
      {1, 6, {2, 3, 10}},       {6, 6, {2, 3, 10}},     {7, 9, {3, 3, 10}},
      {9, 9, {3, 3, 10}},       {10, 12, {3, 4, 10}},   {12, 12, {3, 4, 10}},
      {13, 16, {4, 4, 9}},      {16, 16, {4, 4, 9}},    {17, 20, {4, 5, 8}},
      {20, 20, {4, 5, 8}},      {21, 25, {5, 5, 7}},    {25, 25, {5, 5, 7}},
      {26, 30, {5, 6, 6}},      {30, 30, {5, 6, 6}},    {31, 36, {6, 6, 5}},
      {36, 36, {6, 6, 5}},      {37, 42, {6, 7, 4}},    {42, 42, {6, 7, 4}},
      {43, 49, {7, 7, 4}},      {49, 49, {7, 7, 4}},    {50, 56, {7, 8, 3}},
      {56, 56, {7, 8, 3}},      {57, 64, {8, 8, 3}},    {64, 64, {8, 8, 3}},
      {65, 72, {8, 9, 3}},      {72, 72, {8, 9, 3}},    {73, 81, {9, 9, 2}},
      {81, 81, {9, 9, 2}},      {82, 90, {9, 10, 1}},   {90, 90, {9, 10, 1}},
      {91, 90, {9, 10, 1}},     {1000, 90, {9, 10, 1}}, {INT_MAX, 90, {9, 10, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const int cells = cell_count_for_level(c.level);
    EXPECT_EQ(cells, c.cells);
    const GridShape shape = grid_shape(cells);
    EXPECT_EQ(shape.rows, c.shape.rows);
    EXPECT_EQ(shape.columns, c.shape.columns);
    EXPECT_EQ(shape.gap, c.shape.gap);
  }
}

// For levels 1 to 100 each grid is full, and it has at least as many cells as the level, up to the
// cap of 90.
TEST(GridTable, EveryLevelGetsAFullGrid) {
  for (int level = 1; level <= 100; ++level) {
    const int cells = cell_count_for_level(level);
    const GridShape shape = grid_shape(cells);
    EXPECT_EQ(shape.rows * shape.columns, cells) << "level " << level;
    EXPECT_GE(cells, level > 90 ? 90 : level) << "level " << level;
  }
}

TEST(GridTable, CountsOutsideTheTableTakeTheNextLargerShape) {
  struct Case {
    int cells;
    GridShape shape;
  };
  // Counts missing from the table take the next larger shape, e.g. 7 gives 3x3 and 50 gives 7x8;
  // anything below 6 gets 2x3 and anything above 90 gets 9x10.
  const Case cases[] = {
      {INT_MIN, {2, 3, 10}}, {0, {2, 3, 10}},  {7, {3, 3, 10}},
      {50, {7, 8, 3}},       {91, {9, 10, 1}}, {INT_MAX, {9, 10, 1}},
  };
  for (const Case& c : cases) {
    const GridShape shape = grid_shape(c.cells);
    EXPECT_EQ(shape.rows, c.shape.rows) << c.cells;
    EXPECT_EQ(shape.columns, c.shape.columns) << c.cells;
    EXPECT_EQ(shape.gap, c.shape.gap) << c.cells;
  }
}

TEST(Colours, FirstLevelOfEachFamily) {
  struct Case {
    int family;
    Rgb main, odd;
  };
  // On a fresh Steps the first level raises the main colour's zero channel to 98, or lifts grey
  // from 50 to 89, and colour_step becomes 2.
  const Case cases[] = {
      {yellow, {255, 255, 0}, {255, 255, 98}},
      {magenta, {255, 0, 255}, {255, 98, 255}},
      {cyan, {0, 255, 255}, {98, 255, 255}},
      {grey, {50, 50, 50}, {89, 89, 89}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    Steps steps;  // a fresh run
    const ColourPair pair = advance_colours(steps, c.family, true);
    EXPECT_EQ(pair.main, rgb(c.main));
    EXPECT_EQ(pair.odd, rgb(c.odd));
    EXPECT_EQ(steps.colour_step, 2);
  }
}

// Plays 60 levels of one game and checks the odd channel at every level: 98 at level 1, two
// less per level, the main colour's value from level 50 on.
TEST(Colours, ColourFamiliesCloseInAndHoldAtTheCap) {
  struct Case {
    int family;
    Colour main;
    int odd_shift;  // bit position of the channel that differs
  };
  const Case cases[] = {
      {yellow, make_colour(255, 255, 0), 16},
      {magenta, make_colour(255, 0, 255), 8},
      {cyan, make_colour(0, 255, 255), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    Steps steps;
    // Stale values show that starting a game (level == 1) resets colour_step and that a colour
    // family leaves grey_step alone.
    steps.colour_step = 64;  // left over from an earlier game
    steps.grey_step = 7;
    for (int level = 1; level <= 60; ++level) {
      SCOPED_TRACE(level);
      const ColourPair pair = advance_colours(steps, c.family, level == 1);
      // Worked values: level 1 gives 98, level 49 gives 2, and from level 50 the channel is 0,
      // equal to main; colour_step is 2 per level, held at 100 from level 50.
      const int channel = level < 50 ? 100 - 2 * level : 0;
      EXPECT_EQ(pair.main, c.main);
      // The expected odd colour is main with the odd channel's byte cleared by the mask and
      // replaced by channel.
      EXPECT_EQ(pair.odd, (c.main & ~(0xff << c.odd_shift)) | channel << c.odd_shift);
      EXPECT_EQ(steps.colour_step, level < 50 ? 2 * level : 100);
    }
    EXPECT_EQ(steps.grey_step, 7) << "a colour game does not count grey levels";
  }
}

TEST(Colours, Level49To51AndANewGame) {
  Steps steps;
  ColourPair at[52];
  for (int level = 1; level <= 51; ++level) at[level] = advance_colours(steps, yellow, level == 1);
  EXPECT_EQ(at[49].odd, make_colour(255, 255, 2));
  EXPECT_EQ(at[50].odd, at[50].main);
  EXPECT_EQ(at[51].odd, at[51].main);
  EXPECT_EQ(steps.colour_step, 100);

  // Choosing a family again, even mid-game, restarts the step.
  const ColourPair again = advance_colours(steps, magenta, true);
  EXPECT_EQ(again.odd, make_colour(255, 98, 255));
  EXPECT_EQ(steps.colour_step, 2);
}

// The grey step counts grey levels over the whole run: across new games and games of other
// families, and it stops at 50.
TEST(Colours, GreyStepCarriesAcrossGames) {
  Steps steps;
  std::vector<int> odd_grey;  // odd grey channel of the run's 1st, 2nd, ... grey level
  const auto play = [&](int family, int levels) {
    for (int level = 1; level <= levels; ++level) {
      const ColourPair pair = advance_colours(steps, family, level == 1);
      if (family != grey) continue;
      const int channel = pair.odd & 0xff;
      EXPECT_EQ(pair.main, make_colour(50, 50, 50));
      EXPECT_EQ(pair.odd, make_colour(channel, channel, channel));
      odd_grey.push_back(channel);
      EXPECT_EQ(steps.grey_step, std::min<int>(odd_grey.size(), 50));
    }
  };
  play(grey, 10);
  play(cyan, 5);
  // g counts grey levels over the whole run, so the cyan game in between does not advance it.
  play(grey, 29);  // g 11 .. 39
  play(grey, 3);   // a third game: 40 .. 42
  play(yellow, 60);
  play(grey, 11);  // 43 .. 53, held at 50 from the 51st

  struct Case {
    int g;
    int channel;
  };
  // The odd grey channel is 90 - g until g reaches 50, then it holds at 40: g 1 gives 89, 40 gives
  // 50, 50 and later give 40.
  const Case cases[] = {{1, 89},  {10, 80}, {11, 79}, {39, 51}, {40, 50},
                        {41, 49}, {50, 40}, {51, 40}, {53, 40}};
  ASSERT_EQ(odd_grey.size(), 53u);
  for (const Case& c : cases) EXPECT_EQ(odd_grey[c.g - 1], c.channel) << "grey level " << c.g;
}

TEST(Colours, GreyGamesStillAdvanceTheColourStep) {
  Steps steps;
  for (int level = 1; level <= 60; ++level) advance_colours(steps, grey, level == 1);
  EXPECT_EQ(steps.colour_step, 120);  // not held: only families 1 to 3 hold it
  // Two less than the maximum, where adding the usual 2 would overflow; the step is left where it
  // is.
  steps.colour_step = INT_MAX - 1;
  advance_colours(steps, grey, false);
  EXPECT_EQ(steps.colour_step, INT_MAX - 1);
}

TEST(Colours, OutOfRangeStepsAndFamilies) {
  // colours_at clamps its steps: a colour step of 150 acts as 100, -20 acts as 0 (channel 100), a
  // grey step of 75 acts as 50 (channel 40), and -3 acts as 0 (channel 90); families 0, 5 and -1
  // give black for both colours.
  EXPECT_EQ(colours_at(yellow, 150, 0).odd, colours_at(yellow, 100, 0).odd);
  EXPECT_EQ(colours_at(cyan, -20, 0).odd, make_colour(100, 255, 255));
  EXPECT_EQ(colours_at(grey, 0, 75).odd, make_colour(40, 40, 40));
  EXPECT_EQ(colours_at(grey, 0, -3).odd, make_colour(90, 90, 90));
  for (const int family : {0, 5, -1}) {
    const ColourPair pair = colours_at(family, 2, 1);
    EXPECT_EQ(pair.main, 0) << family;
    EXPECT_EQ(pair.odd, 0) << family;
  }
}

TEST(Judging, TagTextMustBeTheExactDecimalText) {
  struct Case {
    const char* tag;
    int odd_index;
    bool right;
  };
  // The tag must be exactly the decimal text of odd_index, so leading zeros, plus signs and spaces
  // fail, while "-3" and INT_MAX's text match.
  const Case cases[] = {
      {"1", 1, true},   {"7", 7, true},
      {"90", 90, true}, {"10", 1, false},
      {"1", 10, false}, {"07", 7, false},
      {"+7", 7, false}, {" 7", 7, false},
      {"7 ", 7, false}, {"", 0, false},
      {"0", 0, true},   {"-3", -3, true},
      {"3", -3, false}, {"2147483647", INT_MAX, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_right_answer(c.tag, c.odd_index), c.right)
        << '"' << c.tag << "\" vs " << c.odd_index;
  }
}

TEST(Judging, OutcomeByMissCountBeforeThePress) {
  struct Case {
    const char* tag;
    int miss_count;
    Outcome outcome;
  };
  // odd_index is 4 throughout.
  const Case cases[] = {
      {"4", 0, Outcome::right},      {"4", 1, Outcome::right},       {"4", 2, Outcome::right},
      {"3", 0, Outcome::first_miss}, {"3", -1, Outcome::first_miss}, {"5", 1, Outcome::second_miss},
      {"1", 2, Outcome::game_over},  {"40", 3, Outcome::game_over},
  };
  // A right press is right at any miss count; a wrong one is a first miss at 0 or below, a second
  // miss at 1, and game over from 2 on.
  for (const Case& c : cases) {
    EXPECT_EQ(judge(c.tag, 4, c.miss_count), c.outcome) << c.tag << " after " << c.miss_count;
  }
}

}  // namespace
}  // namespace game
