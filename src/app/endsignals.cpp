#include "app/endsignals.h"

#include <QSocketNotifier>
#include <QtDebug>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veltrana {

namespace {

// The socket the handler writes to; set before the handler is installed.
volatile std::sig_atomic_t signalSocket = -1;

extern "C" void onEndSignal(int signal) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Non-blocking: should the socket be full, the signals already in it end the program.
    [[maybe_unused]] const ssize_t written = ::write(signalSocket, &byte, 1);
    errno = savedErrno;
}

}  // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds_) != 0) {
        qWarning("Veltrana: SIGTERM and SIGINT end the program without closing it: %s",
                 strerror(errno));
        fds_[0] = fds_[1] = -1;
        return;
    }
    signalSocket = fds_[1];
    notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::readSignals);

    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // A second signal while the program ends changes nothing: a hard end would leave the
    // MIDI clients open.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm_);
    ::sigaction(SIGINT, &action, &previousInt_);
}

EndSignals::~EndSignals() {
    if (fds_[0] < 0) return;
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::sigaction(SIGINT, &previousInt_, nullptr);
    signalSocket = -1;
    delete notifier_;
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void EndSignals::readSignals() {
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(fds_[0], bytes, sizeof bytes);
        if (n <= 0) return;  // EAGAIN: all read
        for (ssize_t i = 0; i < n; ++i) emit received(bytes[i]);
    }
}

}  // namespace veltrana
