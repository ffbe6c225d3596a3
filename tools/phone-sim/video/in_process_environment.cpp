#include "tools/phone-sim/video/in_process_environment.h"

#include <sys/socket.h>

#include <deque>

namespace zelvo::sim {

// The queue of connections waiting for accept() on one name.
struct InProcessEnvironment::Channel {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<platform::UniqueFd> pending;
    bool closed = false;
};

class InProcessEnvironment::Listener : public SocketListener {
  public:
    Listener(InProcessEnvironment& owner, std::string name, std::shared_ptr<Channel> channel)
        : owner_(owner), name_(std::move(name)), channel_(std::move(channel)) {}
    ~Listener() override { close(); }

    platform::UniqueFd accept() override {
        std::unique_lock lock(channel_->mutex);
        channel_->ready.wait(lock, [&] { return channel_->closed || !channel_->pending.empty(); });
        if (channel_->closed)
            return {};
        platform::UniqueFd fd = std::move(channel_->pending.front());
        channel_->pending.pop_front();
        return fd;
    }

    void close() override {
        {
            std::lock_guard lock(channel_->mutex);
            if (channel_->closed)
                return;
            channel_->closed = true;
            channel_->pending.clear();
        }
        channel_->ready.notify_all();
        owner_.unregister(name_, channel_.get());
    }

  private:
    InProcessEnvironment& owner_;
    std::string name_;
    std::shared_ptr<Channel> channel_;
};

InProcessEnvironment::InProcessEnvironment(std::string deviceName)
    : deviceName_(std::move(deviceName)) {
}

InProcessEnvironment::~InProcessEnvironment() = default;

std::unique_ptr<SocketListener> InProcessEnvironment::listen(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (channels_.contains(name))
        return nullptr;
    auto channel = std::make_shared<Channel>();
    channels_.emplace(name, channel);
    listenersChanged_.notify_all();
    return std::make_unique<Listener>(*this, name, std::move(channel));
}

void InProcessEnvironment::unregister(const std::string& name, const Channel* channel) {
    std::lock_guard lock(mutex_);
    auto it = channels_.find(name);
    if (it != channels_.end() && it->second.get() == channel)
        channels_.erase(it);
}

platform::UniqueFd InProcessEnvironment::connect(const std::string& name,
                                                 std::chrono::milliseconds timeout) {
    std::shared_ptr<Channel> channel;
    {
        std::unique_lock lock(mutex_);
        if (!listenersChanged_.wait_for(lock, timeout, [&] { return channels_.contains(name); }))
            return {};
        channel = channels_.at(name);
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return {};
    platform::UniqueFd client(pair[0]), server(pair[1]);
    {
        std::lock_guard lock(channel->mutex);
        if (channel->closed)
            return {};  // refused, like adb when the name went away
        channel->pending.push_back(std::move(server));
    }
    channel->ready.notify_all();
    return client;
}

bool InProcessEnvironment::listening(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return channels_.contains(name);
}

std::string InProcessEnvironment::setting(const std::string& ns, const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = settings_.find(ns + "/" + name);
    return it == settings_.end() ? "null" : it->second;
}

void InProcessEnvironment::putSetting(const std::string& ns, const std::string& name,
                                      const std::string& value) {
    std::lock_guard lock(mutex_);
    settings_[ns + "/" + name] = value;
}

void InProcessEnvironment::logEvent(const LogEvent& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
}

std::vector<LogEvent> InProcessEnvironment::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

}  // namespace zelvo::sim
