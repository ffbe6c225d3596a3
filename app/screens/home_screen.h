#pragma once

#include <QWidget>

namespace zelvo::app {

class PhonesService;
class ConnectOptions;

// The home screen while no phone is connected.
class HomeScreen : public QWidget {
  public:
    explicit HomeScreen(PhonesService& phones, QWidget* parent = nullptr);
    void refresh();
    ConnectOptions* forms() const { return forms_; }

  private:
    ConnectOptions* forms_;
};

}  // namespace zelvo::app
