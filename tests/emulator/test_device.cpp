// The emulated device's replies, their timing and faults, stored dumps, recall and start state.

#include "emulatortest.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

using namespace emutest;
using Fault = Device::Fault;

namespace {

// The 16 name characters occupy dump bytes 360 to 375. They come between the data bytes, which end
// at 359, and the final bytes 376 and 377.
std::string nameOf(const Bytes& dump) { return std::string(dump.begin() + 360, dump.begin() + 376); }

// --- replies ---

TEST(Replies, IdentifyAnswersWithIdAndIdentityWhateverTheDeviceByte) {
    // The reply has 22 bytes: a 7-byte header, 14 identity characters and F7. It always carries
    // the device's own ID (5) at byte 4, whatever device byte the request used.
    for (std::uint8_t deviceByte : {0x7F, 0x00, 0x05}) {
        Device device(5);
        const auto out = answer(device, sysex(deviceByte, {0x01}));
        ASSERT_EQ(out.size(), 1u);
        const Bytes& r = out[0];
        ASSERT_EQ(r.size(), 22u);
        EXPECT_EQ((Bytes{r.begin(), r.begin() + 7}), (Bytes{0xF0, 0x00, 0x20, 0x32, 5, 0x12, 0x02}));
        EXPECT_EQ(std::string(r.begin() + 7, r.begin() + 21), Device::kIdentity);
        EXPECT_EQ(r[21], 0xF7);
    }
}

// The reply is the stored memory itself. It holds the device ID at byte 4, function 0x20 at byte 6
// and the memory number at byte 7.
TEST(Replies, PresetRequestAnswersTheMemoryWithIdAndNumber) {
    for (int n : {0, 1, 10}) {
        Device device(3);
        const auto out = answer(device, presetRequest(n));
        ASSERT_EQ(out.size(), 1u) << n;
        const Bytes& r = out[0];
        ASSERT_EQ(r.size(), 378u);
        EXPECT_TRUE(isWellFormedSysEx(r));
        EXPECT_EQ(r[4], 3);
        EXPECT_EQ(r[6], 0x20);
        EXPECT_EQ(r[7], n);
        EXPECT_EQ(r, device.memory(n));
    }
}

// At start only memories 0 to 10 hold dumps, so 11 and 64 are empty and 65 and 127 lie beyond the
// slots that can be stored. A nextDue of -1 means nothing is queued.
TEST(Replies, EmptyOrMissingMemoriesDoNotAnswer) {
    for (int n : {11, 64, 65, 127}) {
        Device device;
        EXPECT_TRUE(answer(device, sysex(0x7F, {0x60, n})).empty()) << n;
        EXPECT_EQ(device.nextDue(), -1);
    }
}

// At wire speed each byte takes 0.32 ms. So 378 bytes take 120.96 ms, rounded up to 121, and 3688
// bytes take 1180.16 ms, rounded up to 1181. A reply delay of 100 ms plus the 121 ms transfer
// gives 1221.
TEST(Replies, AtOnceUnlessWireSpeedOrDelay) {
    const struct {
        bool wire;
        int delay;
        Bytes request;
        qint64 due;
    } cases[] = {
        {false, 0, presetRequest(0), 1000},
        {false, 250, presetRequest(0), 1250},
        {true, 0, identifyRequest(), 1008},   // 22 bytes: 7.04 ms, rounded up
        {true, 0, presetRequest(0), 1121},    // 378 bytes
        {true, 0, screenRequest(), 2181},     // 3688 bytes
        {true, 100, presetRequest(0), 1221},  // the delay comes before the transfer
    };
    for (const auto& c : cases) {
        Device device;
        device.setWireSpeed(c.wire);
        device.setReplyDelay(c.delay);
        device.receive(c.request, 1000);
        EXPECT_EQ(device.nextDue(), c.due);
        EXPECT_TRUE(device.takeDue(c.due - 1).empty());
        EXPECT_EQ(device.takeDue(c.due).size(), 1u);
        EXPECT_EQ(device.nextDue(), -1);
    }
}

// The second preset reply starts only when the first has left the wire at 121 ms, so it is due at
// 242 ms. The identify request comes at 300 ms, after the wire is free, so its reply is due at 300
// + 7.04, rounded up to 308.
TEST(Replies, AtWireSpeedRepliesQueueBehindEachOther) {
    Device device;
    device.setWireSpeed(true);
    device.receive(presetRequest(0), 0);
    device.receive(presetRequest(1), 0);
    device.receive(identifyRequest(), 300);  // the wire is free again by then
    EXPECT_EQ(device.takeDue(121).size(), 1u);
    EXPECT_TRUE(device.takeDue(241).empty());
    const auto second = device.takeDue(242);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0][7], 1);
    EXPECT_EQ(device.nextDue(), 308);
}

