/*
 * Wraps the generated fitted-background symbols as a byte span: the data array, sized by its
 * separately stored 64-bit count.
 */
#include "assets/fitted.h"

#include <cstddef>

// Defined by the generated fitted.S.
extern "C" const std::uint8_t hueroq_asset_background_fitted[];
extern "C" const std::uint64_t hueroq_asset_background_fitted_size;

namespace assets {

Bytes background_fitted() {
  return {hueroq_asset_background_fitted,
          static_cast<std::size_t>(hueroq_asset_background_fitted_size)};
}

}  // namespace assets
