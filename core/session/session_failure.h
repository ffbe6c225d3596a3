#pragma once

#include <string_view>

namespace zelvo {

// Why a mirroring session's connection, its video or its recording ended.
// The text of each (describe) is shown to the user unchanged: as the detail
// of the next "reconectando" report, or of a failed recording.
enum class SessionFailure {
    // The stream and the decoder.
    phoneDisconnected,  // the stream ended, a socket failed, or a stop was asked
    invalidVideoData,   // a packet length of 0 or above the protocol's limit
    noMemory,
    decoderNotOpened,
    noH265,    // an H.265 stream refused before any frame was shown
    gpuReset,  // the output lost its GPU context
    // Making the video output.
    noGpuOutput,
    noGpuVideo,
    noWindowImage,
    noWindow,  // the session has no window to show video in
    // Starting the phone's server.
    noForward,
    serverEnded,
    noAnswer,
    noControl,
    incomplete,  // the stream header was cut short
    wrongCodec,
    // Recording.
    recordingWriteFailed,
    recordingFolderNotWritable,  // the folder refused a new file (permissions, read-only)
};

// The failure's text for the user.
std::string_view describe(SessionFailure failure);

}  // namespace zelvo
