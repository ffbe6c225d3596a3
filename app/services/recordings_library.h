#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDesktopServices>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

#include "contract/requests.h"

namespace zelvo::app {

class ZelvoCore;

// One recording file in the recordings folder. Its length, video size and
// thumbnail come later from the core; until then they are 0 and null.
struct Recording {
    QString path;
    QDateTime modified;
    qint64 bytes = 0;
    qint64 ms = 0;
    int width = 0;
    int height = 0;
    QImage thumbnail;

    // The file name without its folder and without ".mp4" / ".mkv".
    QString name() const;
    // "1080p · 1.5 GB": the short side when known, then the size.
    QString detail() const;
    // "01:05", or "1:02:05" from one hour on.
    QString duration() const;
};

// Whether a file name is a recording: ".mp4" or ".mkv" in any letter case.
bool isRecordingFile(const QString& fileName);
// The file name of `path` without ".mp4" / ".mkv" (any letter case).
QString recordingName(const QString& path);
// The size as the recordings list shows it: "1.5 GB", "245 MB", "3.2 MB".
QString recordingSize(qint64 bytes);
QString durationText(qint64 ms);
// The thumbnail of an "infoVideo" answer (blue, green, red, alpha rows, top
// first); null when it has none or its bytes do not fill its size.
QImage thumbnailImage(const contract::VideoInfoAnswer& answer);

// The screen recordings saved in the recordings folder, newest first, with
// the details the core reads of each; it plays one or opens the folder in the
// desktop's own programs. Loads never overlap: reloads asked for during a
// load run once after it. `changed()` follows every change of the list and
// every detail that arrives.
class RecordingsLibrary : public QObject {
    Q_OBJECT
  public:
    explicit RecordingsLibrary(ZelvoCore& core, QObject* parent = nullptr);

    // The folder in effect ("" until the phones service sets it).
    const QString& folder() const { return folder_; }
    void setFolder(const QString& folder);
    const std::vector<Recording>& recordings() const { return list_; }
    bool loading() const { return loading_; }

    // Reads the folder again; details are asked only of new or changed files.
    QCoro::Task<> load();
    // Hand the file, or the folder, to the desktop (xdg-open). False when
    // nothing could be started.
    bool play(const Recording& recording) const;
    bool openFolder() const;

    // How the desktop opens a file or a folder; tests put their own here.
    std::function<bool(const QUrl&)> openWithDesktop = &QDesktopServices::openUrl;

  signals:
    void changed();

  private:
    QCoro::Task<> loadOnce();
    // Lists the folder into the list, reusing the entries of unchanged files.
    bool listFolder();
    QCoro::Task<bool> readDetails(QString path, qint64 bytes);

    ZelvoCore& core_;
    QString folder_;
    std::vector<Recording> list_;
    bool loading_ = false;
    bool again_ = false;
};

}  // namespace zelvo::app
