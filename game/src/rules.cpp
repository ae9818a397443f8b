#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <system_error>

#include "game/rules.h"

namespace game {

Colour make_colour(int red, int green, int blue) {
  return (red & 0xff) | (green & 0xff) << 8 | (blue & 0xff) << 16;
}

namespace {

constexpr int colour_step_cap = 100;
constexpr int grey_step_cap = 50;

bool has_colour_step(int family) {
  return family >= yellow && family <= cyan;
}

}  // namespace

ColourPair colours_at(int family, int colour_step, int grey_step) {
  const int s = std::clamp(colour_step, 0, colour_step_cap);
  const int g = std::clamp(grey_step, 0, grey_step_cap);
  switch (family) {
    case yellow:
      return {make_colour(255, 255, 0), make_colour(255, 255, 100 - s)};
    case magenta:
      return {make_colour(255, 0, 255), make_colour(255, 100 - s, 255)};
    case cyan:
      return {make_colour(0, 255, 255), make_colour(100 - s, 255, 255)};
    case grey:
      return {make_colour(50, 50, 50), make_colour(90 - g, 90 - g, 90 - g)};
    default:
      return {};
  }
}

ColourPair advance_colours(Steps& steps, int family, bool new_game) {
  if (new_game) steps.colour_step = 0;
  // The step grows at every level start whatever the family; only families 1 to 3 hold it at
  // the cap, so a long grey game must not overflow it.
  if (steps.colour_step <= INT_MAX - 2) steps.colour_step += 2;
  if (has_colour_step(family) && steps.colour_step > colour_step_cap) {
    steps.colour_step = colour_step_cap;
  }
  if (family == grey) steps.grey_step = std::min(steps.grey_step, grey_step_cap - 1) + 1;
  return colours_at(family, steps.colour_step, steps.grey_step);
}

namespace {

struct Band {
  int cell_count;
  GridShape shape;
};

// Each cell count is also the last level of its band.
constexpr std::array<Band, 15> bands{{
    {6, {2, 3, 10}},
    {9, {3, 3, 10}},
    {12, {3, 4, 10}},
    {16, {4, 4, 9}},
    {20, {4, 5, 8}},
    {25, {5, 5, 7}},
    {30, {5, 6, 6}},
    {36, {6, 6, 5}},
    {42, {6, 7, 4}},
    {49, {7, 7, 4}},
    {56, {7, 8, 3}},
    {64, {8, 8, 3}},
    {72, {8, 9, 3}},
    {81, {9, 9, 2}},
    {90, {9, 10, 1}},
}};

// The first band whose cell count is not below `value`, the last band past the end.
const Band& band_for(int value) {
  const auto it = std::find_if(bands.begin(), bands.end(),
                               [value](const Band& b) { return b.cell_count >= value; });
  return it == bands.end() ? bands.back() : *it;
}

}  // namespace

int cell_count_for_level(int level) {
  return band_for(level).cell_count;
}

GridShape grid_shape(int cell_count) {
  return band_for(cell_count).shape;
}

bool is_right_answer(std::string_view tag_text, int odd_index) {
  char buffer[16];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, odd_index);
  if (ec != std::errc{}) return false;
  return tag_text == std::string_view(buffer, static_cast<std::size_t>(end - buffer));
}

Outcome judge(std::string_view tag_text, int odd_index, int miss_count) {
  if (is_right_answer(tag_text, odd_index)) return Outcome::right;
  if (miss_count <= 0) return Outcome::first_miss;
  if (miss_count == 1) return Outcome::second_miss;
  return Outcome::game_over;
}

}  // namespace game
