// "grabar" through the plug-in's channel with a simulated phone: the
// "grabacion" events arrive in order, and the file lands in the folder the
// "ajustes" call set, or in <Videos>/Zelvo Mirror by default.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <filesystem>

#include "tests/core/plugin/plugin_fixture.h"
#include "tests/core/session/recording/media_probe.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo::test {
namespace {

namespace fs = std::filesystem;

class RecordingChannelTest : public PluginFixture {
  protected:
    void SetUp() override {
        PhoneSim::Options options;
        options.screen = "360x800";
        phone = std::make_unique<PhoneSim>(adb, options);
        ASSERT_TRUE(phone->start());
        start(true);
        listen();
    }
    void TearDown() override {
        PluginFixture::TearDown();
        phone.reset();
    }

    bool hasEvent(const std::string& tipo, const std::string& estado, std::size_t from = 0) {
        return waitForEvent(
                   [&](const EncodableValue& e) {
                       return field(e, "tipo") == EncodableValue(tipo) &&
                              field(e, "serial") == EncodableValue(phone->serial()) &&
                              field(e, "estado") == EncodableValue(estado);
                   },
                   from, 30000)
            .has_value();
    }

    // The "grabacion" events of the phone: "estado" or "estado:detalle".
    std::vector<std::string> recordingEvents() {
        std::vector<std::string> found;
        for (const EncodableValue& e : eventsOfType("grabacion")) {
            if (field(e, "serial") != EncodableValue(phone->serial()))
                continue;
            std::string word = std::get<std::string>(field(e, "estado"));
            const std::string detail = std::get<std::string>(field(e, "detalle"));
            found.push_back(detail.empty() ? word : word + ":" + detail);
        }
        return found;
    }

    void recordOneSecond() {
        // "abrir" works once the tracker has listed the phone.
        ASSERT_TRUE(spinUntil([&] {
            return !call("abrir", EncodableMap{{"serial", phone->serial()}}).error;
        }));
        ASSERT_TRUE(hasEvent("sesion", "conectado"));
        ASSERT_TRUE(spinUntil([&] { return hosts[0]->shownFrameSize().width > 0; }));
        callOk("grabar", EncodableMap{{"serial", phone->serial()}});  // "activo" defaults to true
        ASSERT_TRUE(hasEvent("grabacion", "grabando"));
        spinUntil([] { return false; }, 1000);
        callOk("grabar", EncodableMap{{"serial", phone->serial()}, {"activo", false}});
        ASSERT_TRUE(hasEvent("grabacion", "fin"));
    }

    IsolatedAdbServer adb;
    std::unique_ptr<PhoneSim> phone;
};

TEST_F(RecordingChannelTest, GrabarRecordsIntoTheChosenFolderWithEventsInOrder) {
    const fs::path folder = fs::path(QDir::homePath().toStdString()) / "elegida" / "videos";
    const EncodableValue answer =
        callOk("ajustes", EncodableMap{{"carpeta", folder.string()}, {"mkv", true}});
    EXPECT_EQ(answer, EncodableValue(folder.string()));
    recordOneSecond();

    const auto words = recordingEvents();
    ASSERT_EQ(words.size(), 4U) << testing::PrintToString(words);
    EXPECT_EQ(words[0], "preparando");
    EXPECT_EQ(words[1], "grabando");
    ASSERT_TRUE(words[2].starts_with("archivo:" + folder.string() + "/"));
    EXPECT_TRUE(words[2].ends_with(".mkv"));
    EXPECT_EQ(words[3], "fin");
    const auto file = probeFile(words[2].substr(8));
    ASSERT_EQ(file.streams.size(), 2U);
    EXPECT_EQ(file.streams[0].codec, "h264");
    EXPECT_EQ(file.streams[1].codec, "aac");
}

TEST_F(RecordingChannelTest, WithoutAFolderRecordingsGoToTheVideosFolder) {
    callOk("ajustes", EncodableMap{{"carpeta", ""}});
    recordOneSecond();
    const auto words = recordingEvents();
    ASSERT_EQ(words.size(), 4U) << testing::PrintToString(words);
    const std::string movies =
        QStandardPaths::writableLocation(QStandardPaths::MoviesLocation).toStdString();
    EXPECT_TRUE(words[2].starts_with("archivo:" + movies + "/Zelvo Mirror/")) << words[2];
    EXPECT_TRUE(words[2].ends_with(".mp4"));
    EXPECT_TRUE(probeFile(words[2].substr(8)).readable);
}

}  // namespace
}  // namespace zelvo::test
