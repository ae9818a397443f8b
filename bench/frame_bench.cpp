// The frame pipeline, each figure meant to be read against another of the same run:
//   frame_copy          the floor: one whole 635 x 650 ARGB32 frame copied
//   full_frame_kit      the start screen painted whole by the kit, caches warm
//   full_frame_runtime  the same through the run time, hand-over to the program thread included
//   quip_label          a new quip painted: its layout, glow and text rendered afresh, as every
//                       5 s on an idle start screen
//   runner_tick         30 ms of virtual time during a runner run: its old and new place repainted
//   runner_copies       the runner's copies at the sizes of a run made again, on every thread, as
//                       at each level once an idle gave them back (for reading)
//   level_start_6/90    from the press to the presented frame of a level with 6 / 90 squares
//   round_trip          the program thread's share of a hand-over: woken, one loop turn, idle again
// The headless figures are timed from the press (or the step of the clock) until the program is
// idle again, which is after its repaint and present.
// Every figure is the CPU time of the thread doing the work (the program's thread for the
// headless ones), not wall time: on a shared, loaded machine the wall time of a hand-over between
// two threads is mostly the scheduler's, and the hand-over itself is the headless back end's, not
// the game's. The program is one thread and never waits on I/O in these steps.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "assets/pictures.h"
#include "assets/texts.h"
#include "kit/kit.h"
#include "kit/kit_detail.h"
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

// The CPU clock of one thread.
class CpuClock {
 public:
  static CpuClock this_thread() { return CpuClock(CLOCK_THREAD_CPUTIME_ID); }
  // Every thread of the process.
  static CpuClock process() { return CpuClock(CLOCK_PROCESS_CPUTIME_ID); }
  // The thread the program of `run` runs on.
  static CpuClock program_of(rt::HeadlessRun& run) {
    clockid_t id = CLOCK_THREAD_CPUTIME_ID;
    run.run_on_ui([&id] { pthread_getcpuclockid(pthread_self(), &id); });
    return CpuClock(id);
  }

  // CPU time the thread spends while `step` runs.
  double seconds_of(const std::function<void()>& step) const {
    const double start = now();
    step();
    return now() - start;
  }

