#pragma once

#include <QString>

class QLabel;

namespace zelvo::app {

// Texts that come from outside (phone and file names, clipboard texts,
// notices) are never markup. Qt reads a tooltip, and a label left on its
// automatic format, as rich text when it merely looks like some, and rich
// text loads what an <img> names: a file named "<img src=/dev/zero>.txt"
// would read the PC's /dev/zero on hover. These helpers are the one way such
// a text reaches a tooltip or a label.

// The tooltip showing `text` literally (escaped into a paragraph that keeps
// its blanks and line breaks); an empty text gives no tooltip.
QString plainToolTip(const QString& text);

// Shows `text` in `label` as plain text.
void setPlainLabel(QLabel& label, const QString& text);

}  // namespace zelvo::app
