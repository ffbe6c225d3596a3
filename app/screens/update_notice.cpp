#include "app/screens/update_notice.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/services/updates/updater.h"
#include "app/shared/controls.h"
#include "app/theme/theme.h"

namespace zelvo::app {

namespace {

constexpr int kWidth = 440;
constexpr int kTextWidth = kWidth - 48;  // inside the margins

QLabel* textLabel(const QFont& font, const QColor& color) {
    auto* text = new QLabel;
    text->setFont(font);
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    text->setStyleSheet(QString("color: %1;").arg(color.name()));
    return text;
}

}  // namespace

UpdateNotice::UpdateNotice(Updater& updater, std::function<bool()> appBusy,
                           std::function<void()> quitProgram, QWidget* parent)
    : QDialog(parent),
      updater_(updater),
      appBusy_(std::move(appBusy)),
      quitProgram_(std::move(quitProgram)) {
    setModal(true);
    setWindowTitle("Actualización");
    setStyleSheet(QString("QDialog { background: %1; }").arg(theme::card.name()));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(10);

    title_ = textLabel(theme::heading(18, QFont::DemiBold), theme::text);
    column->addWidget(title_);
    notes_ = textLabel(theme::font(14), theme::lightGrey);
    notes_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    notesArea_ = new QScrollArea;
    notesArea_->setWidget(notes_);
    notesArea_->setWidgetResizable(true);
    notesArea_->setFrameShape(QFrame::NoFrame);
    notesArea_->setStyleSheet("background: transparent;");
    column->addWidget(notesArea_);
    required_ = textLabel(theme::font(14), theme::amber);
    required_->setText("Esta actualización es necesaria.");
    column->addWidget(required_);
    bar_ = new QProgressBar;
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    bar_->setStyleSheet(QString("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                            .arg(theme::border.name(), theme::green.name()));
    column->addWidget(bar_);
    progress_ = textLabel(theme::font(13), theme::grey);
    column->addWidget(progress_);
    error_ = textLabel(theme::font(14), theme::amber);
    column->addWidget(error_);
    busy_ = textLabel(theme::font(14), theme::amber);
    busy_->setText("Espera a que terminen las grabaciones y las copias.");
    column->addWidget(busy_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    later_ = new Button("Más tarde", [this] { QDialog::reject(); });
    update_ = new Button(
        "Actualizar", [this] { (void)update(); }, Button::ButtonStyle::primary);
    buttons->addWidget(later_);
    buttons->addWidget(update_);
    column->addSpacing(6);
    column->addLayout(buttons);

    connect(&updater_, &Updater::changed, this, &UpdateNotice::refresh);
    refresh();
}

void UpdateNotice::refresh() {
    const auto& offer = updater_.offer();
    if (!offer) {
        hide();
        return;
    }
    const Updater::State state = updater_.state();
    const bool downloading = state == Updater::State::downloading;
    const bool busy = appBusy_();
    title_->setText("Hay una versión nueva: " + offer->versionText);
    notes_->setText(offer->notes);
    // As tall as the notes, at most 240; scrolled beyond that.
    notesArea_->setVisible(!offer->notes.isEmpty());
    notesArea_->setFixedHeight(std::min(240, notes_->heightForWidth(kTextWidth) + 2));
    required_->setVisible(offer->required);
    bar_->setVisible(downloading);
    progress_->setVisible(downloading);
    if (downloading) {
        const double fraction = updater_.progress();
        // A running bar until the first progress arrives.
        bar_->setRange(0, fraction > 0 ? 1000 : 0);
        bar_->setValue(static_cast<int>(std::lround(fraction * 1000)));
        progress_->setText("Descargando " + QString::number(std::lround(100 * fraction)) + " %");
    }
    error_->setVisible(state == Updater::State::failed);
    error_->setText(updater_.errorText());
    busy_->setVisible(busy);
    later_->setVisible(!offer->required);
    later_->setEnabled(!downloading);
    update_->setEnabled(!downloading && !busy);
    adjustSize();
}

bool UpdateNotice::mayLeave() const {
    const auto& offer = updater_.offer();
    return updater_.state() != Updater::State::downloading && !(offer && offer->required);
}

void UpdateNotice::reject() {
    if (mayLeave())
        QDialog::reject();
}

QCoro::Task<> UpdateNotice::update() {
    QPointer<UpdateNotice> self(this);
    if (updater_.state() != Updater::State::ready) {
        const bool downloaded = co_await updater_.download();
        if (!self || !downloaded)
            co_return;  // the notice shows the failure
    }
    refresh();
    if (appBusy_())
        co_return;
    if (updater_.install())
        quitProgram_();
}

}  // namespace zelvo::app
