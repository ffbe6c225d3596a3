#include "core/session/screenshot/screenshooter.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QDateTime>

#include "core/session/screenshot/screenshot_file.h"
#include "core/session/screenshot/screenshot_picture.h"
#include "core/session/video/last_video_frame.h"

namespace zelvo {
namespace {

// The conversion and PNG encoding yield to the decoder, which must not drop
// a frame meanwhile.
void lowerThisThreadsPriority() {
    static_cast<void>(::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5));
}

}  // namespace

Screenshooter::Screenshooter(const LastVideoFrame& frame, Folder folder, Done done)
    : frame_(frame), folder_(std::move(folder)), done_(std::move(done)) {
}

bool Screenshooter::take() {
    if (busy_.exchange(true))
        return false;
    worker_.start("zelvo-capture", [this](const platform::StopToken&) {
        capture();
        busy_ = false;
    });
    return true;
}

void Screenshooter::capture() {
    // The minute of the request names the file, not the minute it is written.
    const QDateTime requested = QDateTime::currentDateTime();
    const FramePtr frame = frame_.take();
    if (!frame)
        return done_({}, {});
    lowerThisThreadsPriority();
    QImage picture = pictureFromFrame(*frame);
    if (picture.isNull())
        return done_({}, {});
    std::string path =
        savePngWithFreeName(picture, QString::fromStdString(folder_()), screenshotStem(requested));
    if (path.empty())
        return done_({}, {});
    done_(std::move(path), std::move(picture));
}

}  // namespace zelvo