// --- faults ---

TEST(Faults, ApplyToTheNextReplyOnly) {
    // Cut removes bytes in front of the final F7: 378 - 10 = 368. A cut of 1000 leaves only F0 and
    // F7. Lengthen adds bytes: 378 + 5 = 383. Delay only moves the due time.
    const struct {
        Fault fault;
        int amount;
        std::size_t size;  // of the faulty reply; 0: none comes
        qint64 due;
    } cases[] = {
        {Fault::Drop, 0, 0, 0},
        {Fault::Cut, 10, 368, 0},
        {Fault::Cut, 1000, 2, 0},  // no more than all between F0 and F7
        {Fault::Lengthen, 5, 383, 0},
        {Fault::Delay, 300, 378, 300},
    };
    for (const auto& c : cases) {
        Device device;
        device.faultNextReply(c.fault, c.amount);
        device.receive(presetRequest(1), 0);
        EXPECT_EQ(device.nextDue(), c.size == 0 ? -1 : c.due);
        const auto faulty = device.takeDue(c.due);
        if (c.size == 0) {
            EXPECT_TRUE(faulty.empty());
        } else {
            ASSERT_EQ(faulty.size(), 1u);
            EXPECT_EQ(faulty[0].size(), c.size);
            EXPECT_EQ(faulty[0].front(), 0xF0);
            EXPECT_EQ(faulty[0].back(), 0xF7);
        }
        // The faulty reply was already taken, so this second request must come back whole and on
        // time.
        const auto next = answer(device, presetRequest(1), 0);
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(next[0], device.memory(1));
    }
}

// With a cut of 100 the reply has 278 bytes. All but its final F7 must match the start of the
// stored dump.
TEST(Faults, CutKeepsTheDataBytesInFront) {
    Device device;
    device.faultNextReply(Fault::Cut, 100);
    const auto out = answer(device, presetRequest(1));
    ASSERT_EQ(out.size(), 1u);
    const Bytes& full = device.memory(1);
    EXPECT_TRUE(std::equal(out[0].begin(), out[0].end() - 1, full.begin()));
}

// The request for empty memory 40 gets no reply and leaves the Drop waiting. The Drop then
// swallows the first identify reply, and only the second identify is answered.
TEST(Faults, EmptyMemoryLeavesTheFaultForTheNextReply) {
    Device device;
    device.faultNextReply(Fault::Drop);
    EXPECT_TRUE(answer(device, presetRequest(40)).empty());
    EXPECT_TRUE(answer(device, identifyRequest()).empty());
    EXPECT_EQ(answer(device, identifyRequest()).size(), 1u);
}

// The 7-byte foreign message takes 2.24 ms on the wire, rounded up to 3. It is sent ahead of the
// reply even when that reply is dropped.
TEST(Faults, SlippedMessageComesJustBeforeTheNextReply) {
    const Bytes foreign{0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0xF7};
    for (bool drop : {false, true}) {
        Device device;
        device.setWireSpeed(true);
        device.slipBeforeNextReply(foreign);
        if (drop) device.faultNextReply(Fault::Drop);
        device.receive(identifyRequest(), 0);
        EXPECT_EQ(device.nextDue(), 3);  // 7 bytes on the wire
        const auto out = device.takeDue(100);
        ASSERT_EQ(out.size(), drop ? 1u : 2u);
        EXPECT_EQ(out[0], foreign);
        if (!drop) {
            EXPECT_EQ(out[1].size(), 22u);
        }
        EXPECT_EQ(answer(device, identifyRequest(), 200).size(), 1u) << "slipped once only";
    }
}

