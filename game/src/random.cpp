#include "game/random.h"

#include <utility>

namespace game {

namespace {

// Both halves of the 64-bit seed feed the engine, so seeds that differ only above bit 31
// still give different sequences.
void seed_engine(std::mt19937& engine, std::uint64_t value) {
  std::seed_seq seq{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
  engine.seed(seq);
}

}  // namespace

EngineRandom::EngineRandom(Clock clock) : clock_(std::move(clock)) {}

void EngineRandom::reseed_from_clock() {
  // Unsigned sum: wraps instead of overflowing. The offset grows by one per call and the clock
  // never goes back, so successive seeds strictly increase.
  const auto ticks = static_cast<std::uint64_t>(clock_ ? clock_() : 0);
  seed_engine(engine_, ticks + static_cast<std::uint64_t>(offset_));
  ++offset_;
}

void EngineRandom::seed(std::uint64_t value) {
  seed_engine(engine_, value);
}

int EngineRandom::next(int lo, int hi) {
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi)(engine_);
}

}  // namespace game
