#pragma once
// A document change's hold on the counters: made with `changing` raised by one, released
// exactly once with `changing` lowered again, whatever becomes of the change.

#include <utility>

#include "engine/engine_handle.hpp"

namespace app_core {

class ChangeGuard {
 public:
  ChangeGuard(pdf_engine::SharedCounter unsaved, pdf_engine::SharedCounter changing)
      : unsaved_(std::move(unsaved)), changing_(std::move(changing)) {
    changing_->fetch_add(1);
  }
  ChangeGuard(ChangeGuard&& other) noexcept
      : unsaved_(std::move(other.unsaved_)), changing_(std::move(other.changing_)) {}
  ChangeGuard(const ChangeGuard&) = delete;
  ChangeGuard& operator=(const ChangeGuard&) = delete;
  ChangeGuard& operator=(ChangeGuard&&) = delete;
  ~ChangeGuard() { release(); }

  // Stores the recounted number of unsaved documents; must come before release().
  void publish_unsaved(uint64_t count) const {
    if (unsaved_) unsaved_->store(count);
  }

  void release() {
    if (changing_) changing_->fetch_sub(1);
    changing_.reset();
    unsaved_.reset();
  }

 private:
  pdf_engine::SharedCounter unsaved_;
  pdf_engine::SharedCounter changing_;
};

}  // namespace app_core
