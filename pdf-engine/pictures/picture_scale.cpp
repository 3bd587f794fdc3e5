/*
 * Resizes pictures by weighted averages, first down the columns and then along the rows.
 * scale_picture settles empty and unchanged sizes, then picks a Resampler by sample type and
 * channel count. The Resampler asks contributions for one weight table per axis, and parallel_rows
 * splits the output rows between threads. Each thread keeps its own buffers and writes only its
 * own rows, so the shared tables and the input are just read.
 */
#include "pictures/picture_scale.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

namespace pdf_engine {

PictureSize fit_within(PictureSize size, std::uint32_t bound) {
  // Past this point at least one side exceeds the bound, so the factor is below 1.
  if (size.width <= bound && size.height <= bound) return size;
  const double factor = std::min(static_cast<double>(bound) / size.width,
                                 static_cast<double>(bound) / size.height);
  const auto side = [factor](std::uint32_t length) {
    const double scaled = std::round(length * factor);
    // A thin side may round to 0: fitting 5000 x 3 into 64 gives 3 * 0.0128 = 0.04, which becomes
    // 1.
    return static_cast<std::uint32_t>(std::max(1.0, scaled));
  };
  return {side(size.width), side(size.height)};
}

namespace {

// Which input samples make one output sample, and how much each weighs.
struct Contributions {
  std::vector<std::uint32_t> first;   // per output index
  std::vector<std::uint32_t> count;   // per output index
  std::vector<std::size_t> offset;    // per output index, into weights
  std::vector<float> weights;
};

// x is the distance from the centre in kernel units; the sign does not matter. The Lanczos branch
// is sinc(x) * sinc(x / 3) written as one fraction.
double kernel(ScaleFilter filter, double x) {
  x = std::abs(x);
  if (filter == ScaleFilter::Triangle) return x < 1.0 ? 1.0 - x : 0.0;
  if (x >= 3.0) return 0.0;
  // At the centre the fraction would be 0 / 0; its limit is 1.
  if (x < 1e-8) return 1.0;
  const double pi_x = std::numbers::pi * x;
  return 3.0 * std::sin(pi_x) * std::sin(pi_x / 3.0) / (pi_x * pi_x);
}

double kernel_radius(ScaleFilter filter) { return filter == ScaleFilter::Triangle ? 1.0 : 3.0; }

// Both lengths must be at least 1, which scale_picture sees to. Example with the triangle from 4
// samples to 2: output 0 has its centre at 1 and a support of 2, so it takes inputs 0 to 2 with
// raw weights 0.75, 0.75 and 0.25, then divides each by their sum, 1.75.
Contributions contributions(std::uint32_t in_length, std::uint32_t out_length, ScaleFilter filter) {
  Contributions result;
  result.first.resize(out_length);
  result.count.resize(out_length);
  result.offset.resize(out_length);
  const double ratio = static_cast<double>(in_length) / out_length;
  // When shrinking, the kernel is stretched by the ratio so that no input sample is skipped. When
  // enlarging it keeps its own width.
  const double filter_scale = std::max(ratio, 1.0);
  const double support = kernel_radius(filter) * filter_scale;
  for (std::uint32_t o = 0; o < out_length; ++o) {
    // Sample i covers i to i + 1, so centres lie at half positions. Without the 0.5 the picture
    // would shift.
    const double centre = (o + 0.5) * ratio;
    const auto left = static_cast<std::int64_t>(std::max(0.0, std::floor(centre - support)));
    const auto right = static_cast<std::int64_t>(
        std::min(static_cast<double>(in_length), std::ceil(centre + support)));
    result.first[o] = static_cast<std::uint32_t>(left);
    result.offset[o] = result.weights.size();
    double sum = 0.0;
    std::vector<double> local;
    for (std::int64_t i = left; i < right; ++i) {
      const double weight = kernel(filter, (i + 0.5 - centre) / filter_scale);
      local.push_back(weight);
      sum += weight;
    }
    if (local.empty() || std::abs(sum) < 1e-12) {
      // No tap reaches: take the nearest sample.
      const auto nearest = static_cast<std::uint32_t>(
          std::clamp<double>(std::floor(centre), 0.0, static_cast<double>(in_length - 1)));
      result.first[o] = nearest;
      result.count[o] = 1;
      result.weights.push_back(1.0f);
      continue;
    }
    result.count[o] = static_cast<std::uint32_t>(local.size());
    // Dividing by the sum keeps flat colours flat, also at the borders, where the window is cut
    // off.
    for (const double weight : local) result.weights.push_back(static_cast<float>(weight / sum));
  }
  return result;
}

// The stored value that stands for full intensity. Float samples are used as they are, hence 1.
template <class T>
constexpr float sample_max() {
  if constexpr (std::is_same_v<T, std::uint8_t>) return 255.0f;
  if constexpr (std::is_same_v<T, std::uint16_t>) return 65535.0f;
  return 1.0f;
}

// Runs body(first, last) over [0, count) on a few threads when the work is large.
template <class Body>
void parallel_rows(std::size_t count, std::size_t work_per_row, Body body) {
  const std::size_t total = count * work_per_row;
  // hardware_concurrency may return 0 when the number is unknown, so at least one thread is
  // assumed.
  std::size_t threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), 8);
  if (total < (1u << 20)) threads = 1;
  threads = std::min(threads, std::max<std::size_t>(count, 1));
  if (threads <= 1) {
    body(std::size_t{0}, count);
    return;
  }
  std::vector<std::jthread> workers;
  // Rounded up so that no row is left over. With 10 rows and 8 threads the chunk is 2: the caller
  // takes rows 0 and 1, four workers take the rest, and the loop breaks once first reaches 10.
  const std::size_t chunk = (count + threads - 1) / threads;
  for (std::size_t t = 1; t < threads; ++t) {
    const std::size_t first = t * chunk;
    const std::size_t last = std::min(count, first + chunk);
    if (first >= last) break;
    // body is shared by reference and must bear being called from several threads at once. The
    // jthreads join when workers is destroyed on return, while body still exists.
    workers.emplace_back([&body, first, last] { body(first, last); });
  }
  body(std::size_t{0}, std::min(count, chunk));
}

