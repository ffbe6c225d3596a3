#include "tests/support/log_guard.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace zelvo::test {
namespace {

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        ADD_FAILURE() << "logged " << (context.category ? context.category : "") << ": "
                      << message.toStdString();
    }
}

}  // namespace

void failOnWarnings() {
    qSetMessagePattern(QStringLiteral("%{category} %{type}: %{message}"));
    qInstallMessageHandler(&handler);
}

}  // namespace zelvo::test
