// "infoVideo": files made here with FFmpeg, read through the channel.
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <future>
#include <thread>

#include "core/platform/ffmpeg_handles.h"
#include "core/plugin/info_worker.h"
#include "core/session/video/ffmpeg_log.h"
#include "tests/core/plugin/plugin_fixture.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace zelvo::test {
namespace {

struct Rgb {
    int r, g, b;
};
constexpr Rgb kColour = {200, 60, 30};
constexpr int kFrames = 10;
constexpr int kFps = 10;

// BT.601 studio range, the encoder's default interpretation.
uint8_t lumaOf(Rgb c) {
    return static_cast<uint8_t>(16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255);
}
uint8_t blueDifferenceOf(Rgb c) {
    return static_cast<uint8_t>(128 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255);
}
uint8_t redDifferenceOf(Rgb c) {
    return static_cast<uint8_t>(128 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255);
}

// One MPEG-4 part 2 video stream per size, every frame of one colour.
bool writeTestVideo(const std::string& path, const std::vector<std::pair<int, int>>& sizes) {
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, nullptr, path.c_str()) < 0)
        return false;
    OutputFormatPtr output(raw);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    std::vector<CodecContextPtr> encoders;
    for (const auto& [width, height] : sizes) {
        CodecContextPtr encoder(avcodec_alloc_context3(codec));
        encoder->width = width;
        encoder->height = height;
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->time_base = {1, kFps};
        encoder->framerate = {kFps, 1};
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVStream* stream = avformat_new_stream(output.get(), nullptr);
        if (avcodec_open2(encoder.get(), codec, nullptr) < 0 || stream == nullptr ||
            avcodec_parameters_from_context(stream->codecpar, encoder.get()) < 0)
            return false;
        stream->time_base = encoder->time_base;
        encoders.push_back(std::move(encoder));
    }
    if (avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(output.get(), nullptr) < 0)
        return false;
    PacketPtr packet(av_packet_alloc());
    for (std::size_t s = 0; s < encoders.size(); ++s) {
        AVCodecContext& encoder = *encoders[s];
        auto drain = [&] {
            while (avcodec_receive_packet(&encoder, packet.get()) >= 0) {
                packet->stream_index = static_cast<int>(s);
                av_packet_rescale_ts(packet.get(), encoder.time_base,
                                     output->streams[s]->time_base);
                av_interleaved_write_frame(output.get(), packet.get());
            }
        };
        for (int i = 0; i < kFrames; ++i) {
            FramePtr frame(av_frame_alloc());
            frame->width = encoder.width;
            frame->height = encoder.height;
            frame->format = encoder.pix_fmt;
            av_frame_get_buffer(frame.get(), 0);
            for (int y = 0; y < frame->height; ++y)
                memset(frame->data[0] + y * frame->linesize[0], lumaOf(kColour), frame->width);
            for (int y = 0; y < frame->height / 2; ++y) {
                memset(frame->data[1] + y * frame->linesize[1], blueDifferenceOf(kColour),
                       frame->width / 2);
                memset(frame->data[2] + y * frame->linesize[2], redDifferenceOf(kColour),
                       frame->width / 2);
            }
            frame->pts = i;
            avcodec_send_frame(&encoder, frame.get());
            drain();
        }
        avcodec_send_frame(&encoder, nullptr);
        drain();
    }
    return av_write_trailer(output.get()) >= 0;
}

int64_t intOf(const EncodableValue& map, const char* key) {
    return map.find(key)->longValue().value_or(-1);
}

class InfoVideoTest : public PluginFixture {
  protected:
    QTemporaryDir folder;
};

TEST_F(InfoVideoTest, ReadsDurationSizeAndAThumbnailThatFitsTheBox) {
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> streams;
        int width, height;
    } cases[] = {
        {"corto.mp4", {{64, 48}}, 64, 48},
        {"corto.mkv", {{64, 48}}, 64, 48},
        {"dos.mkv", {{64, 48}, {32, 64}}, 32, 64},  // the last video stream's size
    };
    for (const auto& c : cases) {
        const std::string path = folder.filePath(c.name).toStdString();
        ASSERT_TRUE(writeTestVideo(path, c.streams)) << c.name;
        const EncodableValue info = callOk("infoVideo", EncodableMap{{"ruta", path}});
        EXPECT_NEAR(intOf(info, "ms"), kFrames * 1000 / kFps, 150) << c.name;
        EXPECT_EQ(intOf(info, "ancho"), c.width) << c.name;
        EXPECT_EQ(intOf(info, "alto"), c.height) << c.name;
        // The thumbnail comes from the first stream here: 64 x 48 -> 360 x 270.
        EXPECT_EQ(intOf(info, "miniAncho"), 360) << c.name;
        EXPECT_EQ(intOf(info, "miniAlto"), 270) << c.name;
        const auto* pixels = info.find("mini")->getIf<std::vector<uint8_t>>();
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(pixels->size(), 360U * 270 * 4) << c.name;
        const std::size_t middle = (135 * 360 + 180) * 4;
        EXPECT_NEAR((*pixels)[middle + 0], kColour.b, 12) << c.name;
        EXPECT_NEAR((*pixels)[middle + 1], kColour.g, 12) << c.name;
        EXPECT_NEAR((*pixels)[middle + 2], kColour.r, 12) << c.name;
        for (std::size_t alpha = 3; alpha < pixels->size(); alpha += 4)
            ASSERT_EQ((*pixels)[alpha], 255);
    }
}

