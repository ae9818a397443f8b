// Stacking and hit testing, the frame's caption buttons, the window manager's zones and the
// pointer shape.
#include <array>

#include "hit.h"
#include "scenario.h"

namespace rtt {
namespace {

using ::testing::ElementsAre;

// Each handler notes one fixed word in the journal, so the single entry a press leaves names the
// control that took it.
void press_top() {
  note("top");
}
void press_under() {
  note("under");
}
void press_hidden() {
  note("hidden");
}
void press_picture() {
  note("picture");
}
void press_floor() {
  note("floor");
}
// The entry carries the pressed control's own number, so a copy reports itself ("board 11") and
// the source reports "board 3", although all share this handler.
void press_board() {
  note("board " + rt::to_text(rt::event_control().control));
}

// The window, 300 x 200, at 10 px per character (lower case: hidden; = the caption buttons).
// Real child windows: R runner (no handler), B board, and the hidden template board at
// (200, 120). Kit controls from the top down: T top, U under, h hidden, P picture, M mute
// (no handler), F floor; the frame below them all.
//
//        0    50   100  150  200  250  300
//    0   .....................=========
//   20   ..........RRRRRR..............
//   30   ..........RRRRRR...PPPPPPPP...
//   40   ..TTTTTT..RRRRRR...PhhhhhhP...
//   60   ..TTTTTTUURRRRRR...PhhhhhhP...
//   70   ..TTTTTTUURRRRRR...PhhhhhhP...
//   80   ....UUUUUUUU.......PPPPPPPP...
//   90   ....UUUUUUUU..................
//  100   ..............................
//  110   ...............BBBB...........
//  120   FFFFFFFFFFFFFF.BBBB...........
//  130   FFMMMMMMFFFFFF.BBBB...........
//  160   FFMMMMMMFFFFFF.BBBB...........
//  170   FFFFFFFFFFFFFF................
//  190   FFFFFFFFFFFFFF................
const std::array stacking_controls{
    control("runner", rt::Kind::picture_box, {100, 20, 60, 60}),
    control("template", rt::Kind::drawing_board, {200, 120, 60, 50}, press_board, false),
    control("board", rt::Kind::drawing_board, {150, 110, 40, 60}, press_board),
    control("top", rt::Kind::label_ex, {20, 40, 60, 40}, press_top),
    control("under", rt::Kind::label_ex, {40, 60, 80, 40}, press_under),
    control("hidden", rt::Kind::label_ex, {200, 40, 60, 40}, press_hidden, false),
    control("picture", rt::Kind::picture_ex, {190, 30, 80, 60}, press_picture),
    control("mute", rt::Kind::picture_ex, {20, 130, 60, 40}),
    control("frame", rt::Kind::frame_ex, {0, 0, 48, 48}),
    control("floor", rt::Kind::label_ex, {0, 120, 140, 80}, press_floor),
};
// The window starts at (50, 50) with the 300 x 200 size drawn above; every probe below uses window
// coordinates, not screen ones.
const rt::WindowDef stacking_window{"stacking", {50, 50, 300, 200}, nullptr, stacking_controls};

// One press point. An empty expected entry means the press must reach no handler at all, including
// one further down the stack.
struct Probe {
  const char* name;
  int x, y;
  const char* expected;  // the journal entry, or "" when nothing may run
};

class Stacking : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    start(stacking_window);
  }
  // What one press at (x, y) ran.
  std::string press(int x, int y) {
    // Clearing first keeps entries from earlier presses out of the result. The size check fails if
    // one press ran two stacked handlers.
    journal.clear();
    run->press(x, y);
    EXPECT_LE(journal.size(), 1u);
    return journal.empty() ? "" : journal.front();
  }
  void show(rt::ControlRef c) {
    run->run_on_ui([&] { rt::write_property(c, rt::prop::visible, 1); });
  }
  // The rectangle is computed from the window's current size, so callers read it again after a
  // resize or a maximise rather than reusing an old one.
  rt::Rect caption_button(rt::kit::CaptionButton b) const {
    const rt::Rect r = run->window_rect();
    return rt::kit::caption_button_rect({r.width, r.height}, b);
  }
  const rt::detail::Window& internals() const { return *rt::detail::find_window(window()); }
};

