#include "app/services/transfers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStorageInfo>
#include <algorithm>

#include "app/services/adb.h"
#include "app/services/phone_text.h"

namespace zelvo::app {

namespace {

bool isMedia(const QString& ext) {
    static const QStringList kMedia{"jpg",  "jpeg", "png", "gif",  "webp", "heic",
                                    "heif", "bmp",  "dng", "avif", "mp4",  "mov",
                                    "mkv",  "webm", "3gp", "avi",  "m4v"};
    return kMedia.contains(ext);
}

// Everything after the last "/" (or "\", as phone and PC paths may hold).
QString lastSegment(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(cut + 1);
}

// The longest file name, in UTF-8 bytes, that we write: well under the 255 of
// ext4, FAT and NTFS, leaving room for " (NN)" and ".zelvoparcial".
constexpr qsizetype kLongestName = 200;

QString shortened(const QString& name) {
    if (name.toUtf8().size() <= kLongestName) {
        return name;
    }
    const qsizetype dot = name.lastIndexOf('.');
    const QString ext = dot >= 1 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    QString stem = name.left(name.size() - ext.size());
    while (!stem.isEmpty() && (stem + ext).toUtf8().size() > kLongestName) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate()) {
            stem.chop(1);
        }
    }
    return stem + ext;
}

}  // namespace

namespace {

// A sync connection for one job: stopping the job closes it, which ends a
// blocked read or write at once.
std::shared_ptr<FileSync> stoppableSync(Transfer& job) {
    auto sync = std::make_shared<FileSync>();
    job.stop = [weak = std::weak_ptr<FileSync>(sync)] {
        if (auto open = weak.lock()) {
            open->close();
        }
    };
    return sync;
}

}  // namespace

// ---------------------------------------------------------------- helpers

QString linkRefusal(const QFileInfo& file, const QString& folder, bool subfolders) {
    if (!file.isSymLink()) {
        return {};
    }
    const QString target = file.canonicalFilePath();
    const QString inside = QFileInfo(folder).canonicalFilePath();
    const QString targetFolder = QFileInfo(target).absolutePath();
    const bool contained = !target.isEmpty() && !inside.isEmpty() &&
                           (subfolders ? target.startsWith(inside + "/") : targetFolder == inside);
    if (contained) {
        return {};
    }
    return "No se envió: es un enlace a un archivo de otra carpeta (" + target +
           "). Si quieres enviarlo, envía ese archivo.";
}

qint64 receiveLimit(qint64 listed) {
    constexpr qint64 kMargin = 8 * 1024 * 1024;
    return listed + std::max(kMargin, listed / 10);
}

QString sizeText(qint64 bytes) {
    if (bytes < 1024) {
        return QString::number(bytes) + " B";
    }
    double value = 0;
    QString unit;
    if (bytes > (qint64(1) << 30) - 1) {
        value = double(bytes) / double(qint64(1) << 30);
        unit = "GB";
    } else if (bytes > (qint64(1) << 20) - 1) {
        value = double(bytes) / double(qint64(1) << 20);
        unit = "MB";
    } else {
        value = double(bytes) / 1024.0;
        unit = "KB";
    }
    const QString number = value >= 10 || unit == "KB"
                               ? QString::number(qRound64(value))
                               : QString::number(value, 'f', 1).replace('.', ',');
    return number + " " + unit;
}

QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QString numberedName(const QString& name, int n) {
    if (n == 1) {
        return name;
    }
    const qsizetype dot = name.lastIndexOf('.');
    const QString suffix = " (" + QString::number(n) + ")";
    if (dot >= 1) {
        return name.left(dot) + suffix + name.mid(dot);
    }
    return name + suffix;
}

