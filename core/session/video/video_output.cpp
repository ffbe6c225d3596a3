#include "core/session/video/video_output.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QSurfaceFormat>
#include <QWindow>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/platform/display_loss.h"
#include "core/session/video/letterbox.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace zelvo {

namespace {

// BT.709 luma weights; the matrix below is derived from them.
constexpr float kKr = 0.2126f;
constexpr float kKb = 0.0722f;
constexpr float kKg = 1.0f - kKr - kKb;
// Studio range: luma spans 16-235, chroma 16-240 (centred on 128).
constexpr float kLumaScale = 255.0f / 219.0f;
constexpr float kChromaScale = 255.0f / 224.0f;

// Column-major (as GLSL reads it): rgb = matrix * (yuv - offset).
constexpr std::array<float, 9> kYuvToRgb = {
    kLumaScale,
    kLumaScale,
    kLumaScale,
    0.0f,
    -2.0f * kKb*(1.0f - kKb) / kKg* kChromaScale,
    2.0f * (1.0f - kKb) * kChromaScale,
    2.0f * (1.0f - kKr) * kChromaScale,
    -2.0f * kKr*(1.0f - kKr) / kKg* kChromaScale,
    0.0f,
};
constexpr std::array<float, 3> kYuvOffset = {16.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f};

// glGetError()'s answer once the context is lost (GL 4.5 / robustness); not
// every GL header defines it.
constexpr GLenum kContextLost = 0x0507;

// A full-area quad from gl_VertexID (no vertex buffers); picture row 0 is at
// the top.
constexpr const char* kVertexShader = R"(
out vec2 uv;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    uv = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kFragmentShader = R"(
in vec2 uv;
out vec4 colour;
uniform sampler2D planeY;
uniform sampler2D planeU;
uniform sampler2D planeV;
uniform bool interleavedChroma;
uniform mat3 yuvToRgb;
uniform vec3 yuvOffset;
void main() {
    float y = texture(planeY, uv).r;
    vec2 chroma = interleavedChroma ? texture(planeU, uv).rg
                                    : vec2(texture(planeU, uv).r, texture(planeV, uv).r);
    vec3 rgb = yuvToRgb * (vec3(y, chroma) - yuvOffset);
    colour = vec4(clamp(rgb, 0.0, 1.0), 1.0);
}
)";

QSurfaceFormat videoSurfaceFormat() {
    QSurfaceFormat format;
    format.setSwapInterval(0);
    format.setOption(QSurfaceFormat::ResetNotification);
    if (QOpenGLContext::openGLModuleType() == QOpenGLContext::LibGLES) {
        format.setRenderableType(QSurfaceFormat::OpenGLES);
        format.setVersion(3, 0);
    } else {
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
    }
    return format;
}

// One GL object name, deleted with Delete when it goes; only while the
// context that made it is current (see VideoOutput::release()).
using GlDelete = void (*)(QOpenGLExtraFunctions&, GLuint);

