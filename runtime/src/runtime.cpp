// Starting and ending the run time, exit routines, random numbers, text and colour.
#include "runtime/runtime.h"

#include <cstdio>
#include <utility>

#include "game/rules.h"
#include "runtime/backend.h"
#include "state.h"

namespace rt {
namespace detail {
namespace {

// The back end chosen for the next start; owned here until start_runtime takes it.
std::unique_ptr<Backend>& pending_backend() {
  static std::unique_ptr<Backend> backend;
  return backend;
}

// Windows, kit caches and back end go; what is left is a fresh, stopped run time.
void shut_down() {
  Runtime& s = state();
  close_everything();
  if (s.started) kit::shutdown();
  s = Runtime{};
  pending_backend().reset();
}

}  // namespace

std::int64_t backend_clock() {
  Runtime& s = state();
  return s.backend ? s.backend->now_ms() : 0;
}

Runtime& state() {
  static Runtime runtime;
  return runtime;
}

void report([[maybe_unused]] std::string_view what, [[maybe_unused]] ControlRef ref,
            [[maybe_unused]] std::optional<int> property) {
#ifndef NDEBUG
  if (property) {
    std::fprintf(stderr, "runtime: %.*s (control %d:%d, property %d)\n",
                 static_cast<int>(what.size()), what.data(), ref.window, ref.control, *property);
  } else {
    std::fprintf(stderr, "runtime: %.*s (control %d:%d)\n", static_cast<int>(what.size()),
                 what.data(), ref.window, ref.control);
  }
#endif
}

void call_handler(Handler handler, ControlRef sender) {
  if (!handler) return;
  Runtime& s = state();
  const ControlRef outer = s.event_control;
  s.event_control = sender;
  handler();
  s.event_control = outer;
}

}  // namespace detail

void use_backend(std::unique_ptr<Backend> backend) {
  detail::pending_backend() = std::move(backend);
}

void start_runtime() {
  detail::Runtime& s = detail::state();
  std::unique_ptr<Backend> backend = std::move(detail::pending_backend());
  if (!backend) backend = std::move(s.backend);  // a second start keeps the back end it had
  detail::close_everything();
  if (s.started) kit::shutdown();
  s = detail::Runtime{};
  s.backend = std::move(backend);
  if (!s.backend) {
    std::fprintf(stderr, "runtime: started without a back end; nothing can be shown\n");
    return;
  }
  kit::tune_allocator();
  kit::init();
  s.started = true;
}

int run_program(int (*main_routine)()) {
  const int result = main_routine ? main_routine() : 0;
  // By index: a routine may register another, which then runs too, once.
  for (std::size_t i = 0; i < detail::state().exit_routines.size(); ++i) {
    detail::state().exit_routines[i]();
  }
  const bool failed = detail::state().display_lost || detail::state().window_lost;
  detail::shut_down();
  return failed ? 1 : result;
}

void register_exit_routine(void (*routine)()) {
  if (routine) detail::state().exit_routines.push_back(routine);
}

void set_random_seed() {
  detail::state().random.reseed_from_clock();
}
void set_random_seed(std::uint64_t seed) {
  detail::state().random.seed(seed);
}
int random_int(int lo, int hi) {
  return detail::state().random.next(lo, hi);
}
game::Random& random() {
  return detail::state().random;
}

std::string to_text(std::int64_t value) {
  return std::to_string(value);
}

Colour make_colour(int red, int green, int blue) {
  return game::make_colour(red, green, blue);
}

ControlRef event_control() {
  return detail::state().event_control;
}

}  // namespace rt
