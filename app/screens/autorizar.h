#pragma once

#include <QBoxLayout>
#include <QWidget>

#include "app/services/telefonos.h"

namespace zelvo::app {

// Shown while the only phone waits for the USB-debugging permission.
class PantallaAutorizar : public QWidget {
  public:
    PantallaAutorizar(Telefonos& telefonos, const TelefonoPtr& telefono, QWidget* parent = nullptr);
    const TelefonoPtr& telefono() const { return telefono_; }

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    TelefonoPtr telefono_;
    QBoxLayout* mitades_;
};

}  // namespace zelvo::app
