// The CPU video path's picture on Wayland: the pixels are wl_shm buffers
// attached to the video window's own surface, on an event queue of this
// thread's own so the toolkit's thread never dispatches our events.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/platform/unique_fd.h"
#include "core/platform/window_picture.h"

namespace zelvo::platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long a put waits for the compositor to give a buffer back. It holds
// the shown one until the next is attached, so with three buffers a wait
// is rare; a compositor that keeps them all this long costs a frame.
constexpr auto kReleaseWait = std::chrono::milliseconds(100);

// One wl_shm buffer and its memory (a pool of its own, which the compositor
// reads while busy). The memory has room for a picture grown by a quarter
// each way, so the steps of a live resize mostly only need a new wl_buffer.
struct ShmBuffer {
    wl_shm_pool* pool = nullptr;
    wl_buffer* buffer = nullptr;
    uint8_t* memory = nullptr;
    std::size_t bytes = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool busy = false;

    bool fits(int wantedWidth, int wantedHeight) const {
        return pool != nullptr &&
               static_cast<std::size_t>(wantedWidth) * 4 * static_cast<std::size_t>(wantedHeight) <=
                   bytes;
    }
    void destroy() {
        if (buffer)
            wl_buffer_destroy(buffer);
        if (pool)
            wl_shm_pool_destroy(pool);
        if (memory)
            munmap(memory, bytes);
        *this = {};
    }
};

void onBufferRelease(void* data, wl_buffer*) {
    static_cast<ShmBuffer*>(data)->busy = false;
}
constexpr wl_buffer_listener kBufferListener = {onBufferRelease};

class WaylandPicture final : public WindowPicture {
  public:
    WaylandPicture(wl_display* display, wl_surface* surface, SurfaceGate& gate,
                   SurfaceGate::Ticket ticket)
        : display_(display), gate_(gate), ticket_(ticket) {
        queue_ = wl_display_create_queue(display_);
        displayWrapper_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(displayWrapper_), queue_);
        surface_ = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(surface_), queue_);
    }
    ~WaylandPicture() override;

    // Binds the compositor's wl_shm on this picture's queue.
    bool bindShm();
    bool resize(int width, int height) override;
    bool show() override;
    bool surfaceGone() const override {
        return !gate_.valid(ticket_) || wl_display_get_error(display_) != 0;
    }

  private:
    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version);
    static void onGlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

    bool allocate(ShmBuffer& buffer, int width, int height);
    ShmBuffer* freeBuffer(int width, int height);
    bool dispatchFor(Clock::time_point deadline);
    void usePixelsOf(const ShmBuffer& buffer);

    wl_display* display_;
    SurfaceGate& gate_;
    const SurfaceGate::Ticket ticket_;
    wl_event_queue* queue_ = nullptr;
    wl_display* displayWrapper_ = nullptr;
    wl_surface* surface_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_shm* shm_ = nullptr;
    std::array<ShmBuffer, 3> buffers_;
    ShmBuffer* current_ = nullptr;  // the one pixels() points into
};

void WaylandPicture::onGlobal(void* data, wl_registry* registry, uint32_t name,
                              const char* interface, uint32_t) {
    auto* self = static_cast<WaylandPicture*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && self->shm_ == nullptr)
        self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}

WaylandPicture::~WaylandPicture() {
    // The surface is left without a buffer rather than with one destroyed
    // under it.
    static_cast<void>(gate_.pass(ticket_, [this] {
        wl_surface_attach(surface_, nullptr, 0, 0);
        wl_surface_commit(surface_);
        return true;
    }));
    for (ShmBuffer& buffer : buffers_)
        buffer.destroy();
    if (shm_)
        wl_shm_destroy(shm_);
    if (registry_)
        wl_registry_destroy(registry_);
    wl_proxy_wrapper_destroy(surface_);
    wl_proxy_wrapper_destroy(displayWrapper_);
    wl_display_flush(display_);
    wl_event_queue_destroy(queue_);
}

