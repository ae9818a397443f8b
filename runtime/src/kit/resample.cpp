// Shrinking pictures, at a fraction of what Cairo's filters cost. Two kernels: a box as wide as
// the scale, the way Cairo's GOOD filter shrinks (its pixman filter is a general convolution,
// several hundred instructions a pixel; for scales under 4/3 the box is one pixel wide, which is
// bilinear interpolation), for the pictures; and a cubic stretched by the scale, the
// high-quality bicubic shrink, for the labels' glow. The edges are padded. Here the weights are
// worked out once per row and column, and the picture is taken a row at a time, so a large
// picture shown small can be scaled while it is decoded and never held whole.
#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decode/decode.h"
#include "kit/kit_detail.h"

namespace rt::kit::detail {
namespace {

// Weights in 14 bits: a channel (8 bits, or 12 once shrunk across) times a weight, summed over a
// kernel, stays within the 32 bits that SSE2's multiply-add gives. The cubic's negative lobes
// make weights and sums signed, and can take a sum a little below 0 or above 255.
constexpr int weight_bits = 14;
constexpr int weight_one = 1 << weight_bits;
// Rows shrunk across keep 4 bits below each channel's 8.
constexpr int across_shift = weight_bits - 4;
constexpr int down_shift = weight_bits + 4;

// For each output pixel along one axis: the first source pixel it reads and the weights of it
// and the ones after it, summing to weight_one.
struct Span {
  int first = 0;
  int count = 0;
  int offset = 0;  // into Axis::weights
};
struct Axis {
  std::vector<Span> spans;
  std::vector<std::int16_t> weights;
  int widest = 0;
};

enum class Kernel { box, cubic };

// Keys' cubic with a = -0.5 (Catmull-Rom): 1 at 0, 0 at the other whole numbers, with a small
// negative lobe between 1 and 2 that keeps edges crisp.
double cubic(double x) {
  x = std::abs(x);
  if (x < 1) return (1.5 * x - 2.5) * x * x + 1;
  if (x < 2) return ((-0.5 * x + 2.5) * x - 4) * x + 2;
  return 0;
}

Axis make_axis(int from, int to, Kernel kernel) {
  Axis axis;
  const double scale = static_cast<double>(from) / to;
  // Half the kernel's reach in source pixels. The box is as wide as the scale, clamped as Cairo
  // clamps it. The cubic reaches 2 on each side, stretched by the scale when shrinking so that
  // every source pixel counts.
  const double stretch = std::max(scale, 1.0);
  const double reach =
      kernel == Kernel::box ? (scale < 4.0 / 3.0 ? 1.0 : std::min(scale, 16.0)) / 2 : 2 * stretch;
  // Of source pixel k, whose centre is at k + 0.5, for the output pixel centred at `centre`.
  const auto weight_of = [&](int k, double centre) {
    if (kernel == Kernel::box) {
      const double overlap =
          std::min(centre + reach, k + 1.0) - std::max(centre - reach, static_cast<double>(k));
      return std::max(overlap, 0.0);
    }
    return cubic((k + 0.5 - centre) / stretch);
  };
  std::vector<double> raw;
  for (int i = 0; i < to; ++i) {
    const double centre = (i + 0.5) * scale;
    const int lo = static_cast<int>(std::floor(centre - reach));
    const int hi = static_cast<int>(std::ceil(centre + reach));
    // Source pixels beyond the edges repeat the edge pixel.
    const int first = std::clamp(lo, 0, from - 1);
    const int last = std::clamp(hi - 1, 0, from - 1);
    raw.assign(static_cast<std::size_t>(last - first + 1), 0.0);
    for (int k = lo; k < hi; ++k) {
      raw[static_cast<std::size_t>(std::clamp(k, 0, from - 1) - first)] += weight_of(k, centre);
    }
    double total = 0;
    for (double w : raw) total += w;
    const Span span{first, static_cast<int>(raw.size()), static_cast<int>(axis.weights.size())};
    int sum = 0;
    std::size_t biggest = axis.weights.size();
    for (double w : raw) {
      const auto q = static_cast<std::int16_t>(std::lround(w / total * weight_one));
      if (biggest == axis.weights.size() || q > axis.weights[biggest]) {
        biggest = axis.weights.size();
      }
      axis.weights.push_back(q);
      sum += q;
    }
    // Rounding leftovers go to the largest weight, so that a flat picture stays flat.
    axis.weights[biggest] = static_cast<std::int16_t>(axis.weights[biggest] + weight_one - sum);
    axis.spans.push_back(span);
    axis.widest = std::max(axis.widest, span.count);
  }
  return axis;
}

// One output pixel's sums across: B, G, R, A (the order of an ARGB32 word's bytes in memory on
// a little-endian machine, kept as such on any), 8.4 fixed point, into `out`.
void shrink_pixel(const std::uint32_t* from, const std::int16_t* w, int count, std::int16_t* out) {
#if defined(__SSE2__)
  if constexpr (std::endian::native == std::endian::little) {
    const __m128i zero = _mm_setzero_si128();
    __m128i sum = _mm_set1_epi32(1 << (across_shift - 1));
    int k = 0;
    for (; k + 1 < count; k += 2) {
      // Two pixels' channels side by side, each pair times its pair of weights.
      const __m128i two =
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + k)), zero);
      const __m128i paired = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
      const int pair = static_cast<std::uint16_t>(w[k]) | static_cast<int>(w[k + 1]) << 16;
      sum = _mm_add_epi32(sum, _mm_madd_epi16(paired, _mm_set1_epi32(pair)));
    }
    if (k < count) {
      const __m128i one = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(from[k])), zero);
      sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi16(one, zero),
                                              _mm_set1_epi32(static_cast<std::uint16_t>(w[k]))));
    }
    sum = _mm_srai_epi32(sum, across_shift);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(sum, sum));
    return;
  }