// Faults planned by request number, as the emulator program takes them: requests are the
// identify, preset and screen requests, counted from 1, whether they are answered or not.
TEST(Faults, PlannedByRequestNumber) {
    Device device;
    device.planFault(2, Fault::Drop);
    device.planFault(3, Fault::Cut, 1);  // request 3 asks an empty memory: no reply to cut
    device.planForeignBefore(5);
    device.planFault(5, Fault::Delay, 40);
    device.planFault(6, Fault::Lengthen, 2);
    const struct {
        Bytes request;
        std::vector<std::size_t> sizes;  // of what comes out, in order
    } steps[] = {
        {presetRequest(1), {378}},
        {identifyRequest(), {}},
        {presetRequest(40), {}},
        {write1(0, 1, 65, 30), {}},  // a write is no request
        {presetRequest(2), {378}},
        {screenRequest(), {3688, 3688}},
        {presetRequest(2), {380}},
        {identifyRequest(), {22}},
    };
    qint64 now = 0;
    for (const auto& step : steps) {
        device.receive(step.request, now);
        const auto out = device.takeDue(now + 100);
        std::vector<std::size_t> sizes;
        for (const Bytes& m : out) sizes.push_back(m.size());
        EXPECT_EQ(sizes, step.sizes) << "after request " << device.requestsReceived();
        // Steps lie 1000 ms apart, so nothing from one step can spill into the next step's window.
        now += 1000;
    }
    EXPECT_EQ(device.requestsReceived(), 7);
}

// The foreign message takes the reply's length and follows the SysEx framing. Bytes 1 to 3 carry a
// manufacturer ID other than the device's 00 20 32.
TEST(Faults, ForeignSysExIsAnotherMakersOfTheReplysLength) {
    Device device;
    device.planForeignBefore(1);
    device.planFault(1, Fault::Delay, 30);
    device.receive(presetRequest(1), 0);
    EXPECT_EQ(device.nextDue(), 0) << "the foreign message comes first, the reply 30 ms late";
    const auto foreign = device.takeDue(0);
    ASSERT_EQ(foreign.size(), 1u);
    EXPECT_EQ(foreign[0].size(), 378u);
    EXPECT_TRUE(isWellFormedSysEx(foreign[0]));
    EXPECT_EQ((Bytes{foreign[0].begin() + 1, foreign[0].begin() + 4}), (Bytes{0x41, 0x10, 0x42}));
    EXPECT_EQ(device.takeDue(30), std::vector<Bytes>{device.memory(1)});
}

// --- stored dumps and recall ---

Bytes dumpFor(int slot, const char* name, std::uint8_t function = 0x20) {
    // A fresh device's memory 3 supplies a correctly sized dump and its header. The header then
    // gets device byte 7F, the chosen function and the slot number.
    Device donor;
    Bytes d = donor.memory(3);
    d[4] = 0x7F;
    d[6] = function;
    d[7] = std::uint8_t(slot);
    // The name is padded with spaces and cut to exactly 16 characters.
    const std::string padded = (std::string(name) + std::string(16, ' ')).substr(0, 16);
    std::copy(padded.begin(), padded.end(), d.begin() + 360);
    // The data bytes are filled with (i*7 + slot) % 128, so every slot gets its own pattern and
    // every byte stays below 0x80. For example, with slot 1, byte 8 becomes 57.
    for (int i = 8; i < 360; ++i) d[i] = std::uint8_t((i * 7 + slot) % 128);
    return d;
}

