#include "core/session/tweaks/phone_settings_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <fstream>

namespace zelvo {
namespace {

constexpr std::size_t kMaxLine = 64;

bool isAsciiLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string withoutTrailingSpace(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.remove_suffix(1);
    return std::string(text);
}

std::string lettersAndDigits(std::string_view text) {
    std::string kept;
    for (const char c : text) {
        if (isAsciiLetterOrDigit(c))
            kept.push_back(c);
    }
    return kept;
}

std::string restoreFilesFolder() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return {};
    const QString folder = QDir(config).filePath(QStringLiteral("Zelvo Mirror"));
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return {};
    return folder.toStdString();
}

std::string restoreFilePath(const std::string& folder, std::string_view prefix,
                            const std::string& key) {
    if (folder.empty() || key.empty())
        return {};
    return folder + "/" + std::string(prefix) + key + ".txt";
}

std::string readFirstLine(const std::string& path) {
    if (path.empty())
        return {};
    std::ifstream file(path, std::ios::binary);
    std::string line(kMaxLine, '\0');
    file.read(line.data(), static_cast<std::streamsize>(line.size()));
    line.resize(static_cast<std::size_t>(file.gcount()));
    return line.substr(0, line.find_first_of("\r\n"));
}

bool writeRestoreFile(const std::string& path, std::string_view text) {
    if (path.empty())
        return false;
    // Written whole or not at all: a half-written file would be junk.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.data(), static_cast<qint64>(text.size()));
    return file.commit();
}

void removeRestoreFile(const std::string& path) {
    if (!path.empty())
        QFile::remove(QString::fromStdString(path));
}

}  // namespace zelvo
