/*
 * The constructor first waits for a slot lock, then starts jackd on the dummy driver under a name
 * unique to this object. It then polls until a JACK client can open. The destructor stops jackd
 * first, then frees the slot and restores JACK_DEFAULT_SERVER.
 */
#include "jackserver.h"

#include "link/rtmidi/rtmidihost.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Waits for one of the slots; the open, locked file, or -1 after `timeoutMs`.
int takeSlot(int timeoutMs) {
    // All test processes on the machine use this one folder, so they all compete for the same lock
    // files.
    const QString folder = QDir::tempPath() + QStringLiteral("/veltrana-jack-slots");
    QDir().mkpath(folder);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        for (int i = 0; i < JackServer::kSlots; ++i) {
            const QByteArray file = (folder + QStringLiteral("/slot-%1.lock").arg(i)).toLocal8Bit();
            // The caller keeps this descriptor open, and the flock holds for as long as it stays
            // open.
            const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0) continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
            ::close(fd);
        }
        // Checked only after a full pass, so even a zero timeout tries every slot once. Otherwise
        // it retries every 50 ms.
        if (waited.elapsed() > timeoutMs) return -1;
        QThread::msleep(50);
    }
}

}  // namespace

JackServer::JackServer() {
    static int started = 0;
    // The process id separates parallel test processes and the counter separates servers within
    // one process, as in veltrana-test-4242-1 and then -2.
    name_ = QStringLiteral("veltrana-test-%1-%2").arg(::getpid()).arg(++started);
    // Saved before it is overwritten so the destructor can restore it. The variable is set even if
    // a later step fails.
    savedServer_ = qgetenv("JACK_DEFAULT_SERVER");
    qputenv("JACK_DEFAULT_SERVER", name_.toUtf8());
    qputenv("JACK_NO_AUDIO_RESERVATION", "1");

    // Waits up to 300000 ms, since another process may hold the slot for the whole run of its
    // server.
    slotFd_ = takeSlot(300000);
    if (slotFd_ < 0) {
        error_ = QStringLiteral("no JACK server slot became free");
        return;
    }
    const QString jackd = QStandardPaths::findExecutable(QStringLiteral("jackd"));
    if (jackd.isEmpty()) {
        error_ = QStringLiteral("jackd is not installed (scripts/dev.sh installs jackd2)");
        return;
    }
    jackd_.setProcessChannelMode(QProcess::MergedChannels);
    // The child gets SIGTERM when this process dies, so jackd does not outlive a crashed test.
    jackd_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // On a loaded machine (tests run in parallel) clients run late: a long client timeout keeps
    // them from failing, and sync mode has the server wait for them rather than drop their MIDI.
    jackd_.start(jackd, {QStringLiteral("--no-realtime"), QStringLiteral("--sync"),
                         QStringLiteral("--timeout"), QStringLiteral("5000"), QStringLiteral("-n"),
                         name_, QStringLiteral("-d"), QStringLiteral("dummy")});
    if (!jackd_.waitForStarted(5000)) {
        error_ = QStringLiteral("jackd did not start: ") + jackd_.errorString();
        return;
    }
    QElapsedTimer waited;
    waited.start();
    // Polls for up to 15 s for a client to open. It stops early if jackd exits, and then the
    // merged output gives the reason.
    while (waited.elapsed() < 15000) {
        if (jackd_.state() != QProcess::Running) break;
        if (veltrana::RtMidiHost::canOpen(veltrana::RtMidiApi::Jack)) {
            ready_ = true;
            return;
        }
        QThread::msleep(100);
    }
    error_ = QStringLiteral("jackd is not answering: ") + QString::fromLocal8Bit(jackd_.readAll());
}

JackServer::~JackServer() {
    // Sends SIGTERM and allows 5 s to finish, then falls back to SIGKILL.
    if (jackd_.state() != QProcess::NotRunning) {
        jackd_.terminate();
        if (!jackd_.waitForFinished(5000)) {
            jackd_.kill();
            jackd_.waitForFinished(2000);
        }
    }
    // Closed only after jackd has stopped, so the next slot holder never runs beside this server.
    if (slotFd_ >= 0) ::close(slotFd_);  // frees the slot
    // A null value means the variable was unset before, which differs from it having been set to
    // empty.
    if (savedServer_.isNull())
        qunsetenv("JACK_DEFAULT_SERVER");
    else
        qputenv("JACK_DEFAULT_SERVER", savedServer_);
}
