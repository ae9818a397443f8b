// The run time under a sequence of operations decoded from the input: property reads and writes
// of every type on live, destroyed and made-up controls, copies, destroys, moves with any
// numbers, timer periods, virtual time, input of every kind, message boxes and resizes, all on
// the headless back end with a small window of every control kind. Handlers bound in that window
// act on their own control (destroy it, copy it, move it, open a box) as the input says.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "assets/pictures.h"
#include "runtime/headless.h"
#include "runtime/inspect.h"
#include "runtime/runtime.h"
#include "runtime/window_def.h"

namespace {

// What the handlers do, one byte per call, from the input. Touched only on the program thread,
// while the fuzzer's thread waits for it.
struct Script {
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
  std::uint8_t next() { return bytes.empty() ? 0 : bytes[at++ % bytes.size()]; }
};
Script script;

constexpr int deepest_boxes = 3;
constexpr int most_controls = 48;

void act(rt::ControlRef self) {
  const std::uint8_t b = script.next();
  switch (b % 10) {
    case 0:
      rt::destroy_control(self);
      return;
    case 1: {
      // Bounded: a timer that copies itself at every tick doubles the timers at every period.
      rt::ControlRef copy;
      if (rt::inspect::control_count(self.window) < most_controls) rt::copy_control(self, copy);
      return;
    }
    case 2:
      rt::move_control(self, b - 128, b * 3, b, b / 2);
      return;
    case 3:
      if (rt::inspect::message_boxes().size() < deepest_boxes) rt::message_box("box", 0, "fuzz");
      return;
    case 4:
      rt::write_property(self, rt::prop::visible, b & 1);
      return;
    case 5:
      rt::write_property(self, rt::prop::timer_period, static_cast<int>(b) - 100);
      return;
    case 6:
      rt::write_property(self, rt::prop::label_caption, std::string(b % 40, 'x'));
      return;
    case 7:
      rt::destroy_control({self.window, 0});  // the whole window, from inside its own event
      return;
    default:
      return;
  }
}

void on_event() {
  act(rt::event_control());
}

constexpr rt::TextStyle text_style{
    "宋体", 14, {0, 0, 0, 254}, true, {255, 255, 255, 235}, rt::Align::centre, true};

std::array<rt::ControlDef, 9> make_controls() {
  auto def = [](std::string_view name, rt::Kind kind, rt::Rect rect, bool visible) {
    rt::ControlDef d;
    d.name = name;
    d.kind = kind;
    d.rect = rect;
    d.visible = visible;
    d.handler = on_event;
    return d;
  };
  rt::ControlDef fast = def("fast", rt::Kind::timer, {}, false);
  fast.period = 30;
  rt::ControlDef slow = def("slow", rt::Kind::timer, {}, false);
  slow.period = 0;
  rt::ControlDef box = def("box", rt::Kind::picture_box, {-20, 40, 80, 88}, true);
  box.picture = assets::heart_broken();
  rt::ControlDef label = def("label", rt::Kind::label_ex, {20, 60, 200, 40}, true);
  label.caption = "标签";
  label.text = text_style;
  rt::ControlDef picture = def("picture", rt::Kind::picture_ex, {100, 100, 60, 60}, true);
  picture.picture = assets::heart_full();
  picture.panel = rt::Panel::curved;
  rt::ControlDef plain = def("plain", rt::Kind::picture_ex, {150, 20, 40, 40}, true);
  plain.picture = assets::button_cyan();
  plain.panel = rt::Panel::grey;
  rt::ControlDef frame = def("frame", rt::Kind::frame_ex, {}, true);
  frame.caption = "fuzz";
  frame.text = text_style;
  frame.picture = assets::panel_grey();  // small: each new window size scales it again
  frame.icon = assets::window_icon();
  frame.handler = nullptr;
  rt::ControlDef board = def("board", rt::Kind::drawing_board, {60, 150, 48, 38}, false);
  rt::ControlDef shown_board = def("shown_board", rt::Kind::drawing_board, {10, 200, 30, 30}, true);
  return {fast, box, label, slow, picture, plain, frame, board, shown_board};
}

void on_created() {
  act(rt::event_control());
}

const rt::WindowDef& fuzz_window() {
  static const std::array<rt::ControlDef, 9> controls = make_controls();
  static const rt::WindowDef def{"fuzz", {0, 0, 320, 240}, on_created, controls};
  return def;
}

// A bare window that keeps the program running while fuzz windows come and go.
const rt::WindowDef anchor_window{"anchor", {0, 0, 40, 30}, nullptr, {}};

int fuzz_program() {
  rt::start_runtime();
  rt::load_window(anchor_window, {}, true);
  return 0;
}

// Never destroyed: at exit the program thread waits, idle, while the statics it used go; joining
// it then would run its shut-down over them.
rt::HeadlessRun* run = nullptr;

// The headless back end keeps every window it was asked to open, with its last frame, until the
// run ends; a fresh run now and then keeps that from filling the memory.
constexpr int inputs_per_run = 256;
int inputs_in_run = 0;

rt::HeadlessRun& program() {
  if (!run || run->finished() || inputs_in_run == inputs_per_run) {
    delete run;
    run = new rt::HeadlessRun(fuzz_program);
    inputs_in_run = 0;
  }
  ++inputs_in_run;
  return *run;
}

// One input: a fuzz window, the operations, then the window and every box closed again.
class Session {
 public:
  explicit Session(FuzzedDataProvider& in) : in_(in), run_(program()) {
    script.bytes = in_.ConsumeBytes<std::uint8_t>(in_.ConsumeIntegralInRange<int>(0, 16));
    script.at = 0;
    run_.run_on_ui([this] { window_ = rt::load_window(fuzz_window(), {}, false); });
  }
  ~Session() {
    // Boxes first: the creation handler may still wait in one, and load_window return only then.
    close_boxes();
    run_.run_on_ui([this] { rt::destroy_control({window_, 0}); });
    close_boxes();
    run_.advance(1);
    last_window = window_;
    script.bytes.clear();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void step() {
    switch (in_.ConsumeIntegralInRange<int>(0, 17)) {
      case 0:
        read(pick_ref(), pick_property());
        return;
      case 1:
        write(pick_ref(), pick_property(), rt::Value{pick_int()});
        return;
      case 2:
        write(pick_ref(), pick_property(), rt::Value{in_.ConsumeRandomLengthString(64)});
        return;
      case 3:
        write(pick_ref(), pick_property(), rt::Value{pick_bytes()});
        return;
      case 4: {
        const rt::ControlRef source = pick_ref();
        run_.run_on_ui([&] {
          rt::ControlRef copy;
          if (rt::copy_control(source, copy)) copies_.push_back(copy);
        });
        return;
      }
      case 5: {
        const rt::ControlRef victim = pick_ref();
        if (victim.window == anchor_id) return;  // the program would end
        run_.run_on_ui([&] { rt::destroy_control(victim); });
        return;
      }
      case 6: {
        const rt::ControlRef c = pick_ref();
        const int l = pick_int(), t = pick_int(), w = pick_size(), h = pick_size();
        run_.run_on_ui([&] { rt::move_control(c, l, t, w, h); });
        return;
      }
      case 7: {
        const rt::ControlRef timer = pick_ref();
        const int period =
            in_.ConsumeBool() ? in_.ConsumeIntegralInRange<int>(-5, 100) : pick_int();
        write(timer, rt::prop::timer_period, rt::Value{period});
        return;
      }
      case 8:
        // Every tick is a loop turn: a 1 ms timer over a long time is merely slow.
        run_.advance(in_.ConsumeBool() ? in_.ConsumeIntegralInRange<int>(0, 100)
                                       : in_.ConsumeIntegralInRange<int>(0, 20'000));
        return;
      case 9:
        mouse();
        return;
      case 10: {
        const rt::Key key =
            in_.PickValueInArray({rt::Key::escape, rt::Key::enter, rt::Key::space, rt::Key::other});
        run_.key(key, pick_target());
        return;
      }
      case 11:
        run_.request_close(pick_target());
        return;
      case 12:
        // The run time keeps an image of the window's size, and the back end a copy: sizes stay
        // small enough to keep the fuzzer fast (the soak goes to 2000 x 1500, the extremes test
        // to 8000 x 8000), negative and zero ones included.
        run_.resize(in_.ConsumeIntegralInRange<int>(-10, 1000),
                    in_.ConsumeIntegralInRange<int>(-10, 1000), target_window());
        return;
      case 13: {
        const std::string text = in_.ConsumeRandomLengthString(200);
        const std::string title = in_.ConsumeRandomLengthString(40);
        if (boxes().size() >= deepest_boxes) return;
        // By value: the call may still wait in its box when this returns.
        run_.run_on_ui([text, title] { rt::message_box(text, 0, title); });
        return;
      }
      case 14:
        answer_box();
        return;
      case 15:
        run_.run_on_ui([this] {
          for (const int w : {window_, anchor_id, last_window}) {
            for (const rt::inspect::ControlInfo& c : rt::inspect::controls(w)) {
              (void)rt::inspect::timer_running(c.ref);
            }
            (void)rt::inspect::control_count(w);
            (void)rt::client_width({w, 0});
            (void)rt::client_height({w, 0});
          }
        });
        return;
      case 16: {
        const std::string name = in_.ConsumeRandomLengthString(16);
        run_.run_on_ui([&] {
          if (const rt::ControlRef found = rt::find_control(window_, name); found.control != 0) {
            copies_.push_back(found);
          }
        });
        return;
      }
      default: {
        const int lo = pick_int(), hi = pick_int();
        run_.run_on_ui([&] {
          const int r = rt::random_int(lo, hi);
          if (lo <= hi && (r < lo || r > hi)) std::abort();
          (void)rt::make_colour(lo, hi, r);
        });
        return;
      }
    }
  }

 private:
  static constexpr int anchor_id = 1;
  static constexpr int no_window = 1 << 30;

  // Each box ends a nested loop; a handler waiting there then goes on, and may open another.
  void close_boxes() {
    for (int guard = 0; guard < 64 && !boxes().empty(); ++guard) run_.close_box();
    if (!boxes().empty()) std::abort();  // boxes that never close: a loop gone wrong
  }

  // While the creation handler waits in a box, load_window has not yet said the window's id.
  int target_window() const { return window_ != 0 ? window_ : no_window; }

  std::vector<rt::inspect::MessageBoxInfo> boxes() {
    std::vector<rt::inspect::MessageBoxInfo> out;
    run_.run_on_ui([&] { out = rt::inspect::message_boxes(); });
    return out;
  }

  // Live, destroyed, copied and made-up controls; the anchor window is left alone.
  rt::ControlRef pick_ref() {
    switch (in_.ConsumeIntegralInRange<int>(0, 5)) {
      case 0:
        return {window_, 0};
      case 1:
        if (!copies_.empty()) {
          return copies_[in_.ConsumeIntegralInRange<std::size_t>(0, copies_.size() - 1)];
        }
        [[fallthrough]];
      case 2:
      case 3:
        return {window_, in_.ConsumeIntegralInRange<int>(1, 40)};
      case 4:
        return {last_window, in_.ConsumeIntegralInRange<int>(0, 12)};
      default: {
        const rt::ControlRef r{in_.ConsumeIntegral<std::int32_t>(),
                               in_.ConsumeIntegral<std::int32_t>()};
        return r.window == anchor_id ? rt::ControlRef{window_ + 1000, r.control} : r;
      }
    }
  }

  int pick_property() {
    return in_.ConsumeBool() ? in_.ConsumeIntegralInRange<int>(0, 16) : pick_int();
  }

  int pick_int() {
    switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        return in_.ConsumeIntegralInRange<int>(-2, 2);
      case 1:
        return in_.ConsumeIntegralInRange<int>(-1000, 1000);
      case 2:
        return in_.PickValueInArray({INT32_MIN, INT32_MIN + 1, -65536, 65536, INT32_MAX - 1,
                                     INT32_MAX, 1 << 30, -(1 << 30)});
      default:
        return in_.ConsumeIntegral<std::int32_t>();
    }
  }

  // Control sizes: the kit draws a control whole, so a picture box's size is its memory.
  int pick_size() {
    return in_.ConsumeBool() ? in_.ConsumeIntegralInRange<int>(-3, 2000) : pick_int();
  }

  // The run time keeps the span, so the bytes stay alive until the window has gone.
  rt::Bytes pick_bytes() {
    switch (in_.ConsumeIntegralInRange<int>(0, 4)) {
      case 0:
        return assets::heart_broken();
      case 1:
        return assets::pointer();
      case 2: {
        const rt::Bytes whole = assets::button_magenta();
        return whole.first(in_.ConsumeIntegralInRange<std::size_t>(0, whole.size()));
      }
      case 3:
        return {};
      default:
        held_.push_back(in_.ConsumeBytes<std::uint8_t>(in_.ConsumeIntegralInRange(0, 512)));
        return held_.back();
    }
  }

  int pick_target() {
    if (in_.ConsumeBool()) return target_window();
    const std::vector<rt::inspect::MessageBoxInfo> open = boxes();
    if (!open.empty() && in_.ConsumeBool()) return open.back().window;
    return in_.ConsumeBool() && last_window != 0 ? last_window : no_window;
  }

  void read(rt::ControlRef c, int property) {
    run_.run_on_ui([&] {
      (void)rt::read_property(c, property);
      (void)rt::read_text(c, property);
      (void)rt::read_int(c, property);
    });
  }

  void write(rt::ControlRef c, int property, const rt::Value& value) {
    if (c.window == anchor_id) return;
    run_.run_on_ui([&] { rt::write_property(c, property, value); });
  }

  void mouse() {
    const int target = pick_target();
    const int x = in_.ConsumeIntegralInRange<int>(-50, 3050);
    const int y = in_.ConsumeIntegralInRange<int>(-50, 3050);
    switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        run_.press(x, y, target);
        return;
      case 1:
        run_.mouse_down(x, y, target);
        return;
      case 2:
        run_.mouse_up(x, y, target);
        return;
      default:
        run_.mouse_move(x, y, target);
        return;
    }
  }

  void answer_box() {
    if (boxes().empty()) return;
    switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        run_.answer_box(in_.PickValueInArray({rt::Key::enter, rt::Key::escape, rt::Key::space}));
        return;
      case 1:
        run_.close_box();
        return;
      default:
        run_.click_box_button();
        return;
    }
  }

  static inline int last_window = 0;

  FuzzedDataProvider& in_;
  rt::HeadlessRun& run_;
  int window_ = 0;
  std::vector<rt::ControlRef> copies_;
  std::deque<std::vector<std::uint8_t>> held_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  program();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Session session(in);
  for (int ops = 0; ops < 200 && in.remaining_bytes() > 0; ++ops) session.step();
  return 0;
}
