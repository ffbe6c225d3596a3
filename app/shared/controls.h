#pragma once

#include <QAbstractButton>
#include <QBoxLayout>
#include <QColor>
#include <QLayout>
#include <QList>
#include <QScrollArea>
#include <QString>
#include <QWidget>

class QDialog;
#include <functional>
#include <memory>
#include <vector>

namespace zelvo::app {

class PhonesService;

// Stroke icons: inline vector fragments drawn as lines.
namespace icons {
inline constexpr const char* phone =
    R"(<rect x="6" y="2" width="12" height="20" rx="2.5"/><path d="M11 18h2"/>)";
inline constexpr const char* wifi =
    R"(<path d="M5 12.5a10 10 0 0 1 14 0M8.5 16a5 5 0 0 1 7 0M12 19.5h.01"/>)";
inline constexpr const char* usb = R"(<path d="M9 3h6v6H9zM7 9h10v5a5 5 0 0 1-10 0zM12 19v3"/>)";
inline constexpr const char* monitor =
    R"(<rect x="3" y="4" width="18" height="13" rx="2"/><path d="M8 21h8M12 17v4"/>)";
inline constexpr const char* folder =
    R"(<path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"/>)";
inline constexpr const char* close = R"(<path d="M5 5l14 14M19 5L5 19"/>)";
inline constexpr const char* right = R"(<path d="M4 12h15M13 6l6 6-6 6"/>)";
inline constexpr const char* left = R"(<path d="M20 12H5M11 6l-6 6 6 6"/>)";
inline constexpr const char* top = R"(<path d="M12 19V5M6 11l6-6 6 6"/>)";
}  // namespace icons

// Renders a stroke fragment at size × size in `color`.
QPixmap trace(const QString& fragment, int size, const QColor& color, double thickness = 2,
              int box = 24, qreal scale = 1);

// A stroke icon as a widget.
class StrokeIcon : public QWidget {
  public:
    StrokeIcon(QString fragment, int size, QColor color, double thickness = 2, int box = 24,
               QWidget* parent = nullptr);
    void setColor(const QColor& color);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString fragment_;
    int size_;
    QColor color_;
    double thickness_;
    int box_;
};

// A button. Without an action it is disabled: drawn at 45 % and deaf to clicks.
class Button : public QAbstractButton {
  public:
    enum class ButtonStyle { normal, primary, danger };
    Button(const QString& text, std::function<void()> action,
           ButtonStyle style = ButtonStyle::normal, bool large = false, QWidget* parent = nullptr);
    void setAction(std::function<void()> action);
    // A leading icon: a stroke fragment, or a custom painter (red dot, square).
    void setIconName(QString fragment);
    void setIconDrawing(std::function<void(QPainter&, QRectF)> drawing);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::function<void()> action_;
    ButtonStyle style_;
    bool large_;
    QString icon_;
    std::function<void(QPainter&, QRectF)> drawing_;
};

// A borderless green text button ("Ver todas", "¿No puedes escanear? …").
class TextButton : public QAbstractButton {
  public:
    TextButton(const QString& text, std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
};

// A card: card colour, thin border, rounded corners, inner padding.
class Card : public QWidget {
  public:
    explicit Card(int padding = 20, int radius = 14, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int radius_;
};

// A fully rounded pill with a dot before its text.
class Pill : public QWidget {
  public:
    Pill(QString text, QColor color, QColor pillBackground, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    const QString& text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString text_;
    QColor color_;
    QColor background_;
};

class Dot : public QWidget {
  public:
    Dot(QColor color, int diameter, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QColor color_;
};

// A progress bar: the value is clamped to 0…1.
class LevelBar : public QWidget {
  public:
    explicit LevelBar(double value, QColor padding, QWidget* parent = nullptr);
    double value() const { return value_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    double value_;
    QColor padding_;
};

// A switch row: a click anywhere calls the action with the opposite value.
class SwitchRow : public QAbstractButton {
  public:
    SwitchRow(const QString& title, const QString& subtitle, bool value,
              std::function<void(bool)> onChange, bool divider, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool value() const { return isChecked(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString subtitle_;
    bool divider_;
};

// A layout that keeps its items in a list, in order, and owns them; the
// layouts below place them each in their own way.
class ItemListLayout : public QLayout {
  public:
    explicit ItemListLayout(QWidget* parent = nullptr);
    ~ItemListLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;

  protected:
    const std::vector<QLayoutItem*>& items() const { return items_; }

  private:
    std::vector<QLayoutItem*> items_;
};

// Lays its items out in rows that wrap.
class FlowLayout : public ItemListLayout {
  public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 8);
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& r) override;
    Qt::Orientations expandingDirections() const override { return {}; }

  private:
    int place(const QRect& r, bool apply) const;
    int spacing_;
};

// A segmented selector: one option per (value, label, icon); a click calls the
// action with its value, also for the current one.
class SegmentedSelector : public QWidget {
  public:
    struct Option {
        QString value;
        QString label;
        QString icon;
        QString description;  // a second grey line, when not empty
    };
    SegmentedSelector(std::vector<Option> options, std::optional<QString> actual,
                      std::function<void(const QString&)> onPick, QWidget* parent = nullptr);
};

// The phone picker: nothing with fewer than two connected phones.
QWidget* phoneSelector(PhonesService& phones, QWidget* parent = nullptr);

// A row that centres `content` at its preferred width or, with a stretch,
// as wide as it may grow. Box layouts ask an item centred by an alignment flag
// for its height at the whole width, too short for the narrower width it then
// gets, so wrapped text would be cut; a row between stretches is measured right.
QBoxLayout* centered(QWidget* content, int stretch = 0);

// A vertically scrolling page whose content is centred in the visible area.
class CenteredScroll : public QScrollArea {
  public:
    CenteredScroll(QWidget* content, int padding, QWidget* parent = nullptr);
};

// A label in the theme's font; `width` > 0 limits its width and wraps it.
QWidget* label(const QString& text, const QFont& font, const QColor& color, int width = 0,
               Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);

// The standard help dialog: a title and numbered texts, closed by "Entendido".
void showHelpDialog(QWidget* parentWidget, const QString& title, const QStringList& texts);

// Shows a dialog of the main window that `from` lies in, and returns at once:
// the dialog is owned by that top-level window (never by a screen, which a
// status change may delete while the dialog is open), modal to that window
// alone (phone windows stay live) and deleted once closed.
void openWindowModal(QDialog* dialog, QWidget* from);

// Tells the user what could not be done: a title and one text, closed by
// "Entendido".
void showProblemDialog(QWidget* parentWidget, const QString& title, const QString& text);

}  // namespace zelvo::app
