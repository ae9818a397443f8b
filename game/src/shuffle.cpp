#include <algorithm>
#include <cstddef>

#include "game/rules.h"

namespace game {

namespace {

constexpr std::size_t slot_count = 100;

// One draw from the closed range [1, size], clamped so a misbehaving generator cannot index
// outside the list. Returns the 0-based place.
std::size_t draw_place(Random& random, std::size_t size) {
  const int drawn = random.next(1, static_cast<int>(size));
  return static_cast<std::size_t>(std::clamp(drawn, 1, static_cast<int>(size))) - 1;
}

// Moves every member of `from` into `to` in drawn order, one draw per member of `from`.
void draw_all(Random& random, std::vector<Colour>& from, std::vector<Colour>& to) {
  for (std::size_t i = 0; !from.empty(); ++i) {
    const std::size_t r = draw_place(random, from.size());
    to[i] = from[r];
    from.erase(from.begin() + static_cast<std::ptrdiff_t>(r));
  }
}

}  // namespace

std::vector<Colour> shuffle_colours(Random& random, const std::vector<Colour>& list) {
  const std::size_t slots = std::max(slot_count, list.size());
  std::vector<Colour> first_slots(slots, 0);
  std::vector<Colour> second_slots(slots, 0);
  std::vector<Colour> pool = list;

  random.reseed_from_clock();
  draw_all(random, pool, first_slots);
  // The second pass draws from every slot, the empty ones too, so it always makes `slots` draws.
  draw_all(random, first_slots, second_slots);

  std::erase(second_slots, Colour{0});
  return second_slots;
}

ColourList make_colour_list(Random& random, Colour main, Colour odd, int count,
                            int previous_odd_index) {
  ColourList result;
  result.odd_index = previous_odd_index;
  if (count < 1) return result;

  if (count == 1) {
    result.colour_list.push_back(odd);
  } else {
    result.colour_list.assign(static_cast<std::size_t>(count - 1), main);
    // Drawn before the shuffle reseeds, so it continues the previous sequence.
    const std::size_t r = draw_place(random, result.colour_list.size());
    result.colour_list.insert(result.colour_list.begin() + static_cast<std::ptrdiff_t>(r), odd);
  }

  result.shuffled_colours = shuffle_colours(random, result.colour_list);
  const auto it = std::find(result.shuffled_colours.begin(), result.shuffled_colours.end(), odd);
  if (it != result.shuffled_colours.end()) {
    result.odd_index = static_cast<int>(it - result.shuffled_colours.begin()) + 1;
  }
  return result;
}

}  // namespace game
