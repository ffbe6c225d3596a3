#include "core/session/phone_server_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cstdlib>

#include "core/platform/program_directory.h"
#include "core/platform/zip_archive.h"
#include "core/session/server_command.h"

namespace zelvo::server {
namespace {

QString qPath(const std::string& path) {
    return QString::fromStdString(path);
}

// The whole file, or why it cannot be had; at most kMaxServerFileSize bytes.
Result<QByteArray, ServerFileProblem> readServerFile(const std::string& path) {
    const QFileInfo info(qPath(path));
    if (!info.exists())
        return failure(ServerFileProblem::missing);
    if (!info.isFile())
        return failure(ServerFileProblem::notAFile);
    QFile file(qPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return failure(ServerFileProblem::unreadable);
    if (file.size() > kMaxServerFileSize)
        return failure(ServerFileProblem::tooLarge);
    QByteArray bytes = file.read(kMaxServerFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return failure(ServerFileProblem::unreadable);
    if (bytes.size() > kMaxServerFileSize)  // it grew while read
        return failure(ServerFileProblem::tooLarge);
    return bytes;
}

std::optional<ServerFileProblem> checkBytes(const QByteArray& bytes) {
    switch (platform::zipArchiveEntry({bytes.constData(), static_cast<std::size_t>(bytes.size())},
                                      "classes.dex")) {
        case platform::ZipContents::holdsEntry:
            return std::nullopt;
        case platform::ZipContents::notZip:
            return ServerFileProblem::notZip;
        case platform::ZipContents::noEntry:
            return ServerFileProblem::noDex;
    }
    return ServerFileProblem::notZip;
}

}  // namespace

std::string_view describe(ServerFileProblem problem) {
    switch (problem) {
        case ServerFileProblem::missing:
            return "Falta el servidor del teléfono.";
        case ServerFileProblem::notAFile:
            return "El servidor del teléfono no es un archivo.";
        case ServerFileProblem::unreadable:
            return "No se puede leer el archivo del servidor del teléfono.";
        case ServerFileProblem::tooLarge:
            return "El archivo no es un servidor del teléfono: ocupa más de 16 MiB.";
        case ServerFileProblem::notZip:
            return "El archivo no es un servidor del teléfono: no es un archivo zip.";
        case ServerFileProblem::noDex:
            return "El archivo no es un servidor del teléfono: no contiene classes.dex.";
    }
    return "Falta el servidor del teléfono.";
}

std::optional<ServerFileProblem> checkServerFile(const std::string& path) {
    const auto bytes = readServerFile(path);
    if (!bytes)
        return bytes.error();
    return checkBytes(*bytes);
}

std::string userServerFilePath() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data)
        .filePath(QStringLiteral("zelvo-mirror/") + QString(kServerFile.data()))
        .toStdString();
}

ServerFile findServerFile() {
    std::vector<std::string> places;
    if (const char* test = std::getenv(kTestServerVariable); test != nullptr && *test != '\0')
        places.emplace_back(test);
    places.push_back(platform::programDirectory() + "/" + std::string(kServerFile));
    places.push_back(userServerFilePath());
    std::optional<ServerFile> firstFound;
    for (const std::string& place : places) {
        if (!QFileInfo::exists(qPath(place)))
            continue;
        ServerFile found{place, checkServerFile(place)};
        if (found.usable())
            return found;
        if (!firstFound)
            firstFound = std::move(found);
    }
    return firstFound.value_or(ServerFile{userServerFilePath(), ServerFileProblem::missing});
}

Result<ServerFile, std::string> installServerFile(const std::string& chosen) {
    const auto bytes = readServerFile(chosen);
    if (!bytes)
        return failure(std::string(describe(bytes.error())));
    if (const auto problem = checkBytes(*bytes))
        return failure(std::string(describe(*problem)));
    const std::string target = userServerFilePath();
    const QString folder = QFileInfo(qPath(target)).absolutePath();
    const std::string notCopied = "No se pudo copiar el archivo a " + folder.toStdString() + ".";
    if (!QDir().mkpath(folder))
        return failure(notCopied);
    // QSaveFile writes a temporary file in the same folder and renames it
    // over the target on commit: a reader never sees half a file.
    QSaveFile file(qPath(target));
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ReadGroup | QFileDevice::ReadOther) ||
        file.write(*bytes) != bytes->size() || !file.commit()) {
        return failure(notCopied);
    }
    return findServerFile();
}

}  // namespace zelvo::server
