/*
 * Holds the state that every backend shares: cursors for walking the port lists one name at a
 * time, and the routing of received input. Input is raised at once as SysExInput or MidiInput
 * signals while InputEvents is 1; otherwise it waits in a bounded queue that PollInputPacked
 * drains. Each step that reads or switches input first calls collectInput, so a backend whose
 * input arrives late can add its due messages in order.
 */
#include "midihost.h"

#include "link/protocol/sysextext.h"

namespace veltrana {

QString MidiHost::versionText(const QString& system) {
    return QStringLiteral("1.0 (%1)").arg(system);
}

QString MidiHost::FirstInputPort() {
    // The Next calls read the port list again each time, so a list that changes during a walk
    // shifts which name comes next.
    inPortIndex_ = 0;
    return NextInputPort();
}

QString MidiHost::NextInputPort() {
    const QStringList ports = inputPorts();
    // Past the end, the cursor stays where it is and each further call gives empty text.
    return inPortIndex_ < ports.size() ? ports[inPortIndex_++] : QString();
}

QString MidiHost::FirstOutputPort() {
    outPortIndex_ = 0;
    return NextOutputPort();
}

QString MidiHost::NextOutputPort() {
    const QStringList ports = outputPorts();
    return outPortIndex_ < ports.size() ? ports[outPortIndex_++] : QString();
}

void MidiHost::setInputEvents(int on) {
    inputEvents_ = on ? 1 : 0;
    // From now on input arrives as events: what is still queued goes first.
    if (inputEvents_) {
        // Collecting first brings the emulator's due messages into the queue, so that they are
        // raised in arrival order ahead of anything newer.
        collectInput();
        deliverQueued();
    }
}

void MidiHost::dropQueuedInput() {
    // Collects before clearing, so messages that are already due are dropped too and do not turn
    // up after the request.
    collectInput();
    queue_.clear();
    lastPolledSysEx_.clear();
}

qint32 MidiHost::PollInputPacked() {
    collectInput();
    if (queue_.isEmpty()) return 0;
    const Queued q = queue_.takeFirst();
    const QByteArray& m = q.bytes;
    if (m.isEmpty()) return 0;
    const auto status = std::uint8_t(m[0]);
    if (status == 0xF0) {
        lastPolledSysEx_ = toSysExText(reinterpret_cast<const std::uint8_t*>(m.constData()),
                                       std::size_t(m.size()), true);
        // The text is kept for PollSysExText, and the caller sees only F0.
        return 0xF0;
    }
    lastPolledSysEx_.clear();
    const int d1 = m.size() > 1 ? std::uint8_t(m[1]) : 0;
    const int d2 = m.size() > 2 ? std::uint8_t(m[2]) : 0;
    // Packs the bytes from low to high: 90 3C 64 gives 0x643C90. A missing data byte packs as 0.
    return qint32(status | (d1 << 8) | (d2 << 16));
}

void MidiHost::received(const QByteArray& message, int timestampMs) {
    if (message.isEmpty()) return;
    if (!inputEvents_) {
        // With 4096 messages waiting, the oldest one is removed to make room.
        if (queue_.size() >= kQueueLimit) queue_.removeFirst();
        queue_.append(Queued{message, timestampMs});
        return;
    }
    const auto status = std::uint8_t(message[0]);
    if (status == 0xF0) {
        emit SysExInput(toSysExText(reinterpret_cast<const std::uint8_t*>(message.constData()),
                                    std::size_t(message.size()), true));
    } else {
        const int d1 = message.size() > 1 ? std::uint8_t(message[1]) : 0;
        const int d2 = message.size() > 2 ? std::uint8_t(message[2]) : 0;
        // The port argument is always 0.
        emit MidiInput(timestampMs, 0, status, d1, d2);
    }
}

void MidiHost::deliverQueued() {
    // Checks the flag on every pass: if a slot turns events off, the rest stays queued for polls.
    while (inputEvents_ && !queue_.isEmpty()) {
        const Queued q = queue_.takeFirst();
        received(q.bytes, q.timestamp);
    }
}

}  // namespace veltrana
