#pragma once

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QMimeData>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/services/phone_content/folder_listing.h"

class QLabel;
class QStackedWidget;

namespace zelvo::app {

enum class PaneSide { pc, phone };

// A square button with a stroke icon, drawn at `dimmed` opacity while
// disabled; a transparent fill draws no border.
class IconButton : public QAbstractButton {
  public:
    IconButton(QString icon, int side, QColor fill, QColor stroke, double dimmed,
               QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString icon_;
    QColor fill_;
    QColor stroke_;
    double dimmed_;
};

// The type badge of a row: "PDF" on amber, "···" on grey, a folder icon
// (empty text) on dark grey.
struct Badge {
    QString text;
    QColor colour;
};
Badge badgeOf(const FolderEntry& entry);

// Rows dragged from one pane to the other travel as this MIME type: the side
// they come from and the entries, as JSON.
// {"desde": "pc", "entradas": [{"ruta": "/home/ana/a.txt", "nombre": "a.txt",
//                               "carpeta": false, "peso": 12}]}
inline constexpr const char* kEntriesMime = "application/x-zelvo-entradas";
QMimeData* entriesMime(PaneSide from, const QList<FolderEntry>& entries);
struct DraggedEntries {
    PaneSide from = PaneSide::pc;
    QList<FolderEntry> entries;
};
std::optional<DraggedEntries> readEntriesMime(const QMimeData* mime);

// The entries of a pane with their selection (by full path).
class EntryModel : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setEntries(QList<FolderEntry> entries);
    const QList<FolderEntry>& entries() const { return entries_; }
    const FolderEntry& at(int row) const { return entries_[row]; }
    bool isSelected(const FolderEntry& e) const { return selected_.contains(e.path); }
    void toggle(int row);
    void clearSelection();
    // Keeps only the selected paths that are still listed.
    void trimSelection();
    // The selected entries, in list order.
    QList<FolderEntry> selectedEntries() const;

  private:
    QList<FolderEntry> entries_;
    QSet<QString> selected_;
};

// The scrolling list of a pane: rows of 52, a click in the selection box
// (or on a file) toggles it, a click on a folder opens it; dragging a row
// carries the selection when the row is selected, else that row alone.
class EntryList : public QListView {
  public:
    EntryList(PaneSide side, EntryModel& model, QWidget* parent = nullptr);
    std::function<void(const FolderEntry&)> onOpen;
    std::function<void()> onSelectionChanged;
    // What a drag of `row` carries.
    QList<FolderEntry> dragPayload(int row) const;
    // The label of a drag: the entry's name, or N + " elementos"; and its image.
    static QString dragLabel(const QList<FolderEntry>& entries);
    static QPixmap dragImage(const QList<FolderEntry>& entries);

    static constexpr int kRowHeight = 52;
    static constexpr int kBoxArea = 48;

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    PaneSide side_;
    EntryModel& model_;
    QPoint pressAt_;
    int pressRow_ = -1;
};

// One pane of the Files screen: a card with its header row (icon, title,
// location, up button), the phone's quick-folder chips, and a body that is a
// placeholder text, a spinner or the list. It accepts rows dragged from the
// other pane while `acceptsDrops` says so, and shows a green border then.
class FilePane : public QWidget {
  public:
    FilePane(PaneSide side, QWidget* parent = nullptr);

    void setHeader(const QString& title, const QString& location, bool canGoUp);
    // The phone pane's chips: the one of `folder` highlighted.
    void setChips(const QString& folder, bool enabled);
    void showPlaceholder(const QString& text);
    // A line over the list ("" hides it), e.g. that the folder has more.
    void setNote(const QString& text);
    void showLoading();
    void showEntries();

    EntryModel& model() { return model_; }
    EntryList* list() { return list_; }
    bool dropHighlighted() const { return highlighted_; }

    std::function<void()> onUp;
    std::function<void(const QString&)> onChip;
    std::function<bool()> acceptsDrops;
    std::function<void(const QList<FolderEntry>&)> onDrop;

    // The quick folders of the phone pane, in order.
    struct Chip {
        const char* label;
        const char* folder;
    };
    static constexpr Chip kChips[] = {{"Descargas", "/sdcard/Download"},
                                      {"Cámara", "/sdcard/DCIM/Camera"},
                                      {"Documentos", "/sdcard/Documents"},
                                      {"Música", "/sdcard/Music"},
                                      {"Todo", "/sdcard"}};

  protected:
    void paintEvent(QPaintEvent*) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    bool acceptable(const QMimeData* mime) const;
    void setHighlighted(bool on);

    PaneSide side_;
    EntryModel model_;
    QLabel* title_;
    QLabel* location_;
    QString locationText_;
    QAbstractButton* up_;
    QLayout* chips_ = nullptr;
    QStackedWidget* body_;
    QLabel* placeholder_;
    QLabel* note_;
    QWidget* spinner_;
    EntryList* list_;
    bool highlighted_ = false;
};

}  // namespace zelvo::app