#endif
  std::int32_t sum[4] = {1 << (across_shift - 1), 1 << (across_shift - 1), 1 << (across_shift - 1),
                         1 << (across_shift - 1)};
  for (int k = 0; k < count; ++k) {
    const std::uint32_t p = from[k];
    sum[0] += static_cast<std::int32_t>(p & 0xff) * w[k];
    sum[1] += static_cast<std::int32_t>(p >> 8 & 0xff) * w[k];
    sum[2] += static_cast<std::int32_t>(p >> 16 & 0xff) * w[k];
    sum[3] += static_cast<std::int32_t>(p >> 24) * w[k];
  }
  for (int c = 0; c < 4; ++c) out[c] = static_cast<std::int16_t>(sum[c] >> across_shift);
}

std::uint32_t pack_pixel(std::int32_t b, std::int32_t g, std::int32_t r, std::int32_t a) {
  // The cubic's lobes can take a sum past either end. Premultiplied, no channel may exceed
  // alpha, which rounding alone could also make it do.
  a = std::clamp(a, 0, 255);
  const auto channel = [a](std::int32_t c) {
    return static_cast<std::uint32_t>(std::clamp(c, 0, a));
  };
  return static_cast<std::uint32_t>(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// Takes the source's rows, keeps the last few shrunk across, and writes each output row once
// the source rows under it have all come.
class Resampler final : public decode::RowSink {
 public:
  // Into a picture of its own...
  Resampler(Size size, Kernel kernel) : size_(size), kernel_(kernel) {}
  // ...or into `target` (ARGB32) at (x, y), which must hold the whole picture there.
  Resampler(Size size, Kernel kernel, cairo_surface_t* target, int x, int y)
      : size_(size), kernel_(kernel), target_(target), x_(x), y_(y) {}

  void begin(int width, int height, bool /*has_alpha*/) override {
    across_ = make_axis(width, size_.width, kernel_);
    down_ = make_axis(height, size_.height, kernel_);
    ring_rows_ = down_.widest + 1;
    ring_.assign(static_cast<std::size_t>(ring_rows_) * row_words(), 0);
    if (!target_) {
      own_ = make_surface(size_.width, size_.height);
      if (cairo_surface_status(own_.get()) == CAIRO_STATUS_SUCCESS) target_ = own_.get();
    }
    if (target_) cairo_surface_flush(target_);
    rows_in_ = 0;
    rows_out_ = 0;
  }

  void row(const std::uint32_t* words) override {
    if (!target_) return;
    std::int16_t* shrunk = ring_row(rows_in_);
    for (int x = 0; x < size_.width; ++x) {
      const Span& span = across_.spans[static_cast<std::size_t>(x)];
      shrink_pixel(words + span.first, across_.weights.data() + span.offset, span.count,
                   shrunk + 4 * x);
    }
    ++rows_in_;
    while (rows_out_ < size_.height) {
      const Span& span = down_.spans[static_cast<std::size_t>(rows_out_)];
      if (span.first + span.count > rows_in_) break;
      write_row(rows_out_, span);
      ++rows_out_;
    }
  }

  // Whether every row has been written.
  bool finish() {
    if (!target_) return false;
    cairo_surface_mark_dirty(target_);
    return rows_out_ == size_.height;
  }
  // The picture of its own, once finished.
  surface_ptr take() { return std::move(own_); }

 private:
  // Four channels a pixel, and room for one more pixel so that pixels can be read in pairs.
  std::size_t row_words() const { return static_cast<std::size_t>(size_.width + 1) * 4; }
  std::int16_t* ring_row(int source_row) {
    return ring_.data() + static_cast<std::size_t>(source_row % ring_rows_) * row_words();
  }

  void write_row(int i, const Span& span) {
    const std::int16_t* w = down_.weights.data() + span.offset;
    auto* out = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(target_) +
                                                 static_cast<std::ptrdiff_t>(y_ + i) *
                                                     cairo_image_surface_get_stride(target_)) +
                x_;
    int x = 0;
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
      const __m128i round = _mm_set1_epi32(1 << (down_shift - 1));
      // Two output pixels at a time: their channels from two source rows at a time.
      for (; x < size_.width; x += 2) {
        __m128i first = round, second = round;
        for (int k = 0; k < span.count; k += 2) {
          const __m128i a =
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(ring_row(span.first + k) + 4 * x));
          const bool pair = k + 1 < span.count;
          const __m128i b = pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                       ring_row(span.first + k + 1) + 4 * x))
                                 : _mm_setzero_si128();
          const int weights =
              static_cast<std::uint16_t>(w[k]) | (pair ? static_cast<int>(w[k + 1]) << 16 : 0);
          const __m128i ww = _mm_set1_epi32(weights);
          first = _mm_add_epi32(first, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), ww));
          second = _mm_add_epi32(second, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), ww));
        }
        __m128i both =
            _mm_packs_epi32(_mm_srai_epi32(first, down_shift), _mm_srai_epi32(second, down_shift));
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(both, 0xff), 0xff);
        both = _mm_min_epi16(both, alpha);
        const __m128i bytes = _mm_packus_epi16(both, both);
        if (x + 1 < size_.width) {
          _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), bytes);
        } else {
          out[x] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
        }
      }
      return;
    }
