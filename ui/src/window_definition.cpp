// The main window and its 21 controls. The order is the definition's: it decides creation order,
// stacking (the first on top) and so which control takes a press.
#include <array>

#include "assets/fitted.h"
#include "assets/pictures.h"
#include "assets/texts.h"
#include "game_internal.h"

namespace ui {
namespace {

using rt::Align;
using rt::ControlDef;
using rt::Kind;
using rt::Panel;
using rt::Rgba;
using rt::TextStyle;

constexpr Rgba black{0, 0, 0, 254};
constexpr Rgba red{255, 0, 0, 254};
constexpr Rgba white{255, 255, 255, 254};

constexpr TextStyle again_style{"宋体", 16, black, true, {255, 0, 0, 235}, Align::centre, true};
constexpr TextStyle result_style{"宋体", 28, black, false, {}, Align::centre, true};
constexpr TextStyle level_style{"宋体", 16, red, true, {255, 255, 255, 235}, Align::centre, true};
// No face of its own: the kit's default font.
constexpr TextStyle quip_style{"", 12, white, true, {255, 255, 255, 235}, Align::top_centre, true};
constexpr TextStyle title_style{"宋体",        12,   black, true, {255, 255, 255, 235},
                                Align::centre, false};

// Builds a hidden timer definition. Both runner timers are defined with period 0, so they stay
// idle until start_level writes 30 to the grow timer; the tick handlers then hand the run on and
// stop their own timer by writing 0.
ControlDef timer(std::string_view name, int period, rt::Handler tick) {
  ControlDef def;
  def.name = name;
  def.kind = Kind::timer;
  def.visible = false;
  def.period = period;
  def.handler = tick;
  return def;
}

// Builds a label definition; without a press argument the handler stays null, so of the labels
// only the again label reacts to a click.
ControlDef label(std::string_view name, rt::Rect rect, bool visible, std::string_view caption,
                 const TextStyle& style, rt::Handler press = nullptr) {
  ControlDef def;
  def.name = name;
  def.kind = Kind::label_ex;
  def.rect = rect;
  def.visible = visible;
  def.caption = caption;
  def.text = style;
  def.handler = press;
  return def;
}

// Builds a picture definition; the four colour buttons are the only pictures given a press
// handler, each starting a new game in its own colour family.
ControlDef picture(std::string_view name, rt::Rect rect, bool visible, assets::Bytes bytes,
                   Panel panel, rt::Handler press = nullptr) {
  ControlDef def;
  def.name = name;
  def.kind = Kind::picture_ex;
  def.rect = rect;
  def.visible = visible;
  def.picture = bytes;
  def.panel = panel;
  def.handler = press;
  return def;
}

// Every name here must match the string find_controls looks up for that control. The runner starts
// at left -109, further out than runner_rest's -85, so only the first run begins from this place.
std::array<ControlDef, 21> make_controls() {
  ControlDef runner;
  runner.name = "图片框1跑男";
  runner.kind = Kind::picture_box;
  runner.rect = {-109, 408, 80, 88};
  runner.picture = assets::runner();

  ControlDef frame;
  frame.name = "窗口EX1";
  frame.kind = Kind::frame_ex;
  frame.rect = {0, 0, 48, 48};  // unused: the frame covers the whole window
  frame.caption = assets::text::title;
  frame.text = title_style;
  frame.picture = assets::background();
  frame.fitted = assets::background_fitted();
  frame.icon = assets::window_icon();

  ControlDef square;
  square.name = "画板1";
  square.kind = Kind::drawing_board;
  // The template stays hidden: create_squares copies it once per square and tags each copy with
  // its place from 1, and square_press, bound here, reads that tag from the pressed copy.
  square.rect = {109, 179, 48, 38};
  square.visible = false;
  square.handler = square_press;

  // Only 时钟1 ticks from creation, every 5000 ms, refreshing the quip; the frame and the square
  // template come last, so they lie under all the other controls.
  return {
      timer("时钟3", 0, runner_exit_tick),
      runner,
      label("标签EX3", {400, 536, 80, 32}, false, assets::text::again, again_style,
            again_label_click),
      label("标签EX2", {176, 368, 280, 168}, false, "", result_style),
      timer("时钟2", 0, runner_grow_tick),
      picture("图片框EX1展示", {113, 64, 400, 532}, false, assets::result_panel(), Panel::grey),
      picture("图片框EX颜色4", {416, 224, 56, 56}, true, assets::button_grey(), Panel::grey,
              pick_grey),
      picture("图片框EX颜色3", {338, 224, 56, 56}, true, assets::button_cyan(), Panel::grey,
              pick_cyan),
      picture("图片框EX颜色2", {261, 224, 56, 56}, true, assets::button_magenta(), Panel::grey,
              pick_magenta),
      picture("图片框EX颜色1", {184, 224, 56, 56}, true, assets::button_yellow(), Panel::grey,
              pick_yellow),
      picture("图片框EX5", {16, 282, 600, 350}, true, assets::ornament(), Panel::none),
      label("标签EX2关数", {25, 214, 112, 34}, true, assets::text::level_one, level_style),
      picture("图片框EX4头像", {39, 127, 88, 88}, true, assets::button_yellow(), Panel::grey),
      picture("图片框EX色板2", {8, 48, 150, 200}, true, assets::heart_board(), Panel::curved),
      picture("图片框EX红心1", {449, 37, 40, 40}, true, assets::heart_full(), Panel::curved),
      picture("图片框EX红心2", {501, 37, 40, 40}, true, assets::heart_full(), Panel::curved),
      picture("图片框EX红心3", {551, 37, 40, 40}, true, assets::heart_full(), Panel::curved),
      label("标签EX1", {164, 164, 410, 48}, true, "", quip_style),
      timer("时钟1", 5000, quip_tick),
      frame,
      square,
  };
}

}  // namespace

// Both statics are built on the first call and reused after it, so every caller gets the same
// definition, and the control array it refers to lives as long as the program.
const rt::WindowDef& main_window() {
  static const std::array<ControlDef, 21> controls_of_main = make_controls();
  // No name of its own: the title is the frame's caption.
  static const rt::WindowDef def{"", {50, 50, 635, 650}, main_window_created, controls_of_main};
  return def;
}

}  // namespace ui
