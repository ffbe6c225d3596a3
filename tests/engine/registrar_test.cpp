#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "engine/plugin_registrar.h"

namespace zelvo::engine {
namespace {

// A plug-in that notes when it is freed.
class Recorder : public Plugin {
  public:
    Recorder(std::vector<std::string>& journal, std::string name)
        : journal_(journal), name_(std::move(name)) {}
    ~Recorder() override { journal_.push_back(name_ + " freed"); }

  private:
    std::vector<std::string>& journal_;
    std::string name_;
};

class RegistrarTest : public testing::Test {
  protected:
    MessengerHub hub;
    QWidget window;
};

TEST_F(RegistrarTest, CloseHandlerSeesTheCloseRequestFirst) {
    PluginRegistrar registrar(hub.nativeSide(), &window);
    EXPECT_EQ(&registrar.messenger(), &hub.nativeSide());
    EXPECT_EQ(registrar.mainWindow(), &window);
    window.show();

    int asked = 0;
    const int id = registrar.addCloseHandler([&] {
        ++asked;
        window.hide();  // what the tray does instead of closing
        return true;
    });
    EXPECT_FALSE(window.close());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(window.isVisible());

    window.show();
    registrar.addCloseHandler([] { return false; });
    registrar.removeCloseHandler(id);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(RegistrarTest, DestructionHandlersRunBeforeOwnedPluginsAreFreed) {
    std::vector<std::string> log;
    bool askedAfterDestruction = false;
    {
        PluginRegistrar registrar(hub.nativeSide(), &window);
        registrar.addPlugin(std::make_unique<Recorder>(log, "first"));
        registrar.addPlugin(std::make_unique<Recorder>(log, "second"));
        registrar.addDestructionHandler([&] { log.push_back("hook"); });
        registrar.addCloseHandler([&] {
            askedAfterDestruction = true;
            return true;
        });
    }
    EXPECT_EQ(log, (std::vector<std::string>{"hook", "second freed", "first freed"}));

    // The close hook went with the registrar.
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(askedAfterDestruction);
}

}  // namespace
}  // namespace zelvo::engine
