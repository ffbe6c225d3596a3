#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace zelvo::app::theme {

// The palette, by role.
inline const QColor background{0x0E, 0x10, 0x14};
inline const QColor panel{0x14, 0x17, 0x1D};
inline const QColor card{0x1A, 0x1E, 0x26};
inline const QColor border{0x26, 0x2B, 0x35};
inline const QColor text{0xE8, 0xEA, 0xED};
inline const QColor grey{0x9A, 0xA3, 0xB2};
inline const QColor lightGrey{0xC9, 0xCE, 0xD6};
inline const QColor green{0x4A, 0xDE, 0x9F};
inline const QColor amber{0xF5, 0xB4, 0x4A};
inline const QColor red{0xFF, 0x8A, 0x8E};
inline const QColor recordRed{0xFF, 0x5A, 0x5F};
inline const QColor blue{0x6E, 0xA8, 0xFF};
inline const QColor lightBlue{0x8D, 0xB8, 0xFF};
inline const QColor purple{0xC9, 0xA2, 0xFF};
// The keyboard focus ring: the accent that marks the focused input too.
inline const QColor focusRing = green;
// A row or control under the mouse, clearly lighter than the panel.
inline const QColor hover{0x22, 0x27, 0x31};

// Loads Inter and Space Grotesk into the application (once). Space Grotesk
// comes from the "fonts" folder beside the program; without it headings use
// Inter. Returns whether Space Grotesk was found.
bool loadFonts();

// Inter at `pixels` with the given weight.
QFont font(int pixels, QFont::Weight weight = QFont::Normal);
// The heading font (Space Grotesk, or Inter when it is missing).
QFont heading(int pixels, QFont::Weight weight = QFont::Bold);

// The style of the plain Qt widgets we use as they are (inputs, scroll bars,
// dialogs, tooltips), in the palette.
QString styleSheetText();

// The app symbol as SVG (":/assets/zelvo-mirror-simbolo.svg").
inline constexpr const char* kSymbol = ":/assets/zelvo-mirror-simbolo.svg";
QPixmap symbol(int side, qreal scale = 1);
// The application's icon: the symbol drawn sharp at every size a desktop
// asks for (task list, switcher, panels).
QIcon appIcon();

}  // namespace zelvo::app::theme
