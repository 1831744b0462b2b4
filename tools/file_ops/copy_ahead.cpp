#include "tools/file_ops/copy_ahead.h"

#include <algorithm>
#include <utility>

namespace tools::file_ops {

CopyAhead::CopyAhead(int workers, std::size_t window, int stagingFolderFd)
    : window_(std::max<std::size_t>(window, 1)), staging_(stagingFolderFd) {
  if (staging_.fd() < 0) return;
  threads_.reserve(static_cast<std::size_t>(std::max(workers, 1)));
  for (int i = 0; i < std::max(workers, 1); ++i) threads_.emplace_back([this] { work(); });
}

CopyAhead::~CopyAhead() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
    jobs_.clear();
    pending_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool CopyAhead::usable() const { return staging_.fd() >= 0; }

bool CopyAhead::addFolder(int sourceFolderFd, const std::string& sourceFolder) {
  auto source = std::make_shared<const Source>(sourceFolderFd, sourceFolder);
  if (!usable() || source->folder.fd() < 0) {
    source_.reset();
    return false;
  }
  source_ = std::move(source);
  return true;
}

void CopyAhead::stop() {
  std::deque<std::shared_ptr<Job>> dropped;  // their copies close outside the lock
  const std::lock_guard lock(mutex_);
  dropped.swap(jobs_);
  pending_.clear();
}

long long CopyAhead::wasted() const {
  const std::lock_guard lock(mutex_);
  return wasted_;
}

std::size_t CopyAhead::room() const {
  if (!source_) return 0;
  const std::lock_guard lock(mutex_);
  return window_ - std::min(window_, jobs_.size());
}

void CopyAhead::request(const std::vector<std::string>& names) {
  if (!source_ || names.empty()) return;
  int wake = 0;
  {
    const std::lock_guard lock(mutex_);
    for (const std::string& name : names) {
      if (jobs_.size() >= window_) break;
      auto job = std::make_shared<Job>();
      job->name = name;
      job->source = source_;
      jobs_.push_back(job);
      pending_.push_back(std::move(job));
    }
    wake = std::min(idle_, static_cast<int>(pending_.size()));
  }
  if (wake > 1) wake_.notify_all();
  else if (wake == 1) wake_.notify_one();
}

std::unique_ptr<platform::PreparedCopy> CopyAhead::take(const std::string& sourceFolder, const std::string& name) {
  std::unique_ptr<platform::PreparedCopy> copy;
  std::vector<std::shared_ptr<Job>> passed;  // their copies close outside the lock
  {
    const std::lock_guard lock(mutex_);
    const auto at = std::find_if(jobs_.begin(), jobs_.end(),
                                 [&](const auto& j) { return j->name == name && j->source->path == sourceFolder; });
    if (at == jobs_.end()) return nullptr;  // the files before it stay: the run may still come to them
    // Those before it were passed by, and it is the run's now: none of them is started from now
    // on, and a worker at one drops it when done (no job holds it any more).
    const auto end = at + 1;
    for (auto j = jobs_.begin(); j != end; ++j) {
      if (!(*j)->started) std::erase(pending_, *j);
      else if ((*j)->finished && (*j)->copy && j != at) ++wasted_;
    }
    if ((*at)->finished) copy = std::move((*at)->copy);
    passed.assign(std::make_move_iterator(jobs_.begin()), std::make_move_iterator(end));
    jobs_.erase(jobs_.begin(), end);
  }
  return copy;
}

void CopyAhead::work() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      wake_.wait(lock, [&] { return quit_ || !pending_.empty(); });
      --idle_;
      if (quit_) return;
      job = std::move(pending_.front());
      pending_.pop_front();
      job->started = true;
    }
    auto copy = std::make_unique<platform::PreparedCopy>();
    const bool ready = copy->prepare(job->source->folder.fd(), job->name.c_str(), staging_.fd(), kMaxBytes) == 0;
    const std::lock_guard lock(mutex_);
    job->finished = true;
    if (ready) job->copy = std::move(copy);
    // A job the run took or dropped meanwhile is held here alone: its copy closes, unnamed, as
    // this job goes at the end of the turn.
    if (ready && job.use_count() == 1) ++wasted_;
  }
}

}  // namespace tools::file_ops
