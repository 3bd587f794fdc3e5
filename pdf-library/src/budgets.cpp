#include "budgets.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace folvane_pdf {
namespace {

// Each block carries its size in front, so freeing knows what to give back.
constexpr size_t kHeader = alignof(std::max_align_t);
std::atomic<size_t> g_in_use{0};
// Blocks handed out to this thread: MuPDF makes one or more for every object it parses.
thread_local size_t t_blocks_made = 0;

bool reserve(size_t size) {
  size_t now = g_in_use.load(std::memory_order_relaxed);
  do {
    if (size > kMemoryCap || now > kMemoryCap - size) return false;
  } while (!g_in_use.compare_exchange_weak(now, now + size, std::memory_order_relaxed));
  return true;
}

void* capped_malloc(void*, size_t size) {
  ++t_blocks_made;
  if (size > kMemoryCap || !reserve(size)) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) {
    g_in_use.fetch_sub(size, std::memory_order_relaxed);
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  return block + kHeader;
}

void capped_free(void*, void* pointer) {
  if (pointer == nullptr) return;
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  g_in_use.fetch_sub(size, std::memory_order_relaxed);
  std::free(block);
}

void* capped_realloc(void* user, void* pointer, size_t size) {
  if (pointer == nullptr) return capped_malloc(user, size);
  if (size == 0) {
    capped_free(user, pointer);
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  size_t old_size = 0;
  std::memcpy(&old_size, block, sizeof old_size);
  if (size > old_size && !reserve(size - old_size)) return nullptr;
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
  if (grown == nullptr) {
    if (size > old_size) g_in_use.fetch_sub(size - old_size, std::memory_order_relaxed);
    return nullptr;
  }
  if (size < old_size) g_in_use.fetch_sub(old_size - size, std::memory_order_relaxed);
  std::memcpy(grown, &size, sizeof size);
  return grown + kHeader;
}

fz_alloc_context g_allocator = {nullptr, capped_malloc, capped_realloc, capped_free};

// The draw device's own begin_tile (the same function for every draw device), where the current
// render notes a refusal and the pixels it draws into; renders run on one thread at a time.
int (*g_draw_begin_tile)(fz_context*, fz_device*, fz_rect, fz_rect, float, float, fz_matrix, int) = nullptr;
thread_local bool* t_tiles_refused = nullptr;
thread_local fz_rect t_drawn_pixels = fz_infinite_rect;

int counted_begin_tile(fz_context* ctx, fz_device* device, fz_rect area, fz_rect view, float xstep,
                       float ystep, fz_matrix ctm, int id) {
  if (pattern_tiles_laid(area, xstep, ystep, ctm, fz_device_current_scissor(ctx, device), t_drawn_pixels) >
      kMaxPatternTiles) {
    if (t_tiles_refused != nullptr) *t_tiles_refused = true;
    fz_throw(ctx, FZ_ERROR_ABORT, "a pattern of more tiles than one page may lay");
  }
  return g_draw_begin_tile(ctx, device, area, view, xstep, ystep, ctm, id);
}

}  // namespace

double pattern_tiles_laid(fz_rect area, float xstep, float ystep, fz_matrix ctm, fz_rect scissor, fz_rect pixels) {
  // The draw device lays only the tiles that meet its clip (a pixel's slack each way), so the
  // cost is the filled shape's box clipped to what is drawn, not the shape's box alone: a fill
  // of one point has an empty box, which reads as endless when taken as it stands.
  const fz_rect drawn = fz_expand_rect(fz_intersect_rect(scissor, pixels), 1);
  const fz_rect painted = fz_intersect_rect(area, fz_transform_rect(drawn, fz_invert_matrix(ctm)));
  if (fz_is_empty_rect(painted)) return 0;
  // Steps are in pattern space too: the tiles laid are the painted area over one step each way.
  const double across = std::ceil((static_cast<double>(painted.x1) - painted.x0) / std::fabs(static_cast<double>(xstep)));
  const double down = std::ceil((static_cast<double>(painted.y1) - painted.y0) / std::fabs(static_cast<double>(ystep)));
  const double tiles = std::max(across, 1.0) * std::max(down, 1.0);
  return tiles == tiles ? tiles : HUGE_VAL;  // a step of nothing lays no end of tiles
}

void limit_pattern_tiles(fz_device* device, bool* refused, fz_rect pixels) {
  if (device == nullptr || device->begin_tile == nullptr) return;
  if (device->begin_tile != counted_begin_tile) {
    g_draw_begin_tile = device->begin_tile;
    device->begin_tile = counted_begin_tile;
  }
  t_tiles_refused = refused;
  t_drawn_pixels = pixels;
}

fz_alloc_context* capped_allocator() { return &g_allocator; }

size_t memory_in_use() { return g_in_use.load(std::memory_order_relaxed); }

size_t blocks_made_on_this_thread() { return t_blocks_made; }

namespace {

// The one thread that aborts work whose time is up. A thread of its own for each guarded call
// cost more than a small page's whole pick on a busy machine: the call's end waited for the new
// thread to be scheduled only to be told to stop.
class Watchdog {
 public:
  using Clock = std::chrono::steady_clock;

  // Never destroyed: a call may still end while the process exits.
  static Watchdog& instance() {
    static Watchdog* const watchdog = new Watchdog;
    return *watchdog;
  }

  void arm(const void* key, fz_cookie* cookie, std::atomic<bool>* expired, Clock::time_point due) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      armed_.push_back(Armed{key, cookie, expired, due});
    }
    wake_.notify_one();
  }

  // After this the watchdog no longer touches the deadline's cookie or flag.
  void disarm(const void* key) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(armed_, [key](const Armed& a) { return a.key == key; });
  }

 private:
  struct Armed {
    const void* key;
    fz_cookie* cookie;
    std::atomic<bool>* expired;
    Clock::time_point due;
  };

  Watchdog() { std::thread([this] { watch(); }).detach(); }

  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      const auto now = Clock::now();
      auto next = Clock::time_point::max();
      for (Armed& a : armed_) {
        if (a.expired->load(std::memory_order_relaxed)) continue;
        if (a.due <= now) {
          a.expired->store(true, std::memory_order_relaxed);
          // MuPDF reads the flag between operators; an int store is what it expects of a caller.
          __atomic_store_n(&a.cookie->abort, 1, __ATOMIC_RELAXED);
        } else {
          next = std::min(next, a.due);
        }
      }
      if (next == Clock::time_point::max()) wake_.wait(lock);
      else wake_.wait_until(lock, next);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Armed> armed_;
};

}  // namespace

Deadline::Deadline(fz_cookie& cookie, std::chrono::milliseconds limit) {
  Watchdog::instance().arm(this, &cookie, &expired_, Watchdog::Clock::now() + limit);
}

Deadline::~Deadline() { Watchdog::instance().disarm(this); }

bool Deadline::expired() const { return expired_.load(std::memory_order_relaxed); }

}  // namespace folvane_pdf
