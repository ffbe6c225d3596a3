#include "app/theme/tema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QSvgRenderer>

namespace zelvo::app::tema {

namespace {

QString familiaTitular = "Inter";

int cargarCarpeta(const QString& carpeta, const QStringList& filtros) {
    int cargadas = 0;
    const QDir dir(carpeta);
    for (const QString& nombre : dir.entryList(filtros, QDir::Files)) {
        cargadas += QFontDatabase::addApplicationFont(dir.filePath(nombre)) >= 0 ? 1 : 0;
    }
    return cargadas;
}

}  // namespace

bool cargarFuentes() {
    static const bool conGrotesk = [] {
        cargarCarpeta("/usr/share/fonts/opentype/inter", {"Inter-Regular.otf", "Inter-Medium.otf",
                                                          "Inter-SemiBold.otf", "Inter-Bold.otf"});
        const QString propias = QCoreApplication::applicationDirPath() + "/fonts/space-grotesk";
        const bool hay = cargarCarpeta(propias, {"*.ttf", "*.otf", "*.woff"}) > 0 &&
                         QFontDatabase::families().contains("Space Grotesk");
        familiaTitular = hay ? "Space Grotesk" : "Inter";
        return hay;
    }();
    return conGrotesk;
}

QFont letra(int pixeles, QFont::Weight peso) {
    QFont f("Inter");
    f.setPixelSize(pixeles);
    f.setWeight(peso);
    return f;
}

QFont titular(int pixeles, QFont::Weight peso) {
    QFont f(familiaTitular);
    f.setPixelSize(pixeles);
    f.setWeight(peso);
    return f;
}

QString hojaDeEstilo() {
    return QString(R"(
        QWidget { color: %1; }
        QLineEdit { background: %2; border: 1px solid %3; border-radius: 10px;
                    padding: 10px 12px; selection-background-color: %4; }
        QLineEdit:focus { border-color: %4; }
        QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
        QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
        QScrollBar::handle:vertical { background: %3; border-radius: 4px; min-height: 30px; }
        QScrollBar::add-line, QScrollBar::sub-line { height: 0; }
        QDialog { background: %5; }
        QToolTip { background: %5; color: %1; border: 1px solid %3; }
    )")
        .arg(texto.name(), panel.name(), borde.name(), verde.name(), tarjeta.name());
}

QPixmap simbolo(int lado, qreal escala) {
    QPixmap pix(static_cast<int>(lado * escala), static_cast<int>(lado * escala));
    pix.fill(Qt::transparent);
    QSvgRenderer renderer{QString(kSimbolo)};
    QPainter p(&pix);
    renderer.render(&p);
    p.end();
    pix.setDevicePixelRatio(escala);
    return pix;
}

}  // namespace zelvo::app::tema
