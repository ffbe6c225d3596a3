#include "core/window/server_needed_panel.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/window/chrome_painter.h"
#include "core/window/over_video.h"

namespace zelvo {

namespace {

// What the file is, in one sentence: the user has to bring it.
constexpr char kWhatItIs[] =
    "Zelvo Mirror necesita el servidor del teléfono, scrcpy-server 5.0.1, para mostrar su "
    "pantalla.";

}  // namespace

ServerNeededPanel::ServerNeededPanel(QWidget& window, std::function<void(QString path)> chosen)
    : QWidget(&window, overVideoFlags(false)), chosen_(std::move(chosen)) {
    setObjectName("serverNeededPanel");
    prepareOverVideo(*this);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "#serverNeededPanel { background: #0E1014; }"
        "QLabel { color: #E8EAED; }"
        "QLabel#serverProblem { color: #F5B44A; }"
        "QLabel#serverErrorLine { color: #A9AEB6; }"
        "QPushButton { background: #4ADE9F; color: #0E1014; border: none; border-radius: 8px;"
        " padding: 8px 18px; }"
        "QPushButton:hover { background: #6FE7B4; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch();
    headline_ = new QLabel(this);
    headline_->setObjectName("serverProblem");
    headline_->setWordWrap(true);
    headline_->setAlignment(Qt::AlignHCenter);
    headline_->setFont(chromeFont(15, FontWeight::Semibold));
    column->addWidget(headline_);
    // The phone's own error line, when there is one: smaller, selectable.
    detail_ = new QLabel(this);
    detail_->setObjectName("serverErrorLine");
    detail_->setWordWrap(true);
    detail_->setAlignment(Qt::AlignHCenter);
    detail_->setFont(chromeFont(12, FontWeight::Regular));
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(detail_);
    auto* what = new QLabel(QString::fromUtf8(kWhatItIs), this);
    what->setWordWrap(true);
    what->setAlignment(Qt::AlignHCenter);
    what->setFont(chromeFont(13, FontWeight::Regular));
    column->addWidget(what);
    choose_ = new QPushButton(QStringLiteral("Elegir archivo…"), this);
    choose_->setFont(chromeFont(14, FontWeight::Semibold));
    choose_->setCursor(Qt::PointingHandCursor);
    column->addWidget(choose_, 0, Qt::AlignHCenter);
    column->addStretch();
    connect(choose_, &QPushButton::clicked, this, [this] { pickFile(); });
    hide();
}

void ServerNeededPanel::showOver(const QString& why, const Box& videoRect) {
    why_ = why;
    const qsizetype lineEnd = why.indexOf('\n');
    headline_->setText(why.left(lineEnd));
    // Long paths and class names may break after a '/', '.' or ','.
    QString detail = lineEnd < 0 ? QString() : why.mid(lineEnd + 1);
    for (const QChar breakAfter : {QChar('/'), QChar('.'), QChar(',')})
        detail.replace(breakAfter, QString(breakAfter) + QChar(0x200B));
    detail_->setText(detail);
    detail_->setVisible(!detail.isEmpty());
    // Placed before it shows: a popup (Wayland) is positioned once, when it
    // appears.
    place(videoRect);
    show();
    raise();
}

void ServerNeededPanel::reposition(const Box& videoRect) {
    if (isVisible())
        place(videoRect);
}

void ServerNeededPanel::place(const Box& videoRect) {
    const double dpr = devicePixelRatioF();
    placeOverVideo(*this, QRect(roundPx(videoRect.left / dpr), roundPx(videoRect.top / dpr),
                                std::max(1, roundPx(videoRect.width() / dpr)),
                                std::max(1, roundPx(videoRect.height() / dpr))));
    // Wrapped texts get the height their lines need at this width.
    const int textWidth = std::max(1, width() - 48);
    for (QLabel* text : {headline_, detail_})
        text->setMinimumHeight(std::max(0, text->heightForWidth(textWidth)));
    layout()->activate();
}

void ServerNeededPanel::pickFile() {
    if (dialogOpen_)
        return;
    dialogOpen_ = true;
    // The phone window's dialog: on Wayland this panel is a popup of its own.
    auto* dialog = new QFileDialog(parentWidget()->window(),
                                   QStringLiteral("Elegir el servidor del teléfono"));
    dialog->setObjectName("serverFileDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QFileDialog::finished, this, [this, dialog](int result) {
        dialogOpen_ = false;
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            chosen_(dialog->selectedFiles().constFirst());
    });
    dialog->open();
}

}  // namespace zelvo
