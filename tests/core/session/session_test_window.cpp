#include "tests/core/session/session_test_window.h"

#include "core/session/video/frame_sink.h"

namespace zelvo::test {
namespace {

// Shows nothing; counts the frames into the window's counter.
class CountingSink final : public FrameSink {
  public:
    explicit CountingSink(std::shared_ptr<std::atomic<uint64_t>> frames)
        : frames_(std::move(frames)) {}
    Result<void, SessionFailure> open() override { return sink_.open(); }
    bool present(const AVFrame& frame) override {
        ++*frames_;
        return sink_.present(frame);
    }
    bool lost() const override { return sink_.lost(); }

  private:
    std::shared_ptr<std::atomic<uint64_t>> frames_;
    NullFrameSink sink_;
};

}  // namespace

std::unique_ptr<FrameSink> SessionTestWindow::createFrameSink() {
    return std::make_unique<CountingSink>(frames_);
}

std::vector<SessionTestWindow::Call> SessionTestWindow::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

uint64_t SessionTestWindow::framesShown() const {
    return frames_->load();
}

void SessionTestWindow::record(Call call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

}  // namespace zelvo::test
