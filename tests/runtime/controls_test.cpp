// Controls: copies from the definition, destruction inside a control's own press, numbered
// properties and what a wrong call does (nothing).
#include <array>
#include <limits>

#include "scenario.h"

namespace rtt {
namespace {

using ::testing::ElementsAre;

// Only picture_b's address is checked later: reading the picture back gives Bytes whose data is
// this array's storage.
const std::array<std::uint8_t, 4> picture_a{1, 2, 3, 4};
const std::array<std::uint8_t, 4> picture_b{5, 6, 7, 8};

// Destroys the pressed square, then waits in a box as the game does after every answer; after
// the box it makes a fresh square, so the handler goes on using the run time.
void press_square() {
  // The ref is kept before the control is destroyed, so that after the box it can be compared with
  // the event control again.
  const rt::ControlRef pressed = rt::event_control();
  note("pressed " + rt::to_text(pressed.control));
  rt::destroy_control(pressed);
  // Any property of a destroyed control reads back as monostate, so this shows whether destruction
  // took effect at once.
  note(std::holds_alternative<std::monostate>(rt::read_property(pressed, rt::prop::tag))
           ? "gone"
           : "still there");
  // The handler blocks here until the test answers the box, and the loop goes on running in the
  // meantime.
  rt::message_box("gone", 0, "box");
  note(rt::event_control() == pressed ? "resumed" : "lost its event control");
  rt::ControlRef next;
  // copy_control fills next only when it succeeds. Copies come back hidden, so the new square is
  // shown to take the next press at the same place.
  if (rt::copy_control(rt::find_control(pressed.window, "square"), next)) {
    rt::write_property(next, rt::prop::visible, 1);
    note("made " + rt::to_text(next.control));
  }
}

void close_own_window() {
  // Control 0 is the window itself. The note shows that the handler still runs to its end after
  // its own window is destroyed.
  rt::destroy_control({rt::event_control().window, 0});
  note("after close");
}

// Definition order sets the ids: clock 1, square 2, caption 3, picture 4, frame 5, runner 6,
// closer 7. Copies are numbered from 8.
const std::array controls_def{
    timer("clock", 0, nullptr),
    control("square", rt::Kind::drawing_board, {10, 10, 40, 30}, press_square, false),
    [] {
      rt::ControlDef c = control("caption", rt::Kind::label_ex, {100, 10, 80, 20});
      c.caption = "defined";
      return c;
    }(),
    [] {
      rt::ControlDef c = control("picture", rt::Kind::picture_ex, {100, 50, 60, 60});
      c.picture = picture_a;
      return c;
    }(),
    control("frame", rt::Kind::frame_ex, {}),
    control("runner", rt::Kind::picture_box, {200, 200, 50, 50}),
    control("closer", rt::Kind::label_ex, {300, 250, 50, 20}, close_own_window),
};
const rt::WindowDef controls_window{"controls", {0, 0, 400, 300}, nullptr, controls_def};

class Controls : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    start(controls_window);
  }
  rt::ControlRef copy(std::string_view name) {
    rt::ControlRef out;
    // A failed copy still returns, with out left as a default ref, and the EXPECT records the
    // failure.
    run->run_on_ui([&] { EXPECT_TRUE(rt::copy_control(ref(name), out)); });
    return out;
  }
  void write(rt::ControlRef c, int property, const rt::Value& v) {
    run->run_on_ui([&] { rt::write_property(c, property, v); });
  }
  // The rect is built from four separate integer reads, in the order left, top, width, height.
  static rt::Rect rect(rt::ControlRef c) {
    return {rt::read_int(c, rt::prop::left), rt::read_int(c, rt::prop::top),
            rt::read_int(c, rt::prop::width), rt::read_int(c, rt::prop::height)};
  }
};

