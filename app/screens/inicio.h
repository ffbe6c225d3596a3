#pragma once

#include <QWidget>

namespace zelvo::app {

class Telefonos;
class FormasDeConectar;

// The home screen while no phone is connected.
class PantallaInicio : public QWidget {
  public:
    explicit PantallaInicio(Telefonos& telefonos, QWidget* parent = nullptr);
    void actualizar();
    FormasDeConectar* formas() const { return formas_; }

  private:
    FormasDeConectar* formas_;
};

}  // namespace zelvo::app
