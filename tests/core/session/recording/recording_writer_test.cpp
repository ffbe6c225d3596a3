// The recording writer fed with real encoded streams, as the session feeds
// it; every file it reports is read back with ffprobe.
#include "core/session/recording/recording_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "core/session/video/ffmpeg_log.h"
#include "tests/core/session/recording/media_probe.h"
#include "tests/core/session/video/test_stream.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace zelvo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What the writer reported, in order.
struct Reports {
    std::mutex mutex;
    std::vector<std::string> files;
    std::vector<std::string> errors;

    RecordingWriter::ResultFunction function() {
        return [this](const std::string& path, const std::string& error) {
            std::lock_guard lock(mutex);
            if (!path.empty())
                files.push_back(path);
            if (!error.empty())
                errors.push_back(error);
        };
    }
};

class RecordingWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        routeFfmpegLogToSession();  // a muxer warning fails the test
        folder = fs::temp_directory_path() /
                 ("zelvo-rec-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static const test::EncodedStream& stream(VideoCodec codec = VideoCodec::H264, int width = 360,
                                             int height = 800) {
        static std::map<std::tuple<VideoCodec, int, int>, test::EncodedStream> made;
        auto key = std::make_tuple(codec, width, height);
        if (!made.contains(key)) {
            auto encoded =
                test::encodeStream(codec, width, height, 120, test::solidColour(80, 90, 200));
            EXPECT_TRUE(encoded);
            made[key] = encoded.value_or(test::EncodedStream{});
            // The encoder helper quiets FFmpeg; the muxer's warnings must show.
            av_log_set_level(AV_LOG_INFO);
        }
        return made[key];
    }

    void startWriter(RecordingWriter& writer, bool mkv = false) {
        writer.start({(folder / "2025-01-02 10-30").string(), mkv, {}, reports.function()});
    }

    static void feed(RecordingWriter& writer, const test::EncodedStream& s, bool hevc,
                     std::size_t from, std::size_t to, int64_t ptsOffset = 0) {
        writer.setVideoConfiguration(s.config, s.width, s.height, hevc);
        for (std::size_t i = from; i < to && i < s.packets.size(); ++i) {
            const auto& p = s.packets[i];
            writer.writeVideo(p.payload, p.pts + ptsOffset, p.keyFrame);
        }
    }

    fs::path folder;
    Reports reports;
};

struct FormatCase {
    bool mkv;
    VideoCodec codec;
    const char* extension;
    const char* codecName;
    const char* tag;
};

class RecordingFormatTest : public RecordingWriterTest,
                            public ::testing::WithParamInterface<FormatCase> {};

TEST_P(RecordingFormatTest, WritesEveryFrameFromZeroInTheChosenContainer) {
    const FormatCase c = GetParam();
    const auto& s = stream(c.codec);
    ASSERT_FALSE(s.packets.empty());
    RecordingWriter writer;
    startWriter(writer, c.mkv);
    feed(writer, s, c.codec == VideoCodec::H265, 0, s.packets.size());
    writer.stop();

    const std::string expected = (folder / "2025-01-02 10-30").string() + c.extension;
    ASSERT_EQ(reports.files, std::vector<std::string>{expected});
    EXPECT_TRUE(reports.errors.empty());
    const test::ProbedFile file = test::probeFile(expected);
    ASSERT_TRUE(file.readable);
    ASSERT_EQ(file.streams.size(), 1U);
    EXPECT_EQ(file.streams[0].codec, c.codecName);
    EXPECT_EQ(file.streams[0].tag, c.tag);
    EXPECT_EQ(file.streams[0].width, 360);
    EXPECT_EQ(file.streams[0].height, 800);
    const auto times = file.times(0);
    ASSERT_EQ(times.size(), s.packets.size());
    EXPECT_DOUBLE_EQ(times.front(), 0.0);
    EXPECT_NEAR(times.back(), static_cast<double>(s.packets.back().pts) / 1e6, 0.002);

    // MP4 is fragmented, so a file cut short still plays.
    std::ifstream in(expected, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes.find("moof") != std::string::npos, !c.mkv);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, RecordingFormatTest,
    ::testing::Values(FormatCase{false, VideoCodec::H264, ".mp4", "h264", "avc1"},
                      FormatCase{true, VideoCodec::H264, ".mkv", "h264", "[0][0][0][0]"},
                      FormatCase{false, VideoCodec::H265, ".mp4", "hevc", "hvc1"},
                      FormatCase{true, VideoCodec::H265, ".mkv", "hevc", "[0][0][0][0]"}),
    [](const auto& testCase) {
        return std::string(testCase.param.extension + 1) + "_" + testCase.param.codecName;
    });

