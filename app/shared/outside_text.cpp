#include "app/shared/outside_text.h"

#include <QLabel>

namespace zelvo::app {

QString plainToolTip(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    return "<p style=\"white-space: pre-wrap;\">" + text.toHtmlEscaped() + "</p>";
}

void setPlainLabel(QLabel& label, const QString& text) {
    label.setTextFormat(Qt::PlainText);
    label.setText(text);
}

}  // namespace zelvo::app