// The dump is sent with device byte 7F, yet it is kept and answered under the device's own ID 2.
// Both function 0x20 and 0x22 store it, into the memory named by byte 7.
TEST(StoredDumps, GoIntoTheMemoryOfByte7AndReadBackUnchanged) {
    for (int slot : {0, 1, 30, 64}) {
        for (std::uint8_t function : {0x20, 0x22}) {
            Device device(2);
            const Bytes sent = dumpFor(slot, "STORED PRESET   ", function);
            device.receive(sent, 0);
            const Bytes& kept = device.memory(slot);
            ASSERT_EQ(kept.size(), 378u);
            EXPECT_TRUE(std::equal(sent.begin() + 8, sent.end(), kept.begin() + 8)) << slot;
            const auto out = answer(device, presetRequest(slot));
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0][4], 2);
            EXPECT_EQ(out[0][7], slot);
            EXPECT_TRUE(std::equal(sent.begin() + 8, sent.end(), out[0].begin() + 8));
        }
    }
}

// These dumps have 377 bytes, 379 bytes, a data byte of 0x80, and slots 65 and 127. None of them
// may fill memory 20 or change the current settings.
TEST(StoredDumps, WrongSizeOrSlotChangesNothing) {
    Bytes tooShort = dumpFor(20, "X");
    tooShort.erase(tooShort.begin() + 100);
    Bytes tooLong = dumpFor(20, "X");
    tooLong.insert(tooLong.begin() + 100, 0x00);
    Bytes badByte = dumpFor(20, "X");
    badByte[200] = 0x80;
    for (const Bytes& d : {tooShort, tooLong, badByte, dumpFor(65, "X"), dumpFor(127, "X")}) {
        Device device;
        device.receive(d, 0);
        EXPECT_TRUE(device.memory(20).empty());
        EXPECT_EQ(device.current(), Device().current());
    }
}

// The recalled settings keep 0 at byte 7 and the device's own ID at byte 4. They take the data
// bytes and the name from the source memory. Program 0 names the current settings, so recalling it
// changes nothing.
TEST(Recall, ProgramChangeOnOwnChannelCopiesTheMemory) {
    const struct {
        int deviceId;
        Bytes message;
        int from;  // -1: nothing changes
    } cases[] = {
        {0, programChange(0, 3), 3},
        {0, Bytes{0xC0, 10, 0x00}, 10},  // three bytes as a MIDI host may send it
        {7, programChange(7, 5), 5},
        {0, programChange(0, 0), -1},    // the current settings themselves
        {0, programChange(1, 3), -1},    // another channel
        {7, programChange(0, 3), -1},
        {0, programChange(0, 20), -1},   // empty memory
        {0, programChange(0, 65), -1},
        {0, Bytes{0xB0, 0x03}, -1},      // a control change
        {0, Bytes{0xC0}, -1},
        {0, Bytes{0xC0, 0x83}, -1},
        {20, programChange(4, 3), -1},  // an ID beyond the MIDI channels hears no recall
    };
    for (const auto& c : cases) {
        Device device(c.deviceId);
        const Bytes before = device.current();
        device.receive(c.message, 0);
        if (c.from < 0) {
            EXPECT_EQ(device.current(), before) << c.deviceId << " " << int(c.message[0]);
            continue;
        }
        const Bytes& now = device.current();
        const Bytes& source = device.memory(c.from);
        EXPECT_EQ(now[7], 0);
        EXPECT_EQ(now[4], c.deviceId);
        EXPECT_TRUE(std::equal(source.begin() + 8, source.end(), now.begin() + 8));
        EXPECT_EQ(nameOf(now), nameOf(source));
    }
}

// Recall copies the memory. The GEQ write at offset 3 then changes only current byte 13 and leaves
// memory 33 as it was.
TEST(Recall, StoredDumpCanBeRecalledAndWrittenOver) {
    Device device;
    device.receive(dumpFor(33, "MINE"), 0);
    device.receive(programChange(0, 33), 0);
    EXPECT_EQ(nameOf(device.current()), "MINE            ");
    device.receive(write1(0, 1, 3, 17), 0);
    EXPECT_EQ(device.current()[13], 17);
    EXPECT_NE(device.memory(33)[13], 17) << "the write changes the current settings only";
}