TEST_F(Stacking, PressesGoToTheTopmostShownControl) {
  const std::string board = "board " + rt::to_text(ref("board").control);
  const Probe probes[] = {
      {"runner alone, no handler", 110, 30, ""},
      {"runner over the under label", 110, 70, ""},
      {"top alone", 50, 50, "top"},
      {"top over under", 60, 70, "top"},
      {"under alone", 90, 90, "under"},
      {"hidden label over picture", 210, 50, "picture"},
      {"mute (no handler) over floor", 30, 140, ""},
      {"floor alone", 100, 150, "floor"},
      {"board's frame", 151, 111, ""},
      {"board's frame, inner edge", 152, 168, ""},
      {"board's inner area", 170, 140, board.c_str()},
      {"hidden template board", 230, 150, ""},
      {"frame only", 240, 190, ""},
  };
  // Presses stop at the first shown control, even one with no handler. The runner and mute swallow
  // presses meant for under and floor. The board's border band (151, 111) and (152, 168) runs
  // nothing, while its inner area runs the handler. Hidden controls, such as the hidden label and
  // the template board, let the press through to what lies below.
  for (const Probe& p : probes) EXPECT_EQ(press(p.x, p.y), p.expected) << p.name;
}

TEST_F(Stacking, ShownControlTakesThePressItsNeighbourTookBefore) {
  // Once shown, the label above the picture takes the press at (210, 50) that the picture took
  // before.
  show(ref("hidden"));
  EXPECT_EQ(press(210, 50), "hidden");
  // With top's label hidden, the press at (60, 70) falls through to under, which lies below it.
  run->run_on_ui([&] { rt::write_property(ref("top"), rt::prop::label_visible, 0); });
  EXPECT_EQ(press(60, 70), "under");
}

TEST_F(Stacking, CopiesLieDirectlyBelowTheirSourceLaterOnesAboveEarlierOnes) {
  rt::ControlRef first, second;
  run->run_on_ui([&] {
    ASSERT_TRUE(rt::copy_control(ref("board"), first));
    ASSERT_TRUE(rt::copy_control(ref("board"), second));
  });
  std::vector<std::string> order;
  for (const auto& c : rt::inspect::controls(window())) {
    std::string entry = c.name;
    if (c.is_copy) entry.append("*").append(rt::to_text(c.ref.control));
    order.push_back(entry);
  }
  // The listing runs from the top of the stack down. Each copy sits directly below its source, and
  // the newer copy (12) lies above the older (11). The frame comes last, below floor, although it
  // is defined before floor.
  EXPECT_THAT(order, ElementsAre("runner", "template", "board", "board*12", "board*11", "top",
                                 "under", "hidden", "picture", "mute", "floor", "frame"));

  // Copies on the runner, on their source, and on each other.
  run->run_on_ui([&] {
    // The first copy moves into the area of the hidden template. The second moves onto the
    // runner's exact place.
    rt::move_control(first, 200, 100, 60, 60);
    rt::move_control(second, 100, 20, 60, 60);
  });
  show(first);
  show(second);
  // The point (130, 50) lies in both the runner and the second copy. The runner wins, so no
  // handler runs.
  EXPECT_EQ(press(130, 50), "") << "the runner, defined earlier, lies above the copy";
  // The point (210, 110) lies in the first copy (200..260, 100..160) but above the hidden
  // template, which starts at y 120.
  EXPECT_EQ(press(210, 110), "board 11") << "the copy reports itself";
  run->run_on_ui([&] { rt::move_control(second, 150, 110, 40, 60); });
  EXPECT_EQ(press(170, 140), "board 3") << "the source lies above its copies";
  // At (240, 140), the second copy (230..290, 130..190) overlaps the first copy (200..260,
  // 100..160). The press goes to the second copy.
  run->run_on_ui([&] { rt::move_control(second, 230, 130, 60, 60); });
  EXPECT_EQ(press(240, 140), "board 12") << "the later copy lies above the earlier one";
}

