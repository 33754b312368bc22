#pragma once
// The emulated DEQ2496: whole MIDI messages in, timed messages out. No MIDI I/O of its own;
// the in-process MIDI backend and the veltrana-emulator program carry its messages.
//
// Times are milliseconds on the caller's clock. A reply is due at the time of the request
// (plus its transfer time at MIDI wire speed when that is on, plus any delay set for tests).

#include <QtGlobal>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace veltrana::emulator {

using Bytes = std::vector<std::uint8_t>;

struct Timed {
    qint64 at;
    Bytes bytes;
};

class Device {
public:
    static constexpr int kDumpSize = 378;
    static constexpr int kScreenSize = 3688;
    static constexpr int kSlots = 65;  // 0 = current settings, 1..64 presets
    static constexpr const char* kIdentity = "DEQ2496 V1.4  ";  // 14 characters

    explicit Device(int id = 0);

    // One whole message (SysEx F0..F7, or a 1 to 3 byte short message) received at `now`.
    // Malformed, foreign or out-of-range messages are ignored.
    void receive(const Bytes& message, qint64 now);

    // Messages due at or before `now`, oldest first; they are removed. Stream frames are
    // produced here too while a stream runs.
    std::vector<Bytes> takeDue(qint64 now);
    // When the next message becomes due, or -1 when nothing is pending and no stream runs.
    qint64 nextDue() const;

    int id() const { return id_; }
    // Dump of a slot (0 = current settings); empty when the memory is empty.
    const Bytes& memory(int slot) const;
    void setMemory(int slot, const Bytes& dump);
    void clearMemory(int slot);
    const Bytes& current() const { return memory(0); }

    int screenModule() const { return screenModule_; }
    int screenPage() const { return screenPage_; }
    bool levelStreamOn() const { return levelOn_; }
    bool rtaStreamOn() const { return rtaOn_; }
    void setStreamRate(double framesPerSecond);

    // Test controls.
    void setWireSpeed(bool on) { wireSpeed_ = on; }  // 3125 bytes a second
    void setReplyDelay(int ms) { replyDelay_ = ms; }
    enum class Fault { None, Drop, Cut, Lengthen, Delay };
    // Applies to the next reply only (a stream frame is no reply). Cut and Lengthen remove or
    // add `amount` bytes before the closing F7; Delay adds `amount` ms.
    void faultNextReply(Fault fault, int amount = 0);
    // Sends `message` just before the next reply.
    void slipBeforeNextReply(const Bytes& message);

    // Every message received, in order (for tests and the emulator program's log).
    const std::vector<Bytes>& received() const { return received_; }

private:
    // ... implementation state
    int id_;
    int screenModule_ = 0;
    int screenPage_ = 0;
    bool levelOn_ = false;
    bool rtaOn_ = false;
    bool wireSpeed_ = false;
    int replyDelay_ = 0;
    double streamRate_ = 20.0;
    qint64 nextFrame_ = -1;
    Fault fault_ = Fault::None;
    int faultAmount_ = 0;
    Bytes slip_;
    std::vector<Bytes> memories_;
    std::deque<Timed> out_;
    std::vector<Bytes> received_;
    quint32 frameCount_ = 0;
};

}  // namespace veltrana::emulator