// A Matroska file whose MPEG-2 track names its size and runs for a second,
// but whose frames are all damaged: the stream gives no picture, so no
// thumbnail, and the container's fields remain.
bool writeDamagedVideo(const std::string& path, int width, int height) {
    const FfmpegWarningsAsInfo damagedOnPurpose;
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "matroska", path.c_str()) < 0)
        return false;
    OutputFormatPtr output(raw);
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (stream == nullptr)
        return false;
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = AV_CODEC_ID_MPEG2VIDEO;
    stream->codecpar->width = width;
    stream->codecpar->height = height;
    stream->time_base = {1, kFps};
    if (avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(output.get(), nullptr) < 0)
        return false;
    PacketPtr packet(av_packet_alloc());
    for (int i = 0; i < kFrames; ++i) {
        if (av_new_packet(packet.get(), 32) < 0)
            return false;
        memset(packet->data, 0, 32);
        packet->pts = packet->dts = av_rescale_q(i, {1, kFps}, stream->time_base);
        packet->duration = av_rescale_q(1, {1, kFps}, stream->time_base);
        packet->flags = AV_PKT_FLAG_KEY;
        if (av_interleaved_write_frame(output.get(), packet.get()) < 0)
            return false;
    }
    return av_write_trailer(output.get()) >= 0;
}

TEST_F(InfoVideoTest, ADamagedStreamKeepsWhatItsContainerSays) {
    const std::string path = folder.filePath("danado.mkv").toStdString();
    ASSERT_TRUE(writeDamagedVideo(path, 64, 48));
    const EncodableValue info = callOk("infoVideo", EncodableMap{{"ruta", path}});
    EXPECT_NEAR(intOf(info, "ms"), kFrames * 1000 / kFps, 150);
    EXPECT_EQ(intOf(info, "ancho"), 64);
    EXPECT_EQ(intOf(info, "alto"), 48);
    EXPECT_EQ(intOf(info, "miniAncho"), 0);
    EXPECT_TRUE(info.find("mini")->getIf<std::vector<uint8_t>>()->empty());
}

TEST_F(InfoVideoTest, MissingOrUnreadableFilesGiveZerosAndNoThumbnail) {
    const std::string notVideo = folder.filePath("notas.mp4").toStdString();
    QFile file(QString::fromStdString(notVideo));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no es un video");
    file.close();
    const EncodableValue empty = EncodableMap{
        {"ms", int64_t{0}},        {"ancho", int32_t{0}},    {"alto", int32_t{0}},
        {"miniAncho", int32_t{0}}, {"miniAlto", int32_t{0}}, {"mini", std::vector<uint8_t>{}}};
    for (const std::string& path : {folder.filePath("borrado.mp4").toStdString(), notVideo}) {
        const EncodableValue info = callOk("infoVideo", EncodableMap{{"ruta", path}});
        // int64 0 travels as int32 0; compare field by field.
        for (const char* key : {"ms", "ancho", "alto", "miniAncho", "miniAlto"})
            EXPECT_EQ(intOf(info, key), 0) << key;
        EXPECT_EQ(*info.find("mini"), *empty.find("mini"));
    }
}

TEST(InfoWorkerTest, RunsTasksInOrderAndDropsWhatIsQueuedOnceStopping) {
    InfoWorker worker;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<int> ran;
    std::atomic<bool> firstStarted{false};
    ASSERT_TRUE(worker.queue([&] {
        firstStarted = true;
        released.wait();
        ran.push_back(1);
    }));
    ASSERT_TRUE(worker.queue([&] { ran.push_back(2); }));  // waiting when the stop comes
    ASSERT_TRUE(spinUntil([&] { return firstStarted.load(); }));
    std::thread stopper([&] { worker.stop(); });
    // Once the stop is under way new tasks are refused.
    ASSERT_TRUE(spinUntil([&] { return !worker.queue([&] { ran.push_back(3); }); }));
    release.set_value();
    stopper.join();
    EXPECT_EQ(ran, std::vector<int>{1});  // the running task finished; the rest were dropped
}

}  // namespace
}  // namespace zelvo::test
