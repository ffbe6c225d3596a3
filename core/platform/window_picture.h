#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace zelvo::platform {

// Whether a window's Wayland surface may still be drawn into. The toolkit
// destroys the surface when the window is hidden, on its own thread, while
// a session thread may be putting a picture into it: the GUI thread closes
// the gate first, and the drawing thread touches the surface only through
// the gate, with the ticket it took when it found the surface. A surface
// made later (the window shown again) gets a new ticket.
class SurfaceGate {
  public:
    using Ticket = uint64_t;

    // GUI thread: the surface goes away; waits for a put in progress.
    void close() {
        std::lock_guard guard(lock_);
        open_ = false;
        ++generation_;
    }
    // GUI thread: a new surface exists.
    void reopen() {
        std::lock_guard guard(lock_);
        open_ = true;
    }
    // Drawing thread, when it takes the window's current surface.
    Ticket ticket() {
        std::lock_guard guard(lock_);
        return generation_;
    }
    // Drawing thread: runs put while the ticket's surface lives; false once
    // it went.
    template <typename Put>
    bool pass(Ticket ticket, Put put) {
        std::lock_guard guard(lock_);
        return open_ && generation_ == ticket && put();
    }
    // Drawing thread: runs draw while a surface is open, of any generation
    // (an OpenGL context follows the window's surface by itself); close()
    // waits for a draw in progress. False when closed.
    template <typename Draw>
    bool passWhileOpen(Draw draw) {
        std::lock_guard guard(lock_);
        return open_ && draw();
    }
    bool valid(Ticket ticket) {
        std::lock_guard guard(lock_);
        return open_ && generation_ == ticket;
    }

  private:
    std::mutex lock_;
    bool open_ = true;
    Ticket generation_ = 0;
};

// A picture drawn by the CPU and shown in a native window without OpenGL:
// 32-bit pixels (B, G, R, A bytes in memory, alpha opaque). On X11 the X
// server puts it into the window, through shared memory where the server
// offers it and as a plain image request otherwise; on Wayland it is the
// window surface's own buffer, in memory shared with the compositor.
//
// Used from one thread, which talks to the display on a connection (X11)
// or an event queue (Wayland) of its own, never the toolkit's. An X display
// that breaks ends that thread's work as display_loss.h describes.
class WindowPicture {
  public:
    // The X11 window with this id. Null when there is no display, or the
    // window's pixels are not 32-bit words with red, green and blue in bytes
    // 2, 1 and 0.
    static std::unique_ptr<WindowPicture> openX11(uint64_t window);
    // The Wayland surface (wl_surface) on the toolkit's display connection
    // (wl_display), found after the gate gave ticket; gate must outlive the
    // picture. Null when the surface already went or the compositor offers
    // no shared-memory buffers.
    static std::unique_ptr<WindowPicture> openWayland(void* display, void* surface,
                                                      SurfaceGate& gate,
                                                      SurfaceGate::Ticket ticket);
    virtual ~WindowPicture() = default;
    WindowPicture(const WindowPicture&) = delete;
    WindowPicture& operator=(const WindowPicture&) = delete;

    // Makes the picture width x height pixels, ready to be written. Kept as
    // it is (pixels included) when the size is unchanged, except on Wayland
    // after show(): the compositor still reads that buffer, so a free one is
    // handed out. False when the memory cannot be had.
    virtual bool resize(int width, int height) = 0;
    int width() const { return width_; }
    int height() const { return height_; }
    uint8_t* pixels() const { return pixels_; }
    int stride() const { return stride_; }  // bytes from one row to the next

    // Puts the whole picture at the window's top left. On X11 it waits until
    // the server has drawn it (so the pixels may be written again); on
    // Wayland the compositor reads the buffer later, and the next resize()
    // gives another. False when nothing could be shown.
    virtual bool show() = 0;

    // The window's surface went away (Wayland): nothing more can be shown
    // here; a new picture must be opened once the window exists again.
    virtual bool surfaceGone() const { return false; }

  protected:
    WindowPicture() = default;

    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    uint8_t* pixels_ = nullptr;
};

}  // namespace zelvo::platform