template <GlDelete Delete>
class GlObject {
  public:
    GlObject() = default;
    GlObject(QOpenGLExtraFunctions* functions, GLuint id) : functions_(functions), id_(id) {}
    GlObject(GlObject&& other) noexcept
        : functions_(other.functions_), id_(std::exchange(other.id_, 0)) {}
    GlObject& operator=(GlObject&& other) noexcept {
        if (this != &other) {
            reset();
            functions_ = other.functions_;
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    GlObject(const GlObject&) = delete;
    GlObject& operator=(const GlObject&) = delete;
    ~GlObject() { reset(); }

    GLuint get() const { return id_; }
    void reset() {
        if (id_ != 0)
            Delete(*functions_, id_);
        id_ = 0;
    }
    // Forgets the name without a GL call: the context is gone or not
    // current, and destroying the context frees the object.
    void abandon() { id_ = 0; }

  private:
    QOpenGLExtraFunctions* functions_ = nullptr;
    GLuint id_ = 0;
};

void deleteTexture(QOpenGLExtraFunctions& gl, GLuint id) {
    gl.glDeleteTextures(1, &id);
}
void deleteVertexArray(QOpenGLExtraFunctions& gl, GLuint id) {
    gl.glDeleteVertexArrays(1, &id);
}

using Texture = GlObject<deleteTexture>;
using VertexArray = GlObject<deleteVertexArray>;

struct FenceDeleter {
    QOpenGLExtraFunctions* gl = nullptr;
    void operator()(GLsync fence) const { gl->glDeleteSync(fence); }
};
using FencePtr = std::unique_ptr<std::remove_pointer_t<GLsync>, FenceDeleter>;

using Clock = std::chrono::steady_clock;

// Mesa's renderers that run on the CPU.
bool isSoftwareRenderer(const char* renderer) {
    if (renderer == nullptr)
        return false;
    for (const char* name : {"llvmpipe", "softpipe", "swrast"}) {
        if (std::strstr(renderer, name) != nullptr)
            return true;
    }
    return false;
}

// How a frame's planes map to textures.
struct PlaneLayout {
    int format = AV_PIX_FMT_NONE;
    int width = 0;
    int height = 0;
    bool operator==(const PlaneLayout&) const = default;
};

bool isPlanar420(int format) {
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

bool isSupported(const AVFrame& frame) {
    if (!isPlanar420(frame.format) && frame.format != AV_PIX_FMT_NV12)
        return false;
    const int planes = frame.format == AV_PIX_FMT_NV12 ? 2 : 3;
    const int chromaWidth = (frame.width + 1) / 2;
    for (int i = 0; i < planes; ++i) {
        const int bytesPerRow = i == 0 ? frame.width : chromaWidth * (planes == 2 ? 2 : 1);
        if (!frame.data[i] || frame.linesize[i] < bytesPerRow)
            return false;
    }
    return frame.width > 0 && frame.height > 0;
}

}  // namespace

struct VideoOutput::Gl {
    QOpenGLExtraFunctions* functions = nullptr;
    std::unique_ptr<QOpenGLShaderProgram> program;
    VertexArray vertexArray;
    std::array<Texture, 3> planes;
    PlaneLayout layout;
    FencePtr fence;
    int interleavedChromaLocation = -1;

    // Forgets every GL name (see GlObject::abandon()).
    void abandon() {
        static_cast<void>(fence.release());
        vertexArray.abandon();
        for (Texture& plane : planes)
            plane.abandon();
    }

    bool build(bool gles);
    void allocatePlanes(const PlaneLayout& wanted);
    void upload(const AVFrame& frame);
    void draw(const PlaneLayout& frame, int areaWidth, int areaHeight, GLuint framebuffer);
};

bool VideoOutput::Gl::build(bool gles) {
    const QByteArray header =
        gles ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, header + kVertexShader) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, header + kFragmentShader) ||
        !program->link())
        return false;
    program->bind();
    program->setUniformValue("planeY", 0);
    program->setUniformValue("planeU", 1);
    program->setUniformValue("planeV", 2);
    functions->glUniformMatrix3fv(program->uniformLocation("yuvToRgb"), 1, GL_FALSE,
                                  kYuvToRgb.data());
    functions->glUniform3fv(program->uniformLocation("yuvOffset"), 1, kYuvOffset.data());
    interleavedChromaLocation = program->uniformLocation("interleavedChroma");

    GLuint id = 0;
    functions->glGenVertexArrays(1, &id);
    vertexArray = VertexArray(functions, id);
    for (Texture& plane : planes) {
        functions->glGenTextures(1, &id);
        plane = Texture(functions, id);
        functions->glBindTexture(GL_TEXTURE_2D, id);
        functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    return functions->glGetError() == GL_NO_ERROR;
}

