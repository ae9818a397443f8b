// Writes the frame's background shrunk to the size assets/fitted.h names by the kit's own
// scaler, as a PNG without alpha: at that size the very pixels the kit would make.
//   fit_background OUT.png
#include <cairo.h>

#include <cstdio>

#include "assets/fitted.h"
#include "kit/kit_detail.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  const rt::Size size{assets::fitted_width, assets::fitted_height};
  const rt::kit::detail::surface_ptr fitted =
      rt::kit::detail::decode_scaled(assets::background(), size);
  if (!fitted) {
    std::fprintf(stderr, "fit_background: the background does not decode\n");
    return 1;
  }
  // The background is opaque: its words as RGB24 make a PNG a quarter smaller.
  cairo_surface_flush(fitted.get());
  const rt::kit::detail::surface_ptr opaque(cairo_image_surface_create_for_data(
      cairo_image_surface_get_data(fitted.get()), CAIRO_FORMAT_RGB24, size.width, size.height,
      cairo_image_surface_get_stride(fitted.get())));
  if (cairo_surface_write_to_png(opaque.get(), argv[1]) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "fit_background: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
