#pragma once
// The stop flag that long operations read before each page or picture. Every job that calls
// one makes its own token and nothing else holds it, so those operations run to their end.

#include <atomic>
#include <memory>

namespace pdf_engine {

class CancelToken {
 public:
  CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
  void cancel() const { flag_->store(true); }
  bool cancelled() const { return flag_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace pdf_engine
