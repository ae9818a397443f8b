/*
 * Starts a child program with fork and execvp, keeps the child from outliving the test, and reaps
 * it exactly once. The wait status is cached in status_: wait_exit polls waitpid until it gets
 * one, and running, stop and the destructor all go through that cache, so a pid that has been
 * reaped is never waited on again.
 */
#include "process.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace e2e {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& env) {
  if (argv.empty()) throw std::runtime_error("ChildProcess: empty command");
  std::vector<char*> args;
  // execvp takes non-const char pointers. These point into `argv`, which stays untouched until the
  // exec in the child.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("ChildProcess: fork failed");
  if (pid_ == 0) {
    // A test killed by its time-out must not leave the game or a server behind.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died between fork and prctl, the death signal would never come. getppid then
    // no longer equals `parent`.
    if (getppid() != parent) _exit(127);
    // Only the child's environment changes, so the test process keeps its own.
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execvp(args[0], args.data());
    std::fprintf(stderr, "e2e: cannot run %s\n", args[0]);
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  stop();
}

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!status_) {
    int status = 0;
    // WNOHANG returns 0 while the child runs; the loop then sleeps 2 ms and tries again until
    // `end`.
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      status_ = status;
      break;
    }
    // A waitpid error (for example, no such child) ends the wait with no status.
    if (r < 0 || std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return status_;
}

bool ChildProcess::running() {
  return !wait_exit(std::chrono::milliseconds(0));
}

void ChildProcess::stop() {
  // Nothing to stop when no child was started or its status is already known.
  if (pid_ <= 0 || status_) return;
  kill(pid_, SIGTERM);
  if (wait_exit(std::chrono::seconds(1))) return;
  kill(pid_, SIGKILL);
  int status = 0;
  // After SIGKILL a blocking wait reaps the child, so no zombie is left.
  waitpid(pid_, &status, 0);
  status_ = status;
}

std::string describe_status(int status) {
  if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

}  // namespace e2e
