// Placeholder so the run time links while the decoders are written; their engineer replaces it.
#include "runtime/image.h"

namespace rt {
Rgba Image::rgba(int, int) const { return {}; }
Decoded<Image> decode_png(Bytes) { return {std::nullopt, "not built yet"}; }
Decoded<Image> decode_jpeg(Bytes, int, int) { return {std::nullopt, "not built yet"}; }
Decoded<Image> decode_picture(Bytes, int, int) { return {std::nullopt, "not built yet"}; }
Decoded<Cursor> read_cursor(Bytes) { return {std::nullopt, "not built yet"}; }
}  // namespace rt