TEST_F(Controls, CopyIsMadeFromTheDefinitionNotTheCurrentState) {
  const rt::ControlRef square = ref("square");
  const rt::ControlRef caption = ref("caption");
  // Place, visibility, colour, tag and caption are all changed first, so the copies can show they
  // ignore them.
  run->run_on_ui([&] {
    rt::move_control(square, 5, 6, 20, 21);
    rt::write_property(square, rt::prop::visible, 1);
    rt::write_property(square, rt::prop::board_colour, rt::make_colour(255, 0, 0));
    rt::write_property(square, rt::prop::tag, std::string("changed"));
    rt::write_property(caption, rt::prop::label_caption, std::string("changed"));
    rt::move_control(caption, 0, 0, 10, 10);
  });
  const rt::ControlRef square_copy = copy("square");
  const rt::ControlRef caption_copy = copy("caption");

  EXPECT_EQ(square_copy, (rt::ControlRef{window(), 8})) << "ids after the definition's 7";
  EXPECT_EQ(caption_copy, (rt::ControlRef{window(), 9}));
  EXPECT_EQ(rect(square_copy), (rt::Rect{10, 10, 40, 30}));
  EXPECT_EQ(rt::read_int(square_copy, rt::prop::visible), 0);
  // The copy has this grey, not the red written to the source.
  EXPECT_EQ(rt::read_int(square_copy, rt::prop::board_colour), rt::make_colour(240, 240, 240));
  EXPECT_EQ(rt::read_text(square_copy, rt::prop::tag), "");
  EXPECT_EQ(rect(caption_copy), (rt::Rect{100, 10, 80, 20}));
  EXPECT_EQ(rt::read_text(caption_copy, rt::prop::label_caption), "defined");
  EXPECT_EQ(ref("square"), square) << "the name still finds the definition's control";
}

// The first copy is moved away before it is copied, so the second copy can only have the square's
// rect from the definition.
TEST_F(Controls, CopyOfACopyIsACopyOfTheSourceStackedBelowTheSource) {
  const rt::ControlRef first = copy("square");
  rt::ControlRef second;
  run->run_on_ui([&] {
    rt::move_control(first, 300, 0, 5, 5);
    ASSERT_TRUE(rt::copy_control(first, second));
  });
  EXPECT_EQ(rect(second), (rt::Rect{10, 10, 40, 30}));
  std::vector<int> children;
  for (const auto& c : rt::inspect::controls(window())) {
    if (c.kind == rt::Kind::drawing_board) children.push_back(c.ref.control);
  }
  // The source board (2) is listed first, then the newest copy, then the older one.
  EXPECT_THAT(children, ElementsAre(2, second.control, first.control));
}

TEST_F(Controls, IdsAreNeverReusedAndOnlyTheDefinitionsControlsCopy) {
  const rt::ControlRef first = copy("square");
  run->run_on_ui([&] { rt::destroy_control(first); });
  // The destroyed copy's id is not handed out again: the next copy gets first + 1.
  EXPECT_EQ(copy("square").control, first.control + 1);

  // A ref that no call would produce shows that failed copies leave out untouched.
  rt::ControlRef out{7, 7};
  run->run_on_ui([&] {
    EXPECT_FALSE(rt::copy_control(first, out)) << "destroyed";
    EXPECT_FALSE(rt::copy_control(ref("frame"), out)) << "one frame per window";
    EXPECT_FALSE(rt::copy_control({window(), 0}, out)) << "the window itself";
  });
  EXPECT_EQ(out, (rt::ControlRef{7, 7})) << "a failed copy leaves the ref alone";
}