#endif
    for (; x < size_.width; ++x) {
      std::int32_t sum[4] = {1 << (down_shift - 1), 1 << (down_shift - 1), 1 << (down_shift - 1),
                             1 << (down_shift - 1)};
      for (int k = 0; k < span.count; ++k) {
        const std::int16_t* p = ring_row(span.first + k) + 4 * x;
        for (int c = 0; c < 4; ++c) sum[c] += static_cast<std::int32_t>(p[c]) * w[k];
      }
      out[x] = pack_pixel(sum[0] >> down_shift, sum[1] >> down_shift, sum[2] >> down_shift,
                          sum[3] >> down_shift);
    }
  }

  Size size_;
  Kernel kernel_;
  Axis across_;
  Axis down_;
  int ring_rows_ = 0;
  std::vector<std::int16_t> ring_;
  cairo_surface_t* target_ = nullptr;
  int x_ = 0;
  int y_ = 0;
  surface_ptr own_;
  int rows_in_ = 0;
  int rows_out_ = 0;
};

surface_ptr resample(cairo_surface_t* source, Size size, Kernel kernel) {
  const int width = cairo_image_surface_get_width(source);
  const int height = cairo_image_surface_get_height(source);
  if (width <= 0 || height <= 0 || size.width <= 0 || size.height <= 0) {
    return make_surface(size.width, size.height);
  }
  const cairo_format_t format = cairo_image_surface_get_format(source);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return nullptr;
  cairo_surface_flush(source);
  const unsigned char* data = cairo_image_surface_get_data(source);
  const int stride = cairo_image_surface_get_stride(source);
  Resampler resampler(size, kernel);
  resampler.begin(width, height, format == CAIRO_FORMAT_ARGB32);
  std::vector<std::uint32_t> opaque_row;
  if (format == CAIRO_FORMAT_RGB24) opaque_row.resize(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    if (format == CAIRO_FORMAT_RGB24) {
      // The top byte of an RGB24 pixel is undefined.
      for (int x = 0; x < width; ++x)
        opaque_row[static_cast<std::size_t>(x)] = row[x] | 0xff000000u;
      row = opaque_row.data();
    }
    resampler.row(row);
  }
  return resampler.finish() ? resampler.take() : nullptr;
}

}  // namespace

