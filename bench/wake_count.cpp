// Preloaded into the real game (LD_PRELOAD) to log every return from a blocking wait of its
// loop, so the idle benchmark counts the wake-ups from outside the game's own code: SDL's waits,
// and ppoll, with which the SDL back end waits on the X connection itself. (Xlib and SDL's own
// polls use poll, which is left alone.) One line per return, appended to the file named by
// HUEROQ_WAKE_LOG: "<monotonic ms> <call> <result>".
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using wait_timeout_fn = int (*)(void* event, int timeout);
using wait_fn = int (*)(void* event);
using ppoll_fn = int (*)(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask);

int log_fd() {
  static const int fd = [] {
    const char* path = std::getenv("HUEROQ_WAKE_LOG");
    return path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  return fd;
}

void log_return(const char* call, int result) {
  const int fd = log_fd();
  if (fd < 0) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[96];
  const int n = std::snprintf(line, sizeof line, "%lld %s %d\n",
                              static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000,
                              call, result);
  if (n > 0) (void)!write(fd, line, static_cast<std::size_t>(n));
}

}  // namespace

// SDL_Event is opaque here: the pointer only passes through.
extern "C" int SDL_WaitEventTimeout(void* event, int timeout) {
  static const auto next =
      reinterpret_cast<wait_timeout_fn>(dlsym(RTLD_NEXT, "SDL_WaitEventTimeout"));
  const int result = next(event, timeout);
  log_return("SDL_WaitEventTimeout", result);
  return result;
}

extern "C" int SDL_WaitEvent(void* event) {
  static const auto next = reinterpret_cast<wait_fn>(dlsym(RTLD_NEXT, "SDL_WaitEvent"));
  const int result = next(event);
  log_return("SDL_WaitEvent", result);
  return result;
}

extern "C" int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
  static const auto next = reinterpret_cast<ppoll_fn>(dlsym(RTLD_NEXT, "ppoll"));
  const int result = next(fds, count, timeout, mask);
  log_return("ppoll", result);
  return result;
}
