#include "app/shared/build_info.h"

namespace zelvo::app::build_info {

QString version() {
    return QStringLiteral(ZELVO_VERSION);
}

QString appTitle() {
    return "Zelvo Mirror " + version();
}

QString maker() {
    return QString::fromUtf8(ZELVO_MAKER);
}

}  // namespace zelvo::app::build_info
