#pragma once
// A JACK server of the test's own: "jackd -d dummy" under a name no other test uses, set as
// this process's default server while it runs. Stopped when the object goes; it also ends
// with the test process should that die first.

#include <QByteArray>
#include <QProcess>
#include <QString>

class JackServer {
public:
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
    bool ready_ = false;
};
