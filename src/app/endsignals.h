#pragma once
// SIGTERM, SIGINT (Ctrl+C in a terminal) and SIGHUP (a closed terminal, a logout) as an event
// of the window loop.
//
// The handler only writes the signal's number into a socket pair (write() is safe in a
// signal handler); on the window loop a socket notifier reads it and emits received(). Any
// loop that runs events sees it: the main loop, a reply wait, a message box. A fixed pause,
// which runs no events, watches descriptor() itself (RealClock::watchDuringSleep).
//
// The program catches the signals before its main() runs (catchSignals()), so that one from
// its very start is kept until the window loop can act on it; its launcher (launcher.cpp)
// holds them blocked until then. A signal that was ignored when the program started (SIGHUP
// under nohup, SIGINT in a background job) stays ignored.

#include <QObject>

class QSocketNotifier;

namespace veltrana {

class EndSignals : public QObject {
    Q_OBJECT
public:
    // Takes over the signals and unblocks them; what arrives is kept until an EndSignals reads
    // it. Does nothing when they are taken over already. False when that is not possible:
    // then they are unblocked all the same, keep their own handling (an end at once) for the
    // rest of the program, and a warning on stderr says so.
    static bool catchSignals();

    // Catches the signals unless that was done; emits received() on the window loop for
    // every signal since. One instance at a time.
    explicit EndSignals(QObject* parent = nullptr);
    // Gives the signals back to the handlers they had before they were caught.
    ~EndSignals() override;

    // Readable while a signal waits to be read; -1 when the signals could not be caught.
    static int descriptor();
    // Emits received() for each signal that arrived and was not read yet, at once.
    void readSignals();

signals:
    void received(int signal);

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace veltrana
