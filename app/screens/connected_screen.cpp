#include "app/screens/connected_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "app/screens/recordings_screen.h"
#include "app/shared/connect_options.h"
#include "app/shared/controls.h"
#include "app/shared/outside_text.h"
#include "app/shared/phone_server_choice.h"
#include "app/shared/recording_thumbnail.h"
#include "app/theme/theme.h"

namespace zelvo::app {

namespace {

class Icon56 : public QWidget {
  public:
    Icon56(QString icon, QWidget* parent = nullptr) : QWidget(parent), icon_(std::move(icon)) {
        setFixedSize(56, 56);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x15, 0x2A, 0x22));
        p.drawRoundedRect(rect(), 14, 14);
        p.drawPixmap(QPointF(14, 14), trace(icon_, 28, theme::green, 2, 24, devicePixelRatioF()));
    }

  private:
    QString icon_;
};

// Facts and buttons share a row above 760 wide; below, the buttons go under.
class PhoneHeader : public Card {
  public:
    PhoneHeader(QWidget* facts, QWidget* buttons) : Card(20, 14), facts_(facts), buttons_(buttons) {
        box_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        box_->setSpacing(16);
        box_->addWidget(facts_, 1);
        box_->addWidget(buttons_, 0, Qt::AlignVCenter);
    }

  protected:
    void resizeEvent(QResizeEvent* e) override {
        const bool row = e->size().width() > 760;
        box_->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        box_->setAlignment(buttons_, row ? Qt::AlignVCenter : Qt::AlignLeft);
        Card::resizeEvent(e);
    }

  private:
    QWidget* facts_;
    QWidget* buttons_;
    QBoxLayout* box_;
};

// One recent recording: compact thumbnail, name on one line, then its
// length and details; a click plays it.
class RecentRecordingRow : public QAbstractButton {
  public:
    explicit RecentRecordingRow(Recording recording) : recording_(std::move(recording)) {
        setAccessibleName("Reproducir " + recording_.name());
        setAccessibleDescription(recentRecordingLine(recording_));
        setToolTip(plainToolTip(recording_.name()));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(kThumbnail.height() + 8);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x22, 0x27, 0x31));
            p.drawRoundedRect(rect(), 10, 10);
        }
        const QRectF thumbnail(QPointF(4, 4), kThumbnail);
        QPainterPath rounded;
        rounded.addRoundedRect(thumbnail, 8, 8);
        p.save();
        p.setClipPath(rounded);
        paintRecordingThumbnail(p, thumbnail, recording_, true);
        p.restore();

        const qreal left = thumbnail.right() + 12;
        const int textWidth = std::max(0, width() - static_cast<int>(left) - 8);
        const QFont nameFont = theme::font(14, QFont::DemiBold);
        p.setFont(nameFont);
        p.setPen(theme::text);
        p.drawText(QRectF(left, 9, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(nameFont).elidedText(recording_.name(), Qt::ElideRight, textWidth));
        const QFont lineFont = theme::font(13);
        p.setFont(lineFont);
        p.setPen(theme::grey);
        p.drawText(QRectF(left, 33, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(lineFont).elidedText(recentRecordingLine(recording_),
                                                     Qt::ElideRight, textWidth));
    }

  private:
    static constexpr QSizeF kThumbnail{44, 56};
    Recording recording_;
};

}  // namespace

QString recentRecordingLine(const Recording& g) {
    return g.duration() + " · " + g.detail();
}

QString phoneFactsLine(const Phone& t) {
    QStringList facts = phoneFacts(t);
    for (QString& fact : facts)
        fact.replace(QChar(' '), QChar(0x00A0));  // no break inside a fact
    return facts.join("   ·   ");
}

QStringList phoneFacts(const Phone& t) {
    QStringList facts;
    if (t.android) {
        facts << "Android " + *t.android;
    }
    if (t.battery) {
        facts << "Batería " + *t.battery + "%";
    }
    if (t.width > 0) {
        facts << QString::number(t.width) + " × " + QString::number(t.height);
    }
    QString link = t.wifi() ? "Wi-Fi" : "USB";
    if (const auto latency = shownValue(t.latency)) {
        link += " · latencia ~" + QString::number(*latency) + " ms";
    }
    facts << link;
    if (const auto fps = shownValue(t.fps)) {
        facts << QString::number(*fps) + " fps";
    }
    return facts;
}

