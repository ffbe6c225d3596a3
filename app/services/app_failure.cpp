#include "app/services/app_failure.h"

#include <utility>

#include "contract/call_failure.h"

Q_LOGGING_CATEGORY(appLog, "zelvo.app")

namespace zelvo::app {

QString failureText(AppFailure failure) {
    switch (failure) {
        case AppFailure::phoneNotReady:
            // The core's own message for it, so the text is written once.
            return QString::fromUtf8(
                contract::wireError(contract::CallFailure::phoneNotReady).message);
        case AppFailure::invalidAnswer:
            return QStringLiteral("La parte nativa dio una respuesta inesperada");
        case AppFailure::callFailed:
            return QStringLiteral("La parte nativa no pudo atender la petición");
    }
    return {};
}

}  // namespace zelvo::app
