// A program that mirrors a phone and records it until it is killed, for the
// test that kills a recording program mid-file. Arguments: SERIAL FOLDER.
// Prints "grabando" on its own line once the recording writes.
#include <cstdio>
#include <future>
#include <thread>

#include "core/session/mirror_session.h"
#include "tests/core/session/session_test_window.h"

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    std::promise<void> connected;
    std::promise<void> recording;
    bool connectedOnce = false;
    bool recordingOnce = false;
    zelvo::MirrorSession session(
        argv[1], "Pixel Sim", zelvo::SessionOptions{},
        [&](const std::string&, zelvo::SessionReport report) {
            if (const auto* s = std::get_if<zelvo::SessionStateReport>(&report);
                s && s->state == zelvo::SessionState::connected && !connectedOnce) {
                connectedOnce = true;
                connected.set_value();
            }
            if (const auto* r = std::get_if<zelvo::RecordingReport>(&report);
                r && r->stage == zelvo::RecordingState::recording && !recordingOnce) {
                recordingOnce = true;
                recording.set_value();
            }
        },
        [](zelvo::PhoneWindowHost&) { return std::make_unique<zelvo::test::SessionTestWindow>(); });
    session.setRecordingSettings({argv[2], false});
    connected.get_future().wait();
    while (session.shownFrameSize().width == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    session.record(true);
    recording.get_future().wait();
    std::puts("grabando");
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(60));
}
