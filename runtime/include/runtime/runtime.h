#pragma once
// The window run time: the operations the game calls. Everything runs on one thread, the one
// that called start_runtime; handlers are called from inside load_window / message_box loops.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "game/random.h"
#include "runtime/types.h"
#include "runtime/window_def.h"

namespace rt {

class Backend;

// Chooses the back end that the next start_runtime uses. The run time owns it until shutdown.
void use_backend(std::unique_ptr<Backend> backend);

// Sets the run time up (the kit with it). Needs a back end from use_backend.
void start_runtime();

// Starts making what a window of `def` shows when it first opens (its decoded pictures and the
// texts of its definition) on worker threads, and setting up the fonts. Needs neither a back
// end nor a display: a program calls it before it connects to one, and load_window takes what
// was made. Optional; load_window starts whatever is still missing itself.
void prepare_window(const WindowDef& def);

// Calls `main_routine`, then the exit routines once each in registration order, then shuts the
// run time down. Returns what main_routine returned.
int run_program(int (*main_routine)());

void register_exit_routine(void (*routine)());

// Creates the window and its controls (last in the definition first), starts timers with a
// period above 0, calls def.on_created, shows the window centred on the screen and, when
// modal, runs the message loop until the window is destroyed. Returns the window id
// (0 when the window could not be created).
int load_window(const WindowDef& def, ControlRef parent, bool modal);

// Runs the message loop while any window is open.
void run_message_loop();

// The control named `name` in window `window` (id from load_window); `control_name` empty
// names the window itself. A ref naming nothing when there is no such control.
ControlRef find_control(int window, std::string_view control_name);

// Random numbers: one generator for the program.
void set_random_seed();                    // from the tick count plus a growing offset
void set_random_seed(std::uint64_t seed);  // a fixed seed
int random_int(int lo, int hi);            // uniform on [lo, hi]
game::Random& random();                    // the same generator, for game:: functions

std::string to_text(std::int64_t value);
Colour make_colour(int red, int green, int blue);

// Task-modal box with one OK button. Runs a nested loop until the box is closed (OK, Enter,
// Esc, Space or its close button); timers and repainting go on meanwhile, and no press or key
// reaches any other window. Returns 1.
int message_box(std::string_view text, int buttons, std::string_view title,
                ControlRef owner = {});

// The control whose event is being handled (a copy reports itself, not its source); inside a
// window's creation handler, the window itself ({window id, 0}).
ControlRef event_control();

// Copies `source` from its definition: new id, hidden, the defined rectangle, stacked directly
// below the source, its events going to the source's handlers. False when it cannot.
bool copy_control(ControlRef source, ControlRef& out);

// Removes the control at once; safe inside that control's own event. Afterwards the ref names
// nothing.
void destroy_control(ControlRef control);

int client_width(ControlRef window);
int client_height(ControlRef window);

// -1 for width or height keeps the current one; the same rectangle changes nothing.
void move_control(ControlRef control, int left, int top, int width, int height);

// A property a kind does not have, a dead ref or a value of the wrong type: no effect,
// a read gives monostate (reported on stderr in debug builds).
Value read_property(ControlRef control, int property);
void write_property(ControlRef control, int property, const Value& value);

// Convenience readers for the common types; 0 / "" when the property is missing.
std::int32_t read_int(ControlRef control, int property);
std::string read_text(ControlRef control, int property);

}  // namespace rt
