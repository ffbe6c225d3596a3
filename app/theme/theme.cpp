#include "app/theme/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QSvgRenderer>

namespace zelvo::app::theme {

namespace {

QString headingFamily = "Inter";

int loadFolder(const QString& folder, const QStringList& filters) {
    int loaded = 0;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(filters, QDir::Files)) {
        loaded += QFontDatabase::addApplicationFont(dir.filePath(name)) >= 0 ? 1 : 0;
    }
    return loaded;
}

}  // namespace

bool loadFonts() {
    static const bool withGrotesk = [] {
        loadFolder("/usr/share/fonts/opentype/inter", {"Inter-Regular.otf", "Inter-Medium.otf",
                                                       "Inter-SemiBold.otf", "Inter-Bold.otf"});
        const QString bundled = QCoreApplication::applicationDirPath() + "/fonts/space-grotesk";
        const bool exists = loadFolder(bundled, {"*.ttf", "*.otf", "*.woff"}) > 0 &&
                            QFontDatabase::families().contains("Space Grotesk");
        headingFamily = exists ? "Space Grotesk" : "Inter";
        return exists;
    }();
    return withGrotesk;
}

QFont font(int pixels, QFont::Weight weight) {
    QFont f("Inter");
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

QFont heading(int pixels, QFont::Weight weight) {
    QFont f(headingFamily);
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

QString styleSheetText() {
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
        .arg(text.name(), panel.name(), border.name(), green.name(), card.name());
}

QPixmap symbol(int side, qreal scale) {
    QPixmap pix(static_cast<int>(side * scale), static_cast<int>(side * scale));
    pix.fill(Qt::transparent);
    QSvgRenderer renderer{QString(kSymbol)};
    QPainter p(&pix);
    renderer.render(&p);
    p.end();
    pix.setDevicePixelRatio(scale);
    return pix;
}

QIcon appIcon() {
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(symbol(side));
    return icon;
}

}  // namespace zelvo::app::theme