TEST_F(Stacking, CaptionButtonActsOnlyOnReleaseOverTheSameButton) {
  const rt::Rect close = caption_button(rt::kit::CaptionButton::close);
  const rt::Rect maximise = caption_button(rt::kit::CaptionButton::maximise);
  // Taking the vertical centre of the close button keeps every probe inside the caption-button
  // row.
  const int cy = close.top + close.height / 2;

  run->mouse_move(close.left + 2, cy);
  EXPECT_EQ(internals().hot_button, rt::kit::CaptionButton::close);
  EXPECT_EQ(rt::detail::caption_button_state(internals(), rt::kit::CaptionButton::close),
            rt::kit::ButtonState::hot);
  run->mouse_move(150, 150);
  EXPECT_FALSE(internals().hot_button.has_value());

  // A button acts only when pressed and released over itself. Here close is pressed but released
  // over maximise, and then maximise is pressed but released over close. So the run must neither
  // finish nor grow past its 300 px width.
  run->mouse_down(close.left + 2, cy);  // pressed, then released elsewhere
  EXPECT_EQ(rt::detail::caption_button_state(internals(), rt::kit::CaptionButton::close),
            rt::kit::ButtonState::pressed);
  run->mouse_up(maximise.left + 2, cy);
  run->mouse_down(maximise.left + 2, cy);  // pressed elsewhere, released over it
  run->mouse_up(close.left + 2, cy);
  ASSERT_FALSE(run->finished());
  EXPECT_EQ(run->window_rect().width, 300);

  run->press(close.left + 2, cy);
  EXPECT_TRUE(run->finished());
}