void VideoOutput::Gl::allocatePlanes(const PlaneLayout& wanted) {
    if (layout == wanted)
        return;
    const bool nv12 = wanted.format == AV_PIX_FMT_NV12;
    const int chromaWidth = (wanted.width + 1) / 2;
    const int chromaHeight = (wanted.height + 1) / 2;
    for (int i = 0; i < (nv12 ? 2 : 3); ++i) {
        const bool twoChannels = nv12 && i == 1;
        functions->glBindTexture(GL_TEXTURE_2D, planes[static_cast<std::size_t>(i)].get());
        functions->glTexImage2D(GL_TEXTURE_2D, 0, twoChannels ? GL_RG8 : GL_R8,
                                i == 0 ? wanted.width : chromaWidth,
                                i == 0 ? wanted.height : chromaHeight, 0,
                                twoChannels ? GL_RG : GL_RED, GL_UNSIGNED_BYTE, nullptr);
    }
    layout = wanted;
}

void VideoOutput::Gl::upload(const AVFrame& frame) {
    allocatePlanes({frame.format, frame.width, frame.height});
    const bool nv12 = frame.format == AV_PIX_FMT_NV12;
    functions->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < (nv12 ? 2 : 3); ++i) {
        const bool twoChannels = nv12 && i == 1;
        // The decoder's rows are linesize bytes apart; GL skips the padding
        // itself, so the planes go up without an intermediate copy.
        functions->glPixelStorei(GL_UNPACK_ROW_LENGTH, frame.linesize[i] / (twoChannels ? 2 : 1));
        functions->glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        functions->glBindTexture(GL_TEXTURE_2D, planes[static_cast<std::size_t>(i)].get());
        functions->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0,
                                   i == 0 ? frame.width : (frame.width + 1) / 2,
                                   i == 0 ? frame.height : (frame.height + 1) / 2,
                                   twoChannels ? GL_RG : GL_RED, GL_UNSIGNED_BYTE, frame.data[i]);
    }
    functions->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void VideoOutput::Gl::draw(const PlaneLayout& frame, int areaWidth, int areaHeight,
                           GLuint framebuffer) {
    functions->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    functions->glDisable(GL_SCISSOR_TEST);
    functions->glDisable(GL_BLEND);
    const PixelRect picture = letterbox(frame.width, frame.height, areaWidth, areaHeight);
    // The bars, when there are any: a picture that fills the area covers
    // every pixel of the back buffer anyway.
    if (!(picture == PixelRect{0, 0, areaWidth, areaHeight})) {
        functions->glViewport(0, 0, areaWidth, areaHeight);
        functions->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        functions->glClear(GL_COLOR_BUFFER_BIT);
    }
    // GL counts rows from the bottom.
    functions->glViewport(picture.left, areaHeight - picture.top - picture.height, picture.width,
                          picture.height);
    program->bind();
    functions->glUniform1i(interleavedChromaLocation, frame.format == AV_PIX_FMT_NV12);
    functions->glBindVertexArray(vertexArray.get());
    functions->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    functions->glBindVertexArray(0);
}

VideoOutput::VideoOutput(const VideoArea& area) : area_(area) {
}

VideoOutput::~VideoOutput() {
    release();
}

void VideoOutput::prepareWindow(QWindow& window) {
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.setFormat(videoSurfaceFormat());
}

Result<void, SessionFailure> VideoOutput::create(QWindow* window) {
    release();
    lost_ = false;
    presented_ = 0;
    fencedFrame_ = 0;
    finished_ = 0;
    window_ = window;
    if (platform::displayLost())
        return failure(SessionFailure::noGpuOutput);
    context_ = std::make_unique<QOpenGLContext>();
    context_->setFormat(videoSurfaceFormat());
    if (!window_ || !context_->create()) {
        release();
        return failure(SessionFailure::noGpuOutput);
    }
    if (!context_->makeCurrent(window_)) {
        release();
        return failure(SessionFailure::noWindowImage);
    }
    const QSurfaceFormat actual = context_->format();
    const bool gles = context_->isOpenGLES();
    if (actual.version() < (gles ? std::pair(3, 0) : std::pair(3, 3))) {
        release();
        return failure(SessionFailure::noGpuVideo);
    }
    gl_ = std::make_unique<Gl>();
    gl_->functions = context_->extraFunctions();
    softwareRenderer_ =
        isSoftwareRenderer(reinterpret_cast<const char*>(gl_->functions->glGetString(GL_RENDERER)));
    gl_->fence = FencePtr(nullptr, FenceDeleter{gl_->functions});
    if (!gl_->build(gles)) {
        release();
        return failure(SessionFailure::noGpuVideo);
    }
    return {};
}

