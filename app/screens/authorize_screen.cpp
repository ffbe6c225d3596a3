#include "app/screens/authorize_screen.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/shared/controls.h"
#include "app/theme/theme.h"

namespace zelvo::app {

namespace {

// A phone showing the permission dialog; only a picture.
class PermissionDrawing : public QWidget {
  public:
    explicit PermissionDrawing(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(260, 520);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x2E, 0x34, 0x40), 8));
        p.setBrush(QColor(0x10, 0x12, 0x17));
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 36, 36);
        const QRectF box(22, 250, 216, 230);
        p.setPen(QPen(theme::border, 1));
        p.setBrush(theme::card);
        p.drawRoundedRect(box, 16, 16);
        p.setPen(theme::text);
        p.setFont(theme::font(15, QFont::DemiBold));
        p.drawText(box.adjusted(16, 16, -16, 0), Qt::TextWordWrap, "¿Permitir depuración USB?");
        p.setPen(theme::grey);
        p.setFont(theme::font(12));
        p.drawText(box.adjusted(16, 64, -16, 0), Qt::TextWordWrap,
                   "Huella digital de la clave RSA del equipo");
        const QRectF checkbox(box.left() + 16, box.top() + 116, 16, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::green);
        p.drawRoundedRect(checkbox, 3, 3);
        p.setPen(QPen(theme::background, 2));
        p.drawPolyline(QPolygonF({checkbox.topLeft() + QPointF(3.5, 8),
                                  checkbox.topLeft() + QPointF(6.5, 11.5),
                                  checkbox.topLeft() + QPointF(12.5, 4.5)}));
        p.setPen(theme::text);
        p.drawText(QRectF(checkbox.right() + 8, checkbox.top() - 4, 160, 40), Qt::TextWordWrap,
                   "Permitir siempre desde este equipo");
        p.setFont(theme::font(13, QFont::DemiBold));
        p.setPen(theme::grey);
        p.drawText(QRectF(box.left() + 40, box.bottom() - 50, 80, 34), Qt::AlignCenter, "Cancelar");
        const QRectF allow(box.right() - 96, box.bottom() - 50, 80, 34);
        p.setPen(QPen(theme::green, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(allow, 8, 8);
        p.setPen(theme::green);
        p.drawText(allow, Qt::AlignCenter, "Permitir");
    }
};

}  // namespace

AuthorizeScreen::AuthorizeScreen(PhonesService& phones, const PhonePtr& phone, QWidget* parent)
    : QWidget(parent), phone_(phone) {
    auto* right = new QWidget;
    right->setMaximumWidth(460);
    auto* v = new QVBoxLayout(right);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    v->addWidget(
        new Pill("Teléfono detectado: " + phone->title(), theme::amber, QColor(0x33, 0x28, 0x14)));
    v->addWidget(label("Acepta el permiso en tu teléfono", theme::heading(30, QFont::Bold),
                       theme::text, 460));
    v->addWidget(
        label("Por seguridad, Android pide confirmar la conexión la primera vez. Solo "
              "se hace una vez por PC.",
              theme::font(15), theme::grey, 460));
    const QStringList steps{"Desbloquea el teléfono.",
                            "Marca «Permitir siempre desde este equipo».", "Toca «Permitir»."};
    for (qsizetype i = 0; i < steps.size(); ++i) {
        v->addWidget(label(QString::number(i + 1) + ".  " + steps[i], theme::font(14),
                           theme::lightGrey, 460));
    }
    PhonesService* service = &phones;
    auto* buttons = new QWidget;
    auto* flow = new FlowLayout(buttons, 10);
    flow->addWidget(new Button(
        "Ya lo acepté", [service] { service->searchAgain(); }, Button::ButtonStyle::primary));
    flow->addWidget(new Button("No me aparece el aviso", [this] {
        showHelpDialog(
            this, "Si no aparece el aviso",
            {"Desbloquea el teléfono y deja la pantalla encendida.",
             "Desconecta el cable y vuelve a conectarlo.",
             "En Opciones de desarrollador, toca «Revocar autorizaciones de depuración USB» y "
             "conecta otra vez.",
             "Prueba otro cable u otro puerto USB."});
    }));
    v->addSpacing(6);
    v->addWidget(buttons);

    // Side by side when there is room, one under the other otherwise.
    auto* halves = new QWidget;
    halves_ = new QBoxLayout(QBoxLayout::LeftToRight, halves);
    halves_->setContentsMargins(0, 0, 0, 0);
    halves_->setSpacing(64);
    halves_->addWidget(new PermissionDrawing, 0, Qt::AlignHCenter);
    halves_->addWidget(right, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    right->setFixedWidth(460);
    auto* shell = new QVBoxLayout(this);
    shell->setContentsMargins(0, 0, 0, 0);
    shell->addWidget(new CenteredScroll(halves, 32));
}

void AuthorizeScreen::resizeEvent(QResizeEvent* e) {
    const bool sideBySide = e->size().width() >= 260 + 64 + 460 + 2 * 32;
    halves_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    halves_->setSpacing(sideBySide ? 64 : 32);
    QWidget::resizeEvent(e);
}

}  // namespace zelvo::app