QString safePcName(const QString& phoneName) {
    const QString name = savableName(phoneName);
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const bool reserved = QStringLiteral("<>:\"/\\|?*").contains(c) || c.unicode() < 32;
        out.append(reserved ? QChar('_') : c);
    }
    while (!out.isEmpty() && (out.back() == '.' || out.back() == ' ')) {
        out.chop(1);
    }
    static const QRegularExpression kDevice("^(con|prn|aux|nul|com\\d|lpt\\d)(\\.|$)",
                                            QRegularExpression::CaseInsensitiveOption);
    if (kDevice.match(out).hasMatch()) {
        out.prepend('_');
    }
    if (out.isEmpty()) {
        return "archivo";
    }
    return shortened(out);
}

QString Transfer::name() const {
    return lastSegment(source);
}

double Transfer::fraction() const {
    if (total == 0) {
        return state == TransferState::done ? 1.0 : 0.0;
    }
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

bool Transfer::active() const {
    return state == TransferState::waiting || state == TransferState::copying ||
           state == TransferState::installing;
}

// ---------------------------------------------------------------- queue

Transfers::Transfers(QObject* parent) : QObject(parent) {
}

Transfers::~Transfers() {
    for (const TransferPtr& t : list_) {
        if (t->stop) {
            t->stop();
        }
    }
}

bool Transfers::hasActive() const {
    return std::any_of(list_.begin(), list_.end(),
                       [](const TransferPtr& t) { return t->active(); });
}

bool Transfers::hasActive(const QString& serial) const {
    return std::any_of(list_.begin(), list_.end(),
                       [&](const TransferPtr& t) { return t->serial == serial && t->active(); });
}

void Transfers::send(const QString& serial, const QStringList& paths,
                     const std::optional<QString>& folder) {
    QList<TransferPtr> jobs;
    const auto job = [&](const QString& source, const QString& target, qint64 size, bool apk,
                         QString refusal = {}) {
        auto t = std::make_shared<Transfer>();
        t->refusal = std::move(refusal);
        t->serial = serial;
        t->source = source;
        t->target = target;
        t->total = size;
        t->toPhone = true;
        t->isApk = apk;
        jobs.append(t);
    };
    for (const QString& given : paths) {
        const QString path = QDir::cleanPath(given);
        const QFileInfo info(path);
        const QString name = info.fileName();
        if (info.isDir()) {
            const QString base = folder.value_or(kDownloadFolder) + "/" + name;
            QStringList files;
            QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo file(it.next());
                if (file.isFile()) {
                    files.append(QDir(path).relativeFilePath(file.filePath()));
                }
            }
            files.sort();
            for (const QString& relative : files) {
                const QFileInfo file(path + "/" + relative);
                job(file.filePath(), base + "/" + relative, file.size(), false,
                    linkRefusal(file, path, true));
            }
        } else if (info.isFile()) {
            if (const QString refusal = linkRefusal(info, info.absolutePath(), false);
                !refusal.isEmpty()) {
                job(path, "", info.size(), false, refusal);
                continue;
            }
            const QString ext = extensionOf(name);
            if (!folder && ext == "apk") {
                job(path, "", info.size(), true);
                continue;
            }
            const QString target =
                folder ? *folder : (isMedia(ext) ? kGalleryFolder : kDownloadFolder);
            job(path, target + "/" + name, info.size(), false);
        }
        // a path that no longer exists is skipped
    }
    enqueue(jobs);
}

void Transfers::fetch(const QString& serial, const QList<PhoneFile>& files,
                      const QString& pcFolder) {
    QList<TransferPtr> jobs;
    for (const PhoneFile& f : files) {
        auto t = std::make_shared<Transfer>();
        t->serial = serial;
        t->source = f.path;
        t->target = pcFolder + "/" + safePcName(lastSegment(f.path));
        t->total = f.size;
        jobs.append(t);
    }
    enqueue(jobs);
}

