#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace zelvo::app {

// Keyboard use of the whole UI, installed once on the application:
// - the control that has the keyboard focus shows a ring in the theme's
//   accent while the user works with the keyboard (after Tab, arrows, Enter
//   or Space; a mouse press hides it again, as desktops do);
// - Enter on a focused button activates it, as Space does.
class KeyboardNavigation : public QObject {
  public:
    explicit KeyboardNavigation(QObject* parent = nullptr);

    // Installs one on the application; later calls return the same.
    static KeyboardNavigation& install();

    // The ring's widget while one is shown (for tests to read), else null.
    QWidget* ring() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void followFocus();

    bool keyboardMode_ = false;
    QPointer<QWidget> ring_;
};

// Whether the focused widget shows a ring: it takes focus by Tab.
bool takesTabFocus(const QWidget& widget);

// Where the keyboard focus is inside `container`: the position of the
// focused widget among the container's focusable widgets, in Tab order
// (-1 when the focus is elsewhere), and its accessible name or text.
struct FocusPlace {
    int index = -1;
    QString name;
};
FocusPlace focusPlaceIn(QWidget* container);
// Gives the focus to the widget of `container` that holds `place`: the one
// of that name, else the one at that position (or the last); false when the
// container has no focusable widget.
bool restoreFocusPlace(QWidget* container, const FocusPlace& place);

}  // namespace zelvo::app
