#pragma once

#include <QRectF>
#include <QWidget>

#include "app/services/recordings_library.h"

class QPainter;

namespace zelvo::app {

// A recording's thumbnail on a dark ground: its picture fitted inside with
// rounded corners, a play badge in the middle and, in the large form, its
// length at the bottom right. The compact form (recent-recordings rows) has
// smaller margins and badge and never shows the length.
void paintRecordingThumbnail(QPainter& p, const QRectF& area, const Recording& recording,
                             bool compact);

class RecordingThumbnail : public QWidget {
  public:
    RecordingThumbnail(Recording recording, bool compact, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Recording recording_;
    bool compact_;
};

}  // namespace zelvo::app
