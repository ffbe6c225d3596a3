#include "app/screens/about_dialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/services/adb.h"
#include "app/services/updates/updater.h"
#include "app/shared/build_info.h"
#include "app/shared/controls.h"
#include "app/theme/theme.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace zelvo::app {

namespace {

constexpr int kContentWidth = 520;
const char* const kLicences = ":/assets/licencias/";

// FFmpeg's own licence words ("GPL version 2 or later") in Spanish.
QString ffmpegLicence() {
    QString text = QString::fromUtf8(avutil_license());
    text.replace(" version ", " ").replace(" or later", " o posterior");
    return text;
}

QString spaceGroteskLicence() {
    return QCoreApplication::applicationDirPath() + "/fonts/space-grotesk/LICENSE";
}

}  // namespace

std::vector<Credit> credits(const QString& adbVersion) {
    std::vector<Credit> out;
    if (ZELVO_SHIPS_PHONE_SERVER) {
        out.push_back({"scrcpy (servidor) " + QString(ZELVO_PHONE_SERVER_VERSION),
                       "Sus autores · Apache 2.0", "github.com/Genymobile/scrcpy",
                       kLicences + QString("phone-server.txt")});
    }
    out.push_back({"FFmpeg " + QString::fromUtf8(av_version_info()),
                   "Proyecto FFmpeg · " + ffmpegLicence() +
                       " · enlazado dinámico, sin cambios: puedes reemplazar sus bibliotecas",
                   "ffmpeg.org", kLicences + QString("ffmpeg.txt")});
    out.push_back({adbVersion.isEmpty() ? QString("ADB (platform-tools)")
                                        : "ADB (platform-tools) " + adbVersion,
                   "The Android Open Source Project · Apache 2.0", "source.android.com",
                   kLicences + QString("adb.txt")});
    out.push_back({"Qt " + QString::fromLatin1(qVersion()),
                   "The Qt Company y colaboradores · LGPL 3", "qt.io",
                   kLicences + QString("qt.txt")});
    out.push_back({"QCoro " + QString(ZELVO_QCORO_VERSION), "Los autores de QCoro · MIT",
                   "github.com/qcoro/qcoro", kLicences + QString("qcoro.txt")});
    out.push_back({QString("QR Code generator (qrcodegen) " ZELVO_QRCODEGEN_VERSION).trimmed(),
                   "Project Nayuki · MIT", "www.nayuki.io/page/qr-code-generator-library",
                   kLicences + QString("qrcodegen.txt")});
    out.push_back({"Inter", "The Inter Project Authors · SIL OFL 1.1", "rsms.me/inter",
                   kLicences + QString("inter.txt")});
    if (QFileInfo::exists(spaceGroteskLicence()) && theme::loadFonts()) {
        out.push_back({"Space Grotesk", "The Space Grotesk Project Authors · SIL OFL 1.1",
                       "fontsource.org/fonts/space-grotesk", spaceGroteskLicence()});
    }
    return out;
}

QString readAdbVersion(const QString& output) {
    static const QRegularExpression version(R"(^Version (\S{1,40})\s*$)",
                                            QRegularExpression::MultilineOption);
    return version.match(output).captured(1);
}

QCoro::Task<QString> adbVersion() {
    const QStringList args{"version"};
    co_return readAdbVersion(co_await Adb::outputOf(args));
}

