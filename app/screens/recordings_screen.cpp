#include "app/screens/recordings_screen.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "app/shared/controls.h"
#include "app/shared/outside_text.h"
#include "app/shared/recording_thumbnail.h"
#include "app/theme/theme.h"

namespace zelvo::app {

namespace {

const char* const kMagnifier = R"(<circle cx="11" cy="11" r="7"/><path d="M20 20l-4-4"/>)";
constexpr int kCardTextHeight = 62;  // name and details under the thumbnail
constexpr int kCardRadius = 14;

// The title block and the search and folder controls share a row while both
// fit, the controls at the right; on a narrow screen the controls go under
// the title. Heights follow the width, so wrapped texts get their lines.
class HeaderLayout : public ItemListLayout {
  public:
    HeaderLayout(QWidget* parent, QWidget* title, QWidget* controls) : ItemListLayout(parent) {
        addWidget(title);
        addWidget(controls);
    }
    QSize sizeHint() const override {
        const int width = kTitleWidth + kGap + controlsSize().width();
        return {width, heightForWidth(width)};
    }
    QSize minimumSize() const override {
        return {controlsSize().width(), heightForWidth(controlsSize().width())};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QSize controls = controlsSize();
        if (inRow(width)) {
            return std::max(titleHeight(width - kGap - controls.width()), controls.height());
        }
        return titleHeight(width) + kGap + controls.height();
    }
    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        if (items().size() < 2) {
            return;
        }
        const QSize controls = controlsSize();
        if (inRow(r.width())) {
            const int titleWidth = r.width() - kGap - controls.width();
            items()[0]->setGeometry({r.x(), r.y(), titleWidth, titleHeight(titleWidth)});
            items()[1]->setGeometry(
                {r.right() + 1 - controls.width(), r.y(), controls.width(), controls.height()});
        } else {
            const int titleHeightNow = titleHeight(r.width());
            items()[0]->setGeometry({r.x(), r.y(), r.width(), titleHeightNow});
            items()[1]->setGeometry(
                {r.x(), r.y() + titleHeightNow + kGap, controls.width(), controls.height()});
        }
    }

  private:
    static constexpr int kGap = 16;
    static constexpr int kTitleWidth = 360;  // below this the title goes alone on its row

    QSize controlsSize() const { return items().size() < 2 ? QSize() : items()[1]->sizeHint(); }
    bool inRow(int width) const { return width >= kTitleWidth + kGap + controlsSize().width(); }
    int titleHeight(int width) const {
        QLayoutItem* title = items().empty() ? nullptr : items()[0];
        if (!title) {
            return 0;
        }
        return title->hasHeightForWidth() ? title->heightForWidth(width)
                                          : title->sizeHint().height();
    }
};

// A path that may wrap after each "/" (a label breaks lines only at spaces).
QString wrappablePath(QString path) {
    return path.replace('/', QStringLiteral("/\u200B"));
}

}  // namespace

void playRecording(QWidget* parentWidget, const RecordingsLibrary& library,
                   const Recording& recording) {
    if (!library.play(recording)) {
        showProblemDialog(parentWidget, "No se pudo abrir la grabación",
                          "Este equipo no tiene un programa para reproducir videos. Instala uno "
                          "y vuelve a intentarlo.");
    }
}

void openRecordingsFolder(QWidget* parentWidget, const RecordingsLibrary& library) {
    if (!library.openFolder()) {
        showProblemDialog(parentWidget, "No se pudo abrir la carpeta",
                          "Este equipo no tiene un programa para mostrar carpetas.");
    }
}

std::vector<Recording> matchingRecordings(const std::vector<Recording>& all,
                                          const QString& search) {
    std::vector<Recording> out;
    for (const Recording& g : all) {
        if (g.name().toLower().contains(search)) {
            out.push_back(g);
        }
    }
    return out;
}

// ---------------------------------------------------------------- card

RecordingCard::RecordingCard(Recording recording, QWidget* parent) : QAbstractButton(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);  // the grid sizes it
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setRecording(std::move(recording));
}

void RecordingCard::setRecording(Recording recording) {
    recording_ = std::move(recording);
    setAccessibleName("Reproducir " + recording_.name());
    setAccessibleDescription(recording_.detail());
    setToolTip(plainToolTip(recording_.name()));
    update();
}

void RecordingCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, kCardRadius, kCardRadius);
    p.fillPath(shape, theme::card);

    const QRectF picture(frame.left(), frame.top(), frame.width(),
                         frame.height() - kCardTextHeight);
    p.save();
    p.setClipPath(shape);
    paintRecordingThumbnail(p, picture, recording_, false);
    p.restore();

    const qreal left = 14;
    const qreal textWidth = width() - 2 * left;
    const QFont nameFont = theme::font(14, QFont::DemiBold);
    p.setFont(nameFont);
    p.setPen(theme::text);
    const QString name = QFontMetrics(nameFont).elidedText(recording_.name(), Qt::ElideRight,
                                                           static_cast<int>(textWidth));
    p.drawText(QRectF(left, picture.bottom() + 10, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
               name);
    p.setFont(theme::font(13));
    p.setPen(theme::grey);
    p.drawText(QRectF(left, picture.bottom() + 32, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
               recording_.detail());

    p.setPen(QPen(underMouse() ? theme::grey : theme::border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

// ---------------------------------------------------------------- grid

QSize CardGrid::sizeHint() const {
    const int width = 3 * kCardWidth + 2 * kGap;
    return {width, heightForWidth(width)};
}

std::pair<int, QSize> CardGrid::cells(int width) const {
    const int columns =
        std::max(1, static_cast<int>(std::ceil(double(width + kGap) / double(kCardWidth + kGap))));
    const int cardWidth = std::min(kCardWidth, (width - kGap * (columns - 1)) / columns);
    const int cardHeight =
        static_cast<int>(std::lround(cardWidth * double(kCardHeight) / kCardWidth));
    return {columns, {std::max(cardWidth, 1), std::max(cardHeight, kCardTextHeight + 40)}};
}

int CardGrid::heightForWidth(int width) const {
    if (items().empty()) {
        return 0;
    }
    const auto [columns, card] = cells(width);
    const int rows = (count() + columns - 1) / columns;
    return rows * card.height() + (rows - 1) * kGap;
}

void CardGrid::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    const auto [columns, card] = cells(r.width());
    for (int i = 0; i < count(); ++i) {
        const int column = i % columns;
        const int row = i / columns;
        items()[static_cast<size_t>(i)]->setGeometry(QRect(r.x() + column * (card.width() + kGap),
                                                           r.y() + row * (card.height() + kGap),
                                                           card.width(), card.height()));
    }
}

// ---------------------------------------------------------------- screen

RecordingsScreen::RecordingsScreen(RecordingsLibrary& library, QWidget* parent)
    : QWidget(parent), library_(library) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 28, 32, 0);
    column->setSpacing(22);
    column->addWidget(header());

    grid_ = new QScrollArea;
    grid_->setWidgetResizable(true);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(grid_, 1);
    empty_ = static_cast<QLabel*>(label({}, theme::font(15), theme::grey, 0, Qt::AlignCenter));
    column->addWidget(empty_, 1);

    connect(&library_, &RecordingsLibrary::changed, this, &RecordingsScreen::refresh);
    library_.load();
    refresh();
}

QWidget* RecordingsScreen::header() {
    auto* title = new QWidget;
    auto* texts = new QVBoxLayout(title);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(6);
    texts->addWidget(label("Grabaciones", theme::font(24, QFont::Bold), theme::text));
    folderLine_ = static_cast<QLabel*>(label({}, theme::font(14), theme::grey));
    folderLine_->setWordWrap(true);
    texts->addWidget(folderLine_);

    auto* controls = new QWidget;
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* search = new QLineEdit;
    search->setFixedWidth(220);
    search->setPlaceholderText("Buscar grabación");
    search->setAccessibleName("Buscar grabación");
    search->setClearButtonEnabled(true);
    search->addAction(QIcon(trace(kMagnifier, 16, theme::grey, 2, 24, devicePixelRatioF())),
                      QLineEdit::LeadingPosition);
    connect(search, &QLineEdit::textChanged, this, &RecordingsScreen::setSearch);
    row->addWidget(search);
    openFolder_ = new Button("Abrir carpeta", {});
    openFolder_->setIconName(icons::folder);
    row->addWidget(openFolder_);
    auto* header = new QWidget;
    new HeaderLayout(header, title, controls);
    return header;
}

void RecordingsScreen::setSearch(const QString& text) {
    search_ = text.toLower();
    refresh();
}

void RecordingsScreen::refresh() {
    const QString folder = library_.folder();
    folderLine_->setText("Se guardan en " + wrappablePath(folder));
    folderLine_->setAccessibleName("Se guardan en " + folder);
    RecordingsLibrary* library = &library_;
    // Nothing to open before the folder is known.
    openFolder_->setAction(folder.isEmpty() ? std::function<void()>() : [this, library] {
        openRecordingsFolder(this, *library);
    });

    const std::vector<Recording> shown = matchingRecordings(library_.recordings(), search_);
    grid_->setVisible(!shown.empty());
    empty_->setVisible(shown.empty());
    if (shown.empty()) {
        cards_.clear();
        if (QWidget* old = grid_->takeWidget()) {
            old->deleteLater();
        }
        // Until the folder has been read, "no recordings" would be a guess.
        const bool unread = library_.loading() && library_.recordings().empty();
        empty_->setText(!search_.isEmpty() ? "No hay grabaciones con ese nombre"
                        : unread           ? QString()
                                           : "Aún no hay grabaciones");
        return;
    }
    // The same files as on the grid (details arriving): the cards only redraw.
    const bool sameFiles = std::equal(
        shown.begin(), shown.end(), cards_.begin(), cards_.end(),
        [](const Recording& g, const RecordingCard* c) { return g.path == c->recording().path; });
    if (sameFiles && grid_->widget()) {
        for (size_t i = 0; i < shown.size(); ++i) {
            cards_[i]->setRecording(shown[i]);
        }
        return;
    }
    const int position = grid_->verticalScrollBar()->value();
    cards_.clear();
    auto* cards = new QWidget;
    auto* layout = new CardGrid(cards);
    for (const Recording& g : shown) {
        auto* card = new RecordingCard(g);
        connect(card, &QAbstractButton::clicked, this,
                [this, library, card] { playRecording(this, *library, card->recording()); });
        layout->addWidget(card);
        cards_.push_back(card);
    }
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 32);
    v->addWidget(cards);
    v->addStretch();
    grid_->setWidget(page);  // the old cards go
    grid_->verticalScrollBar()->setValue(position);
}

}  // namespace zelvo::app
