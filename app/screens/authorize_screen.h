#pragma once

#include <QBoxLayout>
#include <QWidget>

#include "app/services/phones_service.h"

namespace zelvo::app {

// Shown while the only phone waits for the USB-debugging permission.
class AuthorizeScreen : public QWidget {
  public:
    AuthorizeScreen(PhonesService& phones, const PhonePtr& phone, QWidget* parent = nullptr);
    const PhonePtr& phone() const { return phone_; }

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    PhonePtr phone_;
    QBoxLayout* halves_;
};

}  // namespace zelvo::app
