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

bool reserve(size_t size) {
  size_t now = g_in_use.load(std::memory_order_relaxed);
  do {
    if (size > kMemoryCap || now > kMemoryCap - size) return false;
  } while (!g_in_use.compare_exchange_weak(now, now + size, std::memory_order_relaxed));
  return true;
}

void* capped_malloc(void*, size_t size) {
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

// The draw device's own begin_tile (the same function for every draw device) and where the
// current render notes a refusal; renders run on one thread at a time.
int (*g_draw_begin_tile)(fz_context*, fz_device*, fz_rect, fz_rect, float, float, fz_matrix, int) = nullptr;
thread_local bool* t_tiles_refused = nullptr;

int counted_begin_tile(fz_context* ctx, fz_device* device, fz_rect area, fz_rect view, float xstep,
                       float ystep, fz_matrix ctm, int id) {
  // area and steps are in pattern space: the tiles laid are the area over one step each way.
  const double across = std::fabs(static_cast<double>(area.x1) - area.x0) / std::fabs(static_cast<double>(xstep));
  const double down = std::fabs(static_cast<double>(area.y1) - area.y0) / std::fabs(static_cast<double>(ystep));
  if (!(across * down <= kMaxPatternTiles)) {
    if (t_tiles_refused != nullptr) *t_tiles_refused = true;
    fz_throw(ctx, FZ_ERROR_ABORT, "a pattern of more tiles than one page may lay");
  }
  return g_draw_begin_tile(ctx, device, area, view, xstep, ystep, ctm, id);
}

}  // namespace

void limit_pattern_tiles(fz_device* device, bool* refused) {
  if (device == nullptr || device->begin_tile == nullptr) return;
  if (device->begin_tile != counted_begin_tile) {
    g_draw_begin_tile = device->begin_tile;
    device->begin_tile = counted_begin_tile;
  }
  t_tiles_refused = refused;
}

fz_alloc_context* capped_allocator() { return &g_allocator; }

size_t memory_in_use() { return g_in_use.load(std::memory_order_relaxed); }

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
