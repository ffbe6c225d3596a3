#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

#include "app/services/settings.h"

class QLabel;
class QAbstractButton;

namespace zelvo::app {

class PhonesService;

// The shortcut code of a key press: the key in bits 0-7 as a virtual-key code
// (A-Z 65-90, 0-9 48-57, F1-F12 112-123; 0 for any other key), 0x100 with
// Ctrl held and 0x200 with Shift held.
int shortcutCode(int qtKey, Qt::KeyboardModifiers modifiers);

// The "Atajos de teclado" dialog: the five shortcuts, one row each. A click
// on a row starts editing it; the next key press with its modifiers becomes
// its shortcut when the rules allow, else the reason is shown. Changes are
// stored through the phones service's common settings, so phone windows take
// them at once.
class ShortcutEditor : public QDialog {
  public:
    ShortcutEditor(PhonesService& phones, QWidget* parent = nullptr);

    std::optional<ShortcutAction> editing() const { return editing_; }
    const QString& message() const { return message_; }
    void startEditing(ShortcutAction action);

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void rebuild();
    void store(QList<int> codes);

    PhonesService& phones_;
    std::optional<ShortcutAction> editing_;
    QString message_;
    std::vector<QAbstractButton*> rows_;  // one per action, in order
    QLabel* messageLine_ = nullptr;
};

// Opens the editor over `parent` and returns when it is closed.
void editShortcuts(QWidget* parent, PhonesService& phones);

}  // namespace zelvo::app
