#include "app/shell/keyboard_navigation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/theme/theme.h"

namespace zelvo::app {
namespace {

// Drawn on top of the focused control, inside its rectangle (a ring outside
// would be cut by the parent at window edges), deaf to the mouse.
class FocusRing : public QWidget {
  public:
    explicit FocusRing(QWidget* target) : QWidget(target) {
        setObjectName("focusRing");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(target->rect());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        const qreal radius = std::min(8.0, std::min(width(), height()) / 2.0 - 1);
        // The accent, and a dark line inside it that keeps the ring apart
        // from a control drawn in the accent itself.
        p.setPen(QPen(theme::focusRing, 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
        p.setPen(QPen(theme::background, 1.5));
        const qreal inner = std::max(0.0, radius - 2.5);
        p.drawRoundedRect(QRectF(rect()).adjusted(3.25, 3.25, -3.25, -3.25), inner, inner);
    }
};

bool isNavigationKey(int key) {
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            return true;
        default:
            return false;
    }
}

// The container's focusable widgets in Tab order.
QList<QWidget*> focusChain(QWidget* container) {
    QList<QWidget*> chain;
    if (!container)
        return chain;
    for (QWidget* w = container->nextInFocusChain(); w && w != container;
         w = w->nextInFocusChain()) {
        if (container->isAncestorOf(w) && takesTabFocus(*w) && w->isEnabled() &&
            w->isVisibleTo(container) && !chain.contains(w))
            chain.append(w);
    }
    return chain;
}

QString nameOf(const QWidget* w) {
    if (!w->accessibleName().isEmpty())
        return w->accessibleName();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    return {};
}

}  // namespace

bool takesTabFocus(const QWidget& widget) {
    return (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

KeyboardNavigation::KeyboardNavigation(QObject* parent) : QObject(parent) {
}

KeyboardNavigation& KeyboardNavigation::install() {
    static QPointer<KeyboardNavigation> installed;
    if (!installed) {
        installed = new KeyboardNavigation(qApp);
        qApp->installEventFilter(installed);
    }
    return *installed;
}

QWidget* KeyboardNavigation::ring() const {
    return ring_ && ring_->isVisible() ? ring_.data() : nullptr;
}

bool KeyboardNavigation::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (isNavigationKey(key->key()) && !keyboardMode_ && watched->isWidgetType()) {
                keyboardMode_ = true;
                QMetaObject::invokeMethod(this, &KeyboardNavigation::followFocus,
                                          Qt::QueuedConnection);
            }
            QWidget* focused = QApplication::focusWidget();
            if (watched != focused)
                break;
            // Enter activates a focused button, as Space does. Buttons that
            // answer Enter themselves (a dialog's default push button) keep it.
            auto* button = qobject_cast<QAbstractButton*>(focused);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if (enter && plain && button && button->isEnabled() &&
                !button->inherits("QPushButton")) {
                button->click();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress:
            if (keyboardMode_) {
                keyboardMode_ = false;
                followFocus();
            }
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            if (watched->isWidgetType())
                QMetaObject::invokeMethod(this, &KeyboardNavigation::followFocus,
                                          Qt::QueuedConnection);
            break;
        case QEvent::Resize:
            if (ring_ && watched == ring_->parentWidget())
                ring_->setGeometry(ring_->parentWidget()->rect());
            break;
        default:
            break;
    }
    return false;
}

void KeyboardNavigation::followFocus() {
    QWidget* focused = QApplication::focusWidget();
    const bool show = keyboardMode_ && focused && takesTabFocus(*focused) && !focused->isWindow();
    if (!show) {
        if (ring_)
            ring_->hide();
        return;
    }
    if (!ring_ || ring_->parentWidget() != focused) {
        delete ring_;
        ring_ = new FocusRing(focused);
    }
    ring_->setGeometry(focused->rect());
    ring_->raise();
    ring_->show();
}

FocusPlace focusPlaceIn(QWidget* container) {
    QWidget* focused = QApplication::focusWidget();
    if (!container || !focused || !container->isAncestorOf(focused))
        return {};
    const QList<QWidget*> chain = focusChain(container);
    return {static_cast<int>(chain.indexOf(focused)), nameOf(focused)};
}

bool restoreFocusPlace(QWidget* container, const FocusPlace& place) {
    const QList<QWidget*> chain = focusChain(container);
    if (chain.isEmpty())
        return false;
    QWidget* target = nullptr;
    for (QWidget* w : chain)
        if (!target && !place.name.isEmpty() && nameOf(w) == place.name)
            target = w;
    if (!target)
        target = chain.at(std::clamp(place.index, 0, static_cast<int>(chain.size()) - 1));
    target->setFocus(Qt::OtherFocusReason);
    return true;
}

}  // namespace zelvo::app