bool VideoOutput::makeCurrent() {
    // Without a display every OpenGL call fails; the output is as good as lost.
    if (platform::displayLost()) {
        lost_ = true;
        return false;
    }
    if (context_->makeCurrent(window_))
        return true;
    // A context that went invalid was lost (driver reset); otherwise the
    // window just cannot be drawn right now.
    if (!context_->isValid())
        lost_ = true;
    return false;
}

bool VideoOutput::checkLost() {
    // Drain the error flags; only a lost context matters here.
    for (int i = 0; i < 8; ++i) {
        const GLenum error = gl_->functions->glGetError();
        if (error == GL_NO_ERROR)
            break;
        if (error == kContextLost)
            lost_ = true;
    }
    if (!context_->isValid())
        lost_ = true;
    return lost_.load();
}

bool VideoOutput::present(const AVFrame& frame) {
    return drawIntoWindow(gl_ && isSupported(frame), [&] {
        const auto start = Clock::now();
        gl_->upload(frame);
        timings_.upload = Clock::now() - start;
    });
}

bool VideoOutput::redraw() {
    return drawIntoWindow(gl_ && gl_->layout.width != 0, [&] { timings_.upload = {}; });
}

// A hidden window's surface may be gone (on Wayland it is): nothing is drawn
// until it is shown again, which is no failure; neither is an empty area.
template <typename Upload>
bool VideoOutput::drawIntoWindow(bool ready, Upload upload) {
    const std::pair<int, int> area = area_.size();
    if (area.first <= 0 || area.second <= 0)
        return true;
    bool drawn = true;
    area_.surfaceGate().passWhileOpen([&] {
        const std::lock_guard surface(area_.surfaceLock());
        if (!ready || lost_ || !makeCurrent()) {
            drawn = false;
            return true;
        }
        upload();
        drawn = drawAndSwap(area.first, area.second);
        return true;
    });
    return drawn;
}

// Draws the uploaded planes into the area, fences the draw and swaps.
bool VideoOutput::drawAndSwap(int areaWidth, int areaHeight) {
    const auto start = Clock::now();
    gl_->draw(gl_->layout, areaWidth, areaHeight, context_->defaultFramebufferObject());
    gl_->fence.reset(gl_->functions->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
    fencedFrame_ = presented_.load() + 1;
    const auto drawn = Clock::now();
    context_->swapBuffers(window_);
    timings_.draw = drawn - start;
    timings_.swap = Clock::now() - drawn;
    if (checkLost())
        return false;
    ++presented_;
    return true;
}

uint64_t VideoOutput::finishedFrames() {
    static_cast<void>(waitForGpu(std::chrono::nanoseconds(0)));
    return finished_;
}

bool VideoOutput::waitForGpu(std::chrono::nanoseconds timeout) {
    if (!gl_ || !gl_->fence)
        return finished_ == presented_.load();
    const GLenum status = gl_->functions->glClientWaitSync(
        gl_->fence.get(), GL_SYNC_FLUSH_COMMANDS_BIT, static_cast<GLuint64>(timeout.count()));
    if (status != GL_ALREADY_SIGNALED && status != GL_CONDITION_SATISFIED)
        return false;
    finished_ = fencedFrame_;
    gl_->fence.reset();
    return finished_ == presented_.load();
}

void VideoOutput::release() {
    if (context_) {
        const bool current =
            !lost_ && !platform::displayLost() && window_ && context_->makeCurrent(window_);
        if (gl_ && !current)
            gl_->abandon();
        gl_.reset();
        if (current)
            context_->doneCurrent();
        context_.reset();
    }
    gl_.reset();
    window_ = nullptr;
}

}  // namespace zelvo
