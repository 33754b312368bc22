#pragma once
// A JACK server of the test's own: "jackd -d dummy" under a name no other test uses, set as
// this process's default server while it runs. Stopped when the object goes; it also ends
// with the test process should that die first.
//
// The tests run in parallel, but JACK clients of one name share one notification socket
// (/dev/shm/jack_<client>_...) across all servers of the machine: two servers each with a
// client "Veltrana" steal each other's socket and the client fails to open. So a server is
// only started while this process holds one of kSlots slot locks (flock on a file in the
// temporary folder, released by the system should the process die).

#include <QByteArray>
#include <QProcess>
#include <QString>

class JackServer {
public:
    static constexpr int kSlots = 1;
    JackServer();
    ~JackServer();
    // True once clients can connect; explains in `error()` otherwise.
    bool ready() const { return ready_; }
    const QString& error() const { return error_; }
    const QString& name() const { return name_; }

private:
    QProcess jackd_;
    QString name_;
    QString error_;
    QByteArray savedServer_;
    int slotFd_ = -1;
    bool ready_ = false;
};