template <class T, std::size_t C>
class Resampler {
 public:
  static constexpr bool kAlpha = C == 2 || C == 4;
  // Float rows carry RGB as four lanes, so the per-pixel sums map onto vector registers.
  static constexpr std::size_t P = C == 3 ? 4 : C;

  // Vertical pass first, over input rows converted once each into a small ring; then the
  // horizontal pass over the one output row. Memory stays a few rows, whatever the size.
  static DecodedPicture run(const DecodedPicture& in, PictureSize size, ScaleFilter filter) {
    const std::size_t in_w = in.width;
    const std::size_t out_w = size.width, out_h = size.height;
    const Contributions down = contributions(in.height, size.height, filter);
    const Contributions across = contributions(in.width, size.width, filter);
    // The widest window sets the ring size. Rows of one window are consecutive, so with at least
    // that many slots no two of them share one: with 3 slots, rows 4, 5 and 6 use slots 1, 2 and
    // 0.
    const std::uint32_t ring_rows = *std::max_element(down.count.begin(), down.count.end());
    DecodedPicture out = make_picture(size.width, size.height, in.layout, in.depth);
    const std::size_t work = (in_w * ring_rows + out_w * 8) * P;
    parallel_rows(out_h, work, [&](std::size_t first, std::size_t last) {
      std::vector<float> ring(std::size_t{ring_rows} * in_w * P);
      // -1 matches no row number, so each slot is filled before its first use.
      std::vector<std::int64_t> ring_holds(ring_rows, -1);
      std::vector<float> column(in_w * P);
      std::vector<float> line(out_w * P);
      for (std::size_t y = first; y < last; ++y) {
        std::fill(column.begin(), column.end(), 0.0f);
        const float* weights = down.weights.data() + down.offset[y];
        for (std::uint32_t k = 0; k < down.count[y]; ++k) {
          const std::size_t row = std::size_t{down.first[y]} + k;
          const std::size_t slot = row % ring_rows;
          float* source = ring.data() + slot * in_w * P;
          // Neighbouring windows overlap when shrinking or enlarging smoothly, so a row already in
          // its slot is not converted again.
          if (ring_holds[slot] != static_cast<std::int64_t>(row)) {
            load_row(in, row, source);
            ring_holds[slot] = static_cast<std::int64_t>(row);
          }
          const float weight = weights[k];
          float* sum = column.data();
          for (std::size_t i = 0; i < in_w * P; ++i) sum[i] += weight * source[i];
        }
        for (std::size_t x = 0; x < out_w; ++x) {
          float sum[P] = {};
          const float* taps = across.weights.data() + across.offset[x];
          const float* source = column.data() + std::size_t{across.first[x]} * P;
          for (std::uint32_t k = 0; k < across.count[x]; ++k) {
            for (std::size_t c = 0; c < P; ++c) sum[c] += taps[k] * source[k * P + c];
          }
          for (std::size_t c = 0; c < P; ++c) line[x * P + c] = sum[c];
        }
        store_row(line.data(), out, y);
      }
    });
    return out;
  }

