/*
 * Emulates the device on the caller's clock: receive() takes whole messages, answers the identify,
 * preset and screen requests, applies setting writes to memory 0 through dumpAddress, and puts
 * every reply into out_, kept ordered by due time, which takeDue() drains and nextDue() peeks at.
 * Each reply passes through reply(), which picks a one-shot, planned or random fault, sends any
 * foreign or slipped message first, and hands the result to enqueue(). At wire speed enqueue()
 * chains messages behind wireFree_, and stream frames share that line. Frames are made lazily by
 * makeFrames(), which both receive() and takeDue() call before anything else.
 */
#include "emulator/device.h"

#include "emulator/addressmap.h"
#include "emulator/screen.h"
#include "emulator/startstate.h"
#include "link/protocol/messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace veltrana::emulator {

namespace {

using namespace veltrana::sysex;

// Function bytes of the device's own messages.
constexpr std::uint8_t kIdentifyReply = 0x02;

// A write to this offset of the level or analyser module is the stream switch and is never stored
// in the dump.
constexpr int kStreamOffset = 127;
constexpr int kLevelModule = int(veltrana::Stream::Level);
constexpr int kRtaModule = int(veltrana::Stream::Analyser);
constexpr int kRtaBands = 61;
constexpr int kRtaFrameSize = 73;
// Frames due more than this long ago are skipped rather than made up after a pause in the calls.
constexpr qint64 kCatchUpMs = 1000;

// Returned by reference for slots out of range, so it must outlive every caller.
const Bytes kNoDump;

// Ours: manufacturer 00 20 32, model 12; the device byte is not examined.
bool isOurs(const Bytes& m) {
    // Bytes 1..3 hold the manufacturer and byte 5 the model; byte 4, the device byte, may be
    // anything.
    return m.size() >= 8 && std::equal(std::begin(kManufacturer), std::end(kManufacturer),
                                       m.begin() + 1) && m[5] == kModel;
}

// Rounds to the nearest integer, then clamps: 255.6 becomes 256, then 255.
int clampByte(double v, int top) { return std::clamp(int(std::lround(v)), 0, top); }

}  // namespace

// id_ is declared before memories_, so it is already clamped when startMemories reads it.
Device::Device(int id) : id_(std::clamp(id, 0, 127)), memories_(startMemories(id_)) {}

void Device::receive(const Bytes& message, qint64 now) {
    received_.push_back(message);
    // The stream frames due by now left before this message came: they stay on their way,
    // ahead of its reply.
    makeFrames(now);
    // An empty message is still logged and still lets due frames out.
    if (message.empty()) return;
    if (message.front() == 0xF0)
        receiveSysEx(message, now);
    else
        receiveShort(message);
}

void Device::receiveSysEx(const Bytes& m, qint64 now) {
    if (!veltrana::isWellFormedSysEx(m) || !isOurs(m)) return;
    // The size alone marks a dump: a 378-byte message of ours is stored whatever its function
    // byte.
    if (m.size() == std::size_t(kDumpSize)) {
        storeDump(m);
        return;
    }
    const bool request = (m[6] == kIdentify && m.size() == 8) ||
                         (m[6] == kPresetRequest && m.size() == 9) ||
                         (m[6] == kScreenRequest && m.size() == 8);
    // Checked before counting, so a lost request does not advance requests_ and does not use up a
    // plan.
    if (request && random_.lossIn > 0 && nextRandom() < random_.lossIn) {
        faultsMade_.push_back({now, 0});
        return;  // lost on its way in
    }
    if (request) ++requests_;
    // Arming here sets fault_ before the reply is built; reply() then takes it.
    const bool planned = request && armPlan();
    switch (m[6]) {
        case kIdentify:
            if (m.size() == 8) {
                Bytes r = header(kIdentifyReply);
                r.insert(r.end(), kIdentity, kIdentity + std::strlen(kIdentity));
                r.push_back(0xF7);
                reply(std::move(r), now);
            }
            break;
        case kPresetRequest:
            if (m.size() == 9 && m[7] <= kLastPreset && !memories_[m[7]].empty()) {
                Bytes r = memories_[m[7]];
                // Byte 7 of the copy becomes the requested slot, or 0 when slot echo is off.
                stampDumpHeader(r, id_, echoSlot_ ? m[7] : 0);
                reply(std::move(r), now);
            }
            break;
        case kScreenRequest:
            if (m.size() == 8) reply(screen::drawScreen(id_, screenModule_, screenPage_), now);
            break;
        case kSettingWrite:
            // One value byte in a 13-byte write, or high and low 7 bits in a 14-byte one: 0x01
            // 0x10 gives 144.
            if (m.size() == 13 && m[10] == 1)
                writeSetting(m[7], m[9], m[11], now);
            else if (m.size() == 14 && m[10] == 2)
                writeSetting(m[7], m[9], m[11] * 128 + m[12], now);
            break;
        default:
            break;
    }
    // When a reply went out, reply() has already cleared these; this clears them for a request
    // left unanswered, so its plan cannot reach the next reply.
    if (planned) {  // not answered: the plan is used up all the same
        fault_ = Fault::None;
        faultAmount_ = 0;
        foreignNext_ = false;
    }
}

