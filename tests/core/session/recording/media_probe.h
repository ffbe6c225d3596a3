#pragma once

// What ffprobe reads of a recording file, for the recording tests.

#include <string>
#include <vector>

namespace zelvo::test {

struct ProbedStream {
    std::string type;   // "video", "audio"
    std::string codec;  // "h264", "hevc", "aac"
    std::string tag;    // "avc1", "hvc1", "[0][0][0][0]", ...
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
};

struct ProbedPacket {
    int stream = 0;
    double pts = 0;  // seconds
    double duration = 0;
};

struct ProbedFile {
    bool readable = false;  // ffprobe ran and found streams
    double duration = 0;    // the container's, in seconds
    std::vector<ProbedStream> streams;
    std::vector<ProbedPacket> packets;

    // The presentation times of one stream's packets, in file order.
    std::vector<double> times(int stream) const;
};

ProbedFile probeFile(const std::string& path);

}  // namespace zelvo::test
