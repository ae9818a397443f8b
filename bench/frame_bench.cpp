// The frame pipeline, each figure meant to be read against another of the same run:
//   frame_copy          the floor: one whole 635 x 650 ARGB32 frame copied
//   full_frame_kit      the start screen painted whole by the kit, caches warm
//   full_frame_runtime  the same through the run time (a same-size resize dirties everything)
//   runner_tick         30 ms of virtual time during a runner run: its old and new place repainted
//   level_start_6/90    from the press to the presented frame of a level with 6 / 90 squares
//   round_trip          a press's cost that is not the game's: the hand-over to the program thread
// The headless figures are timed from the press (or the step of the clock) until the program is
// idle again, which is after its repaint and present.
// Every figure is the process's CPU time, not wall time: on a shared, loaded machine the wall
// time of a hand-over between two threads is mostly the scheduler's, while the CPU time is the
// work done (the program is one thread and never waits on I/O in these steps).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <ctime>
#include <cstring>
#include <functional>
#include <vector>

#include "assets/texts.h"
#include "kit/kit.h"
#include "runtime/headless.h"
#include "runtime/inspect.h"
#include "runtime/runtime.h"
#include "ui/game.h"

namespace {

constexpr int frame_width = 635;
constexpr int frame_height = 650;

struct Point {
  int x = 0;
  int y = 0;
};
constexpr Point yellow_button{212, 252};

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU time of `step`, all threads (the program's and ours) together.
double seconds_of(const std::function<void()>& step) {
  const double start = process_cpu_seconds();
  step();
  return process_cpu_seconds() - start;
}

rt::Rect rect_of(rt::ControlRef c) {
  return {rt::read_int(c, rt::prop::left), rt::read_int(c, rt::prop::top),
          rt::read_int(c, rt::prop::width), rt::read_int(c, rt::prop::height)};
}

Point centre(const rt::Rect& r) { return {r.left + r.width / 2, r.top + r.height / 2}; }

void press(rt::HeadlessRun& run, Point p) { run.press(p.x, p.y); }

Point odd_square() {
  const ui::GameState& s = ui::game_state();
  return centre(rect_of(s.squares.at(static_cast<std::size_t>(s.odd_index) - 1)));
}

// ---- The floor ---------------------------------------------------------------------------------

void frame_copy(benchmark::State& st) {
  const std::size_t words = static_cast<std::size_t>(frame_width) * frame_height;
  std::vector<std::uint32_t> from(words, 0xff808080u), to(words, 0);
  for (auto _ : st) {
    st.SetIterationTime(seconds_of([&] {
      std::memcpy(to.data(), from.data(), words * sizeof(std::uint32_t));
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }));
  }
}

// ---- A whole frame painted by the kit ----------------------------------------------------------

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// The start screen as the run time paints it: the window's face, the frame, then every shown
// control bottom-up, the kit's first and the child windows above them.
void paint_start_screen(cairo_t* cr, const rt::WindowDef& def, std::string_view quip) {
  const rt::Rect window{0, 0, frame_width, frame_height};
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, rt::kit::button_face.r / 255.0, rt::kit::button_face.g / 255.0,
                       rt::kit::button_face.b / 255.0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  const auto shows = [&](const rt::ControlDef& c) {
    return c.visible && c.rect.right() > window.left && c.rect.bottom() > window.top &&
           c.rect.left < window.right() && c.rect.top < window.bottom();
  };
  for (const rt::ControlDef& c : def.controls) {
    if (c.kind != rt::Kind::frame_ex) continue;
    rt::kit::FrameLook look;
    look.size = {frame_width, frame_height};
    look.background = c.picture;
    look.icon = c.icon;
    look.title = c.caption;
    look.title_style = c.text;
    cairo_save(cr);
    rt::kit::paint_frame(cr, look);
    cairo_restore(cr);
  }
  for (const bool children : {false, true}) {
    for (auto it = def.controls.rbegin(); it != def.controls.rend(); ++it) {
      const rt::ControlDef& c = *it;
      const bool child = c.kind == rt::Kind::picture_box || c.kind == rt::Kind::drawing_board;
      if (child != children || !shows(c)) continue;
      cairo_save(cr);
      switch (c.kind) {
        case rt::Kind::label_ex:
          // The quip label is filled at creation; the others show their defined caption.
          rt::kit::paint_label(cr, c.rect, c.caption.empty() ? quip : c.caption, c.text);
          break;
        case rt::Kind::picture_ex:
          rt::kit::paint_picture_ex(cr, c.rect, c.picture, c.panel);
          break;
        case rt::Kind::picture_box:
          rt::kit::paint_picture_box(cr, c.rect, c.picture);
          break;
        case rt::Kind::drawing_board:
          rt::kit::paint_drawing_board(cr, c.rect, std::nullopt);
          break;
        default:
          break;
      }
      cairo_restore(cr);
    }
  }
  cairo_surface_flush(cairo_get_target(cr));
}

void full_frame_kit(benchmark::State& st) {
  rt::kit::init();
  {
    const std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame_width, frame_height));
    const std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
    const rt::WindowDef& def = ui::main_window();
    const std::string_view quip = assets::text::quips[0];
    paint_start_screen(cr.get(), def, quip);  // decodes and scales once, as the first frame does
    for (auto _ : st) {
      st.SetIterationTime(seconds_of([&] { paint_start_screen(cr.get(), def, quip); }));
    }
  }
  rt::kit::shutdown();
}

