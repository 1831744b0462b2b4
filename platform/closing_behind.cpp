/*
 * Closes descriptors on worker threads started as they are needed, or on the caller's thread when
 * the queue is full or no thread can start. close queues under mutex_ and wakes one worker. work
 * closes each descriptor outside the lock and signals done_ once nothing waits or is being closed,
 * which drain waits for. The destructor stops and joins the workers.
 */
#include "platform/closing_behind.h"

#include <unistd.h>

namespace platform {

ClosingBehind::ClosingBehind(std::size_t threads, std::size_t maxWaiting)
    : threadCount_(threads == 0 ? 1 : threads), maxWaiting_(maxWaiting) {}

ClosingBehind::~ClosingBehind() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
  // A thread that could not be started leaves its descriptors here.
  for (const int fd : waiting_) ::close(fd);
}

void ClosingBehind::close(int fd) {
  if (fd < 0) return;
  {
    std::lock_guard lock(mutex_);
    if (waiting_.size() < maxWaiting_) {
      if (threads_.size() < threadCount_) {
        try {
          threads_.emplace_back([this] { work(); });
        } catch (...) {  // no thread to be had: the caller closes
        }
      }
      if (!threads_.empty()) {
        waiting_.push_back(fd);
        wake_.notify_one();
        return;
      }
    }
  }
  ::close(fd);
}

void ClosingBehind::drain() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return waiting_.empty() && closing_ == 0; });
}

void ClosingBehind::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopped with nothing left
    const int fd = waiting_.back();
    waiting_.pop_back();
    // Counted while unlocked, so drain cannot see an empty queue before this close finishes.
    ++closing_;
    lock.unlock();
    ::close(fd);
    lock.lock();
    --closing_;
    if (waiting_.empty() && closing_ == 0) done_.notify_all();
  }
}

}  // namespace platform
