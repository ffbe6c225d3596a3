#include "core/window/chrome_texts.h"

#include <algorithm>

namespace zelvo {

StatusText statusText(const SessionStats& stats) {
    if (!stats.connected)
        return {QStringLiteral("Reconectando…"), false};
    if (stats.latencyMs < 1)
        return {QStringLiteral("%1 fps").arg(stats.framesPerSecond), true};
    return {QStringLiteral("%1 fps · %2 ms").arg(stats.framesPerSecond).arg(stats.latencyMs), true};
}

QString leaveFullScreenHint() {
    return QStringLiteral("Esc para salir");
}

QString connectingStatus() {
    return QStringLiteral("Conectando…");
}

QString noServerStatus() {
    return QStringLiteral("Sin servidor");
}

QString recordingTimeText(int seconds) {
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QChar('0')); };
    if (seconds < 3600)
        return two(seconds / 60) + ':' + two(seconds % 60);
    return QString::number(seconds / 3600) + ':' + two(seconds / 60 % 60) + ':' + two(seconds % 60);
}

QString recordingLabel(int state, int seconds) {
    switch (state) {
        case 1:
            return QStringLiteral("Preparando…");
        case 2:
            return QStringLiteral("REC ") + recordingTimeText(seconds);
        case 3:
            return QStringLiteral("PAUSA ") + recordingTimeText(seconds);
        case 4:
            return QStringLiteral("Guardando…");
        default:
            return {};
    }
}

QString recordingInfoText(int videoWidth, int videoHeight, int fps, bool touchesShown) {
    QString text = QStringLiteral("%1p · %2 fps").arg(std::min(videoWidth, videoHeight)).arg(fps);
    if (touchesShown)
        text += QStringLiteral(" · toques visibles");
    return text;
}

int noticeDurationMs(const QString& text) {
    return text.size() < 41 ? 4500 : 8000;
}

bool isErrorNotice(const QString& text) {
    return text.startsWith(QStringLiteral("Error"));
}

}  // namespace zelvo