// ---- The run time on the headless back end -----------------------------------------------------

void full_frame_runtime(benchmark::State& st) {
  rt::HeadlessRun run(ui::program_main);
  for (auto _ : st) {
    const int presents = run.presents();
    st.SetIterationTime(seconds_of([&] { run.resize(frame_width, frame_height); }));
    if (run.presents() == presents) {
      st.SkipWithError("a resize presented nothing");
      break;
    }
  }
}

void round_trip(benchmark::State& st) {
  rt::HeadlessRun run(ui::program_main);
  for (auto _ : st) {
    st.SetIterationTime(seconds_of([&] { run.run_on_ui([] {}); }));
  }
}

void runner_tick(benchmark::State& st) {
  rt::HeadlessRun run(ui::program_main);
  const rt::ControlRef grow = rt::find_control(run.main_window(), "时钟2");
  const rt::ControlRef leave = rt::find_control(run.main_window(), "时钟3");
  const auto running = [&] {
    return rt::inspect::timer_running(grow) || rt::inspect::timer_running(leave);
  };
  for (auto _ : st) {
    // A new game's level start sets the runner off again; untimed.
    if (!running()) press(run, yellow_button);
    if (!running()) {
      st.SkipWithError("a level start did not set the runner off");
      break;
    }
    st.SetIterationTime(seconds_of([&] { run.advance(30); }));
  }
}

void level_start_6(benchmark::State& st) {
  rt::HeadlessRun run(ui::program_main);
  for (auto _ : st) {
    const int presents = run.presents();
    st.SetIterationTime(
        seconds_of([&] { run.mouse_down(yellow_button.x, yellow_button.y); }));
    run.mouse_up(yellow_button.x, yellow_button.y);
    if (ui::game_state().cell_count != 6 || run.presents() == presents) {
      st.SkipWithError("the press started no level of 6 squares");
      break;
    }
  }
}

void level_start_90(benchmark::State& st) {
  rt::HeadlessRun run(ui::program_main);
  press(run, yellow_button);
  // Levels 82 on have 90 squares; right answers all the way, with no time passing.
  while (ui::game_state().level < 82 && ui::game_state().level > 0) press(run, odd_square());
  if (ui::game_state().cell_count != 90) {
    st.SkipWithError("right answers did not reach a grid of 90 squares");
    return;
  }
  for (auto _ : st) {
    const Point p = odd_square();
    const int level = ui::game_state().level;
    st.SetIterationTime(seconds_of([&] { run.mouse_down(p.x, p.y); }));
    run.mouse_up(p.x, p.y);
    if (ui::game_state().level != level + 1 || ui::game_state().cell_count != 90) {
      st.SkipWithError("the press on the odd square started no level of 90 squares");
      break;
    }
  }
}

}  // namespace

BENCHMARK(frame_copy)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(full_frame_kit)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(full_frame_runtime)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(runner_tick)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(level_start_6)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(level_start_90)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(round_trip)->Unit(benchmark::kMicrosecond)->UseManualTime();

BENCHMARK_MAIN();
