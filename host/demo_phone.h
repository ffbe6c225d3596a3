#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace zelvo::platform {
class ChildProcess;
}

namespace zelvo::host {

// The simulator's storage folder for the demo, in the user's cache folder.
QString demoStorageFolder();

// The phone of --demo: a zelvo-phone-sim (found beside the program) that the
// adb server attaches like a phone on a cable, with its storage in the
// user's cache folder (sample photos and files made on the first run).
// Stopped when the object goes.
class DemoPhone {
  public:
    explicit DemoPhone(QString storage = demoStorageFolder());
    ~DemoPhone();
    DemoPhone(const DemoPhone&) = delete;
    DemoPhone& operator=(const DemoPhone&) = delete;

    // Starts the adb server if needed, then the simulator on a free odd port
    // of 5555-5585. False when there is no free port or it cannot start.
    bool start();
    // "emulator-5554" for port 5555; empty before start().
    QString serial() const;

  private:
    QString storage_;
    uint16_t port_ = 0;
    std::unique_ptr<platform::ChildProcess> process_;
};

// Fills a new storage folder with a few photos and files; a folder that
// already has content is left as it is.
void makeDemoContent(const QString& storage);

}  // namespace zelvo::host
