// The colour list and its shuffle: which draws are made, in what order, and what comes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <numeric>
#include <random>
#include <vector>

#include "game/random.h"
#include "game/rules.h"

namespace game {
namespace {

// Records every call; answers draws from a script first, then from a seeded engine.
class FakeRandom final : public Random {
 public:
  struct Call {
    bool reseed = false;
    int lo = 0;
    int hi = 0;
  };

  explicit FakeRandom(std::uint32_t seed = 1, std::deque<int> script = {})
      : script_(std::move(script)), engine_(seed) {}

  void reseed_from_clock() override { calls.push_back({true, 0, 0}); }
  void seed(std::uint64_t) override { ADD_FAILURE() << "the rules never seed directly"; }
  int next(int lo, int hi) override {
    calls.push_back({false, lo, hi});
    EXPECT_LE(lo, hi) << "a draw from an empty range";
    if (!script_.empty()) {
      const int value = script_.front();
      script_.pop_front();
      return value;
    }
    return std::uniform_int_distribution<int>(lo, hi)(engine_);
  }

  std::vector<Call> calls;

 private:
  std::deque<int> script_;
  std::mt19937 engine_;
};

const Colour main_colour = make_colour(255, 255, 0);
const Colour odd_colour = make_colour(255, 255, 98);

// The calls one level makes: the insertion draw, the reseed, one draw per colour from a
// shrinking pool, then always 100 draws from the shrinking slot list.
TEST(MakeColourList, DrawsInsertionBeforeReseedThenTwoPasses) {
  for (const int n : {6, 90, 100}) {
    SCOPED_TRACE(n);
    FakeRandom random(static_cast<std::uint32_t>(n));
    const ColourList list = make_colour_list(random, main_colour, odd_colour, n, 0);

    ASSERT_EQ(random.calls.size(), static_cast<std::size_t>(2 + n + 100));
    EXPECT_FALSE(random.calls[0].reseed);
    EXPECT_EQ(random.calls[0].lo, 1);
    EXPECT_EQ(random.calls[0].hi, n - 1);
    EXPECT_TRUE(random.calls[1].reseed);
    for (int i = 0; i < n; ++i) {
      const FakeRandom::Call& call = random.calls[2 + i];
      EXPECT_FALSE(call.reseed);
      EXPECT_EQ(call.lo, 1);
      EXPECT_EQ(call.hi, n - i) << "first pass, draw " << i + 1;
    }
    for (int j = 0; j < 100; ++j) {
      const FakeRandom::Call& call = random.calls[2 + n + j];
      EXPECT_FALSE(call.reseed);
      EXPECT_EQ(call.lo, 1);
      EXPECT_EQ(call.hi, 100 - j) << "second pass, draw " << j + 1;
    }

    ASSERT_EQ(list.colour_list.size(), static_cast<std::size_t>(n));
    ASSERT_EQ(list.shuffled_colours.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(std::count(list.shuffled_colours.begin(), list.shuffled_colours.end(), odd_colour),
              1);
    EXPECT_EQ(std::count(list.shuffled_colours.begin(), list.shuffled_colours.end(), main_colour),
              n - 1);
    ASSERT_GE(list.odd_index, 1);
    ASSERT_LE(list.odd_index, n);
    EXPECT_EQ(list.shuffled_colours[list.odd_index - 1], odd_colour);
  }
}

// The insertion draw r puts the odd colour at place r of the unshuffled list, never last.
TEST(MakeColourList, OddColourGoesInAtTheDrawnPlace) {
  for (const int n : {2, 6, 90}) {
    for (int r = 1; r <= n - 1; ++r) {
      SCOPED_TRACE(testing::Message() << "n = " << n << ", r = " << r);
      FakeRandom random(7, {r});
      const ColourList list = make_colour_list(random, main_colour, odd_colour, n, 0);
      ASSERT_EQ(list.colour_list.size(), static_cast<std::size_t>(n));
      for (int place = 1; place <= n; ++place) {
        EXPECT_EQ(list.colour_list[place - 1], place == r ? odd_colour : main_colour) << place;
      }
    }
  }
}

TEST(MakeColourList, EqualColoursMakeSquareOneTheOddOne) {
  FakeRandom random;
  const ColourList list = make_colour_list(random, main_colour, main_colour, 90, 17);
  EXPECT_EQ(list.odd_index, 1);
  EXPECT_EQ(list.shuffled_colours, std::vector<Colour>(90, main_colour));
}

// An odd colour of 0 is dropped by the shuffle, so nothing matches and the old index stays.
TEST(MakeColourList, NoMatchKeepsThePreviousIndex) {
  FakeRandom random;
  const ColourList list = make_colour_list(random, main_colour, 0, 6, 4);
  EXPECT_EQ(list.odd_index, 4);
  EXPECT_EQ(list.shuffled_colours, std::vector<Colour>(5, main_colour));
}

TEST(MakeColourList, FewerThanTwoSquares) {
  {
    FakeRandom random;
    const ColourList list = make_colour_list(random, main_colour, odd_colour, 1, 9);
    EXPECT_EQ(list.colour_list, std::vector<Colour>{odd_colour});
    EXPECT_EQ(list.shuffled_colours, std::vector<Colour>{odd_colour});
    EXPECT_EQ(list.odd_index, 1);
    ASSERT_FALSE(random.calls.empty());
    EXPECT_TRUE(random.calls[0].reseed) << "no insertion draw from an empty range";
    EXPECT_EQ(random.calls.size(), 1u + 1u + 100u);
  }
  for (const int n : {0, -1, INT32_MIN}) {
    FakeRandom random;
    const ColourList list = make_colour_list(random, main_colour, odd_colour, n, 9);
    EXPECT_TRUE(list.colour_list.empty()) << n;
    EXPECT_TRUE(list.shuffled_colours.empty()) << n;
    EXPECT_EQ(list.odd_index, 9) << n;
    EXPECT_TRUE(random.calls.empty()) << n;
  }
}

// First pass always takes the first member (order kept), second pass always the last
// (order reversed): the result is the list reversed, the 94 empty slots gone.
TEST(ShuffleColours, ScriptedDrawsPickTheNamedMembers) {
  std::deque<int> script(6, 1);
  for (int j = 100; j >= 1; --j) script.push_back(j);
  FakeRandom random(1, script);
  const std::vector<Colour> list = {11, 22, 33, 44, 55, 66};
  EXPECT_EQ(shuffle_colours(random, list), (std::vector<Colour>{66, 55, 44, 33, 22, 11}));
}

TEST(ShuffleColours, OutOfRangeDrawsAreClampedIntoTheList) {
  std::deque<int> script = {0, 99, -5};
  FakeRandom random(1, script);
  const std::vector<Colour> shuffled = shuffle_colours(random, {1, 2, 3});
  std::vector<Colour> sorted = shuffled;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<Colour>{1, 2, 3}));
}

TEST(ShuffleColours, ZerosAreDroppedAndTheRestKept) {
  struct Case {
    std::vector<Colour> list;
    std::vector<Colour> kept;  // sorted
  };
  const Case cases[] = {
      {{5, 0, 7, 0}, {5, 7}},
      {{0, 0, 0}, {}},
      {{}, {}},
      {{3, 3, 0, 9}, {3, 3, 9}},
  };
  for (const Case& c : cases) {
    FakeRandom random(3);
    std::vector<Colour> shuffled = shuffle_colours(random, c.list);
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, c.kept);
    EXPECT_EQ(random.calls.size(), 1 + c.list.size() + 100) << "the second pass draws 100";
  }
}

