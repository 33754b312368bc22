// The device link against a slow and lossy line, searched over many seeds on the virtual
// clock: every identify request, dump request and reply may be lost, and any reply may come
// up to 11 s late (the replies behind it wait for it, as on a serial line). Through the reads
// the windows make (the settings read, a preset read asked again while nothing comes, Quick
// Change's read, recall and settings read, and a read of all 65 memories), on every seed:
// - nothing read is filled from another request's reply;
// - the settings read ends the program only when six dump requests drew no dump, when the
//   device answered nothing in the time of six attempts, or after 12 s without an answer;
// - a read of all memories costs at most its time without faults, about 1.5 s for each lost
//   or late message and the time the device held its late replies back;
// - once the device answers again, the link is back in step at its next request.
// A failing seed names itself; VELTRANA_FAULT_SEED=N runs that seed alone and prints what
// went over the line.

#include "link/protocol/messages.h"
#include "link/protocol/sysextext.h"
#include "support/rig.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

namespace veltrana::test {
namespace {

using Device = emulator::Device;
using Outcome = DeviceLink::Outcome;

constexpr int kFullSlot = 4;    // memories 1..10 hold presets
constexpr int kEmptySlot = 23;  // 11..64 are empty
constexpr int kAttemptsMs = 6 * 300;
const QString kDumpRequest0 = QStringLiteral("F0 00 20 32 7F 12 60 00 F7");

std::optional<quint32> replaySeed() {
    const QByteArray v = qgetenv("VELTRANA_FAULT_SEED");
    if (v.isEmpty()) return std::nullopt;
    return v.toUInt();
}

// One session on a faulty device: the reads in the order a user makes them, each held against
// what the device holds.
class FaultySession {
public:
    FaultySession(quint32 seed, const Device::RandomFaults& faults) : seed_(seed) {
        echo_ = seed % 2 == 0;
        rig_.device().setWireSpeed(true);
        rig_.device().setEchoSlot(echo_);
        Device::RandomFaults f = faults;
        f.seed = seed;
        rig_.device().setRandomFaults(f);
    }

    Rig& rig() { return rig_; }
    bool ended() const { return ended_; }
    std::string where(const std::string& what) const {
        return "seed " + std::to_string(seed_) + " (VELTRANA_FAULT_SEED=" + std::to_string(seed_) +
               " to replay): " + what;
    }

    // A dump as the link must read it for memory `slot`.
    Bytes own(int slot) {
        Bytes d = rig_.device().memory(slot);
        if (!echo_ && !d.empty()) d[7] = 0;
        return d;
    }

    void expectOwn(const DeviceLink::PresetRead& read, int slot, const std::string& what) {
        if (read.outcome == Outcome::Answered)
            EXPECT_TRUE(read.bytes == own(slot)) << where(what + ": memory " + std::to_string(slot) +
                                                          " filled from another reply");
        else
            EXPECT_TRUE(std::all_of(read.bytes.begin(), read.bytes.end(), [](auto b) { return b == 0; }))
                << where(what);
        if (rig_.device().memory(slot).empty()) {
            EXPECT_NE(read.outcome, Outcome::Answered) << where(what + ": an empty memory answered");
        }
    }

    // The settings read; false when it ended the program, after checking that it had to.
    bool settingsRead(const std::string& what) {
        const qint64 start = rig_.clock.now();
        const qsizetype sentBefore = rig_.sent().size();
        try {
            EXPECT_TRUE(rig_.link.GetSettingsFromDEQ()) << where(what);
        } catch (const ProgramEnded&) {
            ended_ = true;
            expectEndJustified(start, sentBefore, what);
            return false;
        }
        EXPECT_EQ(rig_.link.SettingsHexText, toSysExText(own(0), true))
            << where(what + ": the settings image holds another reply");
        return true;
    }

