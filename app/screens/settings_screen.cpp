#include "app/screens/settings_screen.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/screens/about_dialog.h"
#include "app/screens/page_scroll.h"
#include "app/screens/settings_rows.h"
#include "app/screens/shortcut_editor.h"
#include "app/services/phones_service.h"
#include "app/services/system_texts.h"
#include "app/shared/build_info.h"
#include "app/shared/controls.h"
#include "app/shared/phone_server_choice.h"
#include "app/theme/theme.h"

namespace zelvo::app {

namespace {

constexpr int kPadding = 32;
constexpr int kGap = 20;

// A settings card: its title in green capitals, then its rows with a thin
// line between each two.
class SettingsCard : public Card {
  public:
    explicit SettingsCard(const QString& title) : Card(20, 14) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
        QFont font = theme::font(12, QFont::Bold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        QWidget* heading = label(title.toUpper(), font, theme::green);
        heading->setAccessibleName(title);
        column_->addWidget(heading);
        column_->addSpacing(6);
    }
    template <typename Row>
    Row* add(Row* row) {
        if (rows_++ > 0) {
            auto* line = new QWidget;
            line->setFixedHeight(1);
            line->setStyleSheet(QString("background: %1;").arg(theme::border.name()));
            column_->addWidget(line);
        }
        column_->addWidget(row);
        return row;
    }
    void finish() { column_->addStretch(1); }

  private:
    QVBoxLayout* column_;
    int rows_ = 0;
};

std::vector<ListRow::Choice> choices(std::initializer_list<int> values,
                                     const std::function<QString(int)>& text) {
    std::vector<ListRow::Choice> out;
    for (int v : values) {
        out.push_back({v, text(v)});
    }
    return out;
}

// A change of one live option to `value`'s opposite.
OptionsChange flip(std::optional<bool> OptionsChange::*option, bool value) {
    OptionsChange change;
    change.*option = !value;
    return change;
}

}  // namespace

QString shortenedFolder(const QString& path) {
    const QStringList parts = path.split('/');
    return parts.size() >= 3 ? parts.mid(parts.size() - 2).join('/') : path;
}

void showToast(QWidget* window, const QString& text, int ms) {
    if (!window) {
        return;
    }
    auto* toast = new QLabel(text, window);
    toast->setObjectName("aviso");
    toast->setTextFormat(Qt::PlainText);
    toast->setFont(theme::font(14, QFont::Medium));
    toast->setStyleSheet(
        QString("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 10px; "
                "padding: 10px 18px; }")
            .arg(theme::text.name(), theme::card.name(), theme::border.name()));
    toast->adjustSize();
    toast->move((window->width() - toast->width()) / 2, window->height() - toast->height() - 24);
    toast->show();
    toast->raise();
    QTimer::singleShot(ms, toast, &QObject::deleteLater);
}

SettingsScreen::SettingsScreen(PhonesService& phones, QWidget* parent)
    : QWidget(parent), phones_(phones) {
    auto* shell = new QVBoxLayout(this);
    shell->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new PageScroll;
    shell->addWidget(scroll);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, 28, kPadding, kPadding);
    column->setSpacing(kGap);
    column->addWidget(label("Ajustes", theme::font(24, QFont::Bold), theme::text));
    grid_ = new QGridLayout;
    grid_->setSpacing(kGap);
    column->addLayout(grid_);
    column->addStretch(1);
    scroll->setPage(content);

    cards_ = {videoCard(), recordingCard(), controlCard(), generalCard(), aboutCard()};
    placeCards(false);
    refresh();
}

void SettingsScreen::refresh() {
    for (const auto& update : updates_) {
        update();
    }
}

void SettingsScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool two = e->size().width() - 2 * kPadding >= kTwoColumns;
    if (two != twoColumns_ || !placed_) {
        placeCards(two);
    }
}

void SettingsScreen::placeCards(bool twoColumns) {
    placed_ = true;
    twoColumns_ = twoColumns;
    for (QWidget* card : cards_) {
        grid_->removeWidget(card);
    }
    for (int c = 0; c < 2; ++c) {
        grid_->setColumnStretch(c, 0);
    }
    if (twoColumns) {
        grid_->addWidget(cards_[0], 0, 0);
        grid_->addWidget(cards_[1], 0, 1);
        grid_->addWidget(cards_[2], 1, 0);
        grid_->addWidget(cards_[3], 1, 1);
        grid_->addWidget(cards_[4], 2, 0, 1, 2);
        grid_->setColumnStretch(0, 1);
        grid_->setColumnStretch(1, 1);
    } else {
        for (int i = 0; i < static_cast<int>(cards_.size()); ++i) {
            grid_->addWidget(cards_[static_cast<size_t>(i)], i, 0);
        }
        grid_->setColumnStretch(0, 1);
    }
}

