#pragma once

namespace zelvo {

// Sends FFmpeg's own log (av_log) into the session layer's category
// "zelvo.session": errors and warnings as warnings, the rest as info or
// debug, one message a line. Each thread logs at most 10 warnings a second;
// the number left out is logged with the next warning after that second.
// Once per process; later calls do nothing.
void routeFfmpegLogToSession();

// While one lives, FFmpeg's errors and warnings from this thread are logged
// as info: a damaged file of the user's is an answer ("no thumbnail"), not a
// fault of the program.
class FfmpegWarningsAsInfo {
  public:
    FfmpegWarningsAsInfo();
    ~FfmpegWarningsAsInfo();
    FfmpegWarningsAsInfo(const FfmpegWarningsAsInfo&) = delete;
    FfmpegWarningsAsInfo& operator=(const FfmpegWarningsAsInfo&) = delete;

  private:
    bool previous_;
};

}  // namespace zelvo