surface_ptr scale_good(cairo_surface_t* source, Size size) {
  // Cairo's GOOD is plain bilinear when nothing shrinks, and that it does fast itself.
  if (size.width >= cairo_image_surface_get_width(source) &&
      size.height >= cairo_image_surface_get_height(source)) {
    return nullptr;
  }
  return resample(source, size, Kernel::box);
}

surface_ptr shrink_bicubic(cairo_surface_t* source, Size size) {
  return resample(source, size, Kernel::cubic);
}

surface_ptr decode_scaled(Bytes bytes, Size size) {
  if (bytes.empty() || size.width <= 0 || size.height <= 0) return nullptr;
  Resampler resampler(size, Kernel::box);
  if (!decode::decode_rows(bytes, size.width, size.height, resampler).empty()) return nullptr;
  return resampler.finish() ? resampler.take() : nullptr;
}

surface_ptr scale_decoded(const Image& picture, Size size) {
  if (picture.width <= 0 || picture.height <= 0 || size.width <= 0 || size.height <= 0 ||
      picture.pixels.size() < static_cast<std::size_t>(picture.width) * picture.height) {
    return nullptr;
  }
  Resampler resampler(size, Kernel::box);
  resampler.begin(picture.width, picture.height, picture.has_alpha);
  for (int y = 0; y < picture.height; ++y) {
    resampler.row(picture.pixels.data() + static_cast<std::size_t>(y) * picture.width);
  }
  return resampler.finish() ? resampler.take() : nullptr;
}

bool decode_scaled_into(Bytes bytes, cairo_surface_t* target, int x, int y, Size size) {
  if (bytes.empty() || size.width <= 0 || size.height <= 0 || x < 0 || y < 0 ||
      cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
      x + size.width > cairo_image_surface_get_width(target) ||
      y + size.height > cairo_image_surface_get_height(target)) {
    return false;
  }
  Resampler resampler(size, Kernel::box, target, x, y);
  return decode::decode_rows(bytes, size.width, size.height, resampler).empty() &&
         resampler.finish();
}

}  // namespace rt::kit::detail
