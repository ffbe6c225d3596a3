#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace zelvo {

// The hand-off from any thread to the GUI thread. post() appends the task
// under the lock and posts one queued drain per task; a drain swaps the whole
// queue out and runs it with the lock released, so tasks may post further
// tasks (they run on a later drain). Tasks run in posting order; a drain that
// finds the queue already emptied does nothing.
//
// Create and destroy it on the GUI thread. Tasks still waiting at destruction
// never run; the owner stops every producer before that.
class MainThreadQueue : public QObject {
  public:
    using Task = std::function<void()>;

    // Any thread.
    void post(Task task);

  private:
    void drain();

    std::mutex mutex_;
    std::deque<Task> tasks_;
};

}  // namespace zelvo
