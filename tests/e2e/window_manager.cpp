#include "window_manager.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "x_display.h"

namespace e2e {
namespace {

// Refuses to start a second window manager: the checks would not know whose loops they see.
std::vector<std::string> openbox_command() {
  if (XDisplay().window_manager_running()) {
    throw std::runtime_error("another window manager runs on $DISPLAY");
  }
  return {"openbox", "--sm-disable"};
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
}

}  // namespace e2e