TEST_F(Controls, PressedControlDestroyedInItsOwnHandlerWhichThenWaitsInABox) {
  // Copy 8 is made visible and takes the press at (20, 20).
  const rt::ControlRef square = copy("square");
  write(square, rt::prop::visible, 1);
  const int before = rt::inspect::control_count(window());

  // The handler runs until it blocks in the box, so only two notes exist and one box is open.
  run->press(20, 20);
  EXPECT_THAT(journal, ElementsAre("pressed 8", "gone"));
  ASSERT_EQ(rt::inspect::message_boxes().size(), 1u);
  EXPECT_EQ(rt::inspect::control_count(window()), before - 1);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(rt::read_property(square, rt::prop::tag)));

  run->advance(100);  // the loop runs on with the control gone
  // Answering the box resumes the handler, which shows a new copy (9) over the same rect.
  run->answer_box(rt::Key::enter);
  EXPECT_THAT(journal, ElementsAre("pressed 8", "gone", "resumed", "made 9"));

  run->press(20, 20);  // the next square takes the next press
  // The first four entries come from the first press.
  EXPECT_EQ(journal[4], "pressed 9");
  run->answer_box(rt::Key::enter);
}

TEST_F(Controls, HandlerClosingItsOwnWindowEndsTheModalLoad) {
  // (310, 260) lies inside the closer's rect {300, 250, 50, 20}.
  run->press(310, 260);
  EXPECT_THAT(journal, ElementsAre("after close"));
  EXPECT_TRUE(run->finished());
}

TEST_F(Controls, PropertiesReadBackWhatWasWritten) {
  const rt::ControlRef square = ref("square");
  const rt::ControlRef clock = ref("clock");
  const rt::ControlRef picture = ref("picture");
  run->run_on_ui([&] {
    rt::write_property(square, rt::prop::tag, std::string("17"));
    rt::write_property(square, rt::prop::board_colour, rt::make_colour(1, 2, 3));
    rt::write_property(square, rt::prop::disabled, 1);
    rt::write_property(clock, rt::prop::tag, std::string("t"));
    rt::write_property(picture, rt::prop::picture_ex_picture, rt::Bytes(picture_b));
    rt::write_property(picture, rt::prop::picture_ex_visible, 0);
    rt::write_property(ref("caption"), rt::prop::label_visible, 0);
    rt::write_property(square, rt::prop::width, 99);
  });
  EXPECT_EQ(rt::read_text(square, rt::prop::tag), "17");
  // make_colour packs red into the low byte, so (1, 2, 3) reads back as 0x030201.
  EXPECT_EQ(rt::read_int(square, rt::prop::board_colour), 0x030201);
  EXPECT_EQ(rt::read_int(square, rt::prop::disabled), 1);
  EXPECT_EQ(rect(square), (rt::Rect{10, 10, 99, 30}));
  EXPECT_EQ(rt::read_text(clock, rt::prop::tag), "t");
  const rt::Value pic = rt::read_property(picture, rt::prop::picture_ex_picture);
  ASSERT_TRUE(std::holds_alternative<rt::Bytes>(pic));
  EXPECT_EQ(std::get<rt::Bytes>(pic).data(), picture_b.data());
  EXPECT_EQ(rt::read_int(picture, rt::prop::visible), 0) << "5 and 14 are one flag";
  EXPECT_EQ(rt::read_int(ref("caption"), rt::prop::visible), 0) << "5 and 15 are one flag";
  EXPECT_EQ(rect({window(), 0}), (rt::Rect{760, 390, 400, 300})) << "the window's screen rect";
  EXPECT_EQ(rect(ref("frame")), (rt::Rect{0, 0, 400, 300})) << "the frame covers the window";
}

TEST_F(Controls, MoveKeepsWidthOrHeightForMinusOne) {
  const rt::ControlRef runner = ref("runner");
  run->run_on_ui([&] { rt::move_control(runner, -85, 408, -1, 60); });
  // -1 keeps the current size on that axis: the 50 x 50 runner becomes 50 x 60, and then 70 x 60.
  EXPECT_EQ(rect(runner), (rt::Rect{-85, 408, 50, 60}));
  run->run_on_ui([&] { rt::move_control(runner, 1, 2, 70, -1); });
  EXPECT_EQ(rect(runner), (rt::Rect{1, 2, 70, 60}));
}