QStringList licenceLines(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    static const QRegularExpression trailing(R"(\s+$)");
    for (QString& line : lines) {
        line.remove(trailing);
    }
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

namespace {

QDialog* styledDialog(QWidget* parent, const QString& title) {
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setStyleSheet(QString("QDialog { background: %1; }").arg(theme::card.name()));
    return dialog;
}

void showLicence(QWidget* parent, const Credit& credit) {
    QDialog* dialog = styledDialog(parent, credit.name);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(12);
    column->addWidget(label(credit.name, theme::font(18, QFont::DemiBold), theme::text));
    auto* lines = new QListWidget;
    lines->setObjectName("lineasLicencia");
    lines->setFixedSize(640, 420);
    lines->setFont(theme::font(12));
    lines->setSelectionMode(QAbstractItemView::NoSelection);
    lines->setFocusPolicy(Qt::NoFocus);
    lines->setStyleSheet(
        QString("QListWidget { background: %1; color: %2; border: 1px solid %3; "
                "border-radius: 8px; padding: 6px; }")
            .arg(theme::panel.name(), theme::lightGrey.name(), theme::border.name()));
    lines->setUniformItemSizes(true);
    lines->addItems(licenceLines(credit.licence));
    column->addWidget(lines);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(new Button(
        "Cerrar", [dialog] { dialog->accept(); }, Button::ButtonStyle::primary));
    column->addLayout(row);
    openWindowModal(dialog, parent);
}

// One credit: name, credit line and project in grey, "Licencia" at the right.
QWidget* creditRow(QWidget* dialog, const Credit& credit, QLabel** nameLabel) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 6, 0, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QWidget* name = label(credit.name, theme::font(14, QFont::DemiBold), theme::text);
    *nameLabel = qobject_cast<QLabel*>(name);
    texts->addWidget(name);
    texts->addWidget(label(credit.line, theme::font(13), theme::grey, kContentWidth - 110));
    texts->addWidget(label(credit.project, theme::font(13), theme::grey));
    h->addLayout(texts, 1);
    auto* licence = new TextButton("Licencia", [dialog, credit] { showLicence(dialog, credit); });
    licence->setAccessibleName("Licencia " + credit.name);
    h->addWidget(licence, 0, Qt::AlignTop);
    return row;
}

}  // namespace

void showAboutDialog(QWidget* parent, const QString& phoneServer) {
    QDialog* dialog = styledDialog(parent, "Acerca de Zelvo Mirror");
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(12);

    auto* title = new QHBoxLayout;
    auto* symbol = new QLabel;
    symbol->setPixmap(theme::symbol(34, dialog->devicePixelRatioF()));
    symbol->setFixedSize(34, 34);
    title->addWidget(symbol);
    title->addSpacing(10);
    title->addWidget(label(build_info::appTitle(), theme::heading(22), theme::text));
    title->addStretch();
    column->addLayout(title);

    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    QWidget* made = label("Hecho por " + build_info::maker() +
                              "\nTodo funciona en tu PC. La app no envía tus datos a ningún lado.",
                          theme::font(14), theme::lightGrey, kContentWidth);
    made->setMinimumWidth(kContentWidth);
    v->addWidget(made);
    QWidget* server =
        label("Servidor del teléfono: " + phoneServer, theme::font(13), theme::grey, kContentWidth);
    server->setObjectName("servidorEnUso");
    v->addWidget(server);
    QWidget* updates = label(describeChecks(UpdateSource::fromBuild()), theme::font(13),
                             theme::grey, kContentWidth);
    updates->setObjectName("comprobacionActualizaciones");
    v->addWidget(updates);
    v->addSpacing(10);
    v->addWidget(
        label("Usa estos programas libres", theme::font(15, QFont::DemiBold), theme::text));
    QLabel* adbName = nullptr;
    for (const Credit& c : credits()) {
        QLabel* name = nullptr;
        v->addWidget(creditRow(dialog, c, &name));
        if (c.name.startsWith("ADB")) {
            adbName = name;
        }
    }
    v->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->setFixedWidth(kContentWidth + 16);
    scroll->setMinimumHeight(380);
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new Button("Otras licencias",
                                  [dialog] { QMessageBox::aboutQt(dialog, "Otras licencias"); }));
    buttons->addStretch();
    buttons->addWidget(new Button(
        "Cerrar", [dialog] { dialog->accept(); }, Button::ButtonStyle::primary));
    column->addLayout(buttons);

    // The adb row names its version once the adb beside the program told it.
    [](QPointer<QLabel> name) -> QCoro::Task<> {
        const QString version = co_await adbVersion();
        if (name && !version.isEmpty()) {
            name->setText(name->text() + " " + version);
        }
    }(adbName);
    openWindowModal(dialog, parent);
}

}  // namespace zelvo::app
