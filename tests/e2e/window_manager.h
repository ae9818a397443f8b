#pragma once
// openbox on $DISPLAY with its system defaults (an empty configuration folder of its own),
// for the checks and pictures that need a real window manager.
#include <string>

#include "process.h"

namespace e2e {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class Openbox {
 public:
  // Starts openbox and waits until it holds the WM_S0 selection and maps windows. Throws
  // std::runtime_error when another window manager runs or openbox does not take over within
  // 10 s.
  Openbox();

 private:
  TempDir config_;
  ChildProcess process_;
};

}  // namespace e2e