TEST(RecordingFileNameTest, PartsAndCopiesAreNumbered) {
    const std::set<std::string> taken{"/v/2025-01-02 10-30.mp4", "/v/2025-01-02 10-30 (2).mp4",
                                      "/v/x parte 2.mkv"};
    const auto exists = [&](const std::string& name) { return taken.contains(name); };
    EXPECT_EQ(recordingFileName("/v/2025-01-02 10-30", 0, false, exists),
              "/v/2025-01-02 10-30 (3).mp4");
    EXPECT_EQ(recordingFileName("/v/2025-01-02 10-30", 1, false, exists),
              "/v/2025-01-02 10-30 parte 2.mp4");
    EXPECT_EQ(recordingFileName("/v/2025-01-02 10-30", 0, true, exists), "/v/2025-01-02 10-30.mkv");
    EXPECT_EQ(recordingFileName("/v/x", 1, true, exists), "/v/x parte 2 (2).mkv");
    EXPECT_EQ(recordingFileName("/v/x", 2, true, exists), "/v/x parte 3.mkv");
}

TEST_F(RecordingWriterTest, NothingIsWrittenBeforeAKeyFrameNorWithoutConfiguration) {
    const auto& s = stream();
    RecordingWriter writer;
    startWriter(writer);
    writer.writeVideo(s.packets[0].payload, 0, true);  // no configuration yet: dropped
    feed(writer, s, false, 1, 60);                     // no key frame among them
    EXPECT_EQ(writer.recordedSeconds(), 0);
    writer.pause(true);  // before any key frame: no marker, no time
    writer.pause(false);
    feed(writer, s, false, 60, 120);  // packet 60 is a key frame
    writer.stop();
    ASSERT_EQ(reports.files.size(), 1U);
    const auto times = test::probeFile(reports.files[0]).times(0);
    ASSERT_EQ(times.size(), 60U);
    EXPECT_DOUBLE_EQ(times.front(), 0.0);
}

TEST_F(RecordingWriterTest, SoundBeforeTheFirstFrameIsWrittenAfterIt) {
    const auto& s = stream();
    RecordingWriter writer;
    // 48 kHz stereo AAC-LC; the payloads are not decoded, only muxed.
    writer.start({(folder / "sound").string(), false, {0x11, 0x90}, reports.function()});
    writer.setVideoConfiguration(s.config, s.width, s.height, false);
    const int64_t base = 5'000'000;
    int64_t audioPts = base - 40'000;  // older than the first frame: dropped
    for (std::size_t i = 0; i < 60; ++i) {
        const auto& p = s.packets[i];
        writer.writeVideo(p.payload, base + p.pts, p.keyFrame);
        // The sound runs ahead of the video, as the phone's does.
        for (; audioPts < base + p.pts + 30'000; audioPts += 21'333)
            writer.writeAudio(std::vector<uint8_t>(200, 0x21), audioPts);
    }
    writer.stop();
    ASSERT_EQ(reports.files.size(), 1U);
    const auto file = test::probeFile(reports.files[0]);
    ASSERT_EQ(file.streams.size(), 2U);
    EXPECT_EQ(file.streams[1].sampleRate, 48000);
    EXPECT_EQ(file.streams[1].channels, 2);
    ASSERT_EQ(file.times(0).size(), 60U);
    EXPECT_DOUBLE_EQ(file.times(0).front(), 0.0);
    const auto sound = file.times(1);
    ASSERT_GT(sound.size(), 40U);
    EXPECT_GE(sound.front(), 0.0);
    EXPECT_LT(sound.front(), 0.025);
}

TEST_F(RecordingWriterTest, APauseIsCutOutOfTheTimeline) {
    const auto& s = stream();
    RecordingWriter writer;
    startWriter(writer);
    feed(writer, s, false, 0, 60);
    std::this_thread::sleep_for(50ms);  // the last frame before the pause stays shown 50 ms
    writer.pause(true);
    feed(writer, s, false, 60, 70);  // dropped while paused
    std::this_thread::sleep_for(300ms);
    writer.pause(false);
    // The phone's clock ran on 10 s meanwhile; the stream resumes on a key frame.
    feed(writer, s, false, 60, 120, 10'000'000);
    writer.stop();

    ASSERT_EQ(reports.files.size(), 1U);
    const auto times = test::probeFile(reports.files[0]).times(0);
    ASSERT_EQ(times.size(), 120U);
    const double gap = times[60] - times[59];
    EXPECT_GE(gap, 0.050);
    EXPECT_LT(gap, 0.250) << "the pause shows in the file";
    for (std::size_t i = 61; i < times.size(); ++i)
        EXPECT_NEAR(times[i] - times[i - 1], 1.0 / 60, 0.001);
}