// A control may be moved anywhere in int range: its far edges saturate instead of wrapping
// round into the window, where it would take presses and repaints that are not its own.
TEST_F(Controls, MovesToTheEndsOfIntRange) {
  constexpr int most = std::numeric_limits<int>::max();
  constexpr int least = std::numeric_limits<int>::min();
  const rt::ControlRef runner = ref("runner"), closer = ref("closer");
  run->run_on_ui([&] { rt::move_control(runner, most - 10, least, 80, most); });
  const rt::Rect far = rect(runner);
  // Left plus width would overflow here, so right() saturates at most, while bottom() is least +
  // most = -1, with no overflow.
  EXPECT_EQ(far, (rt::Rect{most - 10, least, 80, most}));
  EXPECT_EQ(far.right(), most);
  EXPECT_EQ(far.bottom(), -1);
  EXPECT_FALSE(far.contains(0, 0));
  // Over the closing label, reaching past the window on every side: presses there are its own.
  run->run_on_ui([&] { rt::move_control(runner, least + 5, least + 5, most, most); });
  // (least + 5) + most = 4, so the runner ends left of the closer at x 300, and a press at 310
  // cannot reach it.
  EXPECT_EQ(rect(runner).right(), 4);
  // The closer is moved out too, so the press at (310, 255) below hits nothing.
  run->run_on_ui([&] { rt::move_control(closer, most - 1, most - 1, most, most); });
  EXPECT_EQ(rect(closer).right(), most);
  // A shown board out there: hit testing looks at its inside, the frame width in from its edges.
  const rt::ControlRef square = ref("square");
  run->run_on_ui([&] {
    rt::move_control(square, most - 1, most - 1, 40, 30);
    rt::write_property(square, rt::prop::visible, 1);
  });
  // Insetting moves the left and top edges from most - 1 up by 3 and saturates them at most, while
  // the sides shrink by 6: 34 x 24.
  EXPECT_EQ(rect(square).inset(3), (rt::Rect{most, most, 34, 24}));
  // A negative inset grows the rect: the left edge clamps at least instead of wrapping, and the
  // top edge goes to -3.
  EXPECT_EQ((rt::Rect{least, 0, 10, 10}).inset(-3), (rt::Rect{least, -3, 16, 16}));
  run->press(310, 255);
  run->press(20, 20);
  EXPECT_THAT(journal, ::testing::IsEmpty()) << "the label and the board are far away now";
}

