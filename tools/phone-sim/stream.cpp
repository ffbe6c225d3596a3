#include "tools/phone-sim/stream.h"

#include <algorithm>
#include <utility>

namespace zelvo::sim {

namespace {
// A host only sends again after our OKAY; a few queued chunks mean it ignores that.
constexpr std::size_t kMaxQueuedWrites = 4;
}  // namespace

Stream::Stream(uint32_t localId, uint32_t remoteId, MessageSink& sink)
    : localId_(localId), remoteId_(remoteId), sink_(sink) {
}

bool Stream::write(std::string_view bytes) {
    const std::size_t chunk = std::max<uint32_t>(1, sink_.maxPayload());
    while (!bytes.empty()) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return writable_ || closed_; });
            if (closed_)
                return false;
            writable_ = false;
        }
        const std::size_t n = std::min(chunk, bytes.size());
        if (!sink_.send({kWrte, localId_, remoteId_, std::string(bytes.substr(0, n))}))
            return false;
        bytes.remove_prefix(n);
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return writable_ || closed_; });
    return !closed_;
}

std::optional<std::string> Stream::read() {
    std::string bytes;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !inbox_.empty() || closed_; });
        if (inbox_.empty())
            return std::nullopt;
        bytes = std::move(inbox_.front());
        inbox_.pop_front();
    }
    sink_.send({kOkay, localId_, remoteId_, {}});
    return bytes;
}

void Stream::close() {
    bool tellHost;
    {
        std::lock_guard lock(mutex_);
        tellHost = !closed_;
        closed_ = true;
        changed_.notify_all();
    }
    if (tellHost)
        sink_.send({kClse, localId_, remoteId_, {}});
}

bool Stream::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

void Stream::setCloseHandler(std::function<void()> handler) {
    bool alreadyClosed;
    {
        std::lock_guard lock(mutex_);
        alreadyClosed = hostClosed_;
        closeHandler_ = handler;
    }
    if (alreadyClosed && handler)
        handler();
}

void Stream::onOkay() {
    std::lock_guard lock(mutex_);
    writable_ = true;
    changed_.notify_all();
}

bool Stream::onWrite(std::string bytes) {
    std::lock_guard lock(mutex_);
    if (closed_)
        return true;
    if (inbox_.size() >= kMaxQueuedWrites)
        return false;
    inbox_.push_back(std::move(bytes));
    changed_.notify_all();
    return true;
}

void Stream::onClose() {
    wakeClosed();
}

void Stream::wakeClosed() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        closed_ = true;
        hostClosed_ = true;
        handler = closeHandler_;
        changed_.notify_all();
    }
    if (handler)
        handler();
}

std::optional<std::string> StreamReader::read(std::size_t n) {
    while (buffer_.size() < n) {
        auto chunk = stream_.read();
        if (!chunk)
            return std::nullopt;
        buffer_ += *chunk;
    }
    std::string out = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return out;
}

std::optional<std::string> StreamReader::readSome() {
    if (!buffer_.empty())
        return std::exchange(buffer_, {});
    return stream_.read();
}

bool StreamWriter::write(std::string_view bytes) {
    buffer_ += bytes;
    return buffer_.size() < kMaxPayload || flush();
}

bool StreamWriter::flush() {
    if (buffer_.empty())
        return true;
    return stream_.write(std::exchange(buffer_, {}));
}

}  // namespace zelvo::sim
