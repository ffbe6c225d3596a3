#include "app/shared/transfer_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "app/services/phone_text.h"
#include "app/shared/controls.h"
#include "app/shared/outside_text.h"
#include "app/theme/theme.h"

namespace zelvo::app {
namespace {

QColor stateColour(TransferState state) {
    switch (state) {
        case TransferState::waiting:
        case TransferState::cancelled:
            return theme::grey;
        case TransferState::copying:
        case TransferState::installing:
            return theme::lightGrey;
        case TransferState::done:
            return theme::green;
        case TransferState::failed:
            return theme::red;
    }
    return theme::grey;
}

// Removes and deletes every item of a layout.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

}  // namespace

QString TransferPanel::stateText(const Transfer& t) {
    switch (t.state) {
        case TransferState::waiting:
            return "En espera";
        case TransferState::copying: {
            QString text = QString::number(std::lround(t.fraction() * 100)) + " %";
            if (t.speed > 0) {
                text += " · " + sizeText(std::llround(t.speed)) + "/s";
            }
            return text;
        }
        case TransferState::installing:
            return "Instalando…";
        case TransferState::done:
            return t.isApk ? "Instalada" : "Listo";
        case TransferState::failed:
            return t.error;
        case TransferState::cancelled:
            return "Cancelado";
    }
    return {};
}

TransferPanel::TransferPanel(Transfers& transfers, QWidget* parent)
    : QWidget(parent), transfers_(transfers) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(16, 14, this);
    outer->addWidget(card);
    content_ = new QVBoxLayout(card);
    content_->setContentsMargins(16, 14, 16, 14);
    content_->setSpacing(8);
    connect(&transfers_, &Transfers::changed, this, &TransferPanel::rebuildLater);
    rebuild();
}

void TransferPanel::rebuildLater() {
    if (rebuildQueued_) {
        return;
    }
    rebuildQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            rebuildQueued_ = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

void TransferPanel::rebuild() {
    clearLayout(content_);
    QList<TransferPtr> pending, ended;
    for (const TransferPtr& t : transfers_.list()) {
        (t->active() ? pending : ended).append(t);
    }
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    // "falta 1", "faltan 2": the verb agrees with the count.
    const QString title = pending.isEmpty()
                              ? QString("Transferencias")
                              : QString(pending.size() == 1 ? "Transferencias · falta "
                                                            : "Transferencias · faltan ") +
                                    QString::number(pending.size());
    headerRow->addWidget(label(title, theme::font(14, QFont::DemiBold), theme::text, 0,
                               Qt::AlignLeft | Qt::AlignVCenter));
    headerRow->addStretch();
    if (!ended.isEmpty()) {
        headerRow->addWidget(new TextButton("Limpiar lista", [this] { transfers_.clear(); }), 0,
                             Qt::AlignVCenter);
    }
    content_->addWidget(header);

    if (transfers_.list().isEmpty()) {
        content_->addWidget(label("Aún no has copiado nada", theme::font(13), theme::grey));
        return;
    }
    auto* rows = new QWidget;
    rows->setAutoFillBackground(false);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    for (auto it = pending.crbegin(); it != pending.crend(); ++it) {
        rowsLayout->addWidget(row(*it));
    }
    for (const TransferPtr& t : ended) {
        rowsLayout->addWidget(row(t));
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName("transferRows");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(rows);
    // The card shows through: no viewport colour of its own.
    scroll->setStyleSheet(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFixedHeight(std::min(100, 44 * static_cast<int>(transfers_.list().size())));
    content_->addWidget(scroll);
}

QWidget* TransferPanel::row(const TransferPtr& t) {
    auto* w = new QWidget;
    w->setFixedHeight(44);
    auto* line = new QHBoxLayout(w);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* name = new QLabel;
    name->setTextFormat(Qt::PlainText);
    name->setFont(theme::font(13, QFont::Medium));
    name->setStyleSheet(QString("color: %1;").arg(theme::text.name()));
    name->setMinimumWidth(60);
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QString shownName = readableName(t->name());
    name->setToolTip(plainToolTip(shownName));
    // One line cut with an ellipsis at the width the row leaves it.
    name->setText(QFontMetrics(name->font()).elidedText(shownName, Qt::ElideRight, 220));
    line->addWidget(name, 2);
    line->addWidget(label(t->toPhone ? "PC → Teléfono" : "Teléfono → PC", theme::font(12),
                          theme::grey, 0, Qt::AlignLeft | Qt::AlignVCenter),
                    0, Qt::AlignVCenter);
    if (t->state != TransferState::failed) {
        auto* bar = new LevelBar(t->fraction(), t->toPhone ? theme::green : theme::blue);
        bar->setMinimumWidth(60);
        line->addWidget(bar, 1);
    }
    const bool error = t->state == TransferState::failed;
    auto* state = new QLabel(stateText(*t));
    state->setObjectName("transferState");
    state->setTextFormat(Qt::PlainText);
    state->setFont(theme::font(12));
    state->setStyleSheet(QString("color: %1;").arg(stateColour(t->state).name()));
    state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    state->setWordWrap(true);
    state->setFixedWidth(error ? 260 : 120);
    state->setMaximumHeight(QFontMetrics(state->font()).lineSpacing() * 2);
    line->addWidget(state);
    if (t->active()) {
        auto* cancel = new Button("", [this, t] { transfers_.cancel(t); });
        cancel->setIconName(icons::close);
        cancel->setAccessibleName("Cancelar");
        line->addWidget(cancel);
    }
    return w;
}

}  // namespace zelvo::app
