// Retained, incremental painting: what a change repaints and presents, and what the frames show.
#include <array>
#include <functional>

#include "assets/pictures.h"
#include "kit/kit_detail.h"
#include "scenario.h"

namespace rtt {
namespace {

// Every run's first window is window 1.
rt::ControlRef named(std::string_view name) {
  // The step lambdas below are captureless and so cannot call the fixture's ref; this helper looks
  // controls up in window 1 directly.
  return rt::find_control(1, name);
}

// The frame checks read red as (255, 0, 0, 255) and blue as (0, 0, 255, 255).
const rt::Colour red = 0x0000FF;
const rt::Colour blue = 0xFF0000;
// The window's own background colour wherever no control draws.
const rt::Rgba face{240, 240, 240, 255};

// Two boards overlapping (front, defined first, on top), a hidden one, and two kit controls,
// the panel partly under the back board.
const std::array paint_controls{
    control("front", rt::Kind::drawing_board, {100, 10, 40, 40}),
    control("back", rt::Kind::drawing_board, {120, 30, 40, 40}),
    control("ghost", rt::Kind::drawing_board, {10, 60, 30, 30}, nullptr, false),
    [] {
      // The lambda sets fields that control() does not take.
      rt::ControlDef c = control("label", rt::Kind::label_ex, {10, 10, 50, 20});
      c.caption = "a";
      return c;
    }(),
    [] {
      rt::ControlDef c = control("panel", rt::Kind::picture_ex, {130, 50, 60, 40});
      c.panel = rt::Panel::grey;
      return c;
    }(),
};
const rt::WindowDef paint_window{"paint", {0, 0, 200, 100}, nullptr, paint_controls};

class Painting : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    start(paint_window);
    // Colours are set on the UI thread after start. The hidden ghost gets one too, so that "shown"
    // later paints a known colour.
    run->run_on_ui([&] {
      rt::write_property(ref("front"), rt::prop::board_colour, red);
      rt::write_property(ref("back"), rt::prop::board_colour, blue);
      rt::write_property(ref("ghost"), rt::prop::board_colour, 0x00FF00);
    });
  }
  // Takes a fresh frame on every call, so it sees changes made after earlier reads.
  rt::Rgba pixel(int x, int y) const { return run->frame().rgba(x, y); }
};

TEST_F(Painting, FramesShowTheStackingBottomUp) {
  const rt::Image frame = run->frame();
  ASSERT_EQ(frame.width, 200);
  ASSERT_EQ(frame.height, 100);
  EXPECT_EQ(frame.rgba(190, 95), face) << "the window's own background";
  // (130, 40) lies in both front (100..140 x 10..50) and back (120..160 x 30..70). Red there means
  // the board defined first is on top.
  EXPECT_EQ(frame.rgba(130, 40), (rt::Rgba{255, 0, 0, 255})) << "front over back";
  // (150, 60) lies in back and in the panel (130..190 x 50..90); back wins.
  EXPECT_EQ(frame.rgba(150, 60), (rt::Rgba{0, 0, 255, 255})) << "back over the kit's panel";
  EXPECT_NE(frame.rgba(180, 80), face) << "the panel itself shows";
  EXPECT_EQ(frame.rgba(25, 75), face) << "a hidden board is not drawn";

  // -1, -1 keep the size, so front now covers 0..40 x 60..100 and overlaps the hidden ghost at
  // (20, 80).
  run->run_on_ui([&] { rt::move_control(ref("front"), 0, 60, -1, -1); });
  EXPECT_EQ(pixel(130, 40), (rt::Rgba{0, 0, 255, 255})) << "back shows where front was";
  EXPECT_EQ(pixel(110, 20), face);
  EXPECT_EQ(pixel(20, 80), (rt::Rgba{255, 0, 0, 255})) << "front over the hidden ghost";
}

TEST_F(Painting, EachChangePresentsOnlyWhatItTouches) {
  const rt::Rect none{};
  const struct {
    const char* what;
    std::function<void()> change;
    rt::Rect presented;  // empty: nothing presented
  } steps[] = {
      {"same caption", [] { rt::write_property(named("label"), 8, std::string("a")); }, none},
      {"new caption",
       [] { rt::write_property(named("label"), 8, std::string("b")); },
       {10, 10, 50, 20}},
      {"same place", [] { rt::move_control(named("label"), 10, 10, 50, 20); }, none},
      {"moved", [] { rt::move_control(named("label"), 20, 12, -1, -1); }, {10, 10, 60, 22}},
      {"same colour", [] { rt::write_property(named("front"), rt::prop::board_colour, red); },
       none},
      {"new colour",
       [] { rt::write_property(named("front"), rt::prop::board_colour, blue); },
       {100, 10, 40, 40}},
      {"hidden board's colour",
       [] { rt::write_property(named("ghost"), rt::prop::board_colour, red); }, none},
      {"shown", [] { rt::write_property(named("ghost"), rt::prop::visible, 1); }, {10, 60, 30, 30}},
      {"shown again", [] { rt::write_property(named("ghost"), rt::prop::visible, 1); }, none},
      {"tag", [] { rt::write_property(named("back"), 4, std::string("t")); }, none},
      {"destroyed", [] { rt::destroy_control(named("back")); }, {120, 30, 40, 40}},
      {"two changes, one present",
       [] {
         rt::move_control(named("front"), 0, 0, 10, 10);
         rt::write_property(named("ghost"), rt::prop::visible, 0);
       },
       {0, 0, 140, 90}},
  };
  // Worked cases: moving the label from 10, 10, 50, 20 to 20, 12 presents the union 10..70 x
  // 10..32, which is {10, 10, 60, 22}. The last step's front move (from 100..140 x 10..50) and the
  // ghost hide (10..40 x 60..90) merge into one present of 0..140 x 0..90.
  for (const auto& step : steps) {
    const int before = run->presents();
    run->run_on_ui(step.change);
    // An empty rect means the change must present nothing. Otherwise exactly one present of that
    // rect must follow.
    if (step.presented.empty()) {
      EXPECT_EQ(run->presents(), before) << step.what;
    } else {
      EXPECT_EQ(run->presents(), before + 1) << step.what;
      EXPECT_EQ(run->last_present(), step.presented) << step.what;
    }
  }
}

