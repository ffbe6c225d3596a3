#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace zelvo::host {

// SIGTERM (logout, `kill`) and SIGINT (Ctrl+C in a terminal) end the program
// the orderly way: the event loop quits and everything is torn down as on
// "Salir". The handler only writes a byte to a pipe; the GUI thread does the
// rest. One instance per process, on the GUI thread.
class TerminationSignals : public QObject {
  public:
    TerminationSignals();
    ~TerminationSignals() override;

  private:
    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zelvo::host