// Maximising fills the 1920 x 1080 screen at its origin. The client area and the frame control's
// width follow the new size.
TEST_F(Stacking, MaximiseButtonTogglesAndTheClientAreaFollows) {
  const rt::Rect maximise = caption_button(rt::kit::CaptionButton::maximise);
  run->press(maximise.left + 3, maximise.top + 3);
  EXPECT_EQ(run->window_rect(), (rt::Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(rt::client_width({window(), 0}), 1920);
  EXPECT_EQ(rt::client_height({window(), 0}), 1080);
  EXPECT_TRUE(internals().maximized);
  EXPECT_EQ(rt::read_int(ref("frame"), rt::prop::width), 1920);

  // The maximise button moves with the window's right edge, so its rectangle is read again at the
  // new size before it is pressed to restore.
  const rt::Rect restore = caption_button(rt::kit::CaptionButton::maximise);
  run->press(restore.left + 3, restore.top + 3);
  // Restoring centres the window rather than returning it to (50, 50): (1920 - 300) / 2 = 810 and
  // (1080 - 200) / 2 = 440.
  EXPECT_EQ(run->window_rect(), (rt::Rect{810, 440, 300, 200}));
  EXPECT_EQ(rt::client_width({window(), 0}), 300);
  EXPECT_EQ(rt::read_int(ref("board"), rt::prop::left), 150) << "controls keep their places";
}

// The window's own pixels less the one at each corner, in bands from the top.
std::vector<rt::Rect> corners_cut(int width, int height) {
  return {{1, 0, width - 2, 1}, {0, 1, width, height - 2}, {1, height - 1, width - 2, 1}};
}

TEST_F(Stacking, TheFrameShapesTheWindowAtEverySize) {
  EXPECT_EQ(run->shape(), corners_cut(300, 200));
  run->resize(420, 260);
  EXPECT_EQ(run->shape(), corners_cut(420, 260));
  const rt::Rect maximise = caption_button(rt::kit::CaptionButton::maximise);
  run->press(maximise.left + 3, maximise.top + 3);
  EXPECT_EQ(run->shape(), corners_cut(1920, 1080));
  const rt::Rect restore = caption_button(rt::kit::CaptionButton::maximise);
  run->press(restore.left + 3, restore.top + 3);
  // After a maximise and a restore, the shape matches the size the window had before maximising
  // (420 x 260), not its defined size.
  EXPECT_EQ(run->shape(), corners_cut(420, 260));
}

TEST_F(Stacking, WindowManagerZones) {
  using Z = rt::HitZone;
  const struct {
    const char* name;
    int x, y;
    Z zone;
  } probes[] = {
      {"left edge", 2, 100, Z::left},
      {"right edge", 297, 100, Z::right},
      {"top edge", 150, 1, Z::top},
      {"bottom edge", 240, 197, Z::bottom},
      {"top left", 4, 4, Z::top_left},
      {"bottom right", 299, 199, Z::bottom_right},
      {"top right, caption buttons", 298, 2, Z::normal},
      {"caption", 180, 25, Z::caption},
      {"under the caption", 180, 31, Z::normal},
      {"caption over the runner", 120, 25, Z::normal},
      {"edge over the floor label", 1, 150, Z::normal},
      {"outside", -3, 100, Z::normal},
  };
  for (const auto& p : probes) {
    // A zone exists only where no control lies. The caption buttons at (298, 2), the runner child
    // window at (120, 25) and the floor label at (1, 150) all give normal. The caption band ends
    // before y 31.
    EXPECT_EQ(rt::detail::zone_at(window(), p.x, p.y), p.zone) << p.name;
  }
  const rt::Rect maximise = caption_button(rt::kit::CaptionButton::maximise);
  run->press(maximise.left + 3, maximise.top + 3);
  // A maximised window has no resize edges or caption drag, so every probe gives normal.
  for (const auto& p : probes) {
    EXPECT_EQ(rt::detail::zone_at(window(), p.x, p.y), Z::normal) << "maximised: " << p.name;
  }
}

TEST_F(Stacking, PointerShapes) {
  run->mouse_move(50, 50);
  // Until the window is given a pointer of its own, the default arrow shows.
  EXPECT_EQ(run->cursor(), rt::CursorShape::arrow) << "no pointer of the window's own yet";

  static const std::vector<std::uint8_t> cursor = tiny_cursor();
  // Index 0 on the window refers to the window itself, not to one of its controls.
  const rt::ControlRef self{window(), 0};
  run->run_on_ui([&] { rt::write_property(self, rt::prop::pointer, rt::Bytes(cursor)); });
  // The new shape shows without any move. The pointer still rests at (50, 50) over the top label.
  EXPECT_EQ(run->cursor(), rt::CursorShape::game) << "set where the pointer already is";
  const struct {
    int x, y;
    rt::CursorShape shape;
  } probes[] = {
      {110, 30, rt::CursorShape::arrow},       // runner: a child window
      {170, 140, rt::CursorShape::arrow},      // board
      {100, 150, rt::CursorShape::game},       // kit label
      {240, 150, rt::CursorShape::game},       // the frame
      {180, 20, rt::CursorShape::game},        // caption area
      {2, 100, rt::CursorShape::size_we},      // left edge
      {150, 198, rt::CursorShape::size_ns},    // bottom edge
      {2, 2, rt::CursorShape::size_nwse},      // top left
      {298, 198, rt::CursorShape::size_nwse},  // bottom right
  };
  // Child windows keep the arrow. Kit controls, the frame and the caption take the window's
  // pointer, and the edges and corners show sizing shapes.
  for (const auto& p : probes) {
    run->mouse_move(p.x, p.y);
    EXPECT_EQ(run->cursor(), p.shape) << p.x << "," << p.y;
  }
  // A child window moving under a still pointer changes the shape.
  run->mouse_move(240, 150);
  // The runner now covers (220..280, 130..190), which takes in the still pointer at (240, 150).
  // The shape turns to the arrow without any mouse move.
  run->run_on_ui([&] { rt::move_control(ref("runner"), 220, 130, 60, 60); });
  EXPECT_EQ(run->cursor(), rt::CursorShape::arrow);
}

}  // namespace
}  // namespace rtt
