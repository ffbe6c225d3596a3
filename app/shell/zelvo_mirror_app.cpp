#include "app/shell/zelvo_mirror_app.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

#include "app/screens/autorizar.h"
#include "app/screens/conectado.h"
#include "app/screens/inicio.h"
#include "app/shared/comunes.h"
#include "app/shared/marco.h"
#include "app/theme/tema.h"

namespace zelvo::app {

QSize tamanoInicial(QSize logico) {
    return {std::clamp(logico.width() - 40, 960, 1280),
            std::clamp(logico.height() - 110, 600, 800)};
}

bool empiezaOculta(const QStringList& argumentos, const Ajustes& ajustes) {
    return argumentos.contains("--bandeja") && ajustes.conWindows;
}

ZelvoMirrorApp::ZelvoMirrorApp(QWidget& ventana, std::unique_ptr<Ajustes> ajustes,
                               engine::BinaryMessenger& messenger)
    : QWidget(&ventana),
      ventana_(ventana),
      ajustes_(std::move(ajustes)),
      core_(std::make_unique<ZelvoCore>(messenger)),
      telefonos_(std::make_unique<Telefonos>(*ajustes_, *core_)) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, tema::fondo);
    setPalette(pal);

    auto* columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    columna->addWidget(new BarraTitulo(&ventana_, this));
    cuerpo_ = new QHBoxLayout;
    cuerpo_->setSpacing(0);
    columna->addLayout(cuerpo_, 1);

    telefonos_->alMostrarApp = [this] { mostrarVentana(); };
    telefonos_->alAbrirAjustes = [this] {
        irASeccion(6);
        mostrarVentana();
    };
    connect(telefonos_.get(), &Telefonos::changed, this, &ZelvoMirrorApp::reconstruir);
    reconstruir();
    telefonos_->empezar();
}

ZelvoMirrorApp::~ZelvoMirrorApp() {
    // Screens refer to the service: they go first.
    delete pantalla_;
    delete menu_;
}

void ZelvoMirrorApp::mostrarVentana() {
    ventana_.show();
    ventana_.raise();
    ventana_.activateWindow();
}

void ZelvoMirrorApp::irASeccion(int seccion) {
    seccion_ = seccion;
    reconstruir();
}

QWidget* ZelvoMirrorApp::pantallaDispositivo() {
    const TelefonoPtr actual = telefonos_->actual();
    const bool hayConectados = !telefonos_->conectados().empty();
    // The screen already shown stays (it keeps its own state) when it is
    // still the right one; it only refreshes.
    if (actual && !hayConectados && actual->estado == "unauthorized") {
        if (auto* a = qobject_cast<QWidget*>(pantalla_.data());
            a && dynamic_cast<PantallaAutorizar*>(a) &&
            dynamic_cast<PantallaAutorizar*>(a)->telefono() == actual) {
            return a;
        }
        return new PantallaAutorizar(*telefonos_, actual);
    }
    if (actual && hayConectados) {
        if (auto* c = dynamic_cast<PantallaConectado*>(pantalla_.data())) {
            c->actualizar();
            return c;
        }
        return new PantallaConectado(*telefonos_, [this] { irASeccion(4); });
    }
    if (auto* i = dynamic_cast<PantallaInicio*>(pantalla_.data())) {
        i->actualizar();
        return i;
    }
    return new PantallaInicio(*telefonos_);
}

void ZelvoMirrorApp::reconstruir() {
    if (menu_) {
        menu_->hide();
        menu_->deleteLater();
    }
    menu_ = new Menu(
        *telefonos_, seccion_, [this](int s) { irASeccion(s); }, this);
    cuerpo_->insertWidget(0, menu_);
    menu_->show();  // at once, not on the layout's later pass

    QWidget* nueva = nullptr;
    if (seccion_ == 0) {
        nueva = pantallaDispositivo();
    } else {
        // The other sections are separate screens not built into this shell yet.
        nueva = new QWidget;
        auto* v = new QVBoxLayout(nueva);
        v->setContentsMargins(32, 28, 32, 32);
        v->addWidget(etiqueta(secciones()[static_cast<size_t>(seccion_)].etiqueta,
                              tema::letra(24, QFont::Bold), tema::texto));
        v->addStretch();
    }
    if (nueva != pantalla_) {
        if (pantalla_) {
            cuerpo_->removeWidget(pantalla_);
            pantalla_->hide();
            pantalla_->deleteLater();
        }
        pantalla_ = nueva;
        cuerpo_->addWidget(pantalla_, 1);
        pantalla_->show();
    }
}

std::unique_ptr<ZelvoMirrorApp> ZelvoMirrorApp::iniciar(QWidget& ventana,
                                                        engine::BinaryMessenger& messenger,
                                                        const QStringList& argumentos) {
    tema::cargarFuentes();
    qApp->setStyleSheet(tema::hojaDeEstilo());
    QFont base = tema::letra(14);
    QApplication::setFont(base);

    auto ajustes = std::make_unique<Ajustes>();
    ajustes->cargar(Ajustes::porDefecto());
    const bool oculta = empiezaOculta(argumentos, *ajustes);

    if (QScreen* pantalla = QGuiApplication::primaryScreen()) {
        const QSize tamano = tamanoInicial(pantalla->size());
        ventana.resize(tamano);
        const QRect area = pantalla->geometry();
        ventana.move(area.center() - QPoint(tamano.width() / 2, tamano.height() / 2));
    }
    ventana.setMinimumSize(960, 600);
    ventana.setWindowTitle("Zelvo Mirror");
    ventana.setWindowFlag(Qt::FramelessWindowHint, true);
    QPalette pal = ventana.palette();
    pal.setColor(QPalette::Window, tema::fondo);
    ventana.setPalette(pal);

    auto raiz = std::make_unique<ZelvoMirrorApp>(ventana, std::move(ajustes), messenger);
    if (!ventana.layout()) {
        auto* marco = new QVBoxLayout(&ventana);
        marco->setContentsMargins(0, 0, 0, 0);
        marco->addWidget(raiz.get());
    }
    if (!oculta) {
        ventana.show();
    }
    return raiz;
}

}  // namespace zelvo::app
