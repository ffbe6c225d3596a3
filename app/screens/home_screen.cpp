#include "app/screens/home_screen.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/services/phones_service.h"
#include "app/shared/connect_options.h"
#include "app/shared/controls.h"
#include "app/theme/theme.h"

namespace zelvo::app {

namespace {

const char* const kCablePhone =
    R"(<rect x="7" y="2" width="10" height="16" rx="2"/><path d="M11 15h2M12 18v2a2 2 0 0 0 2 2h4"/>)";

// A rounded square with a green icon in it.
class Emblem : public QWidget {
  public:
    Emblem(int side, QString icon, int iconSize, QWidget* parent = nullptr)
        : QWidget(parent), icon_(std::move(icon)), iconSize_(iconSize) {
        setFixedSize(side, side);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x24, 0x4A, 0x3A), 1));
        p.setBrush(QColor(0x15, 0x2A, 0x22));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), width() / 4.0,
                          width() / 4.0);
        const qreal x = (width() - iconSize_) / 2.0;
        p.drawPixmap(QPointF(x, x),
                     trace(icon_, iconSize_, theme::green, 1.6, 24, devicePixelRatioF()));
    }

  private:
    QString icon_;
    int iconSize_;
};

}  // namespace

HomeScreen::HomeScreen(PhonesService& phones, QWidget* parent) : QWidget(parent) {
    auto* column = new QWidget;
    column->setMaximumWidth(760);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    v->addWidget(new Emblem(96, kCablePhone, 48), 0, Qt::AlignHCenter);
    v->addWidget(label("Conecta tu teléfono", theme::heading(32, QFont::Bold), theme::text, 0,
                       Qt::AlignHCenter));
    v->addLayout(centered(label("Verás y controlarás la pantalla del teléfono desde el PC, sin "
                                "internet. Cuando se detecte, la ventana del teléfono se abre "
                                "sola.",
                                theme::font(15), theme::grey, 560, Qt::AlignHCenter),
                          1000));  // as wide as its limit allows
    v->addWidget(new Pill("Buscando dispositivos…", theme::green, QColor(0x15, 0x2A, 0x22)), 0,
                 Qt::AlignHCenter);
    v->addSpacing(8);
    forms_ = new ConnectOptions(phones, false);
    forms_->setMinimumWidth(560);
    v->addWidget(forms_);
    PhonesService* service = &phones;
    v->addWidget(
        new Button(
            "Buscar de nuevo", [service] { service->searchAgain(); }, Button::ButtonStyle::primary),
        0, Qt::AlignHCenter);
    v->addWidget(label("Sin internet · Android 5 o superior · Audio en Android 11+",
                       theme::font(12), theme::grey, 0, Qt::AlignHCenter));

    auto* shell = new QVBoxLayout(this);
    shell->setContentsMargins(0, 0, 0, 0);
    shell->addWidget(new CenteredScroll(column, 32));
}

void HomeScreen::refresh() {
    forms_->refresh();
}

}  // namespace zelvo::app
