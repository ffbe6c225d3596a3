#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "core/platform/worker.h"

namespace zelvo {

// One background thread that runs the "infoVideo" reads one after another, in
// the order they arrive, so a slow file never holds up the GUI thread. The
// thread starts with the first task.
class InfoWorker {
  public:
    using Task = std::function<void()>;

    InfoWorker() = default;
    ~InfoWorker();  // stops
    InfoWorker(const InfoWorker&) = delete;
    InfoWorker& operator=(const InfoWorker&) = delete;

    // Any thread. False, and the task is dropped, once stop() was asked.
    bool queue(Task task);
    // Drops the tasks not yet started, lets the running one finish and joins.
    void stop();

  private:
    void run(const platform::StopToken& stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    platform::Worker worker_;
};

}  // namespace zelvo
