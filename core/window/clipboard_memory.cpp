#include "core/window/clipboard_memory.h"

#include <QCryptographicHash>

namespace zelvo {

QByteArray privateTextDigest(const std::string& text) {
    return QCryptographicHash::hash(
        QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
        QCryptographicHash::Sha256);
}

bool ClipboardMemory::phoneReported(const std::string& text,
                                    std::chrono::steady_clock::time_point now) {
    if (text == lastInjected && now < injectionGuardUntil)
        return false;
    if (!privateDigest.isEmpty() && privateTextDigest(text) == privateDigest) {
        lastSynced.clear();
        return false;
    }
    if (text == lastSynced)
        return false;
    lastSynced = text;
    return true;
}

}  // namespace zelvo
