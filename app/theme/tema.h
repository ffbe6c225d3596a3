#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

namespace zelvo::app::tema {

// The palette, by role.
inline const QColor fondo{0x0E, 0x10, 0x14};
inline const QColor panel{0x14, 0x17, 0x1D};
inline const QColor tarjeta{0x1A, 0x1E, 0x26};
inline const QColor borde{0x26, 0x2B, 0x35};
inline const QColor texto{0xE8, 0xEA, 0xED};
inline const QColor gris{0x9A, 0xA3, 0xB2};
inline const QColor grisClaro{0xC9, 0xCE, 0xD6};
inline const QColor verde{0x4A, 0xDE, 0x9F};
inline const QColor ambar{0xF5, 0xB4, 0x4A};
inline const QColor rojo{0xFF, 0x8A, 0x8E};
inline const QColor rojoGrabar{0xFF, 0x5A, 0x5F};
inline const QColor azul{0x6E, 0xA8, 0xFF};
inline const QColor azulClaro{0x8D, 0xB8, 0xFF};
inline const QColor morado{0xC9, 0xA2, 0xFF};

// Loads Inter and Space Grotesk into the application (once). Space Grotesk
// comes from the "fonts" folder beside the program; without it headings use
// Inter. Returns whether Space Grotesk was found.
bool cargarFuentes();

// Inter at `pixeles` with the given weight.
QFont letra(int pixeles, QFont::Weight peso = QFont::Normal);
// The heading font (Space Grotesk, or Inter when it is missing).
QFont titular(int pixeles, QFont::Weight peso = QFont::Bold);

// The style of the plain Qt widgets we use as they are (inputs, scroll bars,
// dialogs, tooltips), in the palette.
QString hojaDeEstilo();

// The app symbol as SVG (":/assets/zelvo-mirror-simbolo.svg").
inline constexpr const char* kSimbolo = ":/assets/zelvo-mirror-simbolo.svg";
QPixmap simbolo(int lado, qreal escala = 1);

}  // namespace zelvo::app::tema
