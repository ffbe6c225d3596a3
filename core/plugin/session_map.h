#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/adb/device_list.h"
#include "core/plugin/argument_readers.h"
#include "core/session/mirror_session.h"
#include "core/session/session_report.h"
#include "core/session/session_window.h"

namespace zelvo {

// The open mirrors by serial, each with the live options the UI last set.
// GUI thread only. A session leaves the map only through remove() (its
// Closed report) or clear() (the plug-in's end); both join its threads.
class SessionMap {
  public:
    SessionMap(SessionWindowFactory makeWindow, SessionReportCallback report);
    ~SessionMap();
    SessionMap(const SessionMap&) = delete;
    SessionMap& operator=(const SessionMap&) = delete;

    bool contains(const std::string& serial) const { return sessions_.contains(serial); }
    std::size_t size() const { return sessions_.size(); }
    MirrorSession* find(const std::string& serial);

    void open(const std::string& serial, const std::string& title, const SessionOptions& options,
              const ShortcutCodes& shortcuts);
    // Restores the phone window (also from minimized) and brings it forward.
    void bringForward(const std::string& serial);
    // The phone window closes and the session stops; nothing for an unknown serial.
    void close(const std::string& serial);
    void remove(const std::string& serial);
    void clear();
    // Asks every session to stop and finishes their recordings, without
    // waiting for the session threads (see MirrorSession).
    void stopAndFinishRecordings();

    // Present = the list holds the serial in state "device".
    void updatePresence(const DeviceList& devices);
    // Applies "opciones" to a running mirror (see the .cpp for what can change).
    void changeOptions(const std::string& serial, const LiveOptions& options);
    // Every phone window redraws its chrome (new shortcuts in the tooltips).
    void refreshWindows(const ShortcutCodes& shortcuts);
    // Another phone-side server file was installed: sessions waiting for one
    // try again.
    void serverFileInstalled();
    // Where recordings go, for the open sessions and those opened later.
    void setRecordingSettings(const RecordingSettings& settings);

  private:
    struct Entry {
        std::unique_ptr<MirrorSession> session;
        LiveOptions options;
    };

    SessionWindowFactory makeWindow_;
    SessionReportCallback report_;
    std::map<std::string, Entry> sessions_;
    RecordingSettings recordingSettings_;
};

}  // namespace zelvo
