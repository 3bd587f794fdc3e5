// Budgets that keep one document from freezing the engine thread or exhausting memory.
//
// - Memory: every MuPDF allocation goes through a counting allocator with a hard cap. An
//   allocation over the cap fails; MuPDF then empties its caches, retries and finally throws a
//   memory error, which the call reports as FPDF_ERR_MEMORY_BUDGET. The document stays open.
// - Time: drawing a page runs with a MuPDF cookie that a watchdog aborts once the render's
//   time is up; the render then reports FPDF_ERR_TIME_BUDGET. Reading a page's content into
//   objects and writing it again run the same way, and report FPDF_ERR_CHANGE_TIME_BUDGET;
//   reading a page's characters reports FPDF_ERR_TEXT_TIME_BUDGET.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>

extern "C" {
#include <mupdf/fitz.h>
}

namespace folvane_pdf {

// Bytes MuPDF may hold at once: far above any real page (a 1200-pixel render of the heaviest
// corpus page needs a few hundred MiB) and far below what a hostile image asks for.
inline constexpr size_t kMemoryCap = size_t{2} << 30;

// How long drawing one page may take.
inline constexpr std::chrono::seconds kRenderTimeLimit{15};

// How long reading a page's content into objects, or writing it again, may take: the two steps of
// every change of a page's content.
inline constexpr std::chrono::seconds kChangeTimeLimit{15};

// How long reading a page's characters (the text page) may take: the same walk as drawing it.
inline constexpr std::chrono::seconds kTextTimeLimit = kRenderTimeLimit;

// The allocator the library's context is made with.
fz_alloc_context* capped_allocator();

// Bytes MuPDF holds now (for tests and benchmarks).
size_t memory_in_use();

// Memory blocks MuPDF has asked for on the calling thread so far: a count of the objects it
// parsed and the buffers it filled, whatever the machine's speed.
size_t blocks_made_on_this_thread();

// Most pattern tiles one render may lay: MuPDF lays every tile of a pattern one by one, without
// looking at the cookie, so a pattern of tiny tiles over a page would run for hours.
inline constexpr double kMaxPatternTiles = 4.0e6;

// The tiles a draw device lays for a pattern over `area` (pattern space, `ctm` maps it to the
// device) while its clip is `scissor` and it draws into `pixels` (both device space).
double pattern_tiles_laid(fz_rect area, float xstep, float ystep, fz_matrix ctm, fz_rect scissor, fz_rect pixels);

// Makes the draw device refuse patterns of more than kMaxPatternTiles tiles (the render then
// fails with FZ_ERROR_ABORT); `refused` is set when it did. `pixels` is what the device draws
// into (device space). Call right after making the device.
void limit_pattern_tiles(fz_device* device, bool* refused, fz_rect pixels);

// Sets `cookie.abort` once the time limit has passed, unless destroyed first. Made before the
// guarded MuPDF call and destroyed after it, so no C++ object lives inside the try. One watchdog
// thread, started on first use, keeps every deadline of the process.
class Deadline {
 public:
  Deadline(fz_cookie& cookie, std::chrono::milliseconds limit);
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  // Whether the watchdog aborted the work.
  bool expired() const;

 private:
  std::atomic<bool> expired_{false};
};

}  // namespace folvane_pdf
