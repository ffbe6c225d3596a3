#pragma once

#include <QScrollArea>

namespace zelvo::app {

// A vertically scrolling page whose content is always as tall as its layout
// needs at the visible width. A scroll area alone sizes its content from the
// content's minimum, which knows nothing of text wrapped at a narrower width,
// so after the window narrows the rows would be squeezed over each other.
class PageScroll : public QScrollArea {
  public:
    explicit PageScroll(QWidget* parent = nullptr);
    // Shows `content`; the previous page is deleted later (a button of it
    // may be the one asking).
    void setPage(QWidget* content);

  protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void fit();
};

}  // namespace zelvo::app
