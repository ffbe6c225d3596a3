#include "app/screens/page_scroll.h"

#include <QEvent>
#include <QLayout>
#include <QScrollBar>

namespace zelvo::app {

PageScroll::PageScroll(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void PageScroll::setPage(QWidget* content) {
    const int scrolled = verticalScrollBar()->value();
    if (QWidget* old = takeWidget()) {
        old->removeEventFilter(this);
        old->hide();
        old->deleteLater();
    }
    content->installEventFilter(this);
    setWidget(content);
    fit();
    verticalScrollBar()->setValue(scrolled);
}

void PageScroll::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    fit();
}

bool PageScroll::eventFilter(QObject* watched, QEvent* e) {
    if (watched == widget() && e->type() == QEvent::LayoutRequest) {
        fit();
    }
    return QScrollArea::eventFilter(watched, e);
}

void PageScroll::fit() {
    QWidget* content = widget();
    QLayout* layout = content ? content->layout() : nullptr;
    if (!layout) {
        return;
    }
    const int width = viewport()->width();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->totalMinimumSize().height();
    if (content->minimumHeight() != height) {
        content->setMinimumHeight(height);
    }
}

}  // namespace zelvo::app