 private:
  static void load_row(const DecodedPicture& in, std::size_t y, float* line) {
    const T* source = reinterpret_cast<const T*>(in.pixels.data() + y * in.row_bytes());
    constexpr float scale = 1.0f / sample_max<T>();
    for (std::size_t x = 0; x < in.width; ++x) {
      float values[C];
      for (std::size_t c = 0; c < C; ++c) values[c] = static_cast<float>(source[x * C + c]) * scale;
      // Colours are weighted by their alpha before averaging, so a fully transparent pixel adds 0
      // whatever colour it stores.
      if constexpr (kAlpha) {
        const float alpha = values[C - 1];
        for (std::size_t c = 0; c + 1 < C; ++c) values[c] *= alpha;
      }
      for (std::size_t c = 0; c < C; ++c) line[x * P + c] = values[c];
      if constexpr (P > C) line[x * P + C] = 0.0f;
    }
  }

  static void store_row(const float* sum, DecodedPicture& out, std::size_t y) {
    T* dest = reinterpret_cast<T*>(out.pixels.data() + y * out.row_bytes());
    for (std::size_t x = 0; x < out.width; ++x) {
      float values[C];
      for (std::size_t c = 0; c < C; ++c) values[c] = sum[x * P + c];
      if constexpr (kAlpha) {
        // Lanczos has negative weights, so the sum can fall outside 0 to 1. Alpha is clamped
        // before the colours are divided by it, and alpha 0 gives black instead of a division by
        // zero.
        const float alpha = std::clamp(values[C - 1], 0.0f, 1.0f);
        for (std::size_t c = 0; c + 1 < C; ++c) values[c] = alpha > 0.0f ? values[c] / alpha : 0.0f;
        values[C - 1] = alpha;
      }
      for (std::size_t c = 0; c < C; ++c) dest[x * C + c] = to_sample(values[c]);
    }
  }

  static T to_sample(float value) {
    if constexpr (std::is_same_v<T, float>) {
      return value;
    } else {
      const float scaled = std::clamp(value, 0.0f, 1.0f) * sample_max<T>();
      // Adding 0.5 before the cut rounds to nearest: 0.5 becomes 127.5, then 128. Full intensity
      // gives 255.5 and still ends at 255.
      return static_cast<T>(scaled + 0.5f);
    }
  }
};

template <class T>
DecodedPicture scale_typed(const DecodedPicture& in, PictureSize size, ScaleFilter filter) {
  switch (in.channels()) {
    case 1: return Resampler<T, 1>::run(in, size, filter);
    case 2: return Resampler<T, 2>::run(in, size, filter);
    case 3: return Resampler<T, 3>::run(in, size, filter);
    default: return Resampler<T, 4>::run(in, size, filter);
  }
}

}  // namespace

DecodedPicture scale_picture(const DecodedPicture& picture, PictureSize size, ScaleFilter filter) {
  size.width = std::max<std::uint32_t>(size.width, 1);
  size.height = std::max<std::uint32_t>(size.height, 1);
  // An empty picture has no sample to take, and the weight tables need at least one.
  if (picture.width == 0 || picture.height == 0) {
    return make_picture(size.width, size.height, picture.layout, picture.depth);
  }
  // An unchanged size returns an exact copy, with no rounding through float.
  if (size.width == picture.width && size.height == picture.height) return picture;
  switch (picture.depth) {
    case PixelDepth::U8: return scale_typed<std::uint8_t>(picture, size, filter);
    case PixelDepth::U16: return scale_typed<std::uint16_t>(picture, size, filter);
    case PixelDepth::F32: return scale_typed<float>(picture, size, filter);
  }
  return picture;
}

}  // namespace pdf_engine