QCoro::Task<> Transfers::fetchFolder(QString serial, QString phoneFolder, QString pcFolder) {
    QPointer<Transfers> self(this);
    const QString listing = co_await Adb::shell(
        serial, "find " + Adb::q(phoneFolder) + " -type f -exec stat -c \"%s|%n\" {} +", 60);
    if (!self) {
        co_return;
    }
    const QString base = pcFolder + "/" + safePcName(lastSegment(phoneFolder));
    QList<TransferPtr> jobs;
    const QString inside = phoneFolder + "/";
    QStringList lines = listing.split('\n');
    lines.removeLast();  // what follows the last line end is never part of a name
    for (QString line : lines) {
        // Only a line end's "\r" goes: a phone file may end in a blank.
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        const qsizetype bar = line.indexOf('|');
        bool sized = false;
        const qint64 size = line.left(bar).toLongLong(&sized);
        if (bar < 0 || !sized || !line.mid(bar + 1).startsWith(inside)) {
            // The rest of a name with a line feed in it.
            if (!jobs.isEmpty()) {
                jobs.last()->source += "\n" + line;
            }
            continue;
        }
        auto t = std::make_shared<Transfer>();
        t->serial = serial;
        t->total = size;
        t->source = line.mid(bar + 1);
        jobs.append(t);
    }
    for (const TransferPtr& t : jobs) {
        QStringList parts{base};
        for (const QString& segment : t->source.mid(phoneFolder.size() + 1).split('/')) {
            if (!segment.isEmpty()) {
                parts.append(safePcName(segment));
            }
        }
        t->target = parts.join('/');
    }
    enqueue(jobs);
}

void Transfers::enqueue(const QList<TransferPtr>& jobs) {
    for (const TransferPtr& t : jobs) {
        list_.prepend(t);
        work(t->serial);
    }
    if (list_.size() > kMaxListed) {
        list_.removeIf([](const TransferPtr& t) { return t->ended(); });
    }
    notify(true);
}

void Transfers::cancel(const TransferPtr& t) {
    if (!t->active()) {
        return;
    }
    t->state = TransferState::cancelled;
    if (t->stop) {
        t->stop();
    }
    notify(true);
}

void Transfers::clear() {
    list_.removeIf([](const TransferPtr& t) { return t->ended(); });
    notify(true);
}

void Transfers::notify(bool now) {
    if (!now && lastNotice_.isValid() && lastNotice_.elapsed() < 120) {
        return;
    }
    lastNotice_.start();
    emit changed();
}

FileSync::Progress Transfers::meter(const TransferPtr& t) {
    struct Window {
        QElapsedTimer clock;
        qint64 lastTotal = 0;
    };
    auto w = std::make_shared<Window>();
    w->clock.start();
    return [this, t, w](qint64 total) {
        t->done = total;
        const qint64 ms = w->clock.elapsed();
        if (ms >= 500) {
            const double rate = double(total - w->lastTotal) * 1000.0 / double(ms);
            t->speed = t->speed == 0 ? rate : (t->speed + rate) / 2;
            w->lastTotal = total;
            w->clock.restart();
        }
        notify();
    };
}

// ---------------------------------------------------------------- workers

QCoro::Task<> Transfers::work(QString serial) {
    if (working_.contains(serial)) {
        co_return;  // the running worker takes the new jobs
    }
    working_.insert(serial);
    QPointer<Transfers> self(this);
    for (;;) {
        TransferPtr t;
        for (auto it = list_.crbegin(); it != list_.crend(); ++it) {
            if ((*it)->serial == serial && (*it)->state == TransferState::waiting) {
                t = *it;
                break;
            }
        }
        if (!t) {
            break;
        }
        t->state = t->isApk ? TransferState::installing : TransferState::copying;
        notify(true);
        // (g++ 12 miscompiles a co_await inside a conditional expression.)
        std::optional<QString> failure = t->refusal;
        if (t->refusal.isEmpty()) {
            failure = co_await run(t);
        }
        if (!self) {
            co_return;
        }
        if (t->state != TransferState::cancelled) {
            if (failure) {
                t->state = TransferState::failed;
                t->error = *failure;
            } else {
                t->state = TransferState::done;
                t->done = t->total;
            }
        }
        t->stop = nullptr;
        emit finished(t);
        notify(true);
    }
    working_.remove(serial);
}

