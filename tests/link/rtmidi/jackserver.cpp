#include "jackserver.h"

#include "link/rtmidi/rtmidihost.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

JackServer::JackServer() {
    static int started = 0;
    name_ = QStringLiteral("veltrana-test-%1-%2").arg(::getpid()).arg(++started);
    savedServer_ = qgetenv("JACK_DEFAULT_SERVER");
    qputenv("JACK_DEFAULT_SERVER", name_.toUtf8());
    qputenv("JACK_NO_AUDIO_RESERVATION", "1");

    const QString jackd = QStandardPaths::findExecutable(QStringLiteral("jackd"));
    if (jackd.isEmpty()) {
        error_ = QStringLiteral("jackd is not installed (scripts/dev.sh installs jackd2)");
        return;
    }
    jackd_.setProcessChannelMode(QProcess::MergedChannels);
    jackd_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    jackd_.start(jackd, {QStringLiteral("--no-realtime"), QStringLiteral("-n"), name_,
                         QStringLiteral("-d"), QStringLiteral("dummy")});
    if (!jackd_.waitForStarted(5000)) {
        error_ = QStringLiteral("jackd did not start: ") + jackd_.errorString();
        return;
    }
    QElapsedTimer waited;
    waited.start();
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
    if (jackd_.state() != QProcess::NotRunning) {
        jackd_.terminate();
        if (!jackd_.waitForFinished(5000)) {
            jackd_.kill();
            jackd_.waitForFinished(2000);
        }
    }
    if (savedServer_.isNull())
        qunsetenv("JACK_DEFAULT_SERVER");
    else
        qputenv("JACK_DEFAULT_SERVER", savedServer_);
}
