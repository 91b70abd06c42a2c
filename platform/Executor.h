#pragma once
// Runs work on the user-interface thread: posted from any thread, run there one at a time, in the
// order posted and in line with the window messages posted around it. The measurement session
// hands its own work (a completed cycle's evaluation) to one, so that no front end has to pass it
// back. MessageQueue is the one for every backend.

#include <functional>

namespace vq::platform {

class Executor {
 public:
  virtual ~Executor() = default;
  // Queues `work` for `owner`; false (and dropped) once the executor has shut down. Work that
  // captures no more than a pointer or two is queued without allocating.
  virtual bool post(const void* owner, std::function<void()> work) = 0;
  // User-interface thread: drops the work of `owner` that has not run yet (before the owner goes).
  virtual void cancel(const void* owner) = 0;
};

}  // namespace vq::platform
