#include "core/plugin/info_worker.h"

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
        if (!worker_.started())
            worker_.start("zelvo-info", [this](const platform::StopToken& stop) { run(stop); });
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
    worker_.stop();
}

void InfoWorker::run(const platform::StopToken& stop) {
    std::unique_lock lock(mutex_);
    while (stop.wait(wake_, lock, [this] { return !tasks_.empty(); })) {
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

}  // namespace zelvo