// --- what is ignored ---

TEST(Ignored, MalformedForeignAndOutOfRangeMessages) {
    // Each message must leave the device exactly as a fresh one: nothing queued, the same
    // memories, and screen module and page still 0.
    const Bytes ignored[] = {
        {},
        {0xF7},
        {0x00, 0x20},
        {0xF0, 0x00, 0x20, 0x33, 0x7F, 0x12, 0x01, 0xF7},  // other manufacturer
        {0xF0, 0x00, 0x21, 0x32, 0x7F, 0x12, 0x01, 0xF7},
        {0xF0, 0x00, 0x20, 0x32, 0x7F, 0x13, 0x01, 0xF7},  // other model
        {0xF0, 0x00, 0x20, 0x32, 0x7F, 0x12, 0x01},        // no F7
        {0xF0, 0x00, 0x20, 0x32, 0x7F, 0x12, 0x01, 0x00, 0xF7},
        {0xF0, 0x00, 0x20, 0x32, 0xFF, 0x12, 0x01, 0xF7},  // a byte of 80 hex or more
        {0xF0, 0x00, 0x20, 0x32, 0x7F, 0x12, 0xF7},
        {0xF0, 0xF7},
        sysex(0x7F, {0x60}),                           // preset request without number
        sysex(0x7F, {0x60, 1, 2}),
        sysex(0x00, {0x76, 0}),
        sysex(0x7F, {0x22, 0, 1, 3, 1}),               // write without its value
        sysex(0x7F, {0x22, 0, 1, 3, 3, 1, 2, 3}),      // three values
        sysex(0x7F, {0x22, 0, 1, 3, 2, 20}),           // count 2, one value
        sysex(0x7F, {0x22, 0, 1, 3, 1, 20, 5}),        // count 1, two values
        sysex(0x7F, {0x22, 127, 1, 0, 1, 10}),         // screen switch to module 10
        sysex(0x7F, {0x22, 127, 1, 0, 1, 13}),
        sysex(0x7F, {0x22, 127, 1, 5, 1, 3}),          // screen switch at another offset
        sysex(0x7F, {0x22, 12, 1, 127, 1, 2}),         // stream switch other than 0 or 1
        sysex(0x7F, {0x22, 10, 1, 0, 1, 2}),           // page of module 10
        sysex(0x7F, {0x10}),                           // unknown function
        {0x90, 0x40, 0x7F},                            // note on
        {0xC0, 0x03, 0x00, 0x00},                      // too long for a short message
        {0x40, 0x03},                                  // no status byte
    };
    for (const Bytes& m : ignored) {
        Device device;
        device.receive(m, 0);
        EXPECT_TRUE(device.takeDue(5000).empty()) << m.size();
        EXPECT_EQ(device.nextDue(), -1);
        // Comparing with a newly built Device works because the start state is the same for every
        // device.
        for (int slot = 0; slot < Device::kSlots; ++slot)
            ASSERT_EQ(device.memory(slot), Device().memory(slot)) << slot;
        EXPECT_EQ(device.screenModule(), 0);
        EXPECT_EQ(device.screenPage(), 0);
        EXPECT_EQ(device.received().back(), m) << "every message is recorded";
    }
}

