#include "window_manager.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "x_display.h"

// Xlib last: its macros would break the headers above.
#include <X11/Xlib.h>

namespace e2e {
namespace {

// Refuses to start a second window manager: the checks would not know whose loops they see.
std::vector<std::string> openbox_command() {
  if (XDisplay().window_manager_running()) {
    throw std::runtime_error("another window manager runs on $DISPLAY");
  }
  return {"openbox", "--sm-disable"};
}

// Openbox takes WM_S0 a little before it handles map requests, and a window mapped in between
// stays unmapped for good. A window of our own, mapped until openbox maps it, shows when it
// is ready.
bool maps_windows(std::chrono::milliseconds limit) {
  const std::unique_ptr<Display, decltype(&XCloseDisplay)> d(XOpenDisplay(nullptr), XCloseDisplay);
  if (!d) return false;
  const Window w = XCreateSimpleWindow(d.get(), DefaultRootWindow(d.get()), 0, 0, 10, 10, 0, 0, 0);
  XSelectInput(d.get(), w, StructureNotifyMask);
  bool mapped = false;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!mapped && std::chrono::steady_clock::now() < end) {
    XMapWindow(d.get(), w);
    XSync(d.get(), False);
    poll_until(std::chrono::milliseconds(200), [&] {
      XEvent e;
      while (!mapped && XCheckTypedWindowEvent(d.get(), w, MapNotify, &e)) mapped = true;
      return mapped;
    });
  }
  XDestroyWindow(d.get(), w);
  XSync(d.get(), False);
  return mapped;
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "hueroq-e2e-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Openbox::Openbox()
    : process_(openbox_command(),
               {{"XDG_CONFIG_HOME", config_.path()}, {"XDG_CACHE_HOME", config_.path()}}) {
  XDisplay probe;
  if (!poll_until(std::chrono::seconds(10), [&] { return probe.window_manager_running(); })) {
    throw std::runtime_error("openbox did not take the WM_S0 selection within 10 s");
  }
  if (!maps_windows(std::chrono::seconds(10))) {
    throw std::runtime_error("openbox did not map a window within 10 s");
  }
}

}  // namespace e2e
