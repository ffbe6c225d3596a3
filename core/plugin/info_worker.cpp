#include "core/plugin/info_worker.h"

#include "core/platform/thread_name.h"

namespace zelvo {

InfoWorker::~InfoWorker() {
    stop();
}

bool InfoWorker::queue(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return false;
        tasks_.push_back(std::move(task));
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
    return true;
}

void InfoWorker::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void InfoWorker::run() {
    platform::setCurrentThreadName("zelvo-info");
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (stopping_)
            return;
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

}  // namespace zelvo