void Device::receiveShort(const Bytes& m) {
    // Needs a status byte, and only data bytes below 0x80 after it.
    if (m.size() > 3 || m[0] < 0x80) return;
    if (std::any_of(m.begin() + 1, m.end(), [](std::uint8_t b) { return b >= 0x80; })) return;
    // Program change on the device's own channel: recall memory p (0 changes nothing).
    if ((m[0] & 0xF0) != 0xC0 || (m[0] & 0x0F) != id_ || m.size() < 2) return;
    const int p = m[1];
    if (p < 1 || p > kLastPreset || memories_[p].empty()) return;
    // The whole preset replaces the current settings, then gets slot 0 in its header.
    memories_[0] = memories_[p];
    stampDumpHeader(memories_[0], id_, 0);
}

void Device::writeSetting(int module, int offset, int value, qint64 now) {
    // The value picks the screen module, and the page restarts at 0; names screen does not know
    // are ignored.
    if (module == kScreenSwitchModule) {
        if (offset == 0 && !screen::moduleName(value).empty()) {
            screenModule_ = value;
            screenPage_ = 0;
        }
        return;
    }
    // Offset 0 of any other module picks the shown page and never touches the dump.
    if (offset == 0) {  // page select
        if (!screen::moduleName(module).empty()) {
            screenModule_ = module;
            screenPage_ = value;
        }
        return;
    }
    if (offset == kStreamOffset && (module == kLevelModule || module == kRtaModule)) {
        switchStream(module == kLevelModule ? levelOn_ : rtaOn_, value, now);
        return;
    }
    const auto address = dumpAddress(module, offset);
    if (!address) return;
    Bytes& dump = memories_[0];
    switch (address->kind) {
        case DumpAddress::Kind::ChannelMode:
            // Any other value, 1 among them, leaves the byte as it is.
            if (value == 2) dump[address->byte] = 0;  // leave stereo link
            if (value == 0) dump[address->byte] = 1;  // leave dual mono
            break;
        case DumpAddress::Kind::Value:
            // Two 7-bit bytes: 300 is stored as 2 and 44. A one-byte value of 0x80 or more is
            // ignored.
            if (address->width == 2) {
                dump[address->byte] = std::uint8_t(value >> 7);
                dump[address->byte + 1] = std::uint8_t(value & 0x7F);
            } else if (value < 0x80) {
                dump[address->byte] = std::uint8_t(value);
            }
            break;
    }
}

void Device::switchStream(bool& stream, int value, qint64 now) {
    if (value != 0 && value != 1) return;
    const bool wasRunning = levelOn_ || rtaOn_;
    stream = value == 1;
    // The clock restarts only when no stream ran before; a second stream joins the running timing.
    if (!wasRunning && stream) {
        streamStart_ = now;
        nextFrame_ = 0;
    }
}

void Device::storeDump(const Bytes& dump) {
    const int slot = dump[7];
    if (slot > kLastPreset) return;
    memories_[slot] = dump;
    // A stored dump is restamped with this device's id and its own slot number.
    stampDumpHeader(memories_[slot], id_, slot);
}

Bytes Device::header(std::uint8_t function) const {
    return Bytes{0xF0, 0x00, 0x20, 0x32, std::uint8_t(id_), 0x12, function};
}

// --- replies and their faults ---

void Device::faultNextReply(Fault fault, int amount) {
    fault_ = fault;
    faultAmount_ = std::max(0, amount);
}

void Device::slipBeforeNextReply(const Bytes& message) { slip_ = message; }

void Device::planFault(int request, Fault fault, int amount) {
    Plan& plan = plans_[request];
    plan.fault = fault;
    plan.amount = std::max(0, amount);
}

void Device::planForeignBefore(int request) { plans_[request].foreign = true; }