QStringList phoneNotes(const Phone& t) {
    QStringList notes;
    if (t.state == "unauthorized") {
        notes << "Acepta el permiso en su pantalla.";
    }
    if (!t.controlAllowed) {
        notes << "Para controlar este teléfono activa también «Depuración USB (ajustes de "
                 "seguridad)» en Opciones de desarrollador.";
    }
    if (!t.recordingNotice.isEmpty()) {
        notes << t.recordingNotice;
    }
    if (t.session == contract::SessionState::reconnecting ||
        t.session == contract::SessionState::failed) {
        notes << (t.detail.isEmpty() ? "Reconectando…" : t.detail);
    }
    return notes;
}

ConnectedScreen::ConnectedScreen(PhonesService& phones, std::function<void()> seeAll,
                                 QWidget* parent)
    : QWidget(parent), phones_(phones), seeAll_(std::move(seeAll)) {
    scrollable_ = new QScrollArea(this);
    scrollable_->setWidgetResizable(true);
    scrollable_->setFrameShape(QFrame::NoFrame);
    scrollable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* shell = new QVBoxLayout(this);
    shell->setContentsMargins(0, 0, 0, 0);
    shell->addWidget(scrollable_);
    refresh();
}

void ConnectedScreen::refresh() {
    const int position = scrollable_->verticalScrollBar()->value();
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(32, 28, 32, 32);
    v->setSpacing(18);

    const auto visiblePhones = phones_.visiblePhones();
    auto* title = new QHBoxLayout;
    const QString heading = visiblePhones.size() == 1
                                ? QString("Dispositivo")
                                : "Dispositivos (" + QString::number(visiblePhones.size()) + ")";
    title->addWidget(label(heading, theme::font(24, QFont::Bold), theme::text));
    title->addStretch();
    PhonesService* service = &phones_;
    title->addWidget(new Button("Agregar teléfono", [this, service] { addPhone(this, *service); }));
    v->addLayout(title);
    for (const PhonePtr& t : visiblePhones) {
        v->addWidget(header(t));
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(18);
    row->addWidget(qualityCard(), 1);
    row->addWidget(recordingsCard(), 1);
    v->addLayout(row);
    v->addStretch();

    scrollable_->setWidget(column);  // the old column goes
    scrollable_->verticalScrollBar()->setValue(position);
}

QWidget* ConnectedScreen::header(const PhonePtr& t) {
    auto* facts = new QWidget;
    auto* row = new QHBoxLayout(facts);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(new Icon56(t->wifi() ? icons::wifi : icons::phone), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(label(t->title(), theme::font(22, QFont::Bold), theme::text));
    auto* factsLine = label(phoneFactsLine(*t), theme::font(14), theme::grey);
    static_cast<QLabel*>(factsLine)->setWordWrap(true);
    texts->addWidget(factsLine);
    for (const QString& note : phoneNotes(*t)) {
        auto* n = label(note, theme::font(13, QFont::Medium), theme::amber);
        static_cast<QLabel*>(n)->setWordWrap(true);
        texts->addWidget(n);
    }
    if (QWidget* server = serverNotice(*t)) {
        texts->addWidget(server);
    }
    row->addLayout(texts, 1);

    auto* buttons = new QWidget;
    auto* b = new QHBoxLayout(buttons);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(10);
    PhonesService* service = &phones_;
    auto* open = new Button("Abrir pantalla", {}, Button::ButtonStyle::primary, true);
    open->setIconName(icons::monitor);
    if (t->connected() || t->isOpen()) {
        open->setAction([service, t] { service->open(t); });
    }
    auto* record = new Button(t->recording ? "Detener grabación" : "Grabar pantalla", {},
                              Button::ButtonStyle::danger, true);
    const bool recording = t->recording;
    record->setIconDrawing([recording](QPainter& p, QRectF box) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::recordRed);
        const QRectF form = box.adjusted(3, 3, -3, -3);
        recording ? p.drawRoundedRect(form, 2, 2) : p.drawEllipse(form);
    });
    if (t->connected()) {
        record->setAction([service, t] { service->record(t); });
    }
    b->addWidget(open);
    b->addWidget(record);
    return new PhoneHeader(facts, buttons);
}

QString phoneServerProblem(const Phone& t,
                           const std::optional<contract::PhoneServerStatus>& server) {
    if (t.session == contract::SessionState::serverUnusable) {
        return t.detail;
    }
    if (server && !server->usable && !t.isOpen()) {
        return QString::fromStdString(server->detail);
    }
    return {};
}

