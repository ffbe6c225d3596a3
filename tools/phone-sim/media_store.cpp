#include "tools/phone-sim/media_store.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "tools/phone-sim/vfs.h"

namespace zelvo::sim {

namespace fs = std::filesystem;

namespace {

constexpr int kThumbnailBox = 320;

int mediaType(std::string extension) {
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* image :
         {".jpg", ".jpeg", ".png", ".gif", ".webp", ".heic", ".heif", ".bmp", ".dng"})
        if (extension == image)
            return 1;
    for (const char* video : {".mp4", ".mov", ".mkv", ".webm", ".3gp", ".m4v"})
        if (extension == video)
            return 3;
    return 0;
}

struct InputCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerFreer {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;

Input openInput(const std::string& file) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    Input input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return nullptr;
    return input;
}

// The first picture of an image or video file.
Frame firstFrame(const std::string& file) {
    Input input = openInput(file);
    if (!input)
        return nullptr;
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder)
        return nullptr;
    Codec context(avcodec_alloc_context3(decoder));
    if (!context ||
        avcodec_parameters_to_context(context.get(), input->streams[stream]->codecpar) < 0 ||
        avcodec_open2(context.get(), decoder, nullptr) < 0)
        return nullptr;
    Frame frame(av_frame_alloc());
    Packet packet(av_packet_alloc());
    bool ended = false;
    while (true) {
        if (avcodec_receive_frame(context.get(), frame.get()) == 0)
            return frame;
        if (ended)
            return nullptr;
        const int read = av_read_frame(input.get(), packet.get());
        if (read < 0) {
            ended = true;
            avcodec_send_packet(context.get(), nullptr);
            continue;
        }
        if (packet->stream_index == stream)
            avcodec_send_packet(context.get(), packet.get());
        av_packet_unref(packet.get());
    }
}

// `frame` scaled to fit the thumbnail box, as a JPEG.
std::optional<std::string> jpegOf(const AVFrame& frame) {
    if (frame.width < 1 || frame.height < 1)
        return std::nullopt;
    const double scale =
        std::min(1.0, double(kThumbnailBox) / double(std::max(frame.width, frame.height)));
    const int width = std::max(2, static_cast<int>(frame.width * scale) & ~1);
    const int height = std::max(2, static_cast<int>(frame.height * scale) & ~1);
    std::unique_ptr<SwsContext, ScalerFreer> scaler(
        sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), width,
                       height, AV_PIX_FMT_YUVJ420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    Frame scaled(av_frame_alloc());
    if (!scaler || !scaled)
        return std::nullopt;
    scaled->format = AV_PIX_FMT_YUVJ420P;
    scaled->width = width;
    scaled->height = height;
    if (av_frame_get_buffer(scaled.get(), 0) < 0)
        return std::nullopt;
    sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, scaled->data,
              scaled->linesize);

    const AVCodec* mjpeg = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    Codec encoder(mjpeg ? avcodec_alloc_context3(mjpeg) : nullptr);
    if (!encoder)
        return std::nullopt;
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
    encoder->time_base = {1, 25};
    if (avcodec_open2(encoder.get(), mjpeg, nullptr) < 0 ||
        avcodec_send_frame(encoder.get(), scaled.get()) < 0)
        return std::nullopt;
    Packet packet(av_packet_alloc());
    if (avcodec_receive_packet(encoder.get(), packet.get()) < 0)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(packet->data),
                       static_cast<size_t>(packet->size));
}

}  // namespace

MediaStore::MediaStore(const Vfs& vfs) : vfs_(vfs) {
}

int64_t MediaStore::idOf(const std::string& canonicalPath) {
    std::lock_guard lock(mutex_);
    const auto [it, added] = ids_.try_emplace(canonicalPath, nextId_);
    if (added)
        ++nextId_;
    return it->second;
}

int64_t MediaStore::durationOf(const std::string& hostPath, uint64_t size, int64_t modified) {
    {
        std::lock_guard lock(mutex_);
        const auto known = durations_.find(hostPath);
        if (known != durations_.end() && std::get<0>(known->second) == size &&
            std::get<1>(known->second) == modified)
            return std::get<2>(known->second);
    }
    const Input input = openInput(hostPath);
    const int64_t ms = input && input->duration > 0 ? input->duration / 1000 : 0;
    std::lock_guard lock(mutex_);
    durations_[hostPath] = {size, modified, ms};
    return ms;
}

std::optional<MediaStore::Item> MediaStore::itemAt(int64_t id, const std::string& path) {
    static const std::string prefix = "/storage/emulated/0/";
    if (!path.starts_with(prefix))
        return std::nullopt;
    const fs::path host = vfs_.storage() / path.substr(prefix.size());
    std::error_code ec;
    const int type = mediaType(host.extension().string());
    if (type == 0 || !fs::is_regular_file(host, ec))
        return std::nullopt;
    const auto modified = std::chrono::file_clock::to_sys(fs::last_write_time(host, ec));
    Item item{id,
              type,
              fs::file_size(host, ec),
              std::chrono::duration_cast<std::chrono::seconds>(modified.time_since_epoch()).count(),
              0,
              path};
    if (type == 3)
        item.durationMs = durationOf(host.string(), item.size, item.modifiedSeconds);
    return item;
}

std::vector<MediaStore::Item> MediaStore::scan() {
    std::vector<Item> items;
    for (const char* folder : {"DCIM", "Pictures", "Movies"}) {
        const fs::path root = vfs_.storage() / folder;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.starts_with('.')) {
                if (it->is_directory(ec))
                    it.disable_recursion_pending();
                continue;
            }
            if (mediaType(it->path().extension().string()) == 0 || !it->is_regular_file(ec))
                continue;
            const std::string path = "/storage/emulated/0/" +
                                     fs::relative(it->path(), vfs_.storage(), ec).generic_string();
            if (auto item = itemAt(idOf(path), path))
                items.push_back(std::move(*item));
        }
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.id < b.id; });
    return items;
}

std::optional<MediaStore::Item> MediaStore::find(int64_t id) {
    std::string path;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [known, knownId] : ids_)
            if (knownId == id)
                path = known;
    }
    if (path.empty()) {
        scan();  // ids are given when first seen
        std::lock_guard lock(mutex_);
        for (const auto& [known, knownId] : ids_)
            if (knownId == id)
                path = known;
    }
    return path.empty() ? std::nullopt : itemAt(id, path);
}

std::optional<std::string> MediaStore::thumbnail(const Item& item) const {
    const fs::path kept = vfs_.storage() / (item.mediaType == 3 ? "Movies" : "Pictures") /
                          ".thumbnails" / (std::to_string(item.id) + ".jpg");
    std::ifstream in(kept, std::ios::binary);
    if (in)
        return std::string(std::istreambuf_iterator<char>(in), {});
    static const std::string prefix = "/storage/emulated/0/";
    const Frame frame = firstFrame((vfs_.storage() / item.path.substr(prefix.size())).string());
    return frame ? jpegOf(*frame) : std::nullopt;
}

}  // namespace zelvo::sim