// A phone that sends nothing for 3 s (a still screen, a stalled stream):
// the last frame before the gap lasts until the next one, in both containers.
TEST_F(RecordingWriterTest, AGapInTheStreamStaysInTheTimeline) {
    for (const bool mkv : {false, true}) {
        const auto& s = stream();
        Reports gapReports;
        RecordingWriter writer;
        writer.start(
            {(folder / (mkv ? "gap-mkv" : "gap-mp4")).string(), mkv, {}, gapReports.function()});
        feed(writer, s, false, 0, 40);
        feed(writer, s, false, 40, 120, 3'000'000);
        writer.stop();

        ASSERT_EQ(gapReports.files.size(), 1U) << mkv;
        EXPECT_TRUE(gapReports.errors.empty()) << mkv;
        const auto times = test::probeFile(gapReports.files[0]).times(0);
        ASSERT_EQ(times.size(), 120U) << mkv;
        EXPECT_NEAR(times[40] - times[39], 3.0 + 1.0 / 60, 0.002) << mkv;
    }
}

TEST_F(RecordingWriterTest, AConfigurationChangeEveryKeyFrameClosesEachPart) {
    const auto& portrait = stream(VideoCodec::H264, 360, 800);
    const auto& landscape = stream(VideoCodec::H264, 800, 360);
    const auto openFds = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
    };
    const auto fdsBefore = openFds();
    RecordingWriter writer;
    startWriter(writer);
    int64_t base = 0;
    for (int part = 0; part < 6; ++part) {
        const auto& s = part % 2 == 0 ? portrait : landscape;
        feed(writer, s, false, 0, 5, base);
        base += 1'000'000;
    }
    writer.stop();

    ASSERT_EQ(reports.files.size(), 6U);
    EXPECT_EQ(fs::path(reports.files[0]).filename(), "2025-01-02 10-30.mp4");
    EXPECT_EQ(fs::path(reports.files[1]).filename(), "2025-01-02 10-30 parte 2.mp4");
    EXPECT_EQ(fs::path(reports.files[5]).filename(), "2025-01-02 10-30 parte 6.mp4");
    for (std::size_t i = 0; i < reports.files.size(); ++i) {
        const auto file = test::probeFile(reports.files[i]);
        ASSERT_TRUE(file.readable) << reports.files[i];
        EXPECT_EQ(file.streams[0].width, i % 2 == 0 ? 360 : 800);
        ASSERT_EQ(file.times(0).size(), 5U);
        EXPECT_DOUBLE_EQ(file.times(0).front(), 0.0);
    }
    EXPECT_EQ(openFds(), fdsBefore);
}

// A disk that holds only `capacity` bytes: writes beyond fail with ENOSPC,
// what fitted stays in a real file.
struct SmallDisk {
    std::FILE* file = nullptr;
    std::size_t capacity = 0;
    std::size_t used = 0;

    static int write(void* opaque, uint8_t* data, int size) {
        auto* disk = static_cast<SmallDisk*>(opaque);
        if (disk->used + static_cast<std::size_t>(size) > disk->capacity)
            return AVERROR(ENOSPC);
        disk->used += static_cast<std::size_t>(size);
        return std::fwrite(data, 1, static_cast<std::size_t>(size), disk->file) ==
                       static_cast<std::size_t>(size)
                   ? size
                   : AVERROR(EIO);
    }
    RecordingOutput output() {
        return {[this](const std::string& path, AVIOContext** io) {
                    file = std::fopen(path.c_str(), "wb");
                    auto* buffer = static_cast<unsigned char*>(av_malloc(4096));
                    *io = avio_alloc_context(buffer, 4096, 1, this, nullptr, &SmallDisk::write,
                                             nullptr);
                    return file && *io ? 0 : AVERROR(ENOMEM);
                },
                [this](AVIOContext** io) {
                    avio_flush(*io);
                    av_freep(&(*io)->buffer);
                    avio_context_free(io);
                    std::fclose(file);
                }};
    }
};

