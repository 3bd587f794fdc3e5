// Reading and down-scaling a 24-megapixel photo, beside ImageMagick's convert doing the same.
//   build/bench/pictures_benchmark [--benchmark_filter=...]

#include <spawn.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "pictures/picture_prepare.hpp"
#include "pictures/picture_read.hpp"
#include "pictures/picture_scale.hpp"
#include "pictures/picture_write.hpp"
#include "pictures/test_pictures.hpp"

// Builds one synthetic 6000 x 4000 picture, writes it once as JPEG and once as PNG into a
// temporary folder, and times work on those two files. The in-process benchmarks either decode the
// file in each iteration, with or without scaling, or decode it once and time the scaling alone.
// The convert benchmarks start a child process in each iteration and wait for it. The files are
// made on the first call of files(), which comes before a timed loop begins.
extern char** environ;

namespace pdf_engine {
namespace {

constexpr std::uint32_t kWidth = 6000, kHeight = 4000;

// Smooth gradients with a little grain, so the codecs see something like a photo.
DecodedPicture photo_like() {
  DecodedPicture picture = make_picture(kWidth, kHeight, PixelLayout::Rgb, PixelDepth::U8);
  // The fixed seed gives the same grain on every run, so the files' contents, and with them the
  // codecs' work, stay comparable between runs.
  std::minstd_rand random(7);
  std::uint8_t* p = picture.pixels.data();
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    // p is never reset at the start of a row, so this relies on three bytes a pixel and no padding
    // between rows.
    for (std::uint32_t x = 0; x < kWidth; ++x, p += 3) {
      const int grain = static_cast<int>(random() % 9) - 4;
      const double wave = std::sin(x * 0.004) * std::cos(y * 0.006);
      // The clamp keeps grain (-4 to 4) from wrapping in the cast: in the last column green is
      // 5999 * 255 / 6000 = 254, and with grain 4 it is 258, which a bare cast would turn into 2.
      p[0] = static_cast<std::uint8_t>(std::clamp(int(128 + 100 * wave) + grain, 0, 255));
      p[1] = static_cast<std::uint8_t>(std::clamp(int(x * 255 / kWidth) + grain, 0, 255));
      p[2] = static_cast<std::uint8_t>(std::clamp(int(y * 255 / kHeight) + grain, 0, 255));
    }
  }
  return picture;
}

// folder has to stay declared before the two paths: members are initialised in declaration order,
// and both paths are built from it. A failed write ends the program, since no benchmark here can
// do without the files.
struct Files {
  testing::TempFolder folder;
  std::filesystem::path jpeg = folder / "photo.jpg";
  std::filesystem::path png = folder / "photo.png";
  Files() {
    const DecodedPicture picture = photo_like();
    if (!write_jpeg(picture, 90, jpeg) || !write_picture(picture, "png", png)) std::abort();
  }
};

const Files& files() {
  // The library may call a benchmark function several times while it settles the iteration count;
  // the static keeps the costly picture from being made again.
  static const Files instance;
  return instance;
}

void read_file(benchmark::State& state, const std::filesystem::path& path) {
  for (auto _ : state) {
    auto read = read_picture_file(path);
    if (!read) state.SkipWithError(error_text(read.error()).c_str());
    benchmark::DoNotOptimize(read);
  }
}

void read_and_scale(benchmark::State& state, const std::filesystem::path& path) {
  for (auto _ : state) {
    auto read = read_picture_file(path);
    if (!read) {
      state.SkipWithError(error_text(read.error()).c_str());
      break;
    }
    // The picture can be moved away because each iteration decodes its own.
    auto scaled = bound_to_max_side(std::move(read->picture));
    benchmark::DoNotOptimize(scaled);
  }
}

void BM_ReadJpeg(benchmark::State& state) { read_file(state, files().jpeg); }
void BM_ReadPng(benchmark::State& state) { read_file(state, files().png); }
void BM_ReadAndLanczosTo2400Jpeg(benchmark::State& state) { read_and_scale(state, files().jpeg); }
void BM_ReadAndLanczosTo2400Png(benchmark::State& state) { read_and_scale(state, files().png); }

void BM_LanczosTo2400Only(benchmark::State& state) {
  auto read = read_picture_file(files().jpeg);
  for (auto _ : state) {
    // Two fifths of each side, 6000 x 4000 to 2400 x 1600, so the proportions hold. The same
    // decoded picture is the source in every iteration and must stay unchanged.
    auto scaled = scale_picture(read->picture, {2400, 1600}, ScaleFilter::Lanczos3);
    benchmark::DoNotOptimize(scaled);
  }
}

void BM_TriangleTo1200Only(benchmark::State& state) {
  auto read = read_picture_file(files().jpeg);
  for (auto _ : state) {
    auto scaled = scale_picture(read->picture, {1200, 800}, ScaleFilter::Triangle);
    benchmark::DoNotOptimize(scaled);
  }
}

// ImageMagick reads, resizes with Lanczos to fit 2400 x 2400 and discards the result.
void convert_to_null(benchmark::State& state, const std::filesystem::path& path) {
  const std::string input = path.string();
  std::vector<std::string> arguments = {"convert", input, "-filter", "Lanczos", "-resize", "2400x2400", "null:"};
  std::vector<char*> argv;
  // argv points into the strings of `arguments`, which must therefore not be changed or resized
  // while argv is in use. The closing null marks the end of the list for posix_spawnp.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t child = 0;
    if (posix_spawnp(&child, "convert", nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("ImageMagick's convert is not installed");
      break;
    }
    int status = 0;
    // Waiting puts the child's whole run, start-up included, inside the iteration, and reaps it so
    // that no zombies pile up.
    waitpid(child, &status, 0);
    // An exit status exists only when the child ended by itself, so WIFEXITED is asked first; a
    // child killed by a signal counts as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("convert failed");
      break;
    }
  }
}

void BM_ConvertResizeJpeg(benchmark::State& state) { convert_to_null(state, files().jpeg); }
void BM_ConvertResizePng(benchmark::State& state) { convert_to_null(state, files().png); }

// Real time matters most for the convert benchmarks: their work is done in a child, whose
// processor time the library does not count, so the iteration count would be settled on almost
// nothing.
BENCHMARK(BM_ReadJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanczosTo2400Only)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TriangleTo1200Only)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadAndLanczosTo2400Jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertResizeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadAndLanczosTo2400Png)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertResizePng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pdf_engine

BENCHMARK_MAIN();
