// The game built to end right after its first visible frame, so a stopwatch outside the
// process times the start-up. The game itself has no such switch: the SDL back end is wrapped
// in a decorator that forwards every call and ends the process once a frame has gone to a shown
// window. (The run time also presents to a window before showing it; that frame nobody sees.)
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "runtime/backend.h"
#include "runtime/runtime.h"
#include "runtime/sdl.h"
#include "ui/game.h"

namespace {

class ExitAfterFirstFrame final : public rt::Backend {
 public:
  explicit ExitAfterFirstFrame(std::unique_ptr<rt::Backend> inner) : inner_(std::move(inner)) {}

  rt::Size screen_size() override { return inner_->screen_size(); }
  std::int64_t now_ms() override { return inner_->now_ms(); }
  bool open_window(int id, const rt::WindowSpec& spec) override {
    return inner_->open_window(id, spec);
  }
  void show_window(int id) override {
    inner_->show_window(id);
    shown_.insert(id);
  }
  void close_window(int id) override {
    shown_.erase(id);
    inner_->close_window(id);
  }
  rt::Size window_size(int id) override { return inner_->window_size(id); }
  void set_shape(int id, std::span<const rt::Rect> shape) override { inner_->set_shape(id, shape); }
  std::uint8_t* lend_pixels(int id, rt::Size size, int* stride) override {
    return inner_->lend_pixels(id, size, stride);
  }
  void present(int id, const rt::PixelView& pixels, const rt::Rect& dirty) override {
    inner_->present(id, pixels, dirty);
    // The SDL back end has synced with the X server by now: the frame is on the screen.
    if (shown_.contains(id)) _exit(0);
  }
  void define_game_cursor(const rt::PixelView& image, int hot_x, int hot_y) override {
    inner_->define_game_cursor(image, hot_x, hot_y);
  }
  void set_cursor(int id, rt::CursorShape shape) override { inner_->set_cursor(id, shape); }
  void set_hit_test(int id, rt::HitZone (*zone)(int window, int x, int y)) override {
    inner_->set_hit_test(id, zone);
  }
  void minimize(int id) override { inner_->minimize(id); }
  void maximize(int id) override { inner_->maximize(id); }
  void restore(int id) override { inner_->restore(id); }
  bool maximized(int id) override { return inner_->maximized(id); }
  std::optional<rt::Event> wait_event(std::int64_t deadline_ms) override {
    return inner_->wait_event(deadline_ms);
  }

 private:
  std::unique_ptr<rt::Backend> inner_;
  std::set<int> shown_;
};

}  // namespace

int main() {
  // As the game's own main does.
  auto backend = rt::make_sdl_backend([] { rt::prepare_window(ui::main_window()); });
  if (!backend) return EXIT_FAILURE;
  rt::use_backend(std::make_unique<ExitAfterFirstFrame>(std::move(backend)));
  rt::run_program(ui::program_main);
  // The game ended without ever showing a frame.
  return 3;
}
