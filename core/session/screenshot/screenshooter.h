#pragma once

#include <QImage>
#include <atomic>
#include <functional>
#include <string>

#include "core/platform/worker.h"

namespace zelvo {

class LastVideoFrame;

// Takes a session's screenshots, one at a time, each on a thread of its own:
// the last decoded frame becomes 32-bit pixels, is saved as a PNG file and
// handed on for the clipboard. Nothing is asked of the phone.
class Screenshooter {
  public:
    // The saved file's full path and its picture; path "" and a null
    // picture when nothing was saved (no frame yet, no folder, a failed write).
    using Done = std::function<void(std::string path, QImage picture)>;
    // The folder the files go to ("" for none); asked for each screenshot.
    using Folder = std::function<std::string()>;

    // frame must outlive the screenshooter; done runs on the screenshot thread.
    Screenshooter(const LastVideoFrame& frame, Folder folder, Done done);
    ~Screenshooter() { stop(); }
    Screenshooter(const Screenshooter&) = delete;
    Screenshooter& operator=(const Screenshooter&) = delete;

    // Any thread: starts a screenshot. A request while one runs is dropped
    // (false).
    bool take();
    // Waits for a running screenshot to end.
    void stop() { worker_.stop(); }

  private:
    void capture();

    const LastVideoFrame& frame_;
    Folder folder_;
    Done done_;
    std::atomic<bool> busy_{false};
    platform::Worker worker_;
};

}  // namespace zelvo
