#include "app/shared/app_frame.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QWindow>

#include "app/services/phones_service.h"
#include "app/shared/controls.h"
#include "app/theme/theme.h"
#include "engine/window_system.h"

namespace zelvo::app {

namespace {

// A 46 × 40 window control; the close control turns red under the mouse.
class WindowControl : public QAbstractButton {
  public:
    WindowControl(const QString& name, QString icon, bool danger, std::function<void()> action,
                  QWidget* parent)
        : QAbstractButton(parent), icon_(std::move(icon)), danger_(danger) {
        setAccessibleName(name);
        setToolTip(name);
        setFixedSize(46, 40);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, std::move(action));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (underMouse()) {
            p.fillRect(rect(), danger_ ? QColor(0xC4, 0x2B, 0x1C) : theme::border);
        }
        p.drawPixmap(QPointF(18, 15), trace(icon_, 10, theme::text, 1.2, 10, devicePixelRatioF()));
    }

  private:
    QString icon_;
    bool danger_;
};

class MenuRow : public QAbstractButton {
  public:
    MenuRow(const Section& s, bool actual, QWidget* parent)
        : QAbstractButton(parent), icon_(s.icon), current_(actual) {
        setText(s.label);
        setAccessibleName(s.label);
        setFixedHeight(42);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (current_ || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(current_ ? theme::card : theme::hover);
            p.drawRoundedRect(rect(), 10, 10);
        }
        p.drawPixmap(QPointF(14, 12), trace(icon_, 18, current_ ? theme::green : theme::grey, 2, 24,
                                            devicePixelRatioF()));
        p.setPen(current_ ? theme::text : theme::grey);
        p.setFont(theme::font(14, current_ ? QFont::DemiBold : QFont::Medium));
        p.drawText(rect().adjusted(44, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

  private:
    // Up and Down move the focus through the sections; Enter or Space
    // then opens the focused one.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
            QList<QAbstractButton*> rows;
            for (QAbstractButton* b :
                 parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
                if (dynamic_cast<MenuRow*>(b))
                    rows.append(b);
            const qsizetype at = rows.indexOf(this) + (e->key() == Qt::Key_Down ? 1 : -1);
            if (at >= 0 && at < rows.size())
                rows.at(at)->setFocus(Qt::TabFocusReason);
            return;
        }
        QAbstractButton::keyPressEvent(e);
    }

  private:
    QString icon_;
    bool current_;
};

}  // namespace

TitleBar::TitleBar(QWidget* window, QWidget* parent) : QWidget(parent), window_(window) {
    setFixedHeight(40);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 0, 0);
    row->setSpacing(10);
    auto* symbol = new QLabel(this);
    symbol->setTextFormat(Qt::PlainText);
    symbol->setFixedSize(20, 20);
    symbol->setPixmap(theme::symbol(20, devicePixelRatioF()));
    row->addWidget(symbol);
    row->addWidget(label("Zelvo Mirror", theme::heading(14, QFont::DemiBold), theme::text, 0,
                         Qt::AlignVCenter | Qt::AlignLeft));
    row->addStretch();
    row->setSpacing(0);
    row->addWidget(new WindowControl(
        "Minimizar", R"(<path d="M1 5h8"/>)", false, [this] { window_->showMinimized(); }, this));
    row->addWidget(new WindowControl(
        "Maximizar", R"(<rect x="1" y="1" width="8" height="8"/>)", false,
        [this] { window_->isMaximized() ? window_->showNormal() : window_->showMaximized(); },
        this));
    row->addWidget(new WindowControl(
        "Cerrar", R"(<path d="M1 1l8 8M9 1L1 9"/>)", true, [this] { window_->close(); }, this));
}

void TitleBar::mousePressEvent(QMouseEvent* e) {
    QWindow* w = window_->windowHandle();
    if (!w) {
        return;
    }
    if (e->button() == Qt::LeftButton) {
        // The move waits for the pointer to travel: a move started at once
        // would swallow the second press of a double click.
        pressedAt_ = e->globalPosition().toPoint();
    } else if (e->button() == Qt::RightButton) {
        pressedAt_.reset();
        window_system::showSystemWindowMenu(w, e->globalPosition().toPoint());
    }
}

void TitleBar::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->globalPosition().toPoint();
    if (manualMoveOffset_) {
        window_->move(at - *manualMoveOffset_);
        return;
    }
    if (!pressedAt_ || !(e->buttons() & Qt::LeftButton)) {
        return;
    }
    if ((at - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
        return;
    }
    const QPoint pressedAt = *pressedAt_;
    pressedAt_.reset();
    // Wayland compositors restore a maximised window they move themselves,
    // and a window cannot place itself there.
    if (window_->isMaximized() && !window_system::isWayland()) {
        // As native title bars do: the window comes back to its normal size
        // under the pointer, at the same share of its width, and follows it.
        const QPoint inWindow = pressedAt - window_->geometry().topLeft();
        const double share = window_->width() > 0 ? double(inWindow.x()) / window_->width() : 0.5;
        const QRect normal = window_->normalGeometry();
        const QPoint topLeft(at.x() - int(share * normal.width()), at.y() - inWindow.y());
        window_->showNormal();
        window_->setGeometry(QRect(topLeft, normal.size()));
        manualMoveOffset_ = at - topLeft;
        return;
    }
    // The window manager's move, from the press: the window keeps its grip
    // point. Without a window manager that moves, it is done here.
    QWindow* handle = window_->windowHandle();
    if (handle == nullptr || !window_system::startSystemMoveFrom(*handle, pressedAt)) {
        manualMoveOffset_ = pressedAt - window_->pos();
        window_->move(at - *manualMoveOffset_);
    }
}

void TitleBar::mouseReleaseEvent(QMouseEvent*) {
    pressedAt_.reset();
    manualMoveOffset_.reset();
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent* e) {
    pressedAt_.reset();
    manualMoveOffset_.reset();
    if (e->button() == Qt::LeftButton) {
        window_->isMaximized() ? window_->showNormal() : window_->showMaximized();
    }
}

void TitleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), theme::background);
    p.setPen(theme::border);
    p.drawLine(0, height() - 1, width(), height() - 1);
}