// Under the phone's facts when its server cannot be run: why (with the
// server's own error line when the phone refused it), what the file is, why
// a chosen one was refused, and "Elegir archivo…".
QWidget* ConnectedScreen::serverNotice(const Phone& t) {
    const QString problem = phoneServerProblem(t, phones_.phoneServer());
    if (problem.isEmpty()) {
        return nullptr;
    }
    auto* box = new QWidget;
    box->setObjectName("serverNotice");
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(6);
    const qsizetype lineEnd = problem.indexOf('\n');
    auto* why = label(problem.left(lineEnd), theme::font(13, QFont::DemiBold), theme::amber);
    why->setObjectName("serverProblem");
    static_cast<QLabel*>(why)->setWordWrap(true);
    v->addWidget(why);
    if (lineEnd >= 0) {
        // The phone's own error line, as it wrote it.
        auto* line = label(problem.mid(lineEnd + 1), theme::font(12), theme::lightGrey);
        line->setObjectName("serverErrorLine");
        static_cast<QLabel*>(line)->setWordWrap(true);
        static_cast<QLabel*>(line)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(line);
    }
    auto* what = label(QString::fromUtf8(kPhoneServerWhatItIs), theme::font(13), theme::grey);
    static_cast<QLabel*>(what)->setWordWrap(true);
    v->addWidget(what);
    if (!phones_.phoneServerRefusal().isEmpty()) {
        auto* refused =
            label(phones_.phoneServerRefusal(), theme::font(13, QFont::Medium), theme::amber);
        refused->setObjectName("serverRefusal");
        static_cast<QLabel*>(refused)->setWordWrap(true);
        v->addWidget(refused);
    }
    PhonesService* service = &phones_;
    auto* choose = new Button("Elegir archivo…", {});
    choose->setObjectName("chooseServerFile");
    choose->setAction([choose, service] { choosePhoneServerFile(choose, *service); });
    v->addWidget(choose, 0, Qt::AlignLeft);
    return box;
}

QWidget* ConnectedScreen::qualityCard() {
    auto* card = new Card(20, 14);
    auto* v = new QVBoxLayout(card);
    v->setSpacing(12);
    v->addWidget(label("Calidad de la imagen", theme::font(16, QFont::DemiBold), theme::text));
    std::vector<SegmentedSelector::Option> options;
    for (const QualityPreset& p : qualityPresets()) {
        options.push_back({QString::number(static_cast<int>(p.value)), p.label, {}, p.description});
    }
    const auto actual = phones_.quality();
    PhonesService* service = &phones_;
    v->addWidget(new SegmentedSelector(
        std::move(options),
        actual ? std::optional(QString::number(static_cast<int>(*actual))) : std::nullopt,
        [service](const QString& value) {
            service->setQuality(static_cast<Quality>(value.toInt()));
        }));
    const Settings& a = phones_.settings();
    v->addWidget(new SwitchRow(
        "Controlar con mouse y teclado", {}, a.control,
        [service](bool x) {
            service->options(OptionsChange{x, {}, {}, {}, {}, {}});
        },
        true));
    v->addWidget(new SwitchRow(
        "Mostrar toques al grabar", {}, a.touches,
        [service](bool x) {
            service->options(OptionsChange{{}, {}, {}, x, {}, {}});
        },
        true));
    v->addWidget(new SwitchRow(
        "Apagar la pantalla del teléfono mientras se ve en el PC", {}, a.screenOff,
        [service](bool x) {
            service->options(OptionsChange{{}, x, {}, {}, {}, {}});
        },
        false));
    v->addStretch();
    return card;
}

QWidget* ConnectedScreen::recordingsCard() {
    auto* card = new Card(20, 14);
    auto* v = new QVBoxLayout(card);
    v->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->addWidget(label("Grabaciones recientes", theme::font(16, QFont::DemiBold), theme::text));
    head->addStretch();
    head->addWidget(new TextButton("Ver todas", seeAll_));
    v->addLayout(head);
    const RecordingsLibrary& library = phones_.recordings();
    const auto& recordings = library.recordings();
    if (recordings.empty()) {
        v->addStretch();
        // Until the folder has been read, "no recordings" would be a guess.
        if (!library.loading()) {
            v->addWidget(
                label("Aún no hay grabaciones", theme::font(14), theme::grey, 0, Qt::AlignHCenter));
        }
        v->addStretch();
        return card;
    }
    RecordingsLibrary* playing = &phones_.recordings();
    v->setSpacing(4);
    for (size_t i = 0; i < std::min<size_t>(3, recordings.size()); ++i) {
        const Recording& g = recordings[i];
        auto* row = new RecentRecordingRow(g);
        connect(row, &QAbstractButton::clicked, row,
                [row, playing, g] { playRecording(row->window(), *playing, g); });
        v->addWidget(row);
    }
    v->addStretch();
    return card;
}

}  // namespace zelvo::app
