#include "app/screens/shortcut_editor.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/services/phones_service.h"
#include "app/shared/controls.h"
#include "app/theme/theme.h"

namespace zelvo::app {

namespace {

constexpr int kWidth = 420;

// One action: its label, and at the right its shortcut in green, or
// "Pulsa las teclas…" in amber while it is being edited.
class ShortcutRow : public QAbstractButton {
  public:
    explicit ShortcutRow(const QString& action) {
        setText(action);
        setAccessibleName(action);
        setFocusPolicy(Qt::NoFocus);  // keys go to the dialog
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(48);
    }
    void setState(const QString& shortcut, bool editing) {
        shortcut_ = shortcut;
        editing_ = editing;
        setAccessibleDescription(shown());
        update();
    }
    QString shown() const { return editing_ ? QString("Pulsa las teclas…") : shortcut_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (editing_ || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(editing_ ? QColor(0x2A, 0x24, 0x16) : theme::panel);
            p.drawRoundedRect(rect(), 8, 8);
        }
        const QRectF area = QRectF(rect()).adjusted(12, 0, -12, 0);
        p.setFont(theme::font(14, QFont::Medium));
        p.setPen(theme::text);
        p.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, text());
        p.setFont(theme::font(14, QFont::DemiBold));
        p.setPen(editing_ ? theme::amber : theme::green);
        p.drawText(area, Qt::AlignVCenter | Qt::AlignRight, shown());
    }

  private:
    QString shortcut_;
    bool editing_ = false;
};

bool isModifierKey(int key) {
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
           key == Qt::Key_AltGr || key == Qt::Key_Meta;
}

}  // namespace

int shortcutCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    int key = 0;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        key = 'A' + (qtKey - Qt::Key_A);
    } else if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        key = '0' + (qtKey - Qt::Key_0);
    } else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) {
        key = 112 + (qtKey - Qt::Key_F1);
    }
    return key | (modifiers & Qt::ControlModifier ? 0x100 : 0) |
           (modifiers & Qt::ShiftModifier ? 0x200 : 0);
}

ShortcutEditor::ShortcutEditor(PhonesService& phones, QWidget* parent)
    : QDialog(parent), phones_(phones) {
    setWindowTitle("Atajos de teclado");
    setModal(true);
    setStyleSheet(QString("QDialog { background: %1; }").arg(theme::card.name()));
    setFixedWidth(kWidth + 48);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(10);
    column->addWidget(label("Atajos de teclado", theme::font(18, QFont::DemiBold), theme::text));
    column->addWidget(label("Funcionan en la ventana del teléfono. Pulsa uno para cambiarlo.",
                            theme::font(14), theme::lightGrey, kWidth));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(2);
    for (int i = 0; i < kShortcutActions; ++i) {
        const auto action = static_cast<ShortcutAction>(i);
        auto* row = new ShortcutRow(actionLabel(action));
        connect(row, &QAbstractButton::clicked, this, [this, action] { startEditing(action); });
        rows->addWidget(row);
        rows_.push_back(row);
    }
    column->addLayout(rows);
    messageLine_ = qobject_cast<QLabel*>(label({}, theme::font(13), theme::amber, kWidth));
    messageLine_->setObjectName("mensajeAtajo");
    column->addWidget(messageLine_);

    auto* buttons = new QHBoxLayout;
    auto* reset = new Button("Restablecer", [this] {
        editing_.reset();
        message_.clear();
        store({contract::kDefaultShortcuts.begin(), contract::kDefaultShortcuts.end()});
        rebuild();
    });
    auto* done = new Button(
        "Listo", [this] { accept(); }, Button::ButtonStyle::primary);
    for (Button* b : {reset, done}) {
        b->setFocusPolicy(Qt::NoFocus);
    }
    buttons->addWidget(reset);
    buttons->addStretch();
    buttons->addWidget(done);
    column->addSpacing(6);
    column->addLayout(buttons);

    setFocusPolicy(Qt::StrongFocus);
    connect(&phones_, &PhonesService::changed, this, &ShortcutEditor::rebuild);
    rebuild();
}

void ShortcutEditor::rebuild() {
    const QList<int>& codes = phones_.settings().shortcuts;
    for (int i = 0; i < kShortcutActions; ++i) {
        static_cast<ShortcutRow*>(rows_[static_cast<size_t>(i)])
            ->setState(shortcutText(codes.value(i)), editing_ == static_cast<ShortcutAction>(i));
    }
    messageLine_->setText(message_);
    messageLine_->setVisible(!message_.isEmpty());
}

void ShortcutEditor::startEditing(ShortcutAction action) {
    editing_ = action;
    message_.clear();
    setFocus();
    rebuild();
}

void ShortcutEditor::store(QList<int> codes) {
    phones_.changeCommonSettings([codes](Settings& s) { s.shortcuts = codes; });
}

void ShortcutEditor::keyPressEvent(QKeyEvent* e) {
    if (!editing_) {
        QDialog::keyPressEvent(e);
        return;
    }
    e->accept();
    if (e->key() == Qt::Key_Escape) {
        editing_.reset();
        rebuild();
        return;
    }
    if (isModifierKey(e->key())) {
        return;  // the main key comes next
    }
    if (e->modifiers() & Qt::AltModifier) {
        message_ = "Alt no se puede usar.";
        rebuild();
        return;
    }
    const int code = shortcutCode(e->key(), e->modifiers());
    QList<int> codes = phones_.settings().shortcuts;
    if (const auto error = shortcutError(code, *editing_, codes)) {
        message_ = *error;
        rebuild();
        return;
    }
    codes[static_cast<int>(*editing_)] = code;
    editing_.reset();
    message_.clear();
    store(codes);
    rebuild();
}

void editShortcuts(QWidget* parent, PhonesService& phones) {
    auto* editor = new ShortcutEditor(phones, nullptr);
    openWindowModal(editor, parent);
    editor->setFocus();
}

}  // namespace zelvo::app
