#pragma once
// The MIDI host: the transport between the program and the device.
//
// Its operations and events are those the device link relies on: open port lists, input
// delivered as events or queued for polling, short messages and SysEx out. Backends:
// rtmidi/ (ALSA or JACK through RtMidi) and emulated/ (the emulated device in process).
// Everything here is called and raised on the user-interface thread.

#include <QObject>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace veltrana {

class MidiHostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MidiHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MidiHost() override = default;

    // The host's version and the MIDI system it runs on, short enough for the main window's
    // version box: versionText("JACK") gives "1.0 (JACK)".
    virtual QString TransportVersion() const = 0;
    static QString versionText(const QString& system);
    virtual int InstanceIndex() const { return 1; }

    // Open ports, one name per call, an empty text after the last.
    QString FirstInputPort();
    QString NextInputPort();
    QString FirstOutputPort();
    QString NextOutputPort();
    virtual QStringList inputPorts() const = 0;
    virtual QStringList outputPorts() const = 0;

    // 1 after a successful device lookup, 0 at the end. May throw MidiHostError.
    virtual void setCaptureInput(int on) { captureInput_ = on; }
    int CaptureInput() const { return captureInput_; }
    // 1: input arrives as SysExInput / MidiInput events; 0: input is queued for the polls.
    // May throw MidiHostError.
    virtual void setInputEvents(int on);
    int InputEvents() const { return inputEvents_; }

    // Sends on the open output port(s). `port` is always -1 (all open outputs).
    virtual void SendShortMessage(int port, int status, int data1, int data2) = 0;
    // One SysExText ("F0 00 ... F7"); sent as it stands after turning it into bytes.
    virtual void SendSysExText(const QString& text) = 0;

    // Takes the next queued input message. Its low byte is the status byte; F0 means SysEx
    // (bits 4 to 7 all set). 0 when the queue is empty. A short message is dropped here.
    qint32 PollInputPacked();
    // The SysEx taken by the last PollInputPacked, each byte as two upper-case hex digits
    // followed by one blank.
    QString PollSysExText() const { return lastPolledSysEx_; }
    // True while received input waits in the queue for a poll.
    bool hasQueuedInput() const { return !queue_.isEmpty(); }
    // Drops every message that has arrived so far and waits for a poll: what came before a
    // request is no part of its reply.
    void dropQueuedInput();

signals:
    void SysExInput(const QString& bStrSysEx);
    void MidiInput(int nTimestamp, int port, int Status, int data1, int data2);
    // The MIDI system under the host has stopped (a JACK server that ended): nothing sent
    // goes out any more and nothing comes in; sending does nothing from then on. Raised once,
    // with the system's name ("JACK").
    void systemStopped(const QString& system);

protected:
    // One received message, whole. Backends call this on the user-interface thread.
    // Raises the event while InputEvents is 1, else queues the message for the polls.
    void received(const QByteArray& message, int timestampMs);
    // Backends with input still on its way (the emulator) move due messages into
    // received() here; called before each poll.
    virtual void collectInput() {}
    // At most this many messages wait in the queue; older ones are dropped first.
    static constexpr int kQueueLimit = 4096;

private:
    struct Queued {
        QByteArray bytes;
        int timestamp;
    };
    void deliverQueued();

    QList<Queued> queue_;
    QString lastPolledSysEx_;
    int captureInput_ = 0;
    int inputEvents_ = 0;
    int inPortIndex_ = 0;
    int outPortIndex_ = 0;
};

}  // namespace veltrana
