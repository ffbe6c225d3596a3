#include "host/demo_phone.h"

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTcpServer>
#include <chrono>

#include "core/adb/adb_runner.h"
#include "core/platform/process.h"
#include "core/platform/program_directory.h"
#include "core/session/phone_server_file.h"

namespace zelvo::host {
namespace {

using namespace std::chrono_literals;

// The ports adb scans for emulators; the simulator listens on an odd one and
// adb lists it as emulator-(port - 1).
constexpr uint16_t kFirstPort = 5555;
constexpr uint16_t kLastPort = 5585;

bool portFree(uint16_t port) {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

uint16_t freeEmulatorPort() {
    for (uint16_t port = kFirstPort; port <= kLastPort; port += 2) {
        if (portFree(port) && portFree(port - 1))
            return port;
    }
    return 0;
}

void makePhoto(const QString& path, const QColor& top, const QColor& bottom, const QString& text) {
    QImage image(1080, 1440, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(96);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    image.save(path, "JPG", 85);
}

}  // namespace

DemoPhone::DemoPhone(QString storage) : storage_(std::move(storage)) {
}

DemoPhone::~DemoPhone() {
    if (!process_)
        return;
    ::kill(process_->pid(), SIGTERM);
    if (!process_->waitFor(2000ms))
        process_->kill();
}

bool DemoPhone::start() {
    (void)runAdb("", {"start-server"});
    port_ = freeEmulatorPort();
    if (port_ == 0)
        return false;
    makeDemoContent(storage_);
    // The simulated phone runs its own test server archive, never taken for
    // the real server: a real phone still needs the file the user supplies.
    const std::string archive = platform::programDirectory() + "/zelvo-phone-sim-server.zip";
    ::setenv(server::kTestServerVariable, archive.c_str(), 1);
    platform::SpawnOptions options;
    options.argv = {platform::programDirectory() + "/zelvo-phone-sim", "--emulator",
                    std::to_string(port_), "--storage", storage_.toStdString()};
    options.jobBound = true;  // gone with the program, even when it crashes
    process_ = platform::spawnProcess(options);
    return process_ != nullptr;
}

QString DemoPhone::serial() const {
    return port_ == 0 ? QString() : QStringLiteral("emulator-%1").arg(port_ - 1);
}

QString demoStorageFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("demo-phone"));
}

void makeDemoContent(const QString& storage) {
    QDir root(storage);
    if (root.exists() && !root.isEmpty())
        return;
    for (const char* folder : {"DCIM/Camera", "Pictures", "Download", "Movies", "Music"})
        root.mkpath(QString::fromLatin1(folder));
    makePhoto(root.filePath(QStringLiteral("DCIM/Camera/IMG_20260105_101500.jpg")),
              QColor(0x1e, 0x88, 0xe5), QColor(0x0d, 0x47, 0xa1), QStringLiteral("Playa"));
    makePhoto(root.filePath(QStringLiteral("DCIM/Camera/IMG_20260106_183000.jpg")),
              QColor(0xff, 0x8f, 0x00), QColor(0xbf, 0x36, 0x0c), QStringLiteral("Atardecer"));
    makePhoto(root.filePath(QStringLiteral("Pictures/Montaña.jpg")), QColor(0x43, 0xa0, 0x47),
              QColor(0x1b, 0x5e, 0x20), QStringLiteral("Montaña"));
    QFile notes(root.filePath(QStringLiteral("Download/Léeme.txt")));
    if (notes.open(QIODevice::WriteOnly)) {
        notes.write(
            "Este es un teléfono de demostración de Zelvo Mirror.\n"
            "Copia archivos entre el PC y el teléfono desde la pantalla Archivos.\n");
    }
}

}  // namespace zelvo::host
