#include "tests/core/session/recording/media_probe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace zelvo::test {

std::vector<double> ProbedFile::times(int stream) const {
    std::vector<double> found;
    for (const ProbedPacket& packet : packets) {
        if (packet.stream == stream)
            found.push_back(packet.pts);
    }
    return found;
}

ProbedFile probeFile(const std::string& path) {
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-show_format", "-show_streams", "-show_packets",
                              "-of", "json", QString::fromStdString(path)});
    ProbedFile file;
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return file;
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    for (const QJsonValue& s : root["streams"].toArray()) {
        file.streams.push_back(
            {s["codec_type"].toString().toStdString(), s["codec_name"].toString().toStdString(),
             s["codec_tag_string"].toString().toStdString(), s["width"].toInt(),
             s["height"].toInt(), s["sample_rate"].toString().toInt(), s["channels"].toInt()});
    }
    for (const QJsonValue& p : root["packets"].toArray()) {
        file.packets.push_back({p["stream_index"].toInt(), p["pts_time"].toString().toDouble(),
                                p["duration_time"].toString().toDouble()});
    }
    file.duration = root["format"].toObject()["duration"].toString().toDouble();
    file.readable = !file.streams.empty();
    return file;
}

}  // namespace zelvo::test