// 100 colours fill both slot lists; more than 100 grow them, and nothing is lost either way.
TEST(ShuffleColours, HundredAndMoreColoursAllComeThrough) {
  for (const int n : {100, 101, 150}) {
    SCOPED_TRACE(n);
    std::vector<Colour> list(static_cast<std::size_t>(n));
    std::iota(list.begin(), list.end(), 1);
    FakeRandom random(static_cast<std::uint32_t>(n));
    std::vector<Colour> shuffled = shuffle_colours(random, list);
    EXPECT_NE(shuffled, list);
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, list);
    const auto second_pass = static_cast<std::size_t>(std::max(n, 100));
    ASSERT_EQ(random.calls.size(), 1 + list.size() + second_pass);
    EXPECT_EQ(random.calls.back().hi, 1);
    EXPECT_EQ(random.calls[1 + list.size()].hi, static_cast<int>(second_pass));
  }
}

// The real generator, reseeded before every shuffle from a clock that stands still: the odd
// square lands on every place about equally often, the last one included.
TEST(ShuffleColours, OddSquareIsUniformOverThePlaces) {
  struct Case {
    int n;
    int runs;
    int tolerance;  // per place; about 5 standard deviations
  };
  const Case cases[] = {{6, 6000, 150}, {90, 18000, 75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EngineRandom random([] { return std::int64_t{123456}; });
    random.seed(2024);
    std::vector<int> hits(static_cast<std::size_t>(c.n) + 1, 0);
    for (int run = 0; run < c.runs; ++run) {
      const ColourList list = make_colour_list(random, main_colour, odd_colour, c.n, 0);
      ASSERT_GE(list.odd_index, 1);
      ASSERT_LE(list.odd_index, c.n);
      ASSERT_EQ(list.colour_list.back(), main_colour);
      ++hits[static_cast<std::size_t>(list.odd_index)];
    }
    const int expected = c.runs / c.n;
    for (int place = 1; place <= c.n; ++place) {
      EXPECT_NEAR(hits[static_cast<std::size_t>(place)], expected, c.tolerance)
          << "place " << place;
    }
  }
}

}  // namespace
}  // namespace game