QWidget* SettingsScreen::videoCard() {
    auto* card = new SettingsCard("Video");
    PhonesService* phones = &phones_;
    Settings& s = phones_.settings();
    auto* side = card->add(new ListRow(
        "Resolución máxima", "Menor = más fluido",
        choices({720, 1080, 1440, 0},
                [](int v) { return v == 0 ? QString("Nativa") : QString::number(v) + "p"; }),
        [phones](int v) { phones->changeVideo([v](Settings& a) { a.shortSide = v; }); }));
    auto* fps = card->add(
        new ListRow("Cuadros por segundo", "Según lo que soporte el teléfono",
                    choices({30, 60, 90, 120}, [](int v) { return QString::number(v) + " fps"; }),
                    [phones](int v) { phones->changeVideo([v](Settings& a) { a.fps = v; }); }));
    auto* codec = card->add(new ListRow(
        "Códec", "H.265 pesa menos, H.264 es más compatible",
        choices({0, 1}, [](int v) { return QString(v ? "H.265" : "H.264"); }),
        [phones](int v) { phones->changeVideo([v](Settings& a) { a.h265 = v != 0; }); }));
    auto* bitrate = card->add(
        new ListRow("Calidad (bitrate)", "Más alto = más nítido",
                    choices({2000000, 5000000, 8000000, 12000000, 16000000, 24000000},
                            [](int v) { return QString::number(v / 1000000) + " Mbps"; }),
                    [phones](int v) { phones->changeVideo([v](Settings& a) { a.bitrate = v; }); }));
    card->finish();
    updates_.push_back([side, fps, codec, bitrate, &s] {
        side->setCurrent(s.shortSide);
        fps->setCurrent(s.fps);
        codec->setCurrent(s.h265 ? 1 : 0);
        bitrate->setCurrent(s.bitrate);
    });
    return card;
}

QWidget* SettingsScreen::recordingCard() {
    auto* card = new SettingsCard("Grabación");
    PhonesService* phones = &phones_;
    Settings& s = phones_.settings();
    auto* folder =
        card->add(new ButtonRow("Carpeta de destino", {}, "Cambiar", [this] { pickFolder(); }));
    auto* format = card->add(new ListRow(
        "Formato", "Se graba sin volver a codificar",
        choices({0, 1}, [](int v) { return QString(v ? "MKV" : "MP4"); }),
        [phones](int v) { phones->changeCommonSettings([v](Settings& a) { a.mkv = v != 0; }); }));
    auto* touches = card->add(new SwitchRow(
        "Mostrar toques y gestos", "Se ven en el video", s.touches,
        [phones, &s](bool) { phones->options(flip(&OptionsChange::touches, s.touches)); }, false));
    auto* audio = card->add(new SwitchRow(
        "Grabar audio del teléfono", "Android 11 o superior", s.audio,
        [phones, &s](bool) { phones->options(flip(&OptionsChange::audio, s.audio)); }, false));
    card->finish();
    updates_.push_back([folder, format, touches, audio, phones, &s] {
        folder->setSubtitle(shortenedFolder(phones->recordingsFolder()));
        format->setCurrent(s.mkv ? 1 : 0);
        touches->setChecked(s.touches);
        audio->setChecked(s.audio);
    });
    return card;
}

QWidget* SettingsScreen::controlCard() {
    auto* card = new SettingsCard("Control");
    PhonesService* phones = &phones_;
    Settings& s = phones_.settings();
    auto* control = card->add(new SwitchRow(
        "Controlar con mouse y teclado", "Clic = toque, rueda = desplazar", s.control,
        [phones, &s](bool) { phones->options(flip(&OptionsChange::control, s.control)); }, false));
    auto* clipboard = card->add(new SwitchRow(
        "Sincronizar portapapeles", "Copiar en el PC y pegar en el teléfono", s.clipboard,
        [phones, &s](bool) { phones->options(flip(&OptionsChange::clipboard, s.clipboard)); },
        false));
    auto* screenOff = card->add(new SwitchRow(
        "Apagar pantalla del teléfono", "Ahorra batería mientras se refleja", s.screenOff,
        [phones, &s](bool) { phones->options(flip(&OptionsChange::screenOff, s.screenOff)); },
        false));
    auto* awake = card->add(new SwitchRow(
        "Mantener el teléfono despierto", "Evita que se bloquee mientras se refleja", s.stayAwake,
        [phones](bool) { phones->changeVideo([](Settings& a) { a.stayAwake = !a.stayAwake; }); },
        false));
    card->finish();
    updates_.push_back([control, clipboard, screenOff, awake, &s] {
        control->setChecked(s.control);
        clipboard->setChecked(s.clipboard);
        screenOff->setChecked(s.screenOff);
        awake->setChecked(s.stayAwake);
    });
    return card;
}

