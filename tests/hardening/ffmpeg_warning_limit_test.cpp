// FFmpeg's warnings reach the session's log at a bounded rate per thread: a
// phone streaming garbage once made the decoder log 10^6 lines.
#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/session/video/ffmpeg_log.h"

extern "C" {
#include <libavutil/log.h>
}

namespace zelvo {
namespace {

std::vector<std::string> logged;

void collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg)
        logged.push_back(text.toStdString());
}

TEST(FfmpegWarningLimit, LogsTenASecondAndCountsTheRest) {
    routeFfmpegLogToSession();
    const QtMessageHandler previous = qInstallMessageHandler(&collect);
    for (int i = 0; i < 100; ++i)
        av_log(nullptr, AV_LOG_ERROR, "no frame!\n");
    EXPECT_EQ(logged.size(), 10U);

    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    av_log(nullptr, AV_LOG_ERROR, "no frame!\n");
    qInstallMessageHandler(previous);
    ASSERT_EQ(logged.size(), 12U);
    EXPECT_EQ(logged[10], "ffmpeg: 90 more warnings not logged");
    EXPECT_EQ(logged[11], "ffmpeg: no frame!");
}

}  // namespace
}  // namespace zelvo
