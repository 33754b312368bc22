// The device link against the emulated device in process, on the virtual clock.

#include "link/protocol/messages.h"
#include "link/protocol/sysextext.h"
#include "support/rig.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

namespace veltrana::test {
namespace {

using Fault = emulator::Device::Fault;

struct WriteCase {
    int module, selector, offset, len, value;
    const char* expected;
};

class WriteSettingTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteSettingTest, SendsTheMessagePausedAndShowsIt) {
    Rig rig;
    const WriteCase c = GetParam();
    const qint64 before = rig.clock.now();
    rig.link.WriteSettingToDEQ(0, c.module, c.selector, c.offset, c.len, c.value);
    ASSERT_EQ(rig.sent(), QStringList{QString::fromLatin1(c.expected)});
    EXPECT_EQ(rig.view.sysxText, QString::fromLatin1(c.expected));
    EXPECT_EQ(rig.host.sentTimes().front() - before, 50) << "the message waits 50 ms";
    // The device got exactly these bytes.
    ASSERT_EQ(rig.device().received().size(), 1u);
    EXPECT_EQ(toSysExText(rig.device().received().front()), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, WriteSettingTest,
    ::testing::Values(WriteCase{0, 1, 65, 1, 40, "F0 00 20 32 7F 12 22 00 01 41 01 28 F7"},
                      WriteCase{5, 0, 11, 2, 15000, "F0 00 20 32 00 12 22 05 00 0B 02 75 18 F7"},
                      WriteCase{5, 0, 11, 2, 20000, "F0 00 20 32 00 12 22 05 00 0B 02 7F 7F F7"},
                      WriteCase{5, 0, 11, 2, 5, "F0 00 20 32 00 12 22 05 00 0B 02 00 05 F7"},
                      WriteCase{128, 1, 0, 1, 3, "F0 00 20 32 7F 12 22 7F 01 00 01 03 F7"}));

TEST(WriteSetting, ScreenSwitchFollowsThePreventSwitchingOption) {
    Rig rig;
    rig.link.WriteSettingToDEQ(0, 127, 1, 0, 1, 4);
    EXPECT_EQ(rig.sent().size(), 1);

    rig.settings.SaveSetting("IO", "DEQSwitching", "1");
    rig.clearSent();
    const qint64 slept = rig.clock.sleptMs();
    rig.link.WriteSettingToDEQ(0, 127, 1, 0, 1, 4);
    EXPECT_TRUE(rig.sent().isEmpty());
    EXPECT_EQ(rig.clock.sleptMs(), slept) << "a dropped switch does not pause";

    rig.link.WriteSettingToDEQ(0, 128, 1, 0, 1, 4);
    EXPECT_EQ(rig.sent(), QStringList{"F0 00 20 32 7F 12 22 7F 01 00 01 04 F7"});
}

TEST(WriteSetting, RefusesWhatTheMessageCannotCarry) {
    Rig rig;
    rig.link.WriteSettingToDEQ(0, 0, 1, 65, 1, 128);   // one value above 127
    rig.link.WriteSettingToDEQ(0, 0, 1, 200, 1, 1);    // offset above 127
    rig.link.WriteSettingToDEQ(0, 0, 1, 65, 3, 1);     // no such length
    rig.link.WriteSettingToDEQ(0, 0, 1, 65, 2, -1);    // negative value
    EXPECT_TRUE(rig.sent().isEmpty());
}

TEST(WriteSetting, AWriteShowsInTheNextRead) {
    Rig rig;
    rig.lookup();
    rig.link.writeSetting(0, 65, 1, 40);    // GEQ left gain
    rig.link.writeSetting(5, 11, 2, 15000);  // left delay
    ASSERT_TRUE(rig.link.GetSettingsFromDEQ());
    EXPECT_EQ(rig.link.ImageValue(75), 40);
    EXPECT_EQ(rig.link.SettingsImage[320], "75");
    EXPECT_EQ(rig.link.SettingsImage[321], "18");
}

TEST(Identify, AcceptsExactlyTwentyTwoBytes) {
    struct Case {
        Fault fault;
        bool found;
    } cases[] = {{Fault::None, true}, {Fault::Cut, false}, {Fault::Lengthen, false},
                 {Fault::Drop, false}};
    for (const Case& c : cases) {
        Rig rig(7);
        rig.device().faultNextReply(c.fault, 1);
        const QString identity = rig.link.GetIdentifier();
        EXPECT_EQ(rig.link.DeviceFound, c.found) << int(c.fault);
        if (c.found) {
            EXPECT_EQ(identity.size(), 14);
            EXPECT_EQ(identity, QString::fromLatin1(emulator::Device::kIdentity));
            EXPECT_EQ(rig.link.DeviceId, 7);
            EXPECT_TRUE(rig.view.log.startsWith("IDENT:F0 "));
        } else {
            EXPECT_EQ(identity, "No DEQ2496 found.");
            EXPECT_EQ(rig.link.DeviceId, 99);
        }
    }
}

TEST(SettingsRead, FillsTheImageInAllItsForms) {
    Rig rig(3);
    rig.lookup();
    const auto& dump = rig.device().current();
    for (int i = 0; i < DeviceLink::kDumpSize; ++i) {
        ASSERT_EQ(rig.link.SettingsBytes[i], dump[i]) << i;
        ASSERT_EQ(rig.link.ImageByte(i), dump[i]) << i;
    }
    EXPECT_EQ(rig.link.SettingsHexText, toSysExText(dump, true));
    EXPECT_EQ(rig.link.SettingsCount, 378);
    EXPECT_EQ(rig.link.ChannelModeCode, "01");
    EXPECT_EQ(rig.link.ImageByte(359), 1);
    EXPECT_EQ(rig.link.ImageValue(4), rig.link.DeviceId);
    EXPECT_EQ(rig.view.textDeviceId, "ID: 3");
}

// A view that runs a step before a given attempt of the settings read.
class AttemptView : public RecordingView {
public:
    std::function<void(int)> onAttempt;
    void setLabelRetry(const QString& t) override {
        RecordingView::setLabelRetry(t);
        if (onAttempt) onAttempt(t.toInt());
    }
};

TEST(SettingsRead, SixFailuresEndTheProgramAndASixthSuccessDoesNot) {
    for (bool answerAtSixth : {false, true}) {
        Rig rig;
        AttemptView view;
        rig.link.setView(&view);
        for (int attempt = 1; attempt <= (answerAtSixth ? 5 : 6); ++attempt)
            rig.device().planFault(attempt, Fault::Drop);  // attempt k is request k
        if (answerAtSixth) {
            EXPECT_TRUE(rig.link.GetSettingsFromDEQ());
            EXPECT_EQ(view.labelRetry, "6");
            EXPECT_TRUE(rig.dialogs.messages.empty());
        } else {
            EXPECT_THROW(rig.link.GetSettingsFromDEQ(), ProgramEnded);
            ASSERT_EQ(rig.dialogs.messages.size(), 1u);
            EXPECT_EQ(rig.dialogs.messages[0].text,
                      "Error while reading settings. Check MIDI-OX Settings and start again.");
            EXPECT_EQ(rig.dialogs.messages[0].icon, MsgIcon::Critical);
            EXPECT_EQ(view.endedWith, 1);
        }
        EXPECT_EQ(rig.device().requestsReceived(), 6) << "six dump requests, nothing between";
    }
}

// A device that stops answering altogether: the settings read ends the program in the time
// six attempts take, also when it must first get back in step (then the identify requests
// that would bring it back are asked in that time, and no dump request at all).
TEST(SettingsRead, ASilentDeviceEndsTheProgramWithinTwoSeconds) {
    for (const bool inStep : {true, false}) {
        Rig rig;
        AttemptView view;
        rig.link.setView(&view);
        rig.device().setWireSpeed(true);
        if (!inStep) {
            rig.device().planFault(1, Fault::Drop);
            EXPECT_EQ(rig.link.readPreset(1).outcome, DeviceLink::Outcome::NoReply);
            rig.clearSent();
        }
        for (int request = 1; request <= 40; ++request) rig.device().planFault(request, Fault::Drop);
        const qint64 start = rig.clock.now();
        EXPECT_THROW(rig.link.GetSettingsFromDEQ(), ProgramEnded);
        EXPECT_LE(rig.clock.now() - start, 6 * 300) << inStep;
        if (inStep) {
            EXPECT_EQ(view.labelRetry, "6");
            EXPECT_EQ(rig.sent(), QStringList(6, "F0 00 20 32 7F 12 60 00 F7"));
        } else {
            EXPECT_EQ(view.labelRetry, "1");
            // Asked twice in the time of each attempt.
            EXPECT_EQ(rig.sent(), QStringList(12, "F0 00 20 32 7F 12 01 F7"));
        }
        ASSERT_EQ(rig.dialogs.messages.size(), 1u);
        EXPECT_EQ(rig.dialogs.messages[0].text,
                  "Error while reading settings. Check MIDI-OX Settings and start again.");
    }
}

// Lost messages at wire speed, by the device's request numbers: each costs one attempt at
// the most, the identify requests that bring the link back in step cost none, and the
// settings are read while attempts remain.
TEST(SettingsRead, EachLostMessageCostsOneAttemptAtTheMost) {
    const struct Case {
        const char* what;
        bool inStep;          // at the start; else memory 1's dump (request 1) was lost before
        std::vector<int> lost;
        const char* readAt;  // the attempt that reads the settings
    } cases[] = {
        {"the dump", true, {1}, "2"},
        {"the dump twice", true, {1, 2}, "3"},
        {"the dump five times", true, {1, 2, 3, 4, 5}, "6"},
        {"every second message", true, {1, 3, 5, 7}, "2"},
        {"the identify that brings the link back", false, {1, 2}, "1"},
        {"the identify, then the dump", false, {1, 2, 4}, "2"},
        {"the identify once, then the dump three times", false, {1, 2, 4, 5, 6}, "4"},
    };
    for (const Case& c : cases) {
        Rig rig;
        AttemptView view;
        rig.link.setView(&view);
        rig.device().setWireSpeed(true);
        for (int request : c.lost) rig.device().planFault(request, Fault::Drop);
        if (!c.inStep) {
            EXPECT_EQ(rig.link.readPreset(1).outcome, DeviceLink::Outcome::NoReply);
        }
        EXPECT_NO_THROW(EXPECT_TRUE(rig.link.GetSettingsFromDEQ())) << c.what;
        EXPECT_EQ(view.labelRetry, c.readAt) << c.what;
        EXPECT_TRUE(rig.link.SettingsHexText == toSysExText(rig.device().current(), true)) << c.what;
        EXPECT_TRUE(rig.dialogs.messages.empty()) << c.what;
    }
}

TEST(SettingsRead, KeepsThePreviousImageUntilANewDumpIsComplete) {
    Rig rig;
    AttemptView view;
    rig.link.setView(&view);
    rig.lookup();
    const QString before = rig.link.SettingsHexText;
    rig.device().faultNextReply(Fault::Cut, 10);
    QStringList seen;
    view.onAttempt = [&](int attempt) {
        if (attempt > 0) seen << rig.link.SettingsImage[0] + rig.link.SettingsImage[359];
    };
    ASSERT_TRUE(rig.link.GetSettingsFromDEQ());
    EXPECT_EQ(seen, (QStringList{"F001", "F001"})) << "the cut reply fails attempt 1 only";
    EXPECT_EQ(rig.link.SettingsHexText, before);
}

TEST(PresetRead, WholeDumpMustArriveWithinTheReplyWindow) {
    struct Case {
        bool wireSpeed;
        int delay;
        bool arrives;
    } cases[] = {{true, 0, true}, {true, 70, true}, {true, 90, false}, {false, 250, false}};
    for (const Case& c : cases) {
        Rig rig;
        rig.device().setWireSpeed(c.wireSpeed);
        rig.device().setReplyDelay(c.delay);
        const auto bytes = rig.link.DEQReadPreset(1);
        EXPECT_EQ(bytes[0] == 0xF0, c.arrives) << c.wireSpeed << " " << c.delay;
        EXPECT_EQ(bytes.size(), 378u);
        if (c.arrives) {
            EXPECT_EQ(bytes, rig.device().memory(1));
        }
    }
}

TEST(PresetRead, EmptyMemoryGivesZeros) {
    Rig rig;
    const auto bytes = rig.link.DEQReadPreset(64);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(378, 0));
    EXPECT_EQ(rig.sent(), QStringList{"F0 00 20 32 7F 12 60 40 F7"});
}

// What else arrives after a request: the device maker's messages are collected with the
// reply and judged with it by their length; another maker's, and the device's level and
// analyser frames, are dropped and end nothing.
TEST(ReplyWait, OnlyTheDeviceMakersInputCountsAfterTheRequest) {
    const emulator::Bytes levelFrame{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x26,
                                     0x00, 0x00, 0x40, 0x00, 0x30, 0xF7};
    const struct Case {
        const char* what;
        emulator::Bytes before;  // arrives just before the reply
        bool replyToo;           // else the reply is dropped
        bool read;
    } cases[] = {
        {"a level frame of the device", levelFrame, true, true},
        {"another maker's short SysEx", emulator::Device::foreignSysEx(12), true, true},
        {"another maker's SysEx of the reply's length", {}, true, true},
        {"another maker's SysEx of the reply's length alone", {}, false, false},
    };
    enum Request { Identify, Preset, Screen };
    for (const Case& c : cases) {
        for (Request request : {Identify, Preset, Screen}) {
            Rig rig;
            const std::size_t length = request == Identify ? 22 : request == Preset ? 378 : 3688;
            rig.device().slipBeforeNextReply(
                c.before.empty() ? emulator::Device::foreignSysEx(length) : c.before);
            if (!c.replyToo) rig.device().faultNextReply(Fault::Drop);
            bool read = false;
            switch (request) {
                case Identify:
                    rig.link.GetIdentifier();
                    read = rig.link.DeviceFound && rig.link.DeviceId == 0;
                    break;
                case Preset:
                    read = rig.link.DEQReadPreset(1) == rig.device().memory(1);
                    break;
                case Screen:
                    read = rig.link.DEQReadScreen()[0] == 0xF0;
                    break;
            }
            EXPECT_EQ(read, c.read) << c.what << ", request " << request;
        }
    }
}

// Input that arrived before the request is dropped once the pause before it is over: a reply
// that missed its window never answers the next request.
TEST(ReplyWait, ALateReplyIsNeverTakenForTheNextRequest) {
    const struct Case {
        const char* what;
        int lateOnce;   // ms, the first reply only
        int lateEvery;  // ms, every reply
        std::vector<bool> read;  // memories 1, 2, 3
    } cases[] = {
        {"first reply 250 ms late", 250, 0, {false, true, true}},
        {"first reply 290 ms late", 290, 0, {false, true, true}},
        {"every reply 211 ms late", 0, 211, {false, false, false}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.device().setReplyDelay(c.lateEvery);
        if (c.lateOnce) rig.device().faultNextReply(Fault::Delay, c.lateOnce);
        for (int slot = 1; slot <= 3; ++slot) {
            const auto bytes = rig.link.DEQReadPreset(slot);
            const bool read = bytes[0] != 0;
            EXPECT_EQ(read, c.read[slot - 1]) << c.what << ", memory " << slot;
            if (read) {
                EXPECT_TRUE(bytes == rig.device().memory(slot))
                    << c.what << ": memory " << slot << " holds the dump of memory " << int(bytes[7]);
            }
        }
    }
}

// On a line at MIDI speed the device answers in order: a reply that misses its window arrives
// after the next request has gone out, and every reply behind it is late too. Reads of
// memories 1 to 6 with the reply to memory 2 late by `late` ms: memory 2 is lost at the most,
// every other memory holds its own dump, whether or not the device says in byte 7 which
// memory a dump comes from.
TEST(ReplyWait, ALateReplyAtWireSpeedCostsAtMostItsOwnRead) {
    for (const bool echo : {true, false}) {
        for (const int late : {150, 250, 450, 2000, 10000}) {
            Rig rig;
            rig.device().setWireSpeed(true);
            rig.device().setEchoSlot(echo);
            rig.device().planFault(2, Fault::Delay, late);  // request 2: memory 2
            for (int slot = 1; slot <= 6; ++slot) {
                const std::string what = "echo " + std::to_string(echo) + ", reply to memory 2 " +
                                         std::to_string(late) + " ms late, memory " +
                                         std::to_string(slot);
                const DeviceLink::PresetRead read = rig.link.readPreset(slot);
                if (slot == 2) {
                    EXPECT_EQ(read.outcome, DeviceLink::Outcome::NoReply) << what;
                    EXPECT_EQ(read.bytes[0], 0) << what;
                    continue;
                }
                ASSERT_EQ(read.outcome, DeviceLink::Outcome::Answered) << what;
                Bytes own = rig.device().memory(slot);
                if (!echo) own[7] = 0;
                EXPECT_TRUE(read.bytes == own)
                    << what << " holds the dump of memory " << int(read.bytes[360]);
            }
        }
    }
}

// A reply later than the silence bound: the link stops asking (only identify requests are
// sent, one a second) rather than take it for another request; once the device answers
// again, reads are in step.
TEST(ReplyWait, AReplyLaterThanTheSilenceBoundIsNeverTaken) {
    Rig rig;
    rig.device().setWireSpeed(true);
    rig.device().planFault(1, Fault::Delay, DeviceLink::kSilenceMs + 3000);
    EXPECT_EQ(rig.link.readPreset(1).outcome, DeviceLink::Outcome::NoReply);
    rig.clearSent();
    const qint64 start = rig.clock.now();
    EXPECT_EQ(rig.link.readPreset(2).outcome, DeviceLink::Outcome::Silent);
    EXPECT_EQ(rig.clock.now() - start, DeviceLink::kSilenceMs);
    EXPECT_EQ(rig.sent().size(), DeviceLink::kSilenceMs / DeviceLink::kResendMs);
    for (const QString& sent : rig.sent()) EXPECT_EQ(sent, "F0 00 20 32 7F 12 01 F7");
    EXPECT_FALSE(rig.link.inStep());
    // The late dump and the identify replies behind it have come meanwhile.
    rig.clock.advance(5000);
    const DeviceLink::PresetRead read = rig.link.readPreset(3);
    ASSERT_EQ(read.outcome, DeviceLink::Outcome::Answered);
    EXPECT_TRUE(read.bytes == rig.device().memory(3));
    EXPECT_TRUE(rig.link.inStep());
}

// Lost and late messages at wire speed, by the device's request numbers, in reads of
// memories 1 to 6 (memory 1 is request 1): a lost identify request is asked again, so each
// read loses at most its own reply, and a device that answers is never taken as silent.
TEST(ReplyWait, LostMessagesCostAtMostTheirOwnRead) {
    const struct Case {
        const char* what;
        std::vector<int> lost;
        std::vector<std::pair<int, int>> late;  // request, ms
        std::set<int> unread;                   // memories
    } cases[] = {
        {"memory 2's dump and the identify after it", {2, 3}, {}, {2}},
        {"memory 2's dump and the identify twice", {2, 3, 4}, {}, {2}},
        {"every second message from memory 2's dump", {2, 4, 6, 8}, {}, {2, 3, 4, 5}},
        {"memory 2's dump, the identify after it 2 s late", {2}, {{3, 2000}}, {2}},
        {"memory 2's dump 2 s late, the identify after it lost", {3}, {{2, 2000}}, {2}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.device().setWireSpeed(true);
        rig.device().setEchoSlot(false);
        for (int request : c.lost) rig.device().planFault(request, Fault::Drop);
        for (const auto& [request, ms] : c.late) rig.device().planFault(request, Fault::Delay, ms);
        for (int slot = 1; slot <= 6; ++slot) {
            const DeviceLink::PresetRead read = rig.link.readPreset(slot);
            if (c.unread.count(slot)) {
                EXPECT_EQ(read.outcome, DeviceLink::Outcome::NoReply) << c.what << ", memory " << slot;
                continue;
            }
            ASSERT_EQ(read.outcome, DeviceLink::Outcome::Answered) << c.what << ", memory " << slot;
            Bytes own = rig.device().memory(slot);
            own[7] = 0;
            EXPECT_TRUE(read.bytes == own)
                << c.what << ": memory " << slot << " holds " << std::string(read.bytes.begin() + 360, read.bytes.begin() + 376);
        }
    }
}

// One lost identify answer costs about one resend, once, wherever it falls: reads of the
// empty memories 11 to 50 (each leaves the link out of step, so each later one first asks for
// the identity, as request 2, 4, 6, ...) take at most two resends longer than without the
// loss. An answer booked against the lost request would instead cost a resend at every later
// memory. (Until kSilenceMs have passed or a reply came, the link cannot tell a lost answer
// from a late one, so each later memory asks one identify request more: a round trip of some
// 10 ms on the line.)
TEST(ReplyWait, ALostIdentifyAnswerCostsAboutOneResendOnce) {
    const auto readEmpties = [](int lostRequest) {
        Rig rig;
        rig.device().setWireSpeed(true);
        if (lostRequest) rig.device().planFault(lostRequest, Fault::Drop);
        const qint64 start = rig.clock.now();
        for (int slot = 11; slot <= 50; ++slot)
            EXPECT_EQ(rig.link.readPreset(slot).outcome, DeviceLink::Outcome::NoReply) << slot;
        return rig.clock.now() - start;
    };
    const qint64 clean = readEmpties(0);
    for (const int lost : {2, 4, 20, 36}) {
        const qint64 took = readEmpties(lost);
        EXPECT_GE(took - clean, DeviceLink::kResendMs / 2) << "request " << lost;
        EXPECT_LE(took - clean, 2 * DeviceLink::kResendMs) << "request " << lost;
    }
}

// A SysEx typed in the monitor: one that may draw a reply takes the link out of step, so the
// next request first brings it back and gets its own reply. The screen (1.2 s on the line)
// holds the identify answer back for 1.2 s; getting back costs no settings attempt.
TEST(TypedSysEx, ARequestTypedBeforeAReadLeavesTheReadItsOwnReply) {
    const struct Case {
        const char* what;
        Bytes typed;
        bool inStep;
    } cases[] = {
        {"a preset request", PresetRequest(5), false},
        {"a screen request", ScreenRequest(), false},
        {"a request the link does not know", {0xF0, 0x00, 0x20, 0x32, 0x7F, 0x12, 0x50, 0xF7}, false},
        {"an identify request", IdentifyRequest(), true},
        {"a setting write", SettingWrite(0, 1, 65, 1, 40), true},
        {"another maker's SysEx", emulator::Device::foreignSysEx(12), true},
    };
    for (const Case& c : cases) {
        for (const bool settings : {false, true}) {
            Rig rig;
            rig.lookup();
            rig.device().setWireSpeed(true);
            rig.device().setEchoSlot(false);
            rig.clearSent();
            rig.link.sendTyped(c.typed);
            EXPECT_EQ(rig.sent(), QStringList{toSysExText(c.typed)}) << c.what;
            EXPECT_EQ(rig.link.inStep(), c.inStep) << c.what;
            if (settings) {
                ASSERT_TRUE(rig.link.GetSettingsFromDEQ()) << c.what;
                EXPECT_EQ(rig.view.labelRetry, "1") << c.what << ": getting back is no attempt";
                Bytes own = rig.device().current();
                own[7] = 0;
                EXPECT_EQ(rig.link.SettingsHexText, toSysExText(own, true)) << c.what;
            } else {
                Bytes own = rig.device().memory(1);
                own[7] = 0;
                EXPECT_TRUE(rig.link.DEQReadPreset(1) == own) << c.what;
            }
        }
    }
}

// A request typed while a read waits goes out when the wait ends: memory 1's dump is lost,
// and the typed request's reply is not taken for it.
TEST(TypedSysEx, ARequestTypedDuringAWaitGoesOutAfterIt) {
    Rig rig;
    rig.device().setWireSpeed(true);
    rig.device().setEchoSlot(false);
    rig.device().planFault(1, Fault::Drop);
    bool typed = false;
    const auto timer = rig.clock.startTimer(120, [&] {  // inside memory 1's wait
        if (!std::exchange(typed, true)) rig.link.sendTyped(PresetRequest(5));
    });
    EXPECT_EQ(rig.link.readPreset(1).outcome, DeviceLink::Outcome::NoReply);
    rig.clock.stopTimer(timer);
    ASSERT_TRUE(typed);
    EXPECT_EQ(rig.sent(), (QStringList{"F0 00 20 32 7F 12 60 01 F7", "F0 00 20 32 7F 12 60 05 F7"}));
    EXPECT_FALSE(rig.link.inStep());
    Bytes own = rig.device().memory(2);
    own[7] = 0;
    EXPECT_TRUE(rig.link.DEQReadPreset(2) == own);
}

// A level or analyser stream runs, whatever started it, at the fastest rate the line carries:
// every read still succeeds at its first attempt, also with replies that leave the device
// 60 ms late and then wait behind frames on the line, and the monitor logs the frames the
// waits passed over.
class RunningStreams : public ::testing::TestWithParam<int> {};

TEST_P(RunningStreams, NeverFailARead) {
    class LoggingView : public RecordingView {
    public:
        void logSysEx(const QString& text) override { logged << text; }
        QStringList logged;
    };
    Rig rig;
    rig.lookup();
    LoggingView view;
    rig.link.setView(&view);
    rig.device().setWireSpeed(true);
    rig.device().setReplyDelay(GetParam());
    rig.device().setStreamRate(emulator::Device::kMaxStreamRate);
    rig.link.streamSwitch(12, true);
    rig.link.streamSwitch(9, true);
    rig.clock.advance(50);
    const int before = rig.device().requestsReceived();

    ASSERT_TRUE(rig.link.GetSettingsFromDEQ());
    EXPECT_EQ(view.labelRetry, "1");
    EXPECT_TRUE(rig.link.DEQReadPreset(3) == rig.device().memory(3));
    EXPECT_EQ(rig.link.DEQReadScreen()[0], 0xF0);
    EXPECT_TRUE(rig.dialogs.messages.empty());
    EXPECT_EQ(rig.device().requestsReceived() - before, 3) << "one request each";
    EXPECT_TRUE(rig.device().levelStreamOn() && rig.device().rtaStreamOn());
    ASSERT_FALSE(view.logged.isEmpty());
    for (const QString& text : view.logged) {
        const auto bytes = fromSysExText(text);
        ASSERT_TRUE(bytes && bytes->size() > 6) << text.toStdString();
        EXPECT_TRUE((*bytes)[6] == 0x26 || (*bytes)[6] == 0x29) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(ReplyDelay, RunningStreams, ::testing::Values(0, 60));

// A window's off switch: runs `onClick` when the link clicks it.
struct OffSwitch : QObject, StreamOffSwitch {
    std::function<void()> onClick;
    void clickOff() override { onClick(); }
};

TEST(PresetRead, ClicksTheStreamOffButtonsBeforeTheRequest) {
    Rig rig;
    OffSwitch vuOff, rtaOff;
    QStringList order;
    vuOff.onClick = [&] { order << "vu" + QString::number(rig.sent().size()); };
    rtaOff.onClick = [&] { order << "rta" + QString::number(rig.sent().size()); };
    rig.link.VuOffButtonHandle = &vuOff;
    rig.link.RtaOffButtonHandle = &rtaOff;
    rig.link.DEQReadPreset(0);
    EXPECT_EQ(order, (QStringList{"vu0", "rta0"}));
}

TEST(PresetRead, ARequestDuringAWaitFailsAtOnceAndLeavesTheRunningOneAlone) {
    Rig rig;
    rig.device().setReplyDelay(50);  // the outer request goes out at 100 ms, its reply at 150
    std::vector<std::uint8_t> nested;
    // A window timer that fires while the outer read waits and starts a read of its own.
    const auto timer = rig.clock.startTimer(120, [&] {
        if (nested.empty()) nested = rig.link.DEQReadPreset(2);
    });
    const auto outer = rig.link.DEQReadPreset(1);
    rig.clock.stopTimer(timer);
    ASSERT_EQ(nested.size(), 378u);
    EXPECT_EQ(nested[0], 0);
    EXPECT_EQ(outer, rig.device().memory(1));
    EXPECT_EQ(rig.link.GetIdentifier(), "No DEQ2496 found.") << "not waiting: a real request";
}

TEST(ScreenRead, ReturnsTheDumpOrZerosWithAMessage) {
    Rig rig;
    auto bytes = rig.link.DEQReadScreen();
    ASSERT_EQ(bytes.size(), 3688u);
    EXPECT_EQ(bytes[0], 0xF0);
    EXPECT_TRUE(rig.dialogs.messages.empty());

    rig.device().faultNextReply(Fault::Cut, 1);
    bytes = rig.link.DEQReadScreen();
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(3688, 0));
    ASSERT_EQ(rig.dialogs.messages.size(), 1u);
    EXPECT_EQ(rig.dialogs.messages[0].text,
              "Error while reading Screen. Check MIDI-OX Settings and start again.");
}

// A screen that comes later than its 3 s window is never shown as the next capture.
TEST(ScreenRead, ALateScreenIsNotTheNextCapture) {
    Rig rig;
    rig.device().setWireSpeed(true);
    rig.link.screenSwitchAlways(1);  // the PEQ display
    rig.device().faultNextReply(Fault::Delay, 3500);
    EXPECT_EQ(rig.link.DEQReadScreen()[0], 0);
    rig.link.screenSwitchAlways(4);  // the DYN display
    const std::vector<std::uint8_t> second = rig.link.DEQReadScreen();
    rig.device().faultNextReply(Fault::None);
    rig.clock.advance(5000);
    EXPECT_EQ(second, rig.link.DEQReadScreen()) << "the second capture shows the DYN display";
    EXPECT_EQ(rig.device().screenModule(), 4);
}

TEST(Recall, ProgramChangeOnTheDeviceChannelUpToFifteen) {
    Rig rig;
    rig.link.DeviceId = 5;
    EXPECT_TRUE(rig.link.ActivateDEQSetting(3));
    EXPECT_EQ(rig.sent(), QStringList{"C5 03"});
    rig.clearSent();
    rig.link.DeviceId = 16;
    EXPECT_FALSE(rig.link.ActivateDEQSetting(3));
    rig.link.DeviceId = 99;
    EXPECT_FALSE(rig.link.ActivateDEQSetting(3));
    EXPECT_TRUE(rig.sent().isEmpty());
}

TEST(Nrpn, SendsTheEightControlChanges) {
    Rig rig;
    rig.link.midinrpn();
    EXPECT_EQ(rig.sent(), (QStringList{"B0 63 01", "B0 62 1D", "B0 06 02", "B0 26 14",
                                       "B0 63 01", "B0 62 25", "B0 06 01", "B0 26 66"}));
}

TEST(PresetRead, ASwitchWhoseWindowIsGoneIsNotClicked) {
    Rig rig;
    int clicks = 0;
    {
        OffSwitch vuOff;
        vuOff.onClick = [&] { ++clicks; };
        rig.link.VuOffButtonHandle = &vuOff;
    }
    EXPECT_TRUE(rig.link.VuOffButtonHandle.isNull());
    rig.link.DEQReadPreset(0);
    EXPECT_EQ(clicks, 0);
}

TEST(Image, ValuesOfAnEmptyImageAreZero) {
    Rig rig;
    EXPECT_EQ(rig.link.ImageValue(359), 0);
    EXPECT_EQ(rig.link.ImageValue(-1), 0);
    EXPECT_EQ(rig.link.ImageValue(378), 0);
}

// Every form of the image shows the dump as read and patched since.
void expectFormsShow(const DeviceLink& link, const PresetDump& dump) {
    const emulator::Bytes bytes = dump.toBytes();
    for (int i = 0; i < DeviceLink::kDumpSize; ++i) {
        ASSERT_EQ(link.SettingsBytes[i], bytes[i]) << i;
        ASSERT_EQ(link.SettingsImage[i], toSysExText(&bytes[i], 1)) << i;
    }
    EXPECT_EQ(link.SettingsHexText, toSysExText(bytes, true));
    EXPECT_EQ(link.SettingsCount, 378);
    EXPECT_EQ(link.ChannelModeCode, dump.channelModeCode());
}

TEST(Image, APatchChangesEveryFormAndTheChannelSelector) {
    Rig rig;
    EXPECT_FALSE(rig.link.patchSettings([](PresetDump&) { ADD_FAILURE() << "nothing read"; }));
    EXPECT_TRUE(rig.link.SettingsHexText.isEmpty());
    EXPECT_TRUE(rig.link.ChannelModeCode.isEmpty());

    rig.lookup();
    PresetDump expected = *PresetDump::parse(rig.device().current());
    expected.setValue(Param::ChannelMode, 0);
    expected.setPeqBand(Side::Right, 9, {30, 600, 105, 3});
    expected.setName("PATCHED");
    ASSERT_TRUE(rig.link.patchSettings([](PresetDump& dump) {
        dump.setValue(Param::ChannelMode, 0);
        dump.setPeqBand(Side::Right, 9, {30, 600, 105, 3});
        dump.setName("PATCHED");
    }));
    EXPECT_EQ(rig.link.settingsDump()->bytes(), expected.bytes());
    expectFormsShow(rig.link, expected);
    rig.clearSent();
    rig.link.writeSetting(0, 65, 1, 40);
    const std::vector<Rig::Write> dualMono{{0, 0, 65, 40}};  // selector 0
    EXPECT_EQ(rig.writes(), dualMono);
}

TEST(Image, ARefusedPatchLeavesEveryFormAsItWas) {
    Rig rig;
    rig.lookup();
    const PresetDump before = *rig.link.settingsDump();
    EXPECT_THROW(rig.link.patchSettings([](PresetDump& dump) {
        dump.setName("HALF");                       // taken, then
        dump.setValue(Param::ChannelMode, 128);  // refused: no byte holds it
    }),
                 std::invalid_argument);
    expectFormsShow(rig.link, before);
}

TEST(Image, AReadReplacesPatchesWhole) {
    Rig rig;
    rig.lookup();
    rig.link.patchSettings([](PresetDump& dump) { dump.setName("NOT ON THE DEVICE"); });
    ASSERT_TRUE(rig.link.GetSettingsFromDEQ());
    expectFormsShow(rig.link, *PresetDump::parse(rig.device().current()));
}

}  // namespace
}  // namespace veltrana::test
