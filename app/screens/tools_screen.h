#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "app/services/phone_registry.h"

class QGridLayout;

namespace zelvo::app {

class PhonesService;
class Transfers;
class PageScroll;

// One tool of the tools screen.
struct ToolCard {
    QString title;
    QString description;
    QString button;
    QString icon;
    QColor accent;
    std::function<void()> action;  // none: the button is disabled
    bool laterPhase = false;       // the amber badge "Fase posterior"
    QString status;                // a line under the description, when not empty
    QColor statusColor;
    QString disabledReason;  // the button's tooltip while it is disabled
};

// The "Instalar APK" card's status line: the newest install job's state, and
// its colour; nothing without one.
std::pair<QString, QColor> installStatus(const Transfers& transfers);

// The phone the tools act on: the current phone when adb lists it as "device".
PhonePtr toolsPhone(const PhonesService& phones);

// The description of the shortcuts card: the five shortcuts and what they do.
QString shortcutsLine(const QList<int>& shortcuts);

// Columns of the card grid for an available width.
int toolColumns(int width);

// The "Herramientas" section: the tool cards for the current phone, three to
// a row from kThreeColumns wide and two below; the cards of a row share their
// height. Rebuilt with the shell on every change of the phones service.
class ToolsScreen : public QWidget {
  public:
    explicit ToolsScreen(PhonesService& phones, QWidget* parent = nullptr);
    void refresh();
    const std::vector<ToolCard>& cards() const { return cards_; }
    int columns() const { return columns_; }

    static constexpr int kThreeColumns = 660;

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    std::vector<ToolCard> makeCards();
    void placeCards();
    // Runs `f` once the click that asked for it is over: a dialog opened
    // there outlives any rebuild of this screen.
    void later(std::function<void()> f);

    PhonesService& phones_;
    std::vector<ToolCard> cards_;
    PageScroll* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<QWidget*> cardWidgets_;
    int columns_ = 0;
};

}  // namespace zelvo::app