bool WaylandPicture::bindShm() {
    registry_ = wl_display_get_registry(displayWrapper_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    return wl_display_roundtrip_queue(display_, queue_) >= 0 && shm_ != nullptr;
}

// Memory shared with the compositor: an anonymous file mapped here and
// handed over as the buffer's pool; an idle buffer whose memory is large
// enough only gets a new wl_buffer of the new size.
bool WaylandPicture::allocate(ShmBuffer& buffer, int width, int height) {
    const int stride = width * 4;
    if (!buffer.fits(width, height)) {
        buffer.destroy();
        const std::size_t bytes =
            static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) * 25 / 16;
        UniqueFd file(memfd_create("zelvo-video", MFD_CLOEXEC));
        if (!file.valid() || ftruncate(file.get(), static_cast<off_t>(bytes)) != 0)
            return false;
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
        if (memory == MAP_FAILED)
            return false;
        buffer.memory = static_cast<uint8_t*>(memory);
        buffer.bytes = bytes;
        buffer.pool = wl_shm_create_pool(shm_, file.get(), static_cast<int32_t>(bytes));
    } else if (buffer.buffer) {
        wl_buffer_destroy(buffer.buffer);
    }
    buffer.buffer =
        wl_shm_pool_create_buffer(buffer.pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    buffer.width = width;
    buffer.height = height;
    buffer.stride = stride;
    wl_buffer_add_listener(buffer.buffer, &kBufferListener, &buffer);
    return true;
}

void WaylandPicture::usePixelsOf(const ShmBuffer& buffer) {
    width_ = buffer.width;
    height_ = buffer.height;
    stride_ = buffer.stride;
    pixels_ = buffer.memory;
}

bool WaylandPicture::resize(int width, int height) {
    if (current_ && !current_->busy && width == current_->width && height == current_->height)
        return true;
    current_ = nullptr;
    pixels_ = nullptr;
    width_ = height_ = stride_ = 0;
    if (width <= 0 || height <= 0)
        return false;
    ShmBuffer* chosen = freeBuffer(width, height);
    if (chosen == nullptr ||
        ((chosen->width != width || chosen->height != height) && !allocate(*chosen, width, height)))
        return false;
    current_ = chosen;
    usePixelsOf(*chosen);
    return true;
}

// A buffer the compositor does not hold, best first: an idle one of the
// wanted size, one whose memory fits it, an unused slot, any idle one; else
// the first given back within kReleaseWait.
ShmBuffer* WaylandPicture::freeBuffer(int width, int height) {
    const auto deadline = Clock::now() + kReleaseWait;
    const auto rank = [&](const ShmBuffer& buffer) {
        if (!buffer.buffer)
            return 2;
        if (buffer.busy)
            return 4;
        if (buffer.width == width && buffer.height == height)
            return 0;
        return buffer.fits(width, height) ? 1 : 3;
    };
    for (;;) {
        ShmBuffer* best = nullptr;
        for (ShmBuffer& buffer : buffers_) {
            if (rank(buffer) < 4 && (!best || rank(buffer) < rank(*best)))
                best = &buffer;
        }
        if (best)
            return best;
        if (!dispatchFor(deadline))
            return nullptr;
    }
}

// Reads and dispatches this queue's events until deadline, sharing the
// connection with the toolkit's thread as libwayland's read protocol asks.
bool WaylandPicture::dispatchFor(Clock::time_point deadline) {
    while (wl_display_prepare_read_queue(display_, queue_) != 0) {
        if (wl_display_dispatch_queue_pending(display_, queue_) < 0)
            return false;
    }
    wl_display_flush(display_);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd descriptor{wl_display_get_fd(display_), POLLIN, 0};
    if (left <= 0 || poll(&descriptor, 1, static_cast<int>(left)) <= 0) {
        wl_display_cancel_read(display_);
        return false;
    }
    if (wl_display_read_events(display_) < 0)
        return false;
    return wl_display_dispatch_queue_pending(display_, queue_) >= 0;
}

bool WaylandPicture::show() {
    if (current_ == nullptr)
        return false;
    ShmBuffer& shown = *current_;
    const bool put = gate_.pass(ticket_, [&] {
        wl_surface_attach(surface_, shown.buffer, 0, 0);
        wl_surface_damage_buffer(surface_, 0, 0, shown.width, shown.height);
        wl_surface_commit(surface_);
        return wl_display_flush(display_) >= 0 || errno == EAGAIN;
    });
    if (!put)
        return false;
    // The compositor reads it until it takes another: the next resize()
    // hands out a free one. Releases that already came are taken now.
    shown.busy = true;
    return wl_display_dispatch_queue_pending(display_, queue_) >= 0;
}

}  // namespace

std::unique_ptr<WindowPicture> WindowPicture::openWayland(void* display, void* surface,
                                                          SurfaceGate& gate,
                                                          SurfaceGate::Ticket ticket) {
    if (display == nullptr || surface == nullptr || !gate.valid(ticket))
        return nullptr;
    auto picture = std::make_unique<WaylandPicture>(
        static_cast<wl_display*>(display), static_cast<wl_surface*>(surface), gate, ticket);
    if (!picture->bindShm())
        return nullptr;
    return picture;
}

}  // namespace zelvo::platform
