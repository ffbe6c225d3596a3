#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QGridLayout;

namespace zelvo::app {

class PhonesService;

// The recordings folder as the settings screen shows it: the last two parts
// of a deeper path (/home/ana/Videos/Grabaciones gives Videos/Grabaciones),
// a shorter one whole.
QString shortenedFolder(const QString& path);

// A short message at the bottom of `window` that goes away after `ms`.
void showToast(QWidget* window, const QString& text, int ms = 4000);

// The "Ajustes" section: every user setting as switches, value lists and
// buttons in five cards, side by side in pairs from kTwoColumns wide. Each
// change goes through the phones service, which stores it and applies it;
// the rows follow the stored values on every change of the service.
class SettingsScreen : public QWidget {
  public:
    explicit SettingsScreen(PhonesService& phones, QWidget* parent = nullptr);
    // Shows the stored values again.
    void refresh();
    // The cards' arrangement: whether they stand in two columns.
    bool twoColumns() const { return twoColumns_; }

    static constexpr int kTwoColumns = 720;

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    QWidget* videoCard();
    QWidget* recordingCard();
    QWidget* controlCard();
    QWidget* generalCard();
    QWidget* aboutCard();
    void placeCards(bool twoColumns);
    void pickFolder();
    void checkForUpdates();

    PhonesService& phones_;
    std::vector<QWidget*> cards_;
    std::vector<std::function<void()>> updates_;  // one per row: shows its stored value
    QGridLayout* grid_ = nullptr;
    bool twoColumns_ = false;
    bool placed_ = false;
};

}  // namespace zelvo::app
