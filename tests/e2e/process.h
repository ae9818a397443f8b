#pragma once
// A child process owned by the test: started with a few extra environment variables, dying
// with the test even when the test itself is killed, and stopped when the owner goes.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

class ChildProcess {
 public:
  // Starts argv[0] (looked up in PATH) with `env` added to this process's environment.
  // Throws std::runtime_error when it cannot be started.
  ChildProcess(const std::vector<std::string>& argv,
               const std::vector<std::pair<std::string, std::string>>& env = {});
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Stops the child if it still runs: SIGTERM, then SIGKILL after a second.
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // The raw wait status once the child has ended within `limit`, else nothing.
  std::optional<int> wait_exit(std::chrono::milliseconds limit);
  bool running();

 private:
  void stop();

  pid_t pid_ = -1;
  std::optional<int> status_;
};

// "exited with 0", "killed by signal 11", ...
std::string describe_status(int status);

}  // namespace e2e
