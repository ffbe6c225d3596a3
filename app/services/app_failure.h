#pragma once

#include <QLoggingCategory>
#include <QString>

#include "engine/result.h"

// The UI application's one logging category ("zelvo.app").
Q_DECLARE_LOGGING_CATEGORY(appLog)

namespace zelvo::app {

// Why a call of the UI to the native core failed; the caller decides what the
// user sees. Each has its Spanish text in the table of app_failure.cpp.
enum class AppFailure {
    phoneNotReady,  // the core's "no_listo": adb does not list the phone as ready
    invalidAnswer,  // the core answered with another type than the call expects
    callFailed,     // the channel failed: not implemented, unanswered or unreadable
};

QString failureText(AppFailure failure);

template <class T>
using AppResult = Result<T, AppFailure>;

}  // namespace zelvo::app
