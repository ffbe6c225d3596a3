#include "tools/phone-sim/abstract_sockets.h"

#include <sys/socket.h>

#include "tools/phone-sim/transport.h"

namespace zelvo::sim {

struct AbstractSockets::Slot {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<platform::UniqueFd> pending;  // program ends not yet accepted
    bool closed = false;
};

namespace {

using SlotMap = std::map<std::string, std::shared_ptr<AbstractSockets::Slot>>;

class Listener final : public AbstractListener {
  public:
    Listener(std::string name, std::shared_ptr<AbstractSockets::Slot> slot,
             std::shared_ptr<std::mutex> mapMutex, std::shared_ptr<SlotMap> map)
        : name_(std::move(name)),
          slot_(std::move(slot)),
          mapMutex_(std::move(mapMutex)),
          map_(std::move(map)) {}
    ~Listener() override { close(); }

    platform::UniqueFd accept() override {
        std::unique_lock lock(slot_->mutex);
        slot_->changed.wait(lock, [this] { return !slot_->pending.empty() || slot_->closed; });
        if (slot_->closed)
            return {};
        auto fd = std::move(slot_->pending.front());
        slot_->pending.pop_front();
        return fd;
    }

    void close() override {
        {
            std::lock_guard lock(*mapMutex_);
            const auto it = map_->find(name_);
            if (it != map_->end() && it->second == slot_)
                map_->erase(it);
        }
        std::lock_guard lock(slot_->mutex);
        slot_->closed = true;
        slot_->pending.clear();
        slot_->changed.notify_all();
    }

  private:
    const std::string name_;
    std::shared_ptr<AbstractSockets::Slot> slot_;
    std::shared_ptr<std::mutex> mapMutex_;
    std::shared_ptr<SlotMap> map_;
};

}  // namespace

AbstractSockets::AbstractSockets()
    : mutex_(std::make_shared<std::mutex>()), slots_(std::make_shared<SlotMap>()) {
}

AbstractSockets::~AbstractSockets() {
    closeAll();
}

std::unique_ptr<AbstractListener> AbstractSockets::listen(const std::string& name) {
    std::lock_guard lock(*mutex_);
    // Asked under the lock closeAll() takes: a cable pulled marks its
    // transport lost first, so a name is either refused here or closed there.
    if (slots_->contains(name) || Transport::servingALostConnection())
        return nullptr;
    auto slot = std::make_shared<Slot>();
    (*slots_)[name] = slot;
    return std::make_unique<Listener>(name, slot, mutex_, slots_);
}

platform::UniqueFd AbstractSockets::connect(const std::string& name) {
    std::shared_ptr<Slot> slot;
    {
        std::lock_guard lock(*mutex_);
        const auto it = slots_->find(name);
        if (it == slots_->end())
            return {};
        slot = it->second;
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return {};
    platform::UniqueFd ours(pair[0]);
    platform::UniqueFd theirs(pair[1]);
    std::lock_guard lock(slot->mutex);
    if (slot->closed)
        return {};
    slot->pending.push_back(std::move(theirs));
    slot->changed.notify_all();
    return ours;
}

void AbstractSockets::closeAll() {
    SlotMap all;
    {
        std::lock_guard lock(*mutex_);
        all.swap(*slots_);
    }
    for (auto& [name, slot] : all) {
        std::lock_guard lock(slot->mutex);
        slot->closed = true;
        slot->pending.clear();
        slot->changed.notify_all();
    }
}

}  // namespace zelvo::sim
