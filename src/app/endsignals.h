#pragma once
// SIGTERM and SIGINT (Ctrl+C in a terminal) as an event of the window loop.
//
// The handler only writes the signal's number into a socket pair (write() is safe in a
// signal handler); a socket notifier reads it on the window loop and emits received(). Any
// loop that runs events sees it: the main loop, a reply wait, a message box.

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace veltrana {

class EndSignals : public QObject {
    Q_OBJECT
public:
    // Takes over SIGTERM and SIGINT. One instance at a time.
    explicit EndSignals(QObject* parent = nullptr);
    // Gives the signals back to the handlers they had before.
    ~EndSignals() override;

signals:
    void received(int signal);

private:
    void readSignals();

    int fds_[2] = {-1, -1};  // [0] read on the window loop, [1] written by the handler
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction previousTerm_ {};
    struct sigaction previousInt_ {};
};

}  // namespace veltrana