QWidget* SettingsScreen::generalCard() {
    auto* card = new SettingsCard("General");
    PhonesService* phones = &phones_;
    Settings& s = phones_.settings();
    auto* openOnConnect = card->add(new SwitchRow(
        "Abrir ventana al conectar", "La pantalla aparece sola", s.openOnConnect,
        [phones](bool) {
            phones->changeCommonSettings([](Settings& a) { a.openOnConnect = !a.openOnConnect; });
        },
        false));
    auto* onTop = card->add(new SwitchRow(
        "Ventana siempre encima", "Sobre las demás ventanas", s.alwaysOnTop,
        [phones, &s](bool) { phones->options(flip(&OptionsChange::alwaysOnTop, s.alwaysOnTop)); },
        false));
    auto* shortcut = card->add(new ButtonRow("Atajo para grabar", "Iniciar o detener", {},
                                             [this, phones] { editShortcuts(window(), *phones); }));
    auto* login = card->add(new SwitchRow(
        system_texts::kStartAtLogin.text(), "Queda en la bandeja del sistema", s.startAtLogin,
        [phones, &s](bool) { phones->setStartAtLogin(!s.startAtLogin); }, false));
    card->finish();
    updates_.push_back([openOnConnect, onTop, shortcut, login, &s] {
        openOnConnect->setChecked(s.openOnConnect);
        onTop->setChecked(s.alwaysOnTop);
        shortcut->setButtonText(shortcutText(s.shortcuts.value(0)));
        login->setChecked(s.startAtLogin);
    });
    return card;
}

QWidget* SettingsScreen::aboutCard() {
    auto* card = new SettingsCard("Acerca de");
    PhonesService* phones = &phones_;
    Settings& s = phones_.settings();
    card->add(new ButtonRow(build_info::appTitle(), build_info::maker() + " · créditos y licencias",
                            "Ver",
                            [this] { showAboutDialog(window(), phoneServerInUse(phones_)); }));
    auto* server = card->add(new ButtonRow("Servidor del teléfono", phoneServerInUse(phones_),
                                           "Elegir archivo…",
                                           [this] { choosePhoneServerFile(this, phones_); }));
    server->setObjectName("servidorTelefono");
    auto* updates = card->add(new SwitchRow(
        "Avisar si hay una versión nueva",
        "Lo único que usa internet. Se revisa al abrir y cada 24 horas", s.checkForUpdates,
        [phones, &s](bool) { phones->setCheckForUpdates(!s.checkForUpdates); }, false));
    card->add(
        new ButtonRow("Actualizaciones", "Revisar ahora", "Buscar", [this] { checkForUpdates(); }));
    card->finish();
    updates_.push_back([updates, server, phones, &s] {
        updates->setChecked(s.checkForUpdates);
        server->setSubtitle(phoneServerInUse(*phones));
    });
    return card;
}

void SettingsScreen::pickFolder() {
    // The screen may be gone when the picker answers; the service is not.
    [](PhonesService* phones) -> QCoro::Task<> {
        const QString folder = co_await phones->pickFolder();
        if (!folder.isEmpty()) {
            // Named, not a temporary inside the co_await: g++ 12 destroys such
            // temporaries too early.
            std::function<void(Settings&)> change = [folder](Settings& a) { a.folder = folder; };
            co_await phones->changeCommonSettings(std::move(change));
        }
    }(&phones_);
}

void SettingsScreen::checkForUpdates() {
    [](PhonesService* phones, QPointer<QWidget> window) -> QCoro::Task<> {
        const auto answer = co_await phones->checkForUpdatesNow();
        if (!window) {
            co_return;
        }
        if (answer == PhonesService::UpdateCheck::failed) {
            showToast(window, "No se pudo revisar. ¿Hay internet?");
        } else if (answer == PhonesService::UpdateCheck::upToDate) {
            showToast(window, "Ya tienes la última versión.");
        }
    }(&phones_, window());
}

}  // namespace zelvo::app
