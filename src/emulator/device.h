#pragma once
// The emulated DEQ2496: whole MIDI messages in, timed messages out. No MIDI I/O of its own;
// the in-process MIDI backend and the veltrana-emulator program carry its messages.
//
// Times are milliseconds on the caller's clock. A reply is due at the time of the request
// (plus its transfer time at MIDI wire speed when that is on, plus any delay set for tests).
//
// What it answers (any device byte is taken; the program addresses the device with 7F or 00):
//   identify (function 01)         22-byte reply, function 02, identity at bytes 7..20
//   preset request n (60)          the 378-byte dump of memory n, function 20, byte 7 = n
//                                  (0 with setEchoSlot(false)); an empty memory does not
//                                  answer
//   screen request (76)            3688-byte screen dump showing the module and page last
//                                  chosen by a screen switch or page select
//   setting write (22)             changes the current settings through the address map
//   stream switch (22, 9 or 12/127) analyser or level frames until switched off
//   a 378-byte dump                stored into the memory of its byte 7 (0 = current settings)
//   program change p on channel id copies memory p into the current settings
// Anything malformed, foreign or out of range is ignored.

#include <QtGlobal>

#include <cstdint>
#include <deque>
#include <map>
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
    static constexpr int kWireBytesPerSecond = 3125;
    static constexpr double kDefaultStreamRate = 20.0;
    // The top stream rate. At wire speed the line carries less: the frames then go back to
    // back (both streams: some 35 frames a second).
    static constexpr double kMaxStreamRate = 1000.0;

    // Starts in the documented start state (startstate.cpp). `id` 0..127; the device
    // answers program changes only on MIDI channel `id` (0..15).
    explicit Device(int id = 0);

    // One whole message (SysEx F0..F7, or a 1 to 3 byte short message) received at `now`.
    // Malformed, foreign or out-of-range messages are ignored. Stream frames due by `now`
    // were sent before the message came: they are still delivered, also after a stream off.
    void receive(const Bytes& message, qint64 now);

    // Messages due at or before `now`, oldest first; they are removed. Stream frames are
    // produced here too while a stream runs (after a long pause in the calls, only the frames
    // of the last second are made up).
    std::vector<Bytes> takeDue(qint64 now);
    // When the next message becomes due, or -1 when nothing is pending and no stream runs.
    qint64 nextDue() const;

    int id() const { return id_; }
    // Dump of a slot (0 = current settings); empty when the memory is empty or the slot is
    // out of range.
    const Bytes& memory(int slot) const;
    // Stores a 378-byte dump as it stands (other sizes and slots are ignored).
    void setMemory(int slot, const Bytes& dump);
    // Empties a memory 1..64 (the current settings cannot be emptied).
    void clearMemory(int slot);
    const Bytes& current() const { return memory(0); }

    int screenModule() const { return screenModule_; }
    int screenPage() const { return screenPage_; }
    bool levelStreamOn() const { return levelOn_; }
    bool rtaStreamOn() const { return rtaOn_; }
    // Frames a second of each running stream, 0.1 to 1000 (others are ignored); default 20.
    // At wire speed a frame takes its transfer time on the line like any message, and a
    // frame that falls due while the frames before it are still on their way is not made
    // (the device sends its newest reading once the line has taken the last one).
    void setStreamRate(double framesPerSecond);
    double streamRate() const { return streamRate_; }

    // Test controls.
    void setWireSpeed(bool on) { wireSpeed_ = on; }  // 3125 bytes a second
    void setReplyDelay(int ms) { replyDelay_ = ms; }
    // Off: byte 7 of every dump sent is 0 instead of the slot's number, as a device that does
    // not say which memory a dump comes from.
    void setEchoSlot(bool on) { echoSlot_ = on; }
    enum class Fault { None, Drop, Cut, Lengthen, Delay };
    // Applies to the next reply only (a stream frame is no reply). Cut and Lengthen remove or
    // add `amount` bytes before the closing F7; Delay adds `amount` ms.
    void faultNextReply(Fault fault, int amount = 0);
    // Sends `message` just before the next reply.
    void slipBeforeNextReply(const Bytes& message);

    // Faults planned by request number, as the emulator program takes them from its command
    // line. Requests are the identify, preset and screen requests received, counted from 1.
    // `fault` applies to the reply to request `request`; with `foreign` another maker's SysEx
    // of the reply's length goes out just before that reply. A request that gets no reply (an
    // empty memory) uses up its plan.
    void planFault(int request, Fault fault, int amount = 0);
    void planForeignBefore(int request);
    int requestsReceived() const { return requests_; }

    // Random faults, as a slow and lossy line makes them: each request (identify, preset or
    // screen) is lost on its way in with probability `lossIn`; each reply is lost on its way
    // out with `lossOut`, or else held back by up to `maxLateMs` with `lateRate` (at wire
    // speed the replies behind it wait for it, as on a serial line). Off with all zero.
    struct RandomFaults {
        quint32 seed = 1;
        double lossIn = 0, lossOut = 0, lateRate = 0;
        int maxLateMs = 0;
    };
    void setRandomFaults(const RandomFaults& faults);
    // Each fault made, when and how late (0 for a lost message).
    struct MadeFault {
        qint64 at;
        int lateMs;
    };
    const std::vector<MadeFault>& faultsMade() const { return faultsMade_; }
    // A SysEx of another maker (F0 41 10 42 ... F7), `size` bytes (at least 6).
    static Bytes foreignSysEx(std::size_t size);

    // Every message received, in order (for tests and the emulator program's log).
    const std::vector<Bytes>& received() const { return received_; }
    // Every message sent but stream frames, with the time it arrived at the other end, in
    // order (for tests).
    const std::vector<Timed>& sent() const { return sent_; }
    // Forgets the messages received and sent so far (a long-running program keeps the lists
    // short).
    void clearReceived() {
        received_.clear();
        sent_.clear();
    }