    // Reads all 65 memories as the memory window does; returns how long it took, or nullopt
    // when it stopped for a silent device (only after 12 s without an answer).
    std::optional<qint64> readAll() {
        const qint64 start = rig_.clock.now();
        for (int n = 0; n < Device::kSlots; ++n) {
            const DeviceLink::PresetRead read = rig_.link.readPreset(n);
            EXPECT_NE(read.outcome, Outcome::Busy) << where("read all");
            if (read.outcome == Outcome::Silent) {
                EXPECT_GE(longestQuiet(start, rig_.clock.now()), DeviceLink::kSilenceMs)
                    << where("read all stopped at memory " + std::to_string(n) +
                             " while the device answered");
                return std::nullopt;
            }
            expectOwn(read, n, "read all");
        }
        return rig_.clock.now() - start;
    }

    // Faults the device made in [from, to]: how many, and the time late replies were held back.
    std::pair<int, qint64> faultsBetween(qint64 from, qint64 to) {
        int count = 0;
        qint64 late = 0;
        for (const Device::MadeFault& f : rig_.device().faultsMade()) {
            if (f.at < from || f.at > to) continue;
            ++count;
            late += f.lateMs;
        }
        return {count, late};
    }

    void printTrace() {
        std::cout << "sent by the program:\n";
        for (int i = 0; i < rig_.sent().size(); ++i)
            std::cout << "  " << rig_.host.sentTimes()[i] << " " << rig_.sent()[i].left(30).toStdString()
                      << "\n";
        std::cout << "delivered by the device:\n";
        for (const emulator::Timed& t : rig_.device().sent())
            std::cout << "  " << t.at << " " << toSysExText(t.bytes).left(30).toStdString() << " ("
                      << t.bytes.size() << " bytes)\n";
        std::cout << "faults:\n";
        for (const Device::MadeFault& f : rig_.device().faultsMade())
            std::cout << "  " << f.at << (f.lateMs ? " late " + std::to_string(f.lateMs) : " lost")
                      << "\n";
    }

private:
    // The longest time in [from, to] in which the device delivered nothing.
    qint64 longestQuiet(qint64 from, qint64 to) {
        qint64 last = from, longest = 0;
        for (const emulator::Timed& t : rig_.device().sent()) {
            if (t.at < from || t.at > to) continue;
            longest = std::max(longest, t.at - last);
            last = t.at;
        }
        return std::max(longest, to - last);
    }

    void expectEndJustified(qint64 start, qsizetype sentBefore, const std::string& what) {
        const qint64 end = rig_.clock.now();
        int dumpRequests = 0;
        qint64 firstDumpRequest = -1;
        for (qsizetype i = sentBefore; i < rig_.sent().size(); ++i) {
            if (rig_.sent()[i] != kDumpRequest0) continue;
            ++dumpRequests;
            if (firstDumpRequest < 0) firstDumpRequest = rig_.host.sentTimes()[i];
        }
        bool dumpCame = false, anythingCame = false;
        for (const emulator::Timed& t : rig_.device().sent()) {
            if (t.at < start || t.at > end) continue;
            if (t.at <= start + kAttemptsMs) anythingCame = true;
            if (firstDumpRequest >= 0 && t.at >= firstDumpRequest &&
                t.bytes.size() == std::size_t(Device::kDumpSize))
                dumpCame = true;
        }
        const bool sixDrewNothing = dumpRequests == 6 && !dumpCame;
        const bool silent = !anythingCame || longestQuiet(start, end) >= DeviceLink::kSilenceMs;
        EXPECT_TRUE(sixDrewNothing || silent)
            << where(what + ": the settings read ended the program after " +
                     std::to_string(dumpRequests) + " dump requests, a dump came: " +
                     std::to_string(dumpCame) + ", in " + std::to_string(end - start) + " ms");
        EXPECT_LE(end - start, std::max<qint64>(kAttemptsMs, longestQuiet(start, end)) + 3000)
            << where(what + ": the settings read took long to end");
    }

