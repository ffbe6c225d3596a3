#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "app/services/phone.h"

namespace zelvo::app {

// One row of the phone-info dialog: a label and its value.
using DetailRow = std::pair<QString, QString>;

// The script that reads battery, storage, security patch, installed apps,
// memory, model, maker and uptime; `marker` is echoed between the parts.
QString detailsScript(const QString& marker);

// The rows for `t` from the script's output, in the dialog's order. Empty
// when the output has fewer than eight parts (the phone did not answer).
// A value that is missing, not a number or out of range leaves its row out.
QList<DetailRow> readDetails(const Phone& t, const QString& output, const QString& marker);

// Runs the script on the phone (15-second limit) and reads its rows.
QCoro::Task<QList<DetailRow>> phoneDetails(Phone t);

}  // namespace zelvo::app
