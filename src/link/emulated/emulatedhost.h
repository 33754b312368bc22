#pragma once
// The MIDI host with the emulated device in process: what the program sends goes straight
// to the device; its replies and stream frames arrive when they are due on the clock.

#include "emulator/device.h"
#include "link/midihost.h"
#include "platform/clock.h"

namespace veltrana {

class EmulatedMidiHost : public MidiHost {
    Q_OBJECT
public:
    static constexpr const char* kPortName = "DEQ2496 Emulator";

    explicit EmulatedMidiHost(Clock& clock, int deviceId = 0, QObject* parent = nullptr);
    ~EmulatedMidiHost() override;

    QString TransportVersion() const override;
    QStringList inputPorts() const override;
    QStringList outputPorts() const override;
    void SendShortMessage(int port, int status, int data1, int data2) override;
    void SendSysExText(const QString& text) override;

    emulator::Device& device() { return device_; }

    // Every message sent to the device, in order, as SysExText (SysEx) or hex bytes (short).
    const QStringList& sentLog() const { return sent_; }
    void clearSentLog() { sent_.clear(); }
    // The clock time of each message in sentLog().
    const QList<qint64>& sentTimes() const { return sentTimes_; }

protected:
    void collectInput() override;

private:
    void send(const emulator::Bytes& bytes);

    Clock& clock_;
    emulator::Device device_;
    DueTimer due_{clock_, [this] { collectInput(); }};  // the device's next message
    QStringList sent_;
    QList<qint64> sentTimes_;
};

}  // namespace veltrana