// Every call below is wrong in one way; none may change anything.
TEST_F(Controls, WrongCallsChangeNothing) {
  const int w = window();
  const rt::ControlRef square = ref("square"), caption = ref("caption"), clock = ref("clock");
  const rt::ControlRef picture = ref("picture");
  const std::vector<std::uint8_t> not_a_cursor{0, 0, 2, 0, 1, 0, 9};
  // The snapshot records each control's place and visibility, a few property values, the window's
  // pointer and the control count, to compare before and after.
  const auto snapshot = [&] {
    std::vector<std::string> s;
    for (const auto& c : rt::inspect::controls(w)) {
      s.push_back(c.name + " " + std::to_string(c.rect.left) + "," + std::to_string(c.rect.top) +
                  " " + std::to_string(c.rect.width) + "x" + std::to_string(c.rect.height) +
                  (c.visible ? " shown" : " hidden"));
    }
    s.push_back(rt::read_text(caption, rt::prop::label_caption));
    s.push_back(rt::read_text(square, rt::prop::tag));
    s.push_back(std::to_string(rt::read_int(clock, rt::prop::timer_period)));
    s.push_back(std::to_string(rt::read_int({w, 0}, rt::prop::pointer)));
    s.push_back(std::to_string(rt::inspect::control_count(w)));
    return s;
  };
  const auto before = snapshot();
  // presents counts repaints, so it catches a wrong call that redraws without changing anything.
  const int presents = run->presents();
  run->run_on_ui([&] {
    rt::write_property(caption, rt::prop::label_caption, 5);               // int for text
    rt::write_property(clock, rt::prop::timer_period, std::string("30"));  // text for int
    rt::write_property(square, rt::prop::tag, 12);                         // int for text
    rt::write_property(picture, rt::prop::picture_ex_picture, std::string("x"));
    rt::write_property(square, rt::prop::visible, rt::Value{});             // none
    rt::write_property(caption, rt::prop::board_colour, 7);                 // not a board
    rt::write_property(square, rt::prop::label_caption, std::string("x"));  // 8 on a board
    rt::write_property(clock, rt::prop::left, 3);                           // a timer has no place
    rt::write_property(clock, rt::prop::visible, 1);
    rt::write_property({w, 0}, rt::prop::timer_period, 30);                  // not a timer
    rt::write_property({w, 0}, rt::prop::width, 10);                         // read-only
    rt::write_property({w, 0}, rt::prop::pointer, rt::Bytes(not_a_cursor));  // no cursor
    rt::write_property({w, 0}, rt::prop::pointer, std::string("x"));
    rt::write_property({w, 999}, rt::prop::tag, std::string("x"));    // unknown control
    rt::write_property({w + 9, 1}, rt::prop::tag, std::string("x"));  // unknown window
    // A default ref names no window.
    rt::write_property({}, rt::prop::visible, 1);
    // The property numbers are out of range on both sides.
    rt::write_property(square, -1, 1);
    rt::write_property(square, 1000, 1);
    rt::move_control(clock, 1, 1, 1, 1);
    rt::move_control(ref("frame"), 1, 1, 1, 1);
    rt::move_control({w, 999}, 1, 1, 1, 1);
    rt::destroy_control({w, 999});
    rt::destroy_control({w + 9, 0});
  });
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(run->presents(), presents) << "nothing was repainted";

  // Each pair reads back as monostate: a property its kind lacks, an unknown control or window, or
  // an unknown number.
  const struct {
    rt::ControlRef ref;
    int property;
  } missing[] = {{clock, rt::prop::left},
                 {clock, rt::prop::visible},
                 {caption, rt::prop::board_colour},
                 {square, rt::prop::label_caption},
                 {picture, rt::prop::label_visible},
                 {{w, 0}, rt::prop::visible},
                 {{w, 999}, rt::prop::tag},
                 {{w + 9, 0}, rt::prop::width},
                 {square, 1000}};
  for (const auto& m : missing) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rt::read_property(m.ref, m.property)))
        << m.ref.window << ":" << m.ref.control << " property " << m.property;
  }
  // read_int and read_text fall back to 0 and "" when the value is missing.
  EXPECT_EQ(rt::read_int(square, rt::prop::label_caption), 0);
  EXPECT_EQ(rt::read_text(square, rt::prop::width), "");
  EXPECT_EQ(rt::client_width({w + 9, 0}), 0);
}

TEST_F(Controls, FindControlByName) {
  // An empty name finds the window itself, as control 0. An unknown name or window gives a default
  // ref.
  EXPECT_EQ(rt::find_control(window(), ""), (rt::ControlRef{window(), 0}));
  EXPECT_EQ(rt::find_control(window(), "caption"), (rt::ControlRef{window(), 3}));
  EXPECT_EQ(rt::find_control(window(), "nothing"), rt::ControlRef{});
  EXPECT_EQ(rt::find_control(window() + 1, "caption"), rt::ControlRef{});
}

TEST(TextAndColour, PlainDecimalAndLowBytes) {
  EXPECT_EQ(rt::to_text(0), "0");
  EXPECT_EQ(rt::to_text(-45), "-45");
  // A value above the 32-bit range prints in full.
  EXPECT_EQ(rt::to_text(9'000'000'000), "9000000000");
  // Only the low byte of each part is kept, so 0x1FF becomes 0xFF and 0x103 becomes 3. Red fills
  // bits 0 to 7, green 8 to 15 and blue 16 to 23.
  EXPECT_EQ(rt::make_colour(0x1FF, 2, 0x103), 0xFF | 2 << 8 | 3 << 16);
}

}  // namespace
}  // namespace rtt
