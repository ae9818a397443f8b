// Times two programs from spawn to exit, run by run in alternation, and reads each one's peak
// resident set from wait4. The machine is shared and noisy, so the figures that count are the
// ratios of each pair, summarised by their median.
//   startup_compare RUNS BASELINE CANDIDATE
// Prints "key value" lines: medians of both and of the paired ratios.
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
  double ms = 0;
  double cpu_ms = 0;  // user + system: what the run cost the machine, scheduling aside
  long max_rss_kb = 0;
};

double ms_of(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3;
}

constexpr int timeout_ms = 20'000;

// One run of `path`; exits the whole comparison when the program fails or hangs, since a
// figure from a broken run means nothing.
Run run_once(const char* path) {
  char* argv[] = {const_cast<char*>(path), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "startup_compare: cannot start %s\n", path);
    std::exit(2);
  }
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd fd{pidfd, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) == 0) {
      kill(pid, SIGKILL);
      std::fprintf(stderr, "startup_compare: %s did not finish in %d ms\n", path, timeout_ms);
    }
    close(pidfd);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) {
    std::perror("startup_compare: wait4");
    std::exit(2);
  }
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "startup_compare: %s failed (status %d)\n", path, status);
    std::exit(2);
  }
  return {std::chrono::duration<double, std::milli>(end - start).count(),
          ms_of(usage.ru_utime) + ms_of(usage.ru_stime), usage.ru_maxrss};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s RUNS BASELINE CANDIDATE\n", argv[0]);
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  const char* baseline = argv[2];
  const char* candidate = argv[3];

  // Untimed: brings both programs and their libraries into the page cache.
  run_once(baseline);
  run_once(candidate);

  std::vector<double> base_ms, cand_ms, time_ratio, base_cpu, cand_cpu, base_kb, cand_kb, rss_ratio;
  for (int i = 0; i < runs; ++i) {
    // Alternate which goes first, so a drift in the machine's load falls on both alike.
    Run base, cand;
    if (i % 2 == 0) {
      base = run_once(baseline);
      cand = run_once(candidate);
    } else {
      cand = run_once(candidate);
      base = run_once(baseline);
    }
    base_ms.push_back(base.ms);
    cand_ms.push_back(cand.ms);
    time_ratio.push_back(cand.ms / base.ms);
    base_cpu.push_back(base.cpu_ms);
    cand_cpu.push_back(cand.cpu_ms);
    base_kb.push_back(static_cast<double>(base.max_rss_kb));
    cand_kb.push_back(static_cast<double>(cand.max_rss_kb));
    rss_ratio.push_back(static_cast<double>(cand.max_rss_kb) /
                        static_cast<double>(base.max_rss_kb));
    std::fprintf(stderr,
                 "run %2d: baseline %7.2f ms (cpu %6.2f) %6ld kB   candidate %7.2f ms (cpu %6.2f) "
                 "%6ld kB\n",
                 i + 1, base.ms, base.cpu_ms, base.max_rss_kb, cand.ms, cand.cpu_ms,
                 cand.max_rss_kb);
  }
  std::printf("runs %d\n", runs);
  std::printf("baseline_ms %.3f\n", median(base_ms));
  std::printf("candidate_ms %.3f\n", median(cand_ms));
  std::printf("time_ratio %.4f\n", median(time_ratio));
  std::printf("baseline_cpu_ms %.3f\n", median(base_cpu));
  std::printf("candidate_cpu_ms %.3f\n", median(cand_cpu));
  std::printf("baseline_rss_kb %.0f\n", median(base_kb));
  std::printf("candidate_rss_kb %.0f\n", median(cand_kb));
  std::printf("rss_ratio %.4f\n", median(rss_ratio));
  return 0;
}
