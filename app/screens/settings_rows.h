#pragma once

#include <QAbstractButton>
#include <QString>
#include <functional>
#include <vector>

namespace zelvo::app {

// The rows of the settings screen besides the switch row. Each shows a title
// and a grey subtitle and is updated in place when the settings change.

// A value list: a small box with the current value's text and a chevron; a
// click opens a menu of the allowed values. Choosing the current one does nothing.
class ListRow : public QAbstractButton {
  public:
    struct Choice {
        int value;
        QString label;
    };
    ListRow(const QString& title, const QString& subtitle, std::vector<Choice> choices,
            std::function<void(int)> onPick, QWidget* parent = nullptr);
    void setCurrent(int value);
    int current() const { return current_; }
    QString currentLabel() const;
    const std::vector<Choice>& choices() const { return choices_; }
    QSize sizeHint() const override;

    static constexpr int kMenuItemHeight = 48;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void openMenu();

    QString subtitle_;
    std::vector<Choice> choices_;
    std::function<void(int)> onPick_;
    int current_ = 0;
};

// A button row: a small box with a button text; a click runs the action.
class ButtonRow : public QAbstractButton {
  public:
    ButtonRow(const QString& title, const QString& subtitle, const QString& buttonText,
              std::function<void()> action, QWidget* parent = nullptr);
    void setSubtitle(const QString& subtitle);
    void setButtonText(const QString& text);
    const QString& subtitle() const { return subtitle_; }
    const QString& buttonText() const { return buttonText_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString subtitle_;
    QString buttonText_;
};

}  // namespace zelvo::app
