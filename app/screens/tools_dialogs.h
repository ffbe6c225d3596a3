#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

#include "app/services/phone_details.h"
#include "app/services/phone_registry.h"

class QVBoxLayout;

namespace zelvo::app {

class PhonesService;

// "Ver atajos": how to type on the phone from the PC and its shortcuts,
// modal to parentWidget (also F1 in the main window).
void showShortcutsHelp(QWidget* parentWidget);

// The frame the tools screen's dialogs share: a modal dialog with a title, a
// scrolling content column kWidth wide and one primary button "Cerrar".
class ToolDialog : public QDialog {
  public:
    ToolDialog(const QString& title, QWidget* parent);
    static constexpr int kWidth = 480;

  protected:
    // Empties the content column and returns it for new content.
    QVBoxLayout* freshContent();

  private:
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
};

// "Dispositivos": one row per phone the service shows, with its link and
// state, and the buttons to choose it, open its window and record it; rebuilt
// on every change of the service.
class DevicesDialog : public ToolDialog {
  public:
    DevicesDialog(PhonesService& phones, QWidget* parent);

  private:
    void rebuild();
    PhonesService& phones_;
};

// The second line of a phone's row in the devices dialog.
QString deviceLine(const Phone& t, bool current);

// "Sin cable (Wi-Fi local)": the phones remembered for Wi-Fi with their
// state and a button to forget each, and for the current phone on a cable
// the button that switches it to Wi-Fi; rebuilt on every change of the
// service. Busy, message and error mark live while it is open.
class WifiDialog : public ToolDialog {
  public:
    WifiDialog(PhonesService& phones, QWidget* parent);
    bool busy() const { return busy_; }
    const QString& message() const { return message_; }
    bool messageIsError() const { return error_; }

  private:
    void rebuild();
    void activate(PhonePtr t);

    PhonesService& phones_;
    bool busy_ = false;
    QString message_;
    bool error_ = false;
};

// The phone-info dialog: the phone's details, read once when it opens.
class PhoneInfoDialog : public ToolDialog {
  public:
    PhoneInfoDialog(PhonesService& phones, PhonePtr t, QWidget* parent);
    // Nothing while they are being read.
    const std::optional<QList<DetailRow>>& rows() const { return rows_; }

  private:
    void showRows(std::optional<QList<DetailRow>> rows);
    std::optional<QList<DetailRow>> rows_;
};

}  // namespace zelvo::app
