#include "core/platform/window_picture.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

#include "core/platform/display_loss.h"

// Last: Xlib's macros (Status, Bool) clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace zelvo::platform {
namespace {

struct X {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    std::size_t segmentBytes = 0;
    bool attached = false;

    ~X() {
        if (gc)
            XFreeGC(display, gc);
        if (display)
            XCloseDisplay(display);
    }
};

bool isXrgb32(const XWindowAttributes& attributes) {
    const Visual* visual = attributes.visual;
    return (attributes.depth == 24 || attributes.depth == 32) && visual != nullptr &&
           visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
           visual->blue_mask == 0xFF;
}

class XPicture final : public WindowPicture {
  public:
    explicit XPicture(std::unique_ptr<X> x) : x_(std::move(x)) {}
    ~XPicture() override { freeImage(); }
    bool resize(int width, int height) override;
    bool show() override;
    void useSharedMemory(bool shared) { shared_ = shared; }

  private:
    void freeImage();
    bool reuseSegment(int width, int height);

    std::unique_ptr<X> x_;
    bool shared_ = false;
};

}  // namespace

std::unique_ptr<WindowPicture> WindowPicture::openX11(uint64_t window) {
    if (window == 0 || displayLost())
        return nullptr;
    auto x = std::make_unique<X>();
    x->display = XOpenDisplay(nullptr);
    if (!x->display)
        return nullptr;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x->display, static_cast<Window>(window), &attributes) ||
        !isXrgb32(attributes) || ImageByteOrder(x->display) != LSBFirst)
        return nullptr;
    x->window = static_cast<Window>(window);
    x->visual = attributes.visual;
    x->depth = attributes.depth;
    x->gc = XCreateGC(x->display, x->window, 0, nullptr);
    // Shared memory only reaches a server on this machine; a remote one
    // would refuse the attach with an error that comes too late to see.
    const char* name = DisplayString(x->display);
    const bool local = name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
    const bool shared = local && XShmQueryExtension(x->display);
    auto picture = std::make_unique<XPicture>(std::move(x));
    picture->useSharedMemory(shared);
    return picture;
}

void XPicture::freeImage() {
    X& x = *x_;
    if (!x.image)
        return;
    if (x.attached) {
        XShmDetach(x.display, &x.segment);
        XSync(x.display, False);
        x.attached = false;
    }
    if (x.segment.shmaddr) {
        shmdt(x.segment.shmaddr);
        x.segment = {};
        x.segmentBytes = 0;
        x.image->data = nullptr;
    }
    XDestroyImage(x.image);  // frees data when it came from malloc
    x.image = nullptr;
    pixels_ = nullptr;
    width_ = height_ = stride_ = 0;
}

bool XPicture::resize(int width, int height) {
    if (width == width_ && height == height_ && x_->image)
        return true;
    if (width <= 0 || height <= 0) {
        freeImage();
        return false;
    }
    if (reuseSegment(width, height))
        return true;
    freeImage();
    X& x = *x_;
    if (shared_) {
        x.image = XShmCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap,
                                  nullptr, &x.segment, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height));
        if (x.image) {
            // Room for a window grown by a quarter each way, so the steps of
            // a live resize mostly reuse the segment (see reuseSegment()).
            const std::size_t bytes = static_cast<std::size_t>(x.image->bytes_per_line) *
                                      static_cast<std::size_t>(height) * 25 / 16;
            x.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
            void* address = x.segment.shmid >= 0 ? shmat(x.segment.shmid, nullptr, 0) : nullptr;
            if (address != nullptr && address != reinterpret_cast<void*>(-1)) {
                x.segment.shmaddr = x.image->data = static_cast<char*>(address);
                x.segment.readOnly = False;
                x.segmentBytes = bytes;
                x.attached = XShmAttach(x.display, &x.segment);
                XSync(x.display, False);
            }
            // Marked for removal at once: it goes when both sides detach,
            // even if this process dies.
            if (x.segment.shmid >= 0)
                shmctl(x.segment.shmid, IPC_RMID, nullptr);
            if (!x.attached) {
                freeImage();
                shared_ = false;  // plain image requests from now on
            }
        }
    }
    if (!x.image) {
        x.image =
            XCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, 0, nullptr,
                         static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
        if (!x.image)
            return false;
        x.image->data = static_cast<char*>(std::malloc(
            static_cast<std::size_t>(x.image->bytes_per_line) * static_cast<std::size_t>(height)));
        if (!x.image->data) {
            XDestroyImage(x.image);
            x.image = nullptr;
            return false;
        }
    }
    if (x.image->bits_per_pixel != 32) {
        freeImage();
        return false;
    }
    width_ = width;
    height_ = height;
    stride_ = x.image->bytes_per_line;
    pixels_ = reinterpret_cast<uint8_t*>(x.image->data);
    return true;
}

// A new size that fits the attached segment only needs a new image header:
// no new segment, no round trips to the server.
bool XPicture::reuseSegment(int width, int height) {
    X& x = *x_;
    if (!x.image || !x.attached ||
        static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height) > x.segmentBytes)
        return false;
    XImage* image = XShmCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap,
                                    x.segment.shmaddr, &x.segment, static_cast<unsigned>(width),
                                    static_cast<unsigned>(height));
    if (!image || image->bits_per_pixel != 32 ||
        static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height) >
            x.segmentBytes) {
        if (image) {
            image->data = nullptr;
            XDestroyImage(image);
        }
        return false;
    }
    x.image->data = nullptr;  // the segment stays
    XDestroyImage(x.image);
    x.image = image;
    width_ = width;
    height_ = height;
    stride_ = image->bytes_per_line;
    pixels_ = reinterpret_cast<uint8_t*>(image->data);
    return true;
}

bool XPicture::show() {
    X& x = *x_;
    if (!x.image || displayLost())
        return false;
    const auto width = static_cast<unsigned>(width_);
    const auto height = static_cast<unsigned>(height_);
    if (shared_)
        XShmPutImage(x.display, x.window, x.gc, x.image, 0, 0, 0, 0, width, height, False);
    else
        XPutImage(x.display, x.window, x.gc, x.image, 0, 0, 0, 0, width, height);
    // The round trip ends once the server has copied the pixels.
    XSync(x.display, False);
    return !displayLost();
}

}  // namespace zelvo::platform
