#include "core/plugin/session_map.h"

#include "core/plugin/plugin_log.h"

namespace zelvo {

SessionMap::SessionMap(SessionWindowFactory makeWindow, SessionReportCallback report)
    : makeWindow_(std::move(makeWindow)), report_(std::move(report)) {
}

SessionMap::~SessionMap() {
    clear();
}

MirrorSession* SessionMap::find(const std::string& serial) {
    const auto it = sessions_.find(serial);
    return it != sessions_.end() ? it->second.session.get() : nullptr;
}

void SessionMap::open(const std::string& serial, const std::string& title,
                      const SessionOptions& options, const ShortcutCodes& shortcuts) {
    ZELVO_ASSERT_GUI_THREAD(lcPlugin);
    auto session = std::make_unique<MirrorSession>(serial, title, options, report_, makeWindow_);
    session->setShortcuts(shortcuts);
    session->setRecordingSettings(recordingSettings_);
    sessions_.insert_or_assign(serial, Entry{std::move(session), options.live});
}

void SessionMap::bringForward(const std::string& serial) {
    if (MirrorSession* session = find(serial))
        session->bringForward();
}

void SessionMap::close(const std::string& serial) {
    // The phone window closes the way the user closes it: it hides, and the
    // session stops.
    if (MirrorSession* session = find(serial))
        session->close();
}

void SessionMap::remove(const std::string& serial) {
    ZELVO_ASSERT_GUI_THREAD(lcPlugin);
    // Out of the map first: destroying joins the session's threads.
    auto node = sessions_.extract(serial);
    node = {};
}

void SessionMap::clear() {
    while (!sessions_.empty())
        remove(sessions_.begin()->first);
}

void SessionMap::stopAndFinishRecordings() {
    for (auto& [serial, entry] : sessions_)
        entry.session->requestStop();
    for (auto& [serial, entry] : sessions_)
        entry.session->stopAndFinishRecording();
}

void SessionMap::updatePresence(const DeviceList& devices) {
    for (auto& [serial, entry] : sessions_) {
        bool present = false;
        for (const AdbDevice& device : devices) {
            present = present || (device.serial == serial && device.state == "device");
        }
        entry.session->setPresent(present);
    }
}

void SessionMap::changeOptions(const std::string& serial, const LiveOptions& options) {
    const auto it = sessions_.find(serial);
    if (it == sessions_.end())
        return;
    it->second.session->setLiveOptions(options);
    it->second.options = options;
}

void SessionMap::refreshWindows(const ShortcutCodes& shortcuts) {
    for (auto& [serial, entry] : sessions_)
        entry.session->setShortcuts(shortcuts);
}

void SessionMap::setRecordingSettings(const RecordingSettings& settings) {
    recordingSettings_ = settings;
    for (auto& [serial, entry] : sessions_)
        entry.session->setRecordingSettings(settings);
}

void SessionMap::serverFileInstalled() {
    for (auto& [serial, entry] : sessions_)
        entry.session->serverFileInstalled();
}

}  // namespace zelvo