TEST_F(RecordingWriterTest, AFullDiskEndsWithTheMessageAndKeepsWhatWasWritten) {
    const auto& s = stream();
    const auto feedFourSeconds = [&](RecordingWriter& writer) {
        feed(writer, s, false, 0, s.packets.size());
        feed(writer, s, false, 0, s.packets.size(), 2'000'000);
    };
    // The whole recording's size, measured on a disk with room.
    std::size_t whole = 0;
    {
        Reports full;
        RecordingWriter writer;
        writer.start({(folder / "whole").string(), false, {}, full.function()});
        feedFourSeconds(writer);
        writer.stop();
        ASSERT_EQ(full.files.size(), 1U);
        whole = fs::file_size(full.files[0]);
    }
    // A disk with room for 60 % of it; fragments start at each key frame.
    SmallDisk disk;
    disk.capacity = whole * 6 / 10;
    RecordingWriter writer(disk.output());
    startWriter(writer);
    feedFourSeconds(writer);
    writer.stop();

    EXPECT_TRUE(writer.failed());
    ASSERT_EQ(reports.files.size(), 1U);
    EXPECT_EQ(reports.errors, std::vector<std::string>{
                                  std::string(describe(SessionFailure::recordingWriteFailed))});
    const auto file = test::probeFile(reports.files[0]);
    ASSERT_TRUE(file.readable);
    EXPECT_GE(file.times(0).size(), 60U);
    EXPECT_LT(file.times(0).size(), 240U);
}

// A link left at the recording's name (dangling: nothing is where it points
// yet) takes that name: the recording goes to the next free one, never
// through the link. A folder that takes no new files says so, not "disk full".
TEST_F(RecordingWriterTest, ALinkAtTheNameIsNotWrittenThroughAndAClosedFolderSaysSo) {
    const fs::path target = folder / "elsewhere.mp4";
    fs::create_symlink(target, folder / "2025-01-02 10-30.mp4");
    const auto& s = stream();
    {
        RecordingWriter writer;
        startWriter(writer);
        feed(writer, s, false, 0, s.packets.size());
        writer.stop();
    }
    EXPECT_FALSE(fs::exists(target)) << "written through the link";
    ASSERT_EQ(reports.files,
              std::vector<std::string>{(folder / "2025-01-02 10-30 (2).mp4").string()});
    EXPECT_TRUE(test::probeFile(reports.files[0]).readable);
    EXPECT_TRUE(reports.errors.empty());

    // /sys takes no new files, whoever asks (root included).
    Reports refused;
    RecordingWriter writer;
    writer.start({"/sys/zelvo-recording-test", false, {}, refused.function()});
    feed(writer, s, false, 0, 30);
    writer.stop();
    EXPECT_TRUE(refused.files.empty());
    EXPECT_EQ(refused.errors, std::vector<std::string>{std::string(
                                  describe(SessionFailure::recordingFolderNotWritable))});
}

TEST_F(RecordingWriterTest, ADiskThatDoesNotAnswerStopsTheRecordingAt200MiB) {
    std::mutex gate;
    std::unique_lock closed(gate);
    RecordingOutput stuck = RecordingOutput::files();
    const auto open = stuck.open;
    stuck.open = [&gate, open](const std::string& path, AVIOContext** io) {
        std::lock_guard wait(gate);  // the disk answers only when the test lets it
        return open(path, io);
    };
    const auto& s = stream();
    RecordingWriter writer(stuck);
    startWriter(writer);
    writer.setVideoConfiguration(s.config, s.width, s.height, false);
    const std::vector<uint8_t> mebibyte(1024 * 1024, 0);
    int accepted = 0;
    for (; accepted < 300 && !writer.failed(); ++accepted)
        writer.writeVideo(mebibyte, accepted * 16667, true);
    EXPECT_TRUE(writer.failed());
    // The 201st MiB queued goes over the cap (the writer may have taken the
    // first packet off the queue before its disk stopped answering).
    EXPECT_GE(accepted, 201);
    EXPECT_LE(accepted, 202);
    EXPECT_FALSE(writer.running());
    writer.writeVideo(mebibyte, 0, true);  // ignored from now on
    closed.unlock();
    writer.stop();
    EXPECT_EQ(reports.errors, std::vector<std::string>{
                                  std::string(describe(SessionFailure::recordingWriteFailed))});
}

}  // namespace
}  // namespace zelvo
