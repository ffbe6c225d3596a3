// The transfer panel on a real transfer service and a simulated phone: the
// empty text, rows in running order, state texts, "Limpiar lista", cancel.
#include "app/shared/transfer_panel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>

#include "app/shared/controls.h"
#include "tests/app/app_test_support.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo::app {
namespace {

using test::waitFor;

QStringList texts(const QWidget& w) {
    QStringList out;
    for (const QLabel* l : w.findChildren<QLabel*>()) {
        out.append(l->text());
    }
    return out;
}

QAbstractButton* buttonNamed(const QWidget& w, const QString& name) {
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
        if (b->text() == name || b->accessibleName() == name) {
            return b;
        }
    }
    return nullptr;
}

class PanelWithPhone : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(phone.start());
        serial = QString::fromStdString(phone.serial());
        panel.resize(640, 220);  // never shown: the offscreen platform sizes no windows
    }
    QString file(const QString& name, qsizetype size) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'p'));
        return path;
    }
    void saveGrab(const QString& name) {
        QDir().mkpath(ZELVO_SCREENSHOT_DIR);
        EXPECT_TRUE(panel.grab().save(QString(ZELVO_SCREENSHOT_DIR) + "/" + name));
    }
    // Lets the queued rebuild run.
    void settleUi() { test::rotate(std::chrono::milliseconds(60)); }

    zelvo::test::IsolatedAdbServer adb;
    zelvo::test::PhoneSim phone{adb};
    QString serial;
    QTemporaryDir dir;
    Transfers transfers;
    TransferPanel panel{transfers};
};

TEST_F(PanelWithPhone, RowsStatesClearAndCancel) {
    EXPECT_TRUE(texts(panel).contains("Aún no has copiado nada"));
    EXPECT_EQ(buttonNamed(panel, "Limpiar lista"), nullptr);

    transfers.fetch(serial, {{10, "/sdcard/no-esta.txt"}}, dir.filePath("in"));
    ASSERT_TRUE(waitFor([&] { return !transfers.hasActive(); }));
    settleUi();
    QStringList shown = texts(panel);
    EXPECT_TRUE(shown.contains("Transferencias"));
    EXPECT_TRUE(shown.contains("no-esta.txt"));
    EXPECT_TRUE(shown.contains("Teléfono → PC"));
    EXPECT_TRUE(shown.contains("El archivo ya no está en el teléfono"));
    EXPECT_NE(buttonNamed(panel, "Limpiar lista"), nullptr);

    // Two slow sends: the first runs, the second waits; both can be cancelled.
    ASSERT_TRUE(phone.command("slow-sync", {{"bytesPerSecond", 100000}}));
    transfers.send(serial, {file("primero.txt", 600000), file("segundo.txt", 600000)});
    ASSERT_TRUE(waitFor([&] {
        settleUi();
        return texts(panel).contains("En espera") &&
               std::any_of(transfers.list().begin(), transfers.list().end(),
                           [](const TransferPtr& t) { return t->done > 0; });
    }));
    shown = texts(panel);
    EXPECT_TRUE(shown.contains("Transferencias · faltan 2"));
    // Pending rows first, oldest first, then the ended one.
    const qsizetype first = shown.indexOf("primero.txt"), second = shown.indexOf("segundo.txt"),
                    old = shown.indexOf("no-esta.txt");
    EXPECT_TRUE(first < second && second < old) << shown.join(" | ").toStdString();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString& s) {
        return s.endsWith(" %") || s.contains(" % · ");
    })) << shown.join(" | ").toStdString();
    EXPECT_LE(panel.findChild<QScrollArea*>("transferRows")->height(), 100);

    buttonNamed(panel, "Limpiar lista")->click();
    settleUi();
    shown = texts(panel);
    EXPECT_FALSE(shown.contains("no-esta.txt"));
    EXPECT_TRUE(shown.contains("primero.txt") && shown.contains("segundo.txt"));

    buttonNamed(panel, "Cancelar")->click();
    settleUi();
    EXPECT_TRUE(texts(panel).contains("Transferencias · falta 1"));
    while (QAbstractButton* cancel = buttonNamed(panel, "Cancelar")) {
        cancel->click();
        settleUi();
    }
    ASSERT_TRUE(waitFor([&] { return !transfers.hasActive(); }));
    settleUi();
    shown = texts(panel);
    EXPECT_EQ(shown.count("Cancelado"), 2);
    EXPECT_TRUE(shown.contains("Transferencias"));
    saveGrab("transfer_panel_ended.png");
}

TEST(PanelTexts, StateTexts) {
    Transfer t;
    t.total = 1000;
    t.done = 400;
    t.state = TransferState::copying;
    EXPECT_EQ(TransferPanel::stateText(t), "40 %");
    t.speed = 2.5 * 1024 * 1024;
    EXPECT_EQ(TransferPanel::stateText(t), "40 % · 2,5 MB/s");
    t.state = TransferState::waiting;
    EXPECT_EQ(TransferPanel::stateText(t), "En espera");
    t.state = TransferState::installing;
    EXPECT_EQ(TransferPanel::stateText(t), "Instalando…");
    t.state = TransferState::done;
    EXPECT_EQ(TransferPanel::stateText(t), "Listo");
    t.isApk = true;
    EXPECT_EQ(TransferPanel::stateText(t), "Instalada");
    t.state = TransferState::cancelled;
    EXPECT_EQ(TransferPanel::stateText(t), "Cancelado");
}

}  // namespace
}  // namespace zelvo::app