const std::vector<Section>& sections() {
    static const std::vector<Section> list{
        {"Dispositivo", icons::phone},
        {"Archivos", icons::folder},
        {"Fotos y videos",
         R"(<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M3 16l5-5 4 4 3-3 6 6"/><circle cx="15.5" cy="8.5" r="1.5"/>)"},
        {"Portapapeles",
         R"(<rect x="5" y="4" width="14" height="17" rx="2"/><path d="M9 4V3h6v1M9 10h6M9 14h6"/>)"},
        {"Grabaciones",
         R"(<rect x="3" y="6" width="13" height="12" rx="2"/><path d="M16 10l5-3v10l-5-3"/>)"},
        {"Herramientas",
         R"(<rect x="4" y="4" width="7" height="7" rx="1.5"/><rect x="13" y="4" width="7" height="7" rx="1.5"/><rect x="4" y="13" width="7" height="7" rx="1.5"/><rect x="13" y="13" width="7" height="7" rx="1.5"/>)"},
        {"Ajustes",
         R"(<circle cx="12" cy="12" r="3"/><path d="M12 2v3M12 19v3M2 12h3M19 12h3M4.9 4.9l2.1 2.1M17 17l2.1 2.1M4.9 19.1L7 17M17 7l2.1-2.1"/>)"},
    };
    return list;
}

std::pair<QString, QColor> connectionState(const PhonesService& phones) {
    const auto connectedPhones = phones.connectedPhones();
    if (connectedPhones.size() > 1) {
        return {QString::number(connectedPhones.size()) + " teléfonos conectados", theme::green};
    }
    const PhonePtr actual = phones.actual();
    if (!actual) {
        return {"Sin dispositivo", theme::grey};
    }
    if (actual->state == "device") {
        return {actual->wifi() ? "Conectado por Wi-Fi" : "Conectado por USB", theme::green};
    }
    if (actual->state == "unauthorized") {
        return {"Esperando permiso", theme::amber};
    }
    return {"Sin conexión", theme::grey};
}

SideMenu::SideMenu(const PhonesService& phones, int actual, std::function<void(int)> onPick,
                   QWidget* parent)
    : QWidget(parent) {
    setFixedWidth(240);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 16, 12, 16);
    v->setSpacing(4);
    for (int i = 0; i < static_cast<int>(sections().size()); ++i) {
        auto* row = new MenuRow(sections()[static_cast<size_t>(i)], i == actual, this);
        connect(row, &QAbstractButton::clicked, this, [onPick, i] { onPick(i); });
        v->addWidget(row);
    }
    v->addStretch();
    const auto [text, color] = connectionState(phones);
    auto* state = new QHBoxLayout;
    state->setContentsMargins(14, 0, 0, 0);
    state->setSpacing(10);
    state->addWidget(new Dot(color, 8, this));
    auto* line = label(text, theme::font(13, QFont::Medium), color);
    line->setAccessibleName(text);
    line->setObjectName("estadoConexion");
    state->addWidget(line, 1);
    v->addLayout(state);
}

void SideMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), theme::panel);
    p.setPen(theme::border);
    p.drawLine(width() - 1, 0, width() - 1, height());
}

}  // namespace zelvo::app
