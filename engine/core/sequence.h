#pragma once
// Timed sequences: C++20 coroutines owned by a component.
//
//   eng::Sequence PauseWait() {
//     co_await eng::wait_seconds(2.0);   // seconds of scaled game time
//     runtime().set_time_scale(0);
//   }
//   ...
//   start_sequence(PauseWait());        // runs up to the first wait right here
//
// A sequence is created suspended; start_sequence() runs its first step at
// once, inside that call. Later steps are resumed by the runtime between
// frames (after the per-frame handlers) once game time has reached the wait's
// end; at time scale 0 game time stands still and so do the waits. A sequence
// ends with its component: destroying the component destroys the coroutine,
// and a waiting sequence then never runs its later steps.
//
// Lifetime: locals of a sequence live in the coroutine frame; do not keep
// references to scene objects across a wait unless their owner outlives it.
#include <coroutine>
#include <cstddef>
#include <utility>
#include <vector>

namespace eng {

class Component;
class SequenceScheduler;

class Sequence {
 public:
  struct promise_type {
    SequenceScheduler* scheduler = nullptr;
    double resume_at = 0.0;  // game time at which the next step may run
    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { reset(); }

  Handle release() { return std::exchange(h_, {}); }
  bool valid() const { return static_cast<bool>(h_); }

 private:
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_{};
};

// Awaitable: suspends the sequence for `seconds` of scaled game time.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
inline WaitSeconds wait_seconds(double seconds) { return WaitSeconds{seconds}; }
// Suspends until the next resumption pass (the next frame).
inline WaitSeconds next_frame() { return WaitSeconds{0.0}; }

// Owns every running sequence; the runtime resumes them once a frame.
class SequenceScheduler {
 public:
  explicit SequenceScheduler(const double* game_time) : now_(game_time) {}
  ~SequenceScheduler();
  SequenceScheduler(const SequenceScheduler&) = delete;
  SequenceScheduler& operator=(const SequenceScheduler&) = delete;

  // Runs the first step now; keeps the sequence if it is waiting.
  void start(Component* owner, Sequence seq);
  // Resumes every sequence whose wait has ended. Sequences started during the
  // pass have run their first step already and wait for the next pass.
  void resume_due();
  // Destroys every sequence of the owner without running further steps.
  void cancel(const Component* owner);
  void cancel_all();

  double now() const { return *now_; }
  std::size_t running() const;
  std::size_t running(const Component* owner) const;

 private:
  struct Entry {
    const Component* owner;
    Sequence::Handle handle;
  };
  const double* now_;
  std::vector<Entry> entries_;
  bool resuming_ = false;
};

}  // namespace eng
