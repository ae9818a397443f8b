#pragma once
// Small windows of the tests' own, run on the headless back end. Handlers are free functions
// that write to `journal`; the program thread writes it, the test thread reads it between steps
// (each HeadlessRun call returns only once the program is idle again).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/headless.h"
#include "runtime/inspect.h"
#include "runtime/runtime.h"
#include "state.h"

namespace rtt {

inline std::vector<std::string> journal;
inline void note(std::string entry) {
  journal.push_back(std::move(entry));
}

// The virtual time as the program sees it, for handlers.
inline std::int64_t program_now() {
  return rt::detail::backend_clock();
}

inline rt::ControlDef timer(std::string_view name, int period, rt::Handler tick) {
  rt::ControlDef def;
  def.name = name;
  def.kind = rt::Kind::timer;
  def.visible = false;
  def.period = period;
  def.handler = tick;
  return def;
}

inline rt::ControlDef control(std::string_view name, rt::Kind kind, rt::Rect rect,
                              rt::Handler press = nullptr, bool visible = true) {
  rt::ControlDef def;
  def.name = name;
  def.kind = kind;
  def.rect = rect;
  def.visible = visible;
  def.handler = press;
  return def;
}

// The window the next run loads, and the program that loads it.
inline const rt::WindowDef* window_to_load = nullptr;
inline int load_and_run() {
  rt::start_runtime();
  rt::load_window(*window_to_load, {}, true);
  rt::run_message_loop();
  return 0;
}

class Scenario : public ::testing::Test {
 protected:
  void SetUp() override { journal.clear(); }

  void start(const rt::WindowDef& def, rt::HeadlessOptions options = {}) {
    window_to_load = &def;
    run.emplace(load_and_run, options);
  }

  int window() const { return run->main_window(); }
  rt::ControlRef ref(std::string_view name) const { return rt::find_control(window(), name); }
  // Virtual milliseconds since the start.
  std::int64_t elapsed() const { return run->now() - rt::HeadlessOptions{}.start_ms; }

  std::optional<rt::HeadlessRun> run;
};

// A Windows cursor file with one 2 x 2 image, 32 bits per pixel, hot spot (1, 0).
inline std::vector<std::uint8_t> tiny_cursor() {
  std::vector<std::uint8_t> b;
  auto u16 = [&](int v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](int v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const int image_bytes = 40 + 2 * 2 * 4 + 2 * 4;  // header, colour rows, AND-mask rows
  u16(0), u16(2), u16(1);                          // reserved, type cursor, one image
  b.push_back(2), b.push_back(2), b.push_back(0), b.push_back(0);
  u16(1), u16(0), u32(image_bytes), u32(6 + 16);  // hot spot, size, offset
  u32(40), u32(2), u32(4), u16(1), u16(32);       // BITMAPINFOHEADER: height doubled
  for (int i = 0; i < 6; ++i) u32(0);
  for (int i = 0; i < 4; ++i) u32(static_cast<int>(0xFF204060u));
  for (int i = 0; i < 2; ++i) u32(0);
  return b;
}

}  // namespace rtt
