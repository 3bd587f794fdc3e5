#pragma once
// A stop flag that long loops check between pages or pictures. Each job creates a fresh one
// that nobody else can set, so in practice those loops always finish.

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