TEST(Ignored, AnyByteSequenceLeavesAWorkingDevice) {
    // The fixed seed gives the same byte sequence on every run.
    std::mt19937 random(2496);
    Device device;
    qint64 now = 0;
    for (int i = 0; i < 20000; ++i) {
        Bytes m(random() % 24);
        for (auto& b : m) b = std::uint8_t(random());
        // Every third non-empty message gets the device's header and a final F7, and its inner
        // bytes are masked to 7 bits. It then passes the framing checks and reaches the function
        // decoding.
        if (i % 3 == 0 && !m.empty()) {  // our header in front reaches the deeper paths
            m.insert(m.begin(), {0xF0, 0x00, 0x20, 0x32, 0x7F, 0x12});
            m.back() = 0xF7;
            // Starting at k = 1 keeps F0, and k + 1 < size leaves out the final F7.
            for (std::size_t k = 1; k + 1 < m.size(); ++k) m[k] &= 0x7F;
        }
        device.receive(m, now);
        now += random() % 40;
        for (const Bytes& out : device.takeDue(now)) ASSERT_TRUE(isWellFormedSysEx(out));
        ASSERT_EQ(device.current().size(), 378u);
    }
    // The stream switches on modules 12 and 9 are set to 0, and everything queued is drained. The
    // one identify request afterwards should then be the only message due.
    device.receive(streamSwitch(12, 0), now);
    device.receive(streamSwitch(9, 0), now);
    device.takeDue(now + 100'000);
    EXPECT_EQ(answer(device, identifyRequest(), now + 100'000).size(), 1u);
}

// --- the start state ---

TEST(StartState, IsDocumentedAndTheSameForEveryDevice) {
    // Dump bytes 13 to 74 hold the 31 left and 31 right GEQ bands interleaved. Bytes 322 and 323
    // hold the right delay: 322*128 + 323 = 500.
    Device device(4);
    const Bytes& current = device.current();
    EXPECT_EQ(current[359], 1) << "stereo link";
    std::set<int> geqCodes;
    for (int i = 0; i < 62; ++i) geqCodes.insert(current[13 + i]);
    EXPECT_GT(geqCodes.size(), 3u) << "varied, not all neutral";
    EXPECT_EQ(current[262], 100);  // asymmetry +10
    EXPECT_EQ(current[322] * 128 + current[323], 500);

    std::set<std::string> names;
    int protectedCount = 0;
    for (int slot = 0; slot < Device::kSlots; ++slot) {
        const Bytes& d = device.memory(slot);
        // Only memories 0 to 10 are filled at start. Every memory above 10 must be empty.
        if (slot > 10) {
            EXPECT_TRUE(d.empty()) << slot;
            continue;
        }
        ASSERT_EQ(d.size(), 378u) << slot;
        EXPECT_TRUE(isWellFormedSysEx(d));
        EXPECT_EQ(d[4], 4);
        EXPECT_EQ(d[7], slot);
        EXPECT_NE(nameOf(d), std::string(16, ' '));
        names.insert(nameOf(d));
        // Byte 376 is 1 or 2 in every filled memory. Exactly two memories above 0 have 2.
        EXPECT_TRUE(d[376] == 1 || d[376] == 2);
        if (slot > 0 && d[376] == 2) ++protectedCount;
        EXPECT_EQ(d, Device(4).memory(slot)) << "deterministic";
    }
    EXPECT_EQ(names.size(), 11u);
    EXPECT_EQ(protectedCount, 2);
    EXPECT_EQ(nameOf(device.memory(1)), "FLAT            ");
    // In FLAT, bytes 13 to 76 cover the 62 GEQ bands plus the left and right gains at 75 and 76,
    // all set to 30.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(device.memory(1)[13 + i], 30) << i;
    EXPECT_EQ(device.memory(5)[359], 0) << "one preset in dual mono";
}

// A 10-byte dump, a clear of memory 0 and a store into slot 70 must all leave the current settings
// whole. Clearing memory 3 empties it, so its preset request goes unanswered.
TEST(StartState, TestSettersKeepTheCurrentSettingsWhole) {
    Device device;
    const Bytes before = device.current();
    device.setMemory(0, Bytes(10, 0));
    device.clearMemory(0);
    device.setMemory(70, before);
    EXPECT_EQ(device.current(), before);
    EXPECT_TRUE(device.memory(-1).empty());
    device.clearMemory(3);
    EXPECT_TRUE(device.memory(3).empty());
    EXPECT_TRUE(answer(device, presetRequest(3)).empty());
}

}  // namespace
