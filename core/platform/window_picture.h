#pragma once

#include <cstdint>
#include <memory>

namespace zelvo::platform {

// A picture drawn by the CPU and shown in a native window without OpenGL:
// 32-bit pixels (B, G, R, A bytes in memory, alpha opaque) put into the
// window by the X server, through shared memory where the server offers it
// and as a plain image request otherwise.
//
// Used from one thread, which opens its own connection to the display, so
// it never shares the toolkit's. A display that breaks ends that thread's
// work as display_loss.h describes.
class WindowPicture {
  public:
    // Null when there is no display, or the window's pixels are not 32-bit
    // words with red, green and blue in bytes 2, 1 and 0.
    static std::unique_ptr<WindowPicture> open(uint64_t window);
    ~WindowPicture();
    WindowPicture(const WindowPicture&) = delete;
    WindowPicture& operator=(const WindowPicture&) = delete;

    // Makes the picture width x height pixels; kept as it is (pixels
    // included) when the size is unchanged. False when the memory cannot be
    // had.
    bool resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    uint8_t* pixels() const { return pixels_; }
    int stride() const { return stride_; }  // bytes from one row to the next

    // Puts the whole picture at the window's top left and waits until the
    // server has drawn it (so the pixels may be written again). False when
    // nothing could be shown.
    bool show();

    // Whether the X server's shared memory is used.
    bool sharedMemory() const { return shared_; }

  private:
    struct X;
    explicit WindowPicture(std::unique_ptr<X> x);
    void freeImage();
    bool reuseSegment(int width, int height);

    std::unique_ptr<X> x_;
    bool shared_ = false;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    uint8_t* pixels_ = nullptr;
};

}  // namespace zelvo::platform
