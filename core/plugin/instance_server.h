#pragma once

#include <QLocalServer>
#include <QObject>
#include <functional>

namespace zelvo {

// Listens on the user's instance socket (instance::serverPath()) for the
// line a second start of the program sends, "ZelvoMirrorMostrar\n", and
// calls onShow for each. Anything else closes that connection. GUI thread.
class InstanceServer : public QObject {
  public:
    explicit InstanceServer(std::function<void()> onShow);
    ~InstanceServer() override;

    // Removes a socket left by a program that ended without closing it, then
    // listens. False when listening fails (no second start can reach us then).
    bool listen();

  private:
    void accept();

    std::function<void()> onShow_;
    QLocalServer server_;
};

}  // namespace zelvo
