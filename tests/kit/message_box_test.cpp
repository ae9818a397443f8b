/*
 * Checks the message box helpers. message_box_size grows with the text from a minimum, wrapping
 * long text and adding a line for each CRLF. message_box_button puts the OK button in the lower
 * right, inside a 4-pixel margin. paint_message_box fills the whole box opaquely, with dark text
 * above the button and a button face that changes with each state.
 */
#include "support.h"

namespace {

using kit_test::Canvas;
using rt::Rect;
using rt::Rgba;
using rt::Size;

class MessageBoxTest : public kit_test::KitTest {};

TEST_F(MessageBoxTest, SizeFollowsTheTextWithAMinimum) {
  const Size short_box = rt::kit::message_box_size("你已出局");
  EXPECT_GE(short_box.width, 220);
  EXPECT_GE(short_box.height, 120);

  std::string text;
  // Sixty copies of one character: wide enough that the box must wrap them to stay under 600
  // pixels.
  for (int i = 0; i < 60; ++i) text += "炮";
  const Size wide = rt::kit::message_box_size(text);
  EXPECT_GT(wide.width, short_box.width);
  EXPECT_LT(wide.width, 600) << "long texts wrap";
  EXPECT_GT(wide.height, short_box.height);
  // The CRLF adds a second line, so the box must grow taller.
  const Size two_lines = rt::kit::message_box_size("你的成绩为：  12关\r\n你已出局");
  EXPECT_GT(two_lines.height, rt::kit::message_box_size("你的成绩为：  12关").height);
}

TEST_F(MessageBoxTest, ButtonSitsAtTheBottomRightInside) {
  for (const Size box : {Size{220, 120}, Size{480, 200}}) {
    const Rect b = rt::kit::message_box_button(box);
    EXPECT_GT(b.width, 40);
    EXPECT_GT(b.height, 16);
    EXPECT_GT(b.left, box.width / 2);
    EXPECT_GT(b.top, box.height / 2);
    EXPECT_LE(b.right(), box.width - 4);
    EXPECT_LE(b.bottom(), box.height - 4);
  }
}

TEST_F(MessageBoxTest, PaintsTextAndTheButtonInEachState) {
  const std::string_view text = "炮弹同你擦肩而过！";
  const Size box = rt::kit::message_box_size(text);
  const Rect button = rt::kit::message_box_button(box);
  std::vector<Rgba> centres;
  for (auto state :
       {rt::kit::ButtonState::normal, rt::kit::ButtonState::hot, rt::kit::ButtonState::pressed}) {
    Canvas canvas(box.width, box.height);
    rt::kit::paint_message_box(canvas.cr.get(), box, text, state);
    // Every pixel of the box must be fully opaque.
    EXPECT_EQ(kit_test::count(canvas.surface.get(), [](Rgba p) { return p.a != 255; }), 0);
    const auto dark = [](Rgba p) { return p.r < 100 && p.g < 100 && p.b < 100; };
    // Dark text must show in the rows above the button, ending 4 pixels above its top.
    EXPECT_GT(kit_test::count_in(canvas.surface.get(), {0, 0, box.width, button.top - 4}, dark),
              30);
    EXPECT_GT(kit_test::count_in(canvas.surface.get(), button, dark), 10) << "the OK text";
    // Sampled 3 pixels inside the button's top-left corner; each state must differ from the one
    // before.
    centres.push_back(canvas.at(button.left + 3, button.top + 3));
  }
  EXPECT_NE(centres[0], centres[1]);
  EXPECT_NE(centres[1], centres[2]);
}

}  // namespace
