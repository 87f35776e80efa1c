#include "engine/core/sequence.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"

namespace eng {

void Sequence::promise_type::unhandled_exception() {
  // A throwing step ends its sequence; the game goes on.
  try {
    throw;
  } catch (const std::exception& e) {
    log_error(std::string("sequence ended by an exception: ") + e.what());
  } catch (...) {
    log_error("sequence ended by an unknown exception");
  }
}

void WaitSeconds::await_suspend(Sequence::Handle h) const noexcept {
  auto& p = h.promise();
  p.resume_at = (p.scheduler ? p.scheduler->now() : 0.0) + seconds;
}

SequenceScheduler::~SequenceScheduler() { cancel_all(); }

void SequenceScheduler::start(Component* owner, Sequence seq) {
  Sequence::Handle h = seq.release();
  if (!h) return;
  h.promise().scheduler = this;
  h.resume();
  if (h.done()) {
    h.destroy();
    return;
  }
  entries_.push_back({owner, h});
}

void SequenceScheduler::resume_due() {
  // Small epsilon: game time is a sum of frame steps and a 1 s wait should
  // end on the frame that reaches 1 s, not one frame later by rounding.
  constexpr double kEpsilon = 1e-9;
  resuming_ = true;
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Sequence::Handle h = entries_[i].handle;
    if (!h) continue;  // cancelled during this pass
    if (now() + kEpsilon < h.promise().resume_at) continue;
    h.resume();
    if (entries_[i].handle && h.done()) {
      h.destroy();
      entries_[i].handle = {};
    }
  }
  resuming_ = false;
  std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
}

void SequenceScheduler::cancel(const Component* owner) {
  for (auto& e : entries_) {
    if (e.owner == owner && e.handle) {
      e.handle.destroy();
      e.handle = {};
    }
  }
  if (!resuming_) std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
}

void SequenceScheduler::cancel_all() {
  for (auto& e : entries_)
    if (e.handle) e.handle.destroy();
  entries_.clear();
}

std::size_t SequenceScheduler::running() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.handle; }));
}

std::size_t SequenceScheduler::running(const Component* owner) const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.handle && e.owner == owner; }));
}

}  // namespace eng
