#pragma once

#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "app/services/ajustes.h"
#include "app/services/telefonos.h"
#include "app/services/zelvo_core.h"

class QHBoxLayout;

namespace zelvo::app {

// The main window's first size for a display of `logico` (device-independent) size.
QSize tamanoInicial(QSize logico);

// Whether the window starts hidden in the tray.
bool empiezaOculta(const QStringList& argumentos, const Ajustes& ajustes);

// The root of the UI: owns the settings, the bridge and the phones service,
// and fills the main window with the title bar, the menu and the screen of
// the current section, rebuilt on every change of the phones service.
class ZelvoMirrorApp : public QWidget {
  public:
    ZelvoMirrorApp(QWidget& ventana, std::unique_ptr<Ajustes> ajustes,
                   engine::BinaryMessenger& messenger);
    ~ZelvoMirrorApp() override;

    Telefonos& telefonos() { return *telefonos_; }
    int seccion() const { return seccion_; }
    void irASeccion(int seccion);
    QWidget* pantalla() const { return pantalla_; }

    // Start-up on the host's main window: fonts, style, settings from their
    // file, window size and flags, then the root; shows the window unless it
    // starts hidden.
    static std::unique_ptr<ZelvoMirrorApp> iniciar(QWidget& ventana,
                                                   engine::BinaryMessenger& messenger,
                                                   const QStringList& argumentos);

  private:
    void reconstruir();
    void mostrarVentana();
    QWidget* pantallaDispositivo();

    QWidget& ventana_;
    std::unique_ptr<Ajustes> ajustes_;
    std::unique_ptr<ZelvoCore> core_;
    std::unique_ptr<Telefonos> telefonos_;
    int seccion_ = 0;
    QHBoxLayout* cuerpo_;
    QPointer<QWidget> menu_;
    QPointer<QWidget> pantalla_;
};

}  // namespace zelvo::app
