#pragma once
// Plain value types shared by the run time's public API, the window definitions and the back ends.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <variant>

namespace rt {

// red | green << 8 | blue << 16.
using Colour = std::int32_t;

// Bytes of a built-in picture or pointer file. The run time keeps the span, not a copy:
// the bytes must outlive every control that shows them (built-in data lives for the whole run).
using Bytes = std::span<const std::uint8_t>;

// Names one control: (window id, control id). Control id 0 names the window itself.
// A default-constructed ref names nothing.
struct ControlRef {
  std::int32_t window = 0;
  std::int32_t control = 0;
  friend bool operator==(const ControlRef&, const ControlRef&) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
  // A control may be placed anywhere in int range, so the far edges saturate.
  int right() const { return saturated(std::int64_t{left} + width); }
  int bottom() const { return saturated(std::int64_t{top} + height); }
  bool contains(int x, int y) const { return x >= left && y >= top && x < right() && y < bottom(); }
  bool empty() const { return width <= 0 || height <= 0; }
  // `by` pixels in from every side (out for a negative `by`).
  Rect inset(int by) const {
    return {saturated(std::int64_t{left} + by), saturated(std::int64_t{top} + by),
            saturated(width - std::int64_t{by} * 2), saturated(height - std::int64_t{by} * 2)};
  }

 private:
  static constexpr int saturated(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
  }
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

enum class Kind {
  window,         // 窗口: the top-level window itself
  timer,          // 时钟
  picture_box,    // 图片框: a real child window
  drawing_board,  // 画板: a real child window
  frame_ex,       // 窗口EX: the kit's skinned frame
  label_ex,       // 标签EX
  picture_ex,     // 图片框EX
};

// Property numbers.
namespace prop {
inline constexpr int left = 0;
inline constexpr int top = 1;
inline constexpr int width = 2;
inline constexpr int height = 3;
inline constexpr int tag = 4;      // text
inline constexpr int visible = 5;  // int 0/1
inline constexpr int disabled = 6;
inline constexpr int pointer = 7;       // Bytes of a cursor file (window); int 0 = none
inline constexpr int timer_period = 8;  // timer, ms
inline constexpr int board_colour = 9;  // drawing board, Colour
inline constexpr int label_caption = 8;       // EX label, text
inline constexpr int label_visible = 15;      // EX label, int 0/1
inline constexpr int picture_ex_picture = 12; // EX picture box, Bytes of a PNG
inline constexpr int picture_ex_visible = 14; // EX picture box, int 0/1
}  // namespace prop

// A property value. monostate is the "none" that a read of a missing control or property gives.
using Value = std::variant<std::monostate, std::int32_t, std::string, Bytes>;

}  // namespace rt