 private:
  explicit CpuClock(clockid_t id) : id_(id) {}
  double now() const {
    timespec t{};
    clock_gettime(id_, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  clockid_t id_;
};

rt::Rect rect_of(rt::ControlRef c) {
  return {rt::read_int(c, rt::prop::left), rt::read_int(c, rt::prop::top),
          rt::read_int(c, rt::prop::width), rt::read_int(c, rt::prop::height)};
}

Point centre(const rt::Rect& r) {
  return {r.left + r.width / 2, r.top + r.height / 2};
}

void press(rt::HeadlessRun& run, Point p) {
  run.press(p.x, p.y);
}

Point odd_square() {
  const ui::GameState& s = ui::game_state();
  return centre(rect_of(s.squares.at(static_cast<std::size_t>(s.odd_index) - 1)));
}

// ---- The floor ---------------------------------------------------------------------------------

void frame_copy(benchmark::State& st) {
  const std::size_t words = static_cast<std::size_t>(frame_width) * frame_height;
  std::vector<std::uint32_t> from(words, 0xff808080u), to(words, 0);
  const CpuClock clock = CpuClock::this_thread();
  for (auto _ : st) {
    st.SetIterationTime(clock.seconds_of([&] {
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

// The start screen as the run time paints it: the frame (which replaces every pixel under it),
// then every shown control bottom-up, the kit's first and the child windows above them.
void paint_start_screen(cairo_t* cr, const rt::WindowDef& def, std::string_view quip) {
  const rt::Rect window{0, 0, frame_width, frame_height};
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
    const CpuClock clock = CpuClock::this_thread();
    for (auto _ : st) {
      st.SetIterationTime(clock.seconds_of([&] { paint_start_screen(cr.get(), def, quip); }));
    }
  }
  rt::kit::shutdown();
}

// A quip never painted before. Captions cycle through every quip at two widths, more than the
// kit's text cache holds, so each round renders anew.
void quip_label(benchmark::State& st) {
  rt::kit::init();
  {
    const std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame_width, frame_height));
    const std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
    const rt::ControlDef* label = nullptr;
    for (const rt::ControlDef& c : ui::main_window().controls) {
      if (c.name == "标签EX1") label = &c;
    }
    if (!label) {
      st.SkipWithError("no quip label in the window definition");
      rt::kit::shutdown();
      return;
    }
    const std::size_t quips = assets::text::quips.size();
    std::size_t n = 0;
    const CpuClock clock = CpuClock::this_thread();
    for (auto _ : st) {
      rt::Rect rect = label->rect;
      rect.width += static_cast<int>(n / quips % 2);
      const std::string_view quip = assets::text::quips[n % quips];
      ++n;
      st.SetIterationTime(
          clock.seconds_of([&] { rt::kit::paint_label(cr.get(), rect, quip, label->text); }));
    }
  }
  rt::kit::shutdown();
}

// ---- The run time on the headless back end -----------------------------------------------------

void full_frame_runtime(benchmark::State& st) {
  rt::HeadlessRun run(ui::program_main);
  const CpuClock clock = CpuClock::program_of(run);
  const rt::ControlRef frame = rt::find_control(run.main_window(), "窗口EX1");
  // Hidden and shown again within one handler: the whole window is dirty, nothing else changes.
  const auto dirty_everything = [frame] {
    rt::write_property(frame, rt::prop::visible, 0);
    rt::write_property(frame, rt::prop::visible, 1);
  };
  const rt::Rect whole{0, 0, frame_width, frame_height};
  for (auto _ : st) {
    st.SetIterationTime(clock.seconds_of([&] { run.run_on_ui(dirty_everything); }));
    if (run.last_present() != whole) {
      st.SkipWithError("the whole window was not presented");
      break;
    }
  }
}

void round_trip(benchmark::State& st) {
  rt::HeadlessRun run(ui::program_main);
  const CpuClock clock = CpuClock::program_of(run);
  for (auto _ : st) {
    st.SetIterationTime(clock.seconds_of([&] { run.run_on_ui([] {}); }));
  }
}

void runner_tick(benchmark::State& st) {
  rt::HeadlessRun run(ui::program_main);
  const CpuClock clock = CpuClock::program_of(run);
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
    st.SetIterationTime(clock.seconds_of([&] { run.advance(30); }));
    // Untimed: in the game the next tick comes 30 ms later, by when the workers have made the
    // copies that a new run set them making (runner_copies has their cost).
    run.run_on_ui([] { rt::kit::detail::finish_coming_pictures(); });
  }
}

void runner_copies(benchmark::State& st) {
  rt::HeadlessRun run(ui::program_main);
  const rt::ControlRef runner = rt::find_control(run.main_window(), "图片框1跑男");
  const rt::ControlRef grow = rt::find_control(run.main_window(), "时钟2");
  const rt::ControlRef leave = rt::find_control(run.main_window(), "时钟3");
  // The sizes one run shows, from the game itself, in their order.
  std::vector<rt::Rect> sizes;
  press(run, yellow_button);
  while (rt::inspect::timer_running(grow) || rt::inspect::timer_running(leave)) {
    run.advance(30);
    const rt::Rect r = rect_of(runner);
    if (std::none_of(sizes.begin(), sizes.end(), [&r](const rt::Rect& s) {
          return s.width == r.width && s.height == r.height;
        })) {
      sizes.push_back({0, 0, r.width, r.height});
    }
  }
  if (sizes.size() < 2) {
    st.SkipWithError("no run of the runner");
    return;
  }
  const std::unique_ptr<cairo_surface_t, SurfaceDeleter> target(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 400));
  const std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(target.get()));
  const auto paint = [&](const rt::Rect& r) {
    rt::kit::paint_picture_box(cr.get(), r, assets::runner());
  };
  const CpuClock clock = CpuClock::process();
  for (auto _ : st) {
    run.run_on_ui([&] {
      for (const rt::Rect& r : sizes) paint(r);
      rt::kit::detail::drop_picture_box_copies();
      st.SetIterationTime(clock.seconds_of([&] {
        for (const rt::Rect& r : sizes) paint(r);
        rt::kit::detail::finish_coming_pictures();
      }));
    });
  }
}

void level_start_6(benchmark::State& st) {
  rt::HeadlessRun run(ui::program_main);
  const CpuClock clock = CpuClock::program_of(run);
  for (auto _ : st) {
    const int presents = run.presents();
    st.SetIterationTime(
        clock.seconds_of([&] { run.mouse_down(yellow_button.x, yellow_button.y); }));
    run.mouse_up(yellow_button.x, yellow_button.y);
    if (ui::game_state().cell_count != 6 || run.presents() == presents) {
      st.SkipWithError("the press started no level of 6 squares");
      break;
    }
  }
}

void level_start_90(benchmark::State& st) {
  rt::HeadlessRun run(ui::program_main);
  const CpuClock clock = CpuClock::program_of(run);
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
    st.SetIterationTime(clock.seconds_of([&] { run.mouse_down(p.x, p.y); }));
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
BENCHMARK(quip_label)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(full_frame_runtime)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(runner_tick)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(runner_copies)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(level_start_6)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(level_start_90)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(round_trip)->Unit(benchmark::kMicrosecond)->UseManualTime();

BENCHMARK_MAIN();