// However the image was made up piece by piece (child windows moving over the kit's controls
// and away, kit controls changing under them), it equals the window painted afresh, which a
// resize to the same size makes, in a second run brought to the same state.
TEST_F(Painting, PieceByPieceEqualsPaintedAfresh) {
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"front over the label", [] { rt::move_control(named("front"), 15, 5, -1, -1); }},
      {"back over the panel", [] { rt::move_control(named("back"), 140, 45, -1, -1); }},
      {"caption under front", [] { rt::write_property(named("label"), 8, std::string("bb")); }},
      {"front away", [] { rt::move_control(named("front"), 60, 50, -1, -1); }},
      {"panel moved under back", [] { rt::move_control(named("panel"), 120, 40, -1, -1); }},
      {"back hidden", [] { rt::write_property(named("back"), rt::prop::visible, 0); }},
      {"ghost shown over the label",
       [] {
         rt::write_property(named("ghost"), rt::prop::visible, 1);
         rt::move_control(named("ghost"), 5, 5, 40, 20);
       }},
      {"front partly outside", [] { rt::move_control(named("front"), 180, -10, -1, -1); }},
  };
  // Frames taken after each step of the single incremental run.
  std::vector<rt::Image> pieced;
  for (const auto& step : steps) {
    run->run_on_ui(step.change);
    pieced.push_back(run->frame());
  }
  for (std::size_t i = 0; i < pieced.size(); ++i) {
    // SetUp starts a new run, replacing the current one, and replays steps 0..i. The resize to the
    // same 200 x 100 then repaints the whole window, and its pixels must match the incremental
    // frame taken after step i.
    SetUp();
    for (std::size_t k = 0; k <= i; ++k) run->run_on_ui(steps[k].change);
    run->resize(200, 100);
    EXPECT_EQ(run->frame().pixels, pieced[i].pixels) << steps[i].what;
  }
}

TEST_F(Painting, ExposePresentsTheWholeImageAgain) {
  const int before = run->presents();
  // An expose changes nothing, yet it presents the full 200 x 100 image.
  run->expose();
  EXPECT_EQ(run->presents(), before + 1);
  EXPECT_EQ(run->last_present(), (rt::Rect{0, 0, 200, 100}));
}

TEST_F(Painting, ResizeRepaintsANewImageOfTheNewSize) {
  run->resize(260, 130);
  const rt::Image frame = run->frame();
  ASSERT_EQ(frame.width, 260);
  ASSERT_EQ(frame.height, 130);
  EXPECT_EQ(run->last_present(), (rt::Rect{0, 0, 260, 130}));
  // (250, 120) lies in the newly added area and shows the background.
  EXPECT_EQ(frame.rgba(250, 120), face);
  EXPECT_EQ(frame.rgba(130, 40), (rt::Rgba{255, 0, 0, 255})) << "controls keep their places";
  EXPECT_EQ(rt::client_width({window(), 0}), 260);
  EXPECT_EQ(rt::client_height({window(), 0}), 130);
  // paint_window has no frame_ex control, so no shape is set.
  EXPECT_TRUE(run->shape().empty()) << "without the kit's frame the window stays a rectangle";
}

TEST_F(Painting, PicturesNoControlShowsGiveBackTheirCopiesOnceIdle) {
  const rt::Rect panel{130, 50, 60, 40};
  const auto panel_pixels = [&] {
    const rt::Image frame = run->frame();
    std::vector<rt::Rgba> pixels;
    for (int y = panel.top; y < panel.bottom(); ++y) {
      for (int x = panel.left; x < panel.right(); ++x) pixels.push_back(frame.rgba(x, y));
    }
    return pixels;
  };
  const auto held = [&] {
    std::size_t bytes = 0;
    // The byte count is read on the UI thread, where the kit keeps its copies.
    run->run_on_ui([&bytes] { bytes = rt::kit::detail::picture_ex_copy_bytes(); });
    return bytes;
  };
  run->run_on_ui([&] {
    rt::write_property(ref("panel"), rt::prop::picture_ex_picture, rt::Bytes(assets::heart_full()));
  });
  const std::vector<rt::Rgba> shown = panel_pixels();
  const std::size_t with_panel = held();

  // Each step returns once the program idles again.
  run->run_on_ui([&] { rt::write_property(ref("panel"), rt::prop::picture_ex_visible, 0); });
  // Hiding the panel gives back its 60 x 40 copy at 4 bytes per pixel: 60 * 4 * 40 = 9600 bytes.
  EXPECT_EQ(held(), with_panel - panel.width * 4 * panel.height);
  run->run_on_ui([&] { rt::write_property(ref("panel"), rt::prop::picture_ex_visible, 1); });
  // Showing the panel again rebuilds the copy, with the same pixels and the same byte count as
  // before.
  EXPECT_EQ(panel_pixels(), shown) << "the copy made again shows the same";
  EXPECT_EQ(held(), with_panel);
}

}  // namespace
}  // namespace rtt
