/*
 * An in-process MIDI host that hands each outgoing message straight to an emulated device and
 * returns the device's replies when the shared clock reaches their due time. Each send is logged
 * as text with its clock time before the device takes it. A due timer is then aimed at the
 * device's next message, and when it fires collectInput passes every due message to the base
 * class's received(), which raises it as an event or queues it for polls.
 */
#include "emulatedhost.h"

#include "link/protocol/sysextext.h"

namespace veltrana {

EmulatedMidiHost::EmulatedMidiHost(Clock& clock, int deviceId, QObject* parent)
    : MidiHost(parent), clock_(clock), device_(deviceId) {
    // Lets the clock ask whether received input is still waiting in the poll queue.
    clock_.addBusyProbe([this] { return hasQueuedInput(); });
}

EmulatedMidiHost::~EmulatedMidiHost() = default;

QString EmulatedMidiHost::TransportVersion() const {
    return versionText(QStringLiteral("emulated"));
}

QStringList EmulatedMidiHost::inputPorts() const { return {QString::fromLatin1(kPortName)}; }
QStringList EmulatedMidiHost::outputPorts() const { return {QString::fromLatin1(kPortName)}; }

void EmulatedMidiHost::send(const emulator::Bytes& bytes) {
    sentTimes_.append(clock_.now());
    device_.receive(bytes, clock_.now());
    // The device may have scheduled a reply to this message, so the timer is aimed again after
    // every send.
    due_.aim(device_.nextDue());
}

void EmulatedMidiHost::SendShortMessage(int port, int status, int data1, int data2) {
    Q_UNUSED(port);
    emulator::Bytes bytes{std::uint8_t(status & 0xFF), std::uint8_t(data1 & 0x7F)};
    // Program and channel-pressure changes carry one data byte.
    const int kind = status & 0xF0;
    // Status C3 with data1 5 sends C3 05, while status 90 sends three bytes, such as 90 3C 64.
    if (kind != 0xC0 && kind != 0xD0) bytes.push_back(std::uint8_t(data2 & 0x7F));
    sent_.append(toSysExText(bytes));
    send(bytes);
}

void EmulatedMidiHost::SendSysExText(const QString& text) {
    const auto bytes = fromSysExText(text);
    // Text that does not parse is logged as it was given but is not sent.
    sent_.append(bytes ? toSysExText(*bytes) : text);
    if (bytes) send(*bytes);
}

void EmulatedMidiHost::collectInput() {
    const qint64 now = clock_.now();
    for (const auto& message : device_.takeDue(now))
        received(QByteArray(reinterpret_cast<const char*>(message.data()), qsizetype(message.size())),
                 int(now));
    // Aims at whatever the device still holds after the due messages have been taken.
    due_.aim(device_.nextDue());
}

}  // namespace veltrana
