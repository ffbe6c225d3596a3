#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <vector>

#include "app/services/recordings_library.h"
#include "app/shared/controls.h"

class QLabel;
class QLineEdit;
class QScrollArea;

namespace zelvo::app {

// The recordings whose lowercased name holds `search` (already lowercased),
// in the library's order; an empty search matches all.
std::vector<Recording> matchingRecordings(const std::vector<Recording>& all, const QString& search);

// Plays a recording, or opens the recordings folder, with the desktop's own
// programs; when that cannot start, a dialog over `parentWidget` says so.
void playRecording(QWidget* parentWidget, const RecordingsLibrary& library,
                   const Recording& recording);
void openRecordingsFolder(QWidget* parentWidget, const RecordingsLibrary& library);

// One recording in the grid: its large thumbnail, its name on one line and
// its details; a click plays it.
class RecordingCard : public QAbstractButton {
  public:
    explicit RecordingCard(Recording recording, QWidget* parent = nullptr);
    const Recording& recording() const { return recording_; }
    void setRecording(Recording recording);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Recording recording_;
};

// Cards in as many columns as fit at most kCardWidth wide, kGap apart, each
// kCardHeight high at that width and proportionally lower when narrower.
class CardGrid : public ItemListLayout {
  public:
    static constexpr int kCardWidth = 260;
    static constexpr int kCardHeight = 246;
    static constexpr int kGap = 20;

    using ItemListLayout::ItemListLayout;
    QSize sizeHint() const override;
    QSize minimumSize() const override { return {120, 0}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& r) override;

  private:
    // Columns and card size for a width.
    std::pair<int, QSize> cells(int width) const;
};

// The "Grabaciones" section: the recordings of the recordings folder as a
// searchable grid. It reloads the library when it is created (on each visit)
// and follows the library's changes; the search lives as long as the screen.
class RecordingsScreen : public QWidget {
  public:
    explicit RecordingsScreen(RecordingsLibrary& library, QWidget* parent = nullptr);
    void refresh();

  private:
    QWidget* header();
    void setSearch(const QString& text);

    RecordingsLibrary& library_;
    QString search_;
    std::vector<RecordingCard*> cards_;  // those on the grid, in order
    QLabel* folderLine_ = nullptr;
    Button* openFolder_ = nullptr;
    QScrollArea* grid_ = nullptr;
    QLabel* empty_ = nullptr;
};

}  // namespace zelvo::app
