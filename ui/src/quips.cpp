// The quip under the header: a random one of thirty at creation and every 5000 ms.
#include "assets/texts.h"
#include "game_internal.h"
#include "runtime/runtime.h"

namespace ui {

void show_quip() {
  const int n = rt::random_int(1, 30);
  rt::write_property(controls.quip_label, rt::prop::label_caption,
                     std::string(assets::text::quips[n - 1]));
}

// Runs also while the label is hidden and while a message box is open.
void quip_tick() { show_quip(); }

}  // namespace ui
