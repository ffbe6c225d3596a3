#include "core/plugin/main_thread_queue.h"

#include <utility>

namespace zelvo {

void MainThreadQueue::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    // Queued events addressed to this object are discarded when it dies.
    QMetaObject::invokeMethod(
        this, [this] { drain(); }, Qt::QueuedConnection);
}

void MainThreadQueue::drain() {
    std::deque<Task> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(tasks_);
    }
    for (Task& task : taken)
        task();
}

}  // namespace zelvo