void Device::setRandomFaults(const RandomFaults& faults) {
    random_ = faults;
    randomState_ = faults.seed;
}

double Device::nextRandom() {
    // splitmix64: the same faults for the same seed everywhere.
    quint64 z = (randomState_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits divided by 2^53 give a value in [0, 1).
    return double(z >> 11) * (1.0 / 9007199254740992.0);
}

bool Device::armPlan() {
    const auto it = plans_.find(requests_);
    if (it == plans_.end()) return false;
    fault_ = it->second.fault;
    faultAmount_ = it->second.amount;
    foreignNext_ = it->second.foreign;
    // Erased once taken, so each plan applies to one request only.
    plans_.erase(it);
    return true;
}

Bytes Device::foreignSysEx(std::size_t size) {
    // Another maker (41 10 42), device byte 11, then a pattern no dump of ours starts with.
    Bytes m{0xF0, 0x41, 0x10, 0x42, 0x11};
    const std::size_t n = std::max<std::size_t>(size, 6);
    while (m.size() + 1 < n) m.push_back(std::uint8_t((m.size() * 5) & 0x7F));
    m.push_back(0xF7);
    return m;
}

void Device::reply(Bytes message, qint64 now) {
    qint64 ready = now + std::max(0, replyDelay_);
    // Read and reset together, so a set fault reaches this reply and no later one.
    Fault fault = std::exchange(fault_, Fault::None);
    int amount = std::exchange(faultAmount_, 0);
    // The draws happen only when no fault is set: one for loss, then one for lateness and one for
    // its length. The same seed therefore gives the same faults for the same traffic.
    if (fault == Fault::None && (random_.lossOut > 0 || random_.lateRate > 0)) {
        if (nextRandom() < random_.lossOut) {
            fault = Fault::Drop;
            faultsMade_.push_back({now, 0});
        } else if (nextRandom() < random_.lateRate) {
            fault = Fault::Delay;
            const double u = nextRandom();  // short delays more often than long ones
            // Squaring biases towards short delays: u = 0.5 and a 200 ms maximum give 51 ms.
            amount = 1 + int(u * u * random_.maxLateMs);
            faultsMade_.push_back({now, amount});
        }
    }
    // These go out ahead of the reply, even when the reply itself is dropped below.
    if (std::exchange(foreignNext_, false)) enqueue(foreignSysEx(message.size()), ready);
    if (!slip_.empty()) enqueue(std::exchange(slip_, {}), ready);
    switch (fault) {
        case Fault::Drop:
            return;
        case Fault::Cut:
            // At most size − 2 bytes go, so F0 and F7 stay: cutting 30 from a 22-byte reply leaves
            // F0 F7.
            message.erase(message.end() - 1 - std::min<std::ptrdiff_t>(amount, message.size() - 2),
                          message.end() - 1);
            break;
        case Fault::Lengthen:
            message.insert(message.end() - 1, std::size_t(amount), std::uint8_t(0));
            break;
        case Fault::Delay:
            ready += amount;
            break;
        case Fault::None:
            break;
    }
    enqueue(std::move(message), ready);
}

void Device::enqueue(Bytes message, qint64 ready) {
    qint64 at = ready;
    if (wireSpeed_) {
        const qint64 transfer =
            (qint64(message.size()) * 1000 + kWireBytesPerSecond - 1) / kWireBytesPerSecond;
        at = std::max(ready, wireFree_) + transfer;
        wireFree_ = at;
    }
    queueAt(std::move(message), at);
}

void Device::queueAt(Bytes message, qint64 at) {
    // Upper bound: messages due at the same time stay in the order they were queued.
    auto pos = std::upper_bound(out_.begin(), out_.end(), at,
                                [](qint64 t, const Timed& item) { return t < item.at; });
    out_.insert(pos, Timed{at, std::move(message)});
}

// --- streams ---

void Device::setStreamRate(double framesPerSecond) {
    if (!(framesPerSecond >= 0.1 && framesPerSecond <= 1000.0)) return;
    if (levelOn_ || rtaOn_) {  // the next frame keeps its time, the ones after take the new rate
        // The pending frame becomes frame 0 of a new timing, so later frames follow the new rate
        // from it.
        streamStart_ = frameTime(nextFrame_);
        nextFrame_ = 0;
    }
    streamRate_ = framesPerSecond;
}

qint64 Device::frameTime(qint64 index) const {
    // At 20 frames a second, frame 3 falls 150 ms after streamStart_.
    return streamStart_ + qint64(std::llround(double(index) * 1000.0 / streamRate_));
}

Bytes Device::levelFrame() const {
    // A level that breathes like music: a slow swell with a faster flutter, the right side
    // a little behind the left.
    const double t = frameCount_;
    const int left = clampByte(150 + 60 * std::sin(t * 0.21) + 25 * std::sin(t * 1.3), 255);
    const int right = clampByte(140 + 60 * std::sin(t * 0.21 - 0.6) + 25 * std::sin(t * 1.1), 255);
    Bytes f = header(kLevelStream);
    f.insert(f.end(), {0x00, std::uint8_t(left >> 7), std::uint8_t(left & 0x7F),
                       std::uint8_t(right >> 7), std::uint8_t(right & 0x7F), 0xF7});
    return f;
}

Bytes Device::rtaFrame() const {
    // A pink-ish spectrum, strongest in the low mids, with ripples that wander upwards.
    const double t = frameCount_;
    Bytes f = header(kRtaStream);
    f.push_back(0x00);
    for (int i = 0; i < kRtaBands; ++i) {
        const double shape = 44 - std::abs(i - 18) * 0.55;
        f.push_back(std::uint8_t(clampByte(shape + 9 * std::sin(t * 0.35 - i * 0.4), 61)));
    }
    // 7 header bytes, a 0 and 61 bands make 69; zeros pad to 72, and F7 makes 73.
    f.resize(kRtaFrameSize - 1, 0x00);
    f.push_back(0xF7);
    return f;
}

std::vector<Bytes> Device::takeDue(qint64 now) {
    makeFrames(now);
    std::vector<Bytes> messages;
    while (!out_.empty() && out_.front().at <= now) {
        const Bytes& m = out_.front().bytes;
        // Frames are known by their function byte and are left out of the sent_ log.
        const bool frame = m.size() > 6 && (m[6] == kLevelStream || m[6] == kRtaStream);
        if (!frame) sent_.push_back(out_.front());
        messages.push_back(std::move(out_.front().bytes));
        out_.pop_front();
    }
    return messages;
}

void Device::makeFrames(qint64 now) {
    if (!levelOn_ && !rtaOn_) return;
    if (now - frameTime(nextFrame_) > kCatchUpMs) {  // skip what is long past
        // With rate 20, start 0 and now 5000, behind is 80, so making resumes with the frame due
        // at 4000 ms.
        const double behind = double(now - kCatchUpMs - streamStart_) * streamRate_ / 1000.0;
        nextFrame_ = std::max(nextFrame_, qint64(std::ceil(behind)));
    }
    for (qint64 at = frameTime(nextFrame_); at <= now; at = frameTime(++nextFrame_)) {
        // At wire speed the line still carries the frames made before: no new reading yet.
        if (wireSpeed_ && at < framesGone_) continue;
        if (levelOn_) enqueue(levelFrame(), at);
        if (rtaOn_) enqueue(rtaFrame(), at);
        // Set once both streams' frames of this tick are queued, so the next tick waits for both.
        framesGone_ = wireFree_;
        ++frameCount_;
    }
}

qint64 Device::nextDue() const {
    qint64 next = out_.empty() ? -1 : out_.front().at;
    if (levelOn_ || rtaOn_) {
        qint64 index = nextFrame_;
        // At wire speed no frame is made before the last ones have left.
        if (wireSpeed_ && frameTime(index) < framesGone_) {
            // Jumps to the first frame not earlier than framesGone_, the same frame that
            // makeFrames would make next.
            const double gone = double(framesGone_ - streamStart_) * streamRate_ / 1000.0;
            index = std::max(index, qint64(std::floor(gone)));
            while (frameTime(index) < framesGone_) ++index;
        }
        const qint64 frame = frameTime(index);
        next = next < 0 ? frame : std::min(next, frame);
    }
    return next;
}

// --- memories ---

const Bytes& Device::memory(int slot) const {
    if (slot < 0 || slot >= kSlots) return kNoDump;
    return memories_[slot];
}

void Device::setMemory(int slot, const Bytes& dump) {
    if (slot < 0 || slot >= kSlots || dump.size() != std::size_t(kDumpSize)) return;
    memories_[slot] = dump;
}

void Device::clearMemory(int slot) {
    // Slot 0 is excluded, so the current settings always keep a dump.
    if (slot >= 1 && slot < kSlots) memories_[slot].clear();
}

}  // namespace veltrana::emulator
