// The soak: a seeded random player plays the game on the headless back end, checking the
// game's invariants after every event; or (--memory) plays many levels and checks that the
// memory held does not grow with them.
//   soak [--seed S] [--events N] [--trace]
//   soak [--seed S] --memory FIRST SECOND
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <string_view>
#include <thread>

#include "player.h"

#if defined(__SANITIZE_ADDRESS__)
// SOAK_ASAN is set when AddressSanitizer is on, whether the compiler announces it with the GCC
// macro or through Clang's __has_feature; it switches the heap measure to the sanitizer's count
// and turns the RSS check off.
#define SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_ASAN 1
#endif
#endif
#ifdef SOAK_ASAN
// The sanitizer's allocator counts every malloc, which mallinfo no longer sees (not every
// compiler ships the header that declares it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// Every block from operator new is counted: the blocks alive tell a leak from a cache.
namespace {
// Relaxed ordering is enough because only the running total matters; the count covers every
// thread, including the watchdog's.
std::atomic<std::int64_t> live_blocks{0};

void* counted_new(std::size_t size) {
  // A zero-size request becomes one byte, so operator new(0) still gets a distinct non-null block
  // instead of a possible null from malloc(0) that would be thrown as bad_alloc.
  void* p = std::malloc(size == 0 ? 1 : size);
  // The count rises only after malloc succeeds, so a failed allocation leaves it unchanged.
  if (!p) throw std::bad_alloc();
  live_blocks.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void counted_delete(void* p) noexcept {
  // Deleting null must not decrement, or the count would drift below the number of blocks really
  // alive.
  if (!p) return;
  live_blocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

// Every plain, array, sized and nothrow form goes through counted_new and counted_delete, so each
// block is counted once on the way in and once on the way out, and each pairs malloc with free;
// the size and nothrow arguments of the deletes are ignored.
void* operator new(std::size_t size) {
  return counted_new(size);
}
void* operator new[](std::size_t size) {
  return counted_new(size);
}
// The nothrow form turns the bad_alloc from counted_new into a null return.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
void operator delete(void* p) noexcept {
  counted_delete(p);
}
void operator delete[](void* p) noexcept {
  counted_delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
  counted_delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  counted_delete(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  counted_delete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  counted_delete(p);
}

namespace {

struct Memory {
  std::int64_t blocks = 0;      // operator new blocks alive
  std::int64_t heap_bytes = 0;  // bytes malloc holds for the program (C libraries included)
  std::int64_t rss_kib = 0;
};

// Returns resident set size in KiB from the VmRSS line of /proc/self/status; stoll skips the
// spaces after the six-character prefix and stops at the unit, and 0 comes back if no such line
// exists.
std::int64_t rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  }
  return 0;
}

// Each figure has the back end's share of closed windows taken off, so growth reflects the game
// alone; held bytes become KiB by integer division, e.g. 3000 held bytes take 2 KiB off RSS.
Memory measure(const soak::Player& player) {
  const soak::Player::Held held = player.held_by_back_end();
  Memory m;
  m.blocks = live_blocks.load() - held.blocks;
#ifdef SOAK_ASAN
  m.heap_bytes = static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  m.heap_bytes = static_cast<std::int64_t>(mallinfo2().uordblks);
#endif
  m.heap_bytes -= held.bytes;
  m.rss_kib = rss_kib() - held.bytes / 1024;
  return m;
}

// The events-per-second rate is guarded so a zero elapsed time prints 0 instead of dividing by
// zero.
void print_tally(const soak::Tally& t, double seconds) {
  std::printf(
      "soak: %lld events in %.1f s (%.0f/s): %lld runs, %lld level starts, highest level %d, "
      "%lld games over, %lld boxes answered, %lld resizes\n",
      static_cast<long long>(t.events), seconds, seconds > 0 ? t.events / seconds : 0.0,
      static_cast<long long>(t.runs), static_cast<long long>(t.level_starts), t.highest_level,
      static_cast<long long>(t.games_over), static_cast<long long>(t.boxes),
      static_cast<long long>(t.resizes));
}

int usage() {
  std::fprintf(stderr,
               "usage: soak [--seed S] [--events N] [--trace]\n"
               "       soak [--seed S] --memory FIRST SECOND\n");
  // Exit status 2 keeps bad arguments apart from a failed soak, which returns 1.
  return 2;
}

// The bounds leave room for the kit's caches, whose bytes swing by a few MB with what they happen
// to hold (rendered texts, runner sizes), and for allocator slack; anything kept per level (one
// block, or a hundred bytes over 100,000 levels) shows.
int check_memory(std::uint64_t seed, std::int64_t first, std::int64_t second) {
  soak::Player player(seed);
  if (!player.play_levels(first)) {
    std::fprintf(stderr, "soak: %s", player.failure().c_str());
    return 1;
  }
  // The baseline is taken only after the first levels, so caches filled while warming up count as
  // the starting point, not as growth.
  const Memory before = measure(player);
  // In steps, so a long check shows where it is.
  constexpr std::int64_t step = 10'000;
  // Targets rise by 10,000 and clamp at second; e.g. first 5,000 and second 32,000 give targets
  // 15,000, 25,000 and 32,000, with progress printed after all but the last.
  for (std::int64_t target = std::min(first + step, second);;
       target = std::min(target + step, second)) {
    if (!player.play_levels(target)) {
      std::fprintf(stderr, "soak: %s", player.failure().c_str());
      return 1;
    }
    if (target == second) break;
    std::printf("soak: %lld levels\n", static_cast<long long>(player.tally().level_starts));
    std::fflush(stdout);
  }
  const Memory after = measure(player);
  // play_levels stops at "at least" its target, so the levels actually played come from the tally
  // rather than from second.
  const std::int64_t levels = player.tally().level_starts;
  const std::int64_t played = levels - first;
  const std::int64_t block_growth = after.blocks - before.blocks;
  const std::int64_t byte_growth = after.heap_bytes - before.heap_bytes;
  const std::int64_t rss_growth = after.rss_kib - before.rss_kib;
  std::printf(
      "soak: after %lld levels %lld blocks, %lld heap bytes, %lld KiB RSS; after %lld levels "
      "%lld blocks, %lld heap bytes, %lld KiB RSS (highest level %d, %lld games over)\n",
      static_cast<long long>(first), static_cast<long long>(before.blocks),
      static_cast<long long>(before.heap_bytes), static_cast<long long>(before.rss_kib),
      static_cast<long long>(levels), static_cast<long long>(after.blocks),
      static_cast<long long>(after.heap_bytes), static_cast<long long>(after.rss_kib),
      player.tally().highest_level, static_cast<long long>(player.tally().games_over));
  // Both bounds scale with the levels played; e.g. 100,000 more levels allow 256 + 1,000 = 1,256
  // more blocks and 8,388,608 + 1,600,000 = 9,988,608 more heap bytes.
  const std::int64_t block_bound = 256 + played / 100;
  const std::int64_t byte_bound = (8 << 20) + played * 16;
  int status = 0;
  if (block_growth > block_bound) {
    std::fprintf(stderr, "soak: %lld more blocks alive after %lld more levels (bound %lld)\n",
                 static_cast<long long>(block_growth), static_cast<long long>(played),
                 static_cast<long long>(block_bound));
    status = 1;
  }
  if (byte_growth > byte_bound) {
    std::fprintf(stderr, "soak: the heap grew by %lld bytes over %lld levels (bound %lld)\n",
                 static_cast<long long>(byte_growth), static_cast<long long>(played),
                 static_cast<long long>(byte_bound));
    status = 1;
  }
#ifndef SOAK_ASAN  // the sanitizer's quarantine makes RSS meaningless
  // 64 * 1024 KiB is a fixed 64 MiB, whatever the number of levels.
  if (rss_growth > 64 * 1024) {
    std::fprintf(stderr, "soak: RSS grew by %lld KiB over %lld levels\n",
                 static_cast<long long>(rss_growth), static_cast<long long>(played));
    status = 1;
  }
#else
  (void)rss_growth;
#endif
  return status;
}

// Says where the soak stands when an event never returns (a hang), then aborts.
class Watchdog {
 public:
  // The thread polls every 200 ms and restarts its timer whenever progress moves; once it has
  // stood still longer than limit it prints the last count reported and aborts. thread_ is
  // declared after the atomics, so they are constructed before the lambda first reads them.
  explicit Watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          auto last = std::chrono::steady_clock::now();
          std::int64_t seen = progress_.load();
          while (!done_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const std::int64_t now_seen = progress_.load();
            const auto now = std::chrono::steady_clock::now();
            if (now_seen != seen) {
              seen = now_seen;
              last = now;
            } else if (now - last > limit) {
              std::fprintf(stderr,
                           "soak: no progress for %lld s after event %lld: a hang (rerun with the "
                           "same seed and --trace)\n",
                           static_cast<long long>(limit.count()), static_cast<long long>(seen));
              std::abort();
            }
          }
        }) {}
  // done_ must be set before the join, or the loop never ends; the join can wait up to one 200 ms
  // sleep.
  ~Watchdog() {
    done_ = true;
    thread_.join();
  }
  // Written by the main thread and read by the watchdog, hence the atomic; main reports only after
  // whole chunks, so the count named on a hang is the last completed chunk.
  void progress(std::int64_t events) { progress_ = events; }

 private:
  std::atomic<std::int64_t> progress_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace

// A flag whose value is missing, or any unknown argument, ends in usage(); --memory needs two
// values after it.
int main(int argc, char** argv) {
  std::uint64_t seed = 1;
  std::int64_t events = 20'000;
  std::int64_t memory_first = 0, memory_second = 0;
  bool trace = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--seed" && has_value) {
      seed = std::stoull(argv[++i]);
    } else if (arg == "--events" && has_value) {
      events = std::stoll(argv[++i]);
    } else if (arg == "--memory" && i + 2 < argc) {
      memory_first = std::stoll(argv[++i]);
      memory_second = std::stoll(argv[++i]);
    } else if (arg == "--trace") {
      trace = true;
    } else {
      return usage();
    }
  }
  std::printf("soak: seed %llu\n", static_cast<unsigned long long>(seed));
  std::fflush(stdout);
  // Memory mode is chosen when a second count was given and requires 0 < FIRST < SECOND.
  if (memory_second > 0) {
    if (memory_first <= 0 || memory_second <= memory_first) return usage();
    return check_memory(seed, memory_first, memory_second);
  }

  const auto start = std::chrono::steady_clock::now();
  soak::Player player(seed, trace);
  // The watchdog starts after the player is built, so only play() calls are watched, each chunk
  // against a 120 s limit.
  Watchdog watchdog(std::chrono::seconds(120));
  constexpr std::int64_t chunk = 1000;
  // Chunks of 1,000 let the watchdog see progress; the tally prints when done lands on a multiple
  // of 100,000, e.g. 250,500 events print at 100,000 and 200,000, then once more at the end.
  for (std::int64_t done = 0; done < events;) {
    const std::int64_t n = std::min(chunk, events - done);
    if (!player.play(n)) {
      std::fprintf(stderr, "soak: seed %llu: %s", static_cast<unsigned long long>(seed),
                   player.failure().c_str());
      return 1;
    }
    done += n;
    watchdog.progress(done);
    if (done % 100'000 == 0) {
      print_tally(player.tally(),
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      std::fflush(stdout);
    }
  }
  print_tally(player.tally(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return 0;
}
