#pragma once
// The rules of a level: colours per family and step, grid size per level, grid geometry,
// colour list and shuffle, and judging. Plain values in, plain values out.
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/random.h"

namespace game {

// red | green << 8 | blue << 16.
using Colour = std::int32_t;

// Keeps the low byte of each argument.
Colour make_colour(int red, int green, int blue);

enum Family : int { yellow = 1, magenta = 2, cyan = 3, grey = 4 };

struct ColourPair {
  Colour main = 0;
  Colour odd = 0;
};

// Step counters of one run; the caller owns them (they live in the game state).
struct Steps {
  int colour_step = 0;  // families 1 to 3: +2 per level start, held at 100, 0 at a new game
  int grey_step = 0;    // grey: +1 per grey level start, held at 50, never reset in a run
};

// Advances the steps for one level start of `family` and returns that level's colours.
// `new_game` restarts colour_step from 0 first. colour_step grows by 2 whatever the family
// (held at 100 in families 1 to 3); grey_step grows by 1 in grey games only, held at 50.
ColourPair advance_colours(Steps& steps, int family, bool new_game);

// The colours of a family at a given (already advanced and capped) step. Steps outside
// 0..100 and 0..50 are clamped into them; a family outside 1..4 gives both colours 0.
ColourPair colours_at(int family, int colour_step, int grey_step);

// Cell count for a level (6 .. 90); levels above 90 keep 90, levels below 1 give 6.
int cell_count_for_level(int level);

struct GridShape {
  int rows = 0;
  int columns = 0;
  int gap = 0;
};
// The grid table; counts not in it get the shape of the next larger count (90 for larger ones).
GridShape grid_shape(int cell_count);

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct GridParams {
  int client_width = 0;
  int client_height = 0;
  int count = 0;
  int rows = 0;
  int columns = 0;
  int side_margin = 50;
  int top_margin = 310;
  int gap_x = 0;
  int gap_y = 0;
  int bottom_margin = 50;
};

// Rectangles of squares 1..count in row-major order (element k-1 is square k).
// Widths and heights never go below 0 and no coordinate overflows, whatever the client size:
// a client area too small for the margins and gaps gives 0-sized squares at their places, and
// values beyond int range are clamped to it. rows, columns or count below 1 give no squares;
// a count above rows * columns places only the rows * columns squares of the grid.
std::vector<Rect> layout_grid(const GridParams& params);

struct ColourList {
  std::vector<Colour> colour_list;       // before the shuffle; the odd colour never last
  std::vector<Colour> shuffled_colours;  // member k-1 colours square k
  int odd_index = 0;                     // 1-based; unchanged input value when none matches
};

// Builds and shuffles the level's colours. `previous_odd_index` is kept when no member matches.
// The odd colour's insertion place is drawn before the shuffle reseeds. A count of 1 gives the
// list {odd} with no insertion draw (still shuffled, so still reseeded); a count below 1 gives
// empty lists and uses no random number at all. A colour equal to 0 is dropped by the shuffle,
// so shuffled_colours is then shorter than count.
ColourList make_colour_list(Random& random, Colour main, Colour odd, int count,
                            int previous_odd_index);

// The shuffle of a list into random order through two passes over 100-member slot lists;
// members equal to 0 are dropped. Reseeds from the clock first. A list longer than 100 gets
// slot lists of its own length, so no colour is lost; the second pass makes one draw per slot.
std::vector<Colour> shuffle_colours(Random& random, const std::vector<Colour>& list);

enum class Outcome { right, first_miss, second_miss, game_over };

// A press is right exactly when the pressed square's tag text equals the decimal text of
// odd_index. `miss_count` is the count before this press (below 0 counts as 0).
bool is_right_answer(std::string_view tag_text, int odd_index);
Outcome judge(std::string_view tag_text, int odd_index, int miss_count);

}  // namespace game
