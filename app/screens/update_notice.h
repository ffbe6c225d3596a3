#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QScrollArea;

namespace zelvo::app {

class Button;
class Updater;

// The notice of a new version: its notes, the download's progress or
// failure, and "Actualizar", which downloads, then installs and ends the
// program unless a recording or a copy is still running. It follows the
// updates service while it is open; refresh() is called when the app's busy
// state may have changed.
class UpdateNotice : public QDialog {
  public:
    UpdateNotice(Updater& updater, std::function<bool()> appBusy, std::function<void()> quitProgram,
                 QWidget* parent = nullptr);

    void refresh();

  protected:
    void reject() override;  // escape: only when the notice may be left

  private:
    bool mayLeave() const;
    QCoro::Task<> update();

    Updater& updater_;
    std::function<bool()> appBusy_;
    std::function<void()> quitProgram_;
    QLabel* title_;
    QLabel* notes_;
    QScrollArea* notesArea_;
    QLabel* required_;
    QProgressBar* bar_;
    QLabel* progress_;
    QLabel* error_;
    QLabel* busy_;
    Button* later_;
    Button* update_;
};

}  // namespace zelvo::app
