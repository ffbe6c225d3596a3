#include "host/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

namespace zelvo::host {
namespace {

volatile sig_atomic_t signalWriteFd = -1;

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalWriteFd, &byte, 1);
}

void setHandler(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

TerminationSignals::TerminationSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0)
        return;
    signalWriteFd = fds_[0];
    notifier_ = std::make_unique<QSocketNotifier>(fds_[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(fds_[1], buffer, sizeof buffer) > 0) {
        }
        // exit(), not quit(): quit() first asks every window to close, and the
        // main window (tray) and the phone windows (hide, then stop) refuse.
        QCoreApplication::exit(0);
    });
    setHandler(onSignal);
}

TerminationSignals::~TerminationSignals() {
    setHandler(SIG_DFL);
    notifier_.reset();
    signalWriteFd = -1;
    for (const int fd : fds_) {
        if (fd >= 0)
            ::close(fd);
    }
}

}  // namespace zelvo::host