private:
    void receiveSysEx(const Bytes& m, qint64 now);
    void receiveShort(const Bytes& m);
    void writeSetting(int module, int offset, int value, qint64 now);
    void switchStream(bool& stream, int value, qint64 now);
    void storeDump(const Bytes& dump);
    bool armPlan();  // the plan of the request just counted, if any
    void reply(Bytes message, qint64 now);
    void enqueue(Bytes message, qint64 ready);  // through the wire
    void queueAt(Bytes message, qint64 at);
    void makeFrames(qint64 now);  // puts the stream frames due by `now` on their way
    qint64 frameTime(qint64 index) const;
    Bytes levelFrame() const;
    Bytes rtaFrame() const;
    Bytes header(std::uint8_t function) const;

    int id_;
    int screenModule_ = 0;
    int screenPage_ = 0;
    bool levelOn_ = false;
    bool rtaOn_ = false;
    bool wireSpeed_ = false;
    bool echoSlot_ = true;
    int replyDelay_ = 0;
    double streamRate_ = kDefaultStreamRate;
    qint64 streamStart_ = 0;  // time of frame 0 of the running streams
    qint64 nextFrame_ = 0;    // index of the next frame since streamStart_
    quint32 frameCount_ = 0;  // frames made since the device started; drives the moving values
    qint64 wireFree_ = 0;     // when the output wire is free again (wire speed)
    qint64 framesGone_ = 0;   // when the last frames made have left on the wire (wire speed)
    Fault fault_ = Fault::None;
    int faultAmount_ = 0;
    Bytes slip_;
    bool foreignNext_ = false;
    struct Plan {
        Fault fault = Fault::None;
        int amount = 0;
        bool foreign = false;
    };
    std::map<int, Plan> plans_;
    int requests_ = 0;
    std::vector<Bytes> memories_;
    std::deque<Timed> out_;  // ordered by due time
    std::vector<Bytes> received_;
    std::vector<Timed> sent_;
    RandomFaults random_;
    quint64 randomState_ = 0;
    double nextRandom();  // 0 <= x < 1
    std::vector<MadeFault> faultsMade_;
};

}  // namespace veltrana::emulator
