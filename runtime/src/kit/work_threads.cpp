/*
 * Queued jobs run on a pool that grows by one thread per run call up to count_. After finish,
 * threads keep taking jobs until the queue is empty, then are joined, and the pool can be used
 * again.
 */
#include "kit/kit_detail.h"

namespace rt::kit::detail {

void WorkThreads::run(std::function<void()> work) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  // A new thread sees the queued job on its first predicate check, so it needs no notify.
  if (threads_.size() < count_) {
    threads_.emplace_back([this] { serve(); });
  } else {
    ready_.notify_one();
  }
}

void WorkThreads::finish() {
  {
    const std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  // Cleared after the joins, when no thread reads it any more.
  finishing_ = false;
}

void WorkThreads::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return finishing_ || !queue_.empty(); });
    // Only reached empty when finishing_ is set, so pending jobs still run before the thread
    // exits.
    if (queue_.empty()) return;
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    // Unlocked while the job runs, so run can queue more work meanwhile.
    lock.unlock();
    work();
    lock.lock();
  }
}

}  // namespace rt::kit::detail
