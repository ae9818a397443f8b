// Times a program and its floors from spawn to exit, run by run in turns, and reads each one's
// peak resident set from wait4. The machine is shared and noisy, so the figures that count are
// the ratios of the candidate to each floor within a round, summarised by their median.
//   startup_compare RUNS NAME=CANDIDATE NAME=FLOOR...
// Prints "key value" lines: each program's medians (NAME_ms, NAME_cpu_ms, NAME_rss_kb), and for
// each floor the medians of the candidate's ratios to it (NAME_time_ratio, NAME_rss_ratio).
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
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s RUNS NAME=CANDIDATE NAME=FLOOR...\n", argv[0]);
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  struct Program {
    std::string name, path;
    std::vector<double> ms, cpu, kb, time_ratio, rss_ratio;
  };
  std::vector<Program> programs;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "startup_compare: %s is not NAME=PATH\n", argv[i]);
      return 2;
    }
    Program& p = programs.emplace_back();
    p.name = arg.substr(0, eq);
    p.path = arg.substr(eq + 1);
  }

  // Untimed: brings the programs and their libraries into the page cache.
  for (const Program& p : programs) run_once(p.path.c_str());

  const std::size_t n = programs.size();
  std::vector<Run> round(n);
  for (int i = 0; i < runs; ++i) {
    // Each round starts with the next program, so a drift in the machine's load falls on all
    // alike.
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t at = (k + static_cast<std::size_t>(i)) % n;
      round[at] = run_once(programs[at].path.c_str());
    }
    for (std::size_t k = 0; k < n; ++k) {
      Program& p = programs[k];
      p.ms.push_back(round[k].ms);
      p.cpu.push_back(round[k].cpu_ms);
      p.kb.push_back(static_cast<double>(round[k].max_rss_kb));
      // Floors: the candidate's figures over theirs, pair by pair.
      p.time_ratio.push_back(round[0].ms / round[k].ms);
      p.rss_ratio.push_back(static_cast<double>(round[0].max_rss_kb) /
                            static_cast<double>(round[k].max_rss_kb));
      std::fprintf(stderr, "%s%s %7.2f ms (cpu %6.2f) %6ld kB", k ? "   " : "", p.name.c_str(),
                   round[k].ms, round[k].cpu_ms, round[k].max_rss_kb);
    }
    std::fprintf(stderr, "\n");
  }
  std::printf("runs %d\n", runs);
  for (const Program& p : programs) {
    std::printf("%s_ms %.3f\n", p.name.c_str(), median(p.ms));
    std::printf("%s_cpu_ms %.3f\n", p.name.c_str(), median(p.cpu));
    std::printf("%s_rss_kb %.0f\n", p.name.c_str(), median(p.kb));
    if (&p == &programs[0]) continue;
    std::printf("%s_time_ratio %.4f\n", p.name.c_str(), median(p.time_ratio));
    std::printf("%s_rss_ratio %.4f\n", p.name.c_str(), median(p.rss_ratio));
  }
  return 0;
}