QCoro::Task<std::optional<QString>> Transfers::run(TransferPtr t) {
    if (t->isApk) {
        return install(std::move(t));
    }
    if (t->toPhone) {
        return sendOne(std::move(t));
    }
    return receive(std::move(t));
}

QCoro::Task<std::optional<QString>> Transfers::receive(TransferPtr t) {
    QPointer<Transfers> self(this);
    const qsizetype cut = t->target.lastIndexOf('/');
    const QString folder = t->target.left(cut);
    const QString name = t->target.mid(cut + 1);
    if (!QDir().mkpath(folder)) {
        co_return syncFailureText(SyncFailure::pcFile);
    }
    for (int n = 1;; ++n) {
        const QString candidate = folder + "/" + numberedName(name, n);
        if (!QFileInfo::exists(candidate) && !QFileInfo::exists(candidate + kPartialSuffix)) {
            t->target = candidate;
            break;
        }
    }
    const QString partial = t->target + kPartialSuffix;
    // Checked first, so a copy that cannot fit never fills the disk.
    const QStorageInfo disk(folder);
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < t->total) {
        co_return syncFailureText(SyncFailure::pcFull);
    }
    const auto sync = stoppableSync(*t);
    sync->setSilenceLimit(silenceLimit_);
    std::optional<SyncFailure> failure = co_await sync->open(t->serial);
    if (!self) {
        co_return std::nullopt;
    }
    if (t->state == TransferState::cancelled) {
        sync->close();
        co_return std::nullopt;
    }
    if (!failure) {
        failure = co_await sync->receive(t->source, partial, meter(t), receiveLimit(t->total));
        if (!self) {
            QFile::remove(partial);
            co_return std::nullopt;
        }
    }
    sync->close();
    if (!failure && t->state != TransferState::cancelled && !QFile::rename(partial, t->target)) {
        failure = SyncFailure::pcFile;
    }
    QFile::remove(partial);
    if (failure) {
        co_return syncFailureText(*failure);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> Transfers::sendOne(TransferPtr t) {
    QPointer<Transfers> self(this);
    const qsizetype cut = t->target.lastIndexOf('/');
    const QString folder = t->target.left(cut);
    const QString name = t->target.mid(cut + 1);
    for (int n = 1;; ++n) {
        const QString candidate = folder + "/" + numberedName(name, n);
        const QString test = "[ -e " + Adb::q(candidate) + " ] && echo si || echo no";
        const QString answer = (co_await Adb::shell(t->serial, test)).trimmed();
        if (!self) {
            co_return std::nullopt;
        }
        if (answer == "no") {
            t->target = candidate;
            break;
        }
        if (answer != "si") {
            co_return syncFailureText(SyncFailure::notConnected);
        }
    }
    const QString removal = "rm -f " + Adb::q(t->target);
    const auto sync = stoppableSync(*t);
    std::optional<SyncFailure> failure = co_await sync->open(t->serial);
    if (!self) {
        co_return std::nullopt;
    }
    if (!failure && t->state != TransferState::cancelled) {
        failure = co_await sync->send(t->source, t->target, meter(t));
        if (!self) {
            co_return std::nullopt;
        }
    }
    sync->close();
    if (failure || t->state == TransferState::cancelled) {
        co_await Adb::shell(t->serial, removal);
        co_return failure ? std::optional(syncFailureText(*failure)) : std::nullopt;
    }
    const QString scan = "content call --uri content://media --method scan_file --arg " +
                         Adb::q(t->target) + " >/dev/null 2>&1";
    co_await Adb::shell(t->serial, scan);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> Transfers::install(TransferPtr t) {
    std::weak_ptr<Transfer> weak = t;
    // Named, not made inside the co_await: g++ 12 destroys a function object
    // converted there twice, which released the job under its list.
    std::function<void(std::function<void()>)> onStarted = [weak](std::function<void()> kill) {
        if (auto job = weak.lock()) {
            job->stop = std::move(kill);
        }
    };
    co_return co_await Adb::install(t->serial, t->source, std::move(onStarted));
}

}  // namespace zelvo::app
