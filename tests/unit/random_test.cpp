// The program's generator: closed ranges, reproducible seeds, reseeds that never repeat.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <vector>

#include "game/random.h"

namespace game {
namespace {

std::vector<int> draws(Random& random, int count, int lo = 1, int hi = 1'000'000) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(random.next(lo, hi));
  return out;
}

TEST(EngineRandom, DrawsCoverTheClosedRangeOnly) {
  EngineRandom random([] { return std::int64_t{0}; });
  random.seed(5);
  struct Case {
    int lo, hi;
  };
  const Case cases[] = {{1, 6}, {1, 1}, {-3, 2}, {INT_MAX - 2, INT_MAX}, {INT_MIN, INT_MIN + 1}};
  for (const Case& c : cases) {
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
      const int value = random.next(c.lo, c.hi);
      ASSERT_GE(value, c.lo);
      ASSERT_LE(value, c.hi);
      seen.insert(value);
    }
    EXPECT_EQ(static_cast<std::int64_t>(seen.size()), std::int64_t{c.hi} - c.lo + 1)
        << c.lo << ".." << c.hi;
  }
}

TEST(EngineRandom, EmptyRangeGivesLo) {
  EngineRandom random([] { return std::int64_t{0}; });
  EXPECT_EQ(random.next(5, 4), 5);
  EXPECT_EQ(random.next(1, 0), 1);
  EXPECT_EQ(random.next(INT_MAX, INT_MIN), INT_MAX);
}

TEST(EngineRandom, SameSeedSameSequence) {
  EngineRandom a([] { return std::int64_t{0}; });
  EngineRandom b([] { return std::int64_t{0}; });
  a.seed(42);
  b.seed(42);
  EXPECT_EQ(draws(a, 50), draws(b, 50));
  // Seeds that differ only above bit 31 still differ.
  a.seed(42);
  b.seed(42 + (std::uint64_t{1} << 32));
  EXPECT_NE(draws(a, 50), draws(b, 50));
}

// Reseeds at the same tick count differ; two generators with the same clock history agree.
TEST(EngineRandom, ReseedsFromTheClockNeverRepeat) {
  std::int64_t now = 1000;
  EngineRandom random([&now] { return now; });
  std::set<std::vector<int>> sequences;
  for (int i = 0; i < 20; ++i) {
    if (i % 5 == 0) ++now;  // a few reseeds per tick, and a tick now and then
    random.reseed_from_clock();
    sequences.insert(draws(random, 8));
  }
  EXPECT_EQ(sequences.size(), 20u);

  std::int64_t now_a = 77;
  std::int64_t now_b = 77;
  EngineRandom a([&now_a] { return now_a; });
  EngineRandom b([&now_b] { return now_b; });
  a.reseed_from_clock();
  b.reseed_from_clock();
  EXPECT_EQ(draws(a, 20), draws(b, 20));
}

// The seed is clock + offset in wrapping arithmetic, so reseeds at the ends of the clock's range
// still differ from one another.
TEST(EngineRandom, ReseedsAtExtremeClockValuesStillDiffer) {
  std::int64_t now = INT64_MAX;
  EngineRandom random([&now] { return now; });
  random.reseed_from_clock();
  const std::vector<int> first = draws(random, 20);
  random.reseed_from_clock();
  const std::vector<int> second = draws(random, 20);
  now = INT64_MIN;
  random.reseed_from_clock();
  const std::vector<int> third = draws(random, 20);
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  EXPECT_NE(first, third);
}

}  // namespace
}  // namespace game
