#include "app/endsignals.h"

#include <QSocketNotifier>
#include <QtDebug>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

namespace veltrana {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The socket pair: [0] read on the window loop, [1] written by the handler.
int sockets[2] = {-1, -1};
// What the handler writes to; set before the handler is installed.
volatile std::sig_atomic_t signalSocket = -1;
struct sigaction previous[std::size(kSignals)];
bool taken[std::size(kSignals)] = {};
bool caught = false;
// Set when the signals could not be caught: they were given back to their own handling, and
// that stays so (the warning said so).
bool givenUp = false;

extern "C" void onEndSignal(int signal) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Non-blocking: should the socket be full, the signals already in it end the program.
    [[maybe_unused]] const ssize_t written = ::write(signalSocket, &byte, 1);
    errno = savedErrno;
}

// The signals could not be caught: unblocks them (the launcher held them blocked, and blocked
// they would end nothing at all) and says what they do now.
void giveUp(int error) {
    givenUp = true;
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kSignals) sigaddset(&held, signal);
    ::sigprocmask(SIG_UNBLOCK, &held, nullptr);
    qWarning("Veltrana: SIGTERM, SIGINT and SIGHUP cannot be caught (%s): each one not ignored "
             "ends the program at once, without closing its MIDI ports.",
             strerror(error));
}

}  // namespace

bool EndSignals::catchSignals() {
    if (caught) return true;
    if (givenUp) return false;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets) != 0) {
        sockets[0] = sockets[1] = -1;
        giveUp(errno);
        return false;
    }
    signalSocket = sockets[1];
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // A second signal while the program ends changes nothing: a hard end would leave the
    // MIDI clients open.
    action.sa_flags = SA_RESTART;
    sigset_t held;
    sigemptyset(&held);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], nullptr, &previous[i]);
        const bool ignored = previous[i].sa_handler == SIG_IGN && kSignals[i] != SIGTERM;
        taken[i] = !ignored && ::sigaction(kSignals[i], &action, nullptr) == 0;
        sigaddset(&held, kSignals[i]);
    }
    // The launcher held them while the program loaded: one that came meanwhile arrives now.
    ::sigprocmask(SIG_UNBLOCK, &held, nullptr);
    caught = true;
    return true;
}

int EndSignals::descriptor() { return sockets[0]; }

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    if (!catchSignals()) return;
    notifier_ = new QSocketNotifier(sockets[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::readSignals);
}

EndSignals::~EndSignals() {
    if (!caught) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (taken[i]) ::sigaction(kSignals[i], &previous[i], nullptr);
    signalSocket = -1;
    delete notifier_;
    ::close(sockets[0]);
    ::close(sockets[1]);
    sockets[0] = sockets[1] = -1;
    caught = false;
}

void EndSignals::readSignals() {
    if (sockets[0] < 0) return;
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(sockets[0], bytes, sizeof bytes);
        if (n <= 0) return;  // EAGAIN: all read
        for (ssize_t i = 0; i < n; ++i) emit received(bytes[i]);
    }
}

}  // namespace veltrana