    quint32 seed_;
    bool echo_ = true;
    bool ended_ = false;
    Rig rig_;
};

// The time a read of all memories takes without faults, with and without the memory in byte 7.
qint64 faultFreeReadAll(bool echo) {
    FaultySession session(echo ? 0 : 1, {});
    session.rig().lookup();
    const std::optional<qint64> t = session.readAll();
    return t.value_or(0);
}

// One seed's session: the settings read, preset reads asked again, Quick Change, a read of
// all memories, and the link back in step once the line is clean.
void runSeed(quint32 seed, const Device::RandomFaults& faults, const qint64 faultFree[2]) {
    FaultySession s(seed, faults);
    Rig& rig = s.rig();
    rig.host.setInputEvents(0);
    if (!s.settingsRead("settings read at the start")) return;

    for (const int slot : {kFullSlot, kEmptySlot}) {
        const DeviceLink::PresetRead read = rig.link.readPresetWithRetries(slot);
        ASSERT_NE(read.outcome, Outcome::Busy);
        if (read.outcome != Outcome::Silent) s.expectOwn(read, slot, "read with retries");
    }

    // Quick Change: the memory asked, recalled when it holds a preset, the settings read.
    for (const int slot : {kEmptySlot, 1 + int(seed % 10)}) {
        const DeviceLink::PresetRead read = rig.link.readPresetWithRetries(slot);
        if (read.outcome == Outcome::Silent) continue;
        s.expectOwn(read, slot, "Quick Change");
        if (read.outcome != Outcome::Answered) continue;
        rig.link.ActivateDEQSetting(slot);
        rig.link.pause(100);
        if (!s.settingsRead("Quick Change's settings read")) return;
    }

    const qint64 start = rig.clock.now();
    const std::optional<qint64> took = s.readAll();
    if (took) {
        const auto [count, late] = s.faultsBetween(start - DeviceLink::kSilenceMs, rig.clock.now());
        const qint64 bound = faultFree[seed % 2 == 0 ? 0 : 1] + 1500 * count + late;
        EXPECT_LE(*took, bound) << s.where("a read of all memories with " + std::to_string(count) +
                                           " faults (" + std::to_string(late) + " ms late) took " +
                                           std::to_string(*took) + " ms");
    }

    // A clean line again: whatever is still on its way arrives, and the next read is in step
    // at once.
    rig.device().setRandomFaults({});
    rig.clock.advance(DeviceLink::kSilenceMs + 1000);
    const qint64 before = rig.clock.now();
    const DeviceLink::PresetRead read = rig.link.readPreset(kFullSlot);
    EXPECT_EQ(read.outcome, Outcome::Answered) << s.where("the link stays out of step");
    s.expectOwn(read, kFullSlot, "after the faults");
    EXPECT_LE(rig.clock.now() - before, 400) << s.where("back in step slowly");

    if (replaySeed()) s.printTrace();
}

TEST(FaultModel, NothingIsMisfiledAndNoReadEndsOrStopsWhileTheDeviceAnswers) {
    const qint64 faultFree[2] = {faultFreeReadAll(true), faultFreeReadAll(false)};
    ASSERT_GT(faultFree[0], 15000);
    ASSERT_GT(faultFree[1], 15000);
    const auto faultsOf = [](quint32 seed) {
        // Loss from 1 % to 30 % each way; a reply in 50 late, by up to 11 s.
        const double loss = 0.01 + 0.29 * double((seed * 2654435761u) % 1000) / 999.0;
        return Device::RandomFaults{seed, loss, loss, 0.02, 11000};
    };
    if (const auto seed = replaySeed()) {
        runSeed(*seed, faultsOf(*seed), faultFree);
        return;
    }
    for (quint32 seed = 1; seed <= 1000; ++seed) {
        runSeed(seed, faultsOf(seed), faultFree);
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "first failing seed: " << seed;
            return;
        }
    }
}

// At 10 % loss each way the settings read, six dump requests and the identify requests that
// bring the link back in step, practically never ends the program.
TEST(FaultModel, AtTenPercentLossTheSettingsReadAlmostNeverEnds) {
    int ended = 0;
    for (quint32 seed = 1; seed <= 1000; ++seed) {
        FaultySession s(seed, {seed, 0.1, 0.1, 0, 0});
        Rig& rig = s.rig();
        // Out of step first: a lost memory read, as after an empty memory.
        rig.link.readPreset(kEmptySlot);
        if (!s.settingsRead("settings read at 10 % loss")) {
            ++ended;
            std::cout << s.where("the settings read ended the program") << "\n";
            if (replaySeed() == seed) s.printTrace();
        }
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(ended, 0) << "settings reads that ended the program in 1000";
}

}  // namespace
}  // namespace veltrana::test
