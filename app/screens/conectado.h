#pragma once

#include <QWidget>
#include <functional>

#include "app/services/telefonos.h"

class QScrollArea;

namespace zelvo::app {

// The facts line of a phone's header card, in order, each only when known.
QStringList hechosTelefono(const Telefono& t);
// The amber notes under the facts.
QStringList notasTelefono(const Telefono& t);

// The dashboard while at least one phone is connected: a header card per
// shown phone, the quality card and the recent recordings.
class PantallaConectado : public QWidget {
  public:
    PantallaConectado(Telefonos& telefonos, std::function<void()> verTodas,
                      QWidget* parent = nullptr);
    void actualizar();

  private:
    QWidget* cabecera(const TelefonoPtr& t);
    QWidget* tarjetaCalidad();
    QWidget* tarjetaGrabaciones();

    Telefonos& telefonos_;
    std::function<void()> verTodas_;
    QScrollArea* desplazable_;
};

}  // namespace zelvo::app
