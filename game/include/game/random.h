#pragma once
// The game's one source of random numbers, behind an interface so tests can script the draws.
#include <cstdint>
#include <functional>
#include <random>

namespace game {

class Random {
 public:
  virtual ~Random() = default;
  // Reseeds from the clock's millisecond tick count plus a running offset that grows at every
  // such call, so two reseeds within the same millisecond still differ.
  virtual void reseed_from_clock() = 0;
  virtual void seed(std::uint64_t value) = 0;
  // Uniform on the closed range [lo, hi]; lo > hi is answered with lo.
  virtual int next(int lo, int hi) = 0;
};

// The program's generator: a standard-library engine, seeded from an injected millisecond clock.
class EngineRandom final : public Random {
 public:
  using Clock = std::function<std::int64_t()>;
  explicit EngineRandom(Clock clock);
  void reseed_from_clock() override;
  void seed(std::uint64_t value) override;
  int next(int lo, int hi) override;

 private:
  Clock clock_;
  std::int64_t offset_ = 0;
  std::mt19937 engine_;
};

}  // namespace game
