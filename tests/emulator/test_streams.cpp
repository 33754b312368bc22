// Level and analyser streams: frames, rate, switching, determinism.

#include "emulatortest.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

using namespace emutest;

namespace {

constexpr int kLevel = 12;
constexpr int kRta = 9;

int levelLeft(const Bytes& f) { return f[8] * 128 + f[9]; }

void expectLevelFrame(const Bytes& f, int id) {
    ASSERT_EQ(f.size(), 13u);
    EXPECT_TRUE(isWellFormedSysEx(f));
    EXPECT_EQ((Bytes{f.begin(), f.begin() + 8}),
              (Bytes{0xF0, 0x00, 0x20, 0x32, std::uint8_t(id), 0x12, 0x26, 0x00}));
    EXPECT_LE(levelLeft(f), 255);
    EXPECT_LE(f[10] * 128 + f[11], 255);
}

void expectRtaFrame(const Bytes& f, int id) {
    ASSERT_EQ(f.size(), 73u);
    EXPECT_TRUE(isWellFormedSysEx(f));
    EXPECT_EQ((Bytes{f.begin(), f.begin() + 7}),
              (Bytes{0xF0, 0x00, 0x20, 0x32, std::uint8_t(id), 0x12, 0x29}));
    for (int i = 8; i <= 68; ++i) EXPECT_LE(f[i], 61) << i;
}

TEST(Streams, LevelFramesAtTheDefaultRateUntilSwitchedOff) {
    Device device(6);
    device.receive(streamSwitch(kLevel, 1), 1000);
    EXPECT_TRUE(device.levelStreamOn());
    EXPECT_EQ(device.nextDue(), 1000);
    const auto second = device.takeDue(2000);
    ASSERT_EQ(second.size(), 21u);  // 1000, 1050, .. 2000 ms
    std::set<int> levels;
    for (const Bytes& f : second) {
        expectLevelFrame(f, 6);
        levels.insert(levelLeft(f));
    }
    EXPECT_GT(levels.size(), 5u) << "the level moves";
    EXPECT_EQ(device.nextDue(), 2050);

    device.receive(streamSwitch(kLevel, 0), 2010);
    EXPECT_FALSE(device.levelStreamOn());
    EXPECT_EQ(device.nextDue(), -1);
    EXPECT_TRUE(device.takeDue(5000).empty());
    device.receive(streamSwitch(kLevel, 0), 5000);  // repeated offs are harmless
    EXPECT_TRUE(device.takeDue(9000).empty());
}

TEST(Streams, AnalyserFramesHave61MovingBands) {
    Device device;
    device.receive(streamSwitch(kRta, 1), 0);
    const auto frames = device.takeDue(500);
    ASSERT_EQ(frames.size(), 11u);
    for (const Bytes& f : frames) expectRtaFrame(f, 0);
    EXPECT_NE(frames[0], frames[1]);
    std::set<int> bands(frames[0].begin() + 8, frames[0].begin() + 69);
    EXPECT_GT(bands.size(), 10u) << "a spectrum, not a flat line";
}

TEST(Streams, BothStreamsRunTogetherAndStopSeparately) {
    Device device;
    device.receive(streamSwitch(kLevel, 1), 0);
    device.receive(streamSwitch(kRta, 1), 20);
    // Ticks at 0 (levels only: the analyser came on at 20), 50 and 100.
    auto frames = device.takeDue(100);
    std::size_t level = 0, rta = 0;
    for (const Bytes& f : frames) (f[6] == 0x26 ? level : rta)++;
    EXPECT_EQ(level, 3u);
    EXPECT_EQ(rta, 2u);
    device.receive(streamSwitch(kLevel, 0), 110);
    frames = device.takeDue(200);
    ASSERT_EQ(frames.size(), 2u);
    for (const Bytes& f : frames) expectRtaFrame(f, 0);
}

TEST(Streams, FramesSentBeforeTheOffStillArrive) {
    Device device;
    device.receive(streamSwitch(kLevel, 1), 0);
    EXPECT_EQ(device.takeDue(0).size(), 1u);
    device.receive(streamSwitch(kLevel, 0), 120);
    EXPECT_EQ(device.nextDue(), 50);
    EXPECT_EQ(device.takeDue(200).size(), 2u) << "the frames of 50 and 100 ms";
    EXPECT_EQ(device.nextDue(), -1);
}

TEST(Streams, RateCanBeSetAndOddRatesAreRefused) {
    Device device;
    device.setStreamRate(10);
    for (double odd : {0.0, -5.0, 0.05, 5000.0}) device.setStreamRate(odd);
    EXPECT_EQ(device.streamRate(), 10.0);
    device.receive(streamSwitch(kLevel, 1), 0);
    EXPECT_EQ(device.takeDue(1000).size(), 11u);
    device.setStreamRate(50);  // the frame at 1100 keeps its time, then every 20 ms
    EXPECT_EQ(device.takeDue(1100).size(), 1u);
    EXPECT_EQ(device.takeDue(1200).size(), 5u);
}

TEST(Streams, FramesAreNoRepliesAndMixInByTime) {
    Device device;
    device.faultNextReply(Device::Fault::Drop);
    device.receive(streamSwitch(kLevel, 1), 0);
    device.receive(identifyRequest(), 60);
    const auto out = device.takeDue(120);
    ASSERT_EQ(out.size(), 3u) << "frames at 0, 50 and 100; the identify reply was dropped";
    device.receive(identifyRequest(), 130);
    const auto next = device.takeDue(160);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0].size(), 22u) << "the reply at 130 before the frame at 150";
    EXPECT_EQ(next[1].size(), 13u);
}

TEST(Streams, AfterALongPauseOnlyTheLastSecondIsMadeUp) {
    Device device;
    device.receive(streamSwitch(kLevel, 1), 0);
    EXPECT_EQ(device.takeDue(60'000).size(), 21u);
    EXPECT_EQ(device.nextDue(), 60'050);
}

// At wire speed a frame takes its transfer time on the line (a level frame 5 ms, an analyser
// frame 24 ms), and one that falls due while the frames before it are still on their way is
// not made: at the top rate the frames go back to back, as fast as the line carries them.
TEST(Streams, AtWireSpeedFramesGoBackToBackAtTheTopRate) {
    const struct {
        std::vector<int> streams;
        qint64 setMs;  // one frame of each running stream
    } cases[] = {{{kLevel}, 5}, {{kRta}, 24}, {{kLevel, kRta}, 29}};
    for (const auto& c : cases) {
        Device device;
        device.setWireSpeed(true);
        device.setStreamRate(Device::kMaxStreamRate);
        for (int stream : c.streams) device.receive(streamSwitch(stream, 1), 0);
        std::map<int, std::vector<qint64>> arrivals;  // by function byte
        // Taken when the device says something is due (a frame made, or one arriving), as the
        // emulator program does: it is not woken for frames it does not make.
        int wakes = 0, messages = 0;
        for (qint64 now = device.nextDue(); now <= 1000; now = device.nextDue(), ++wakes)
            for (const Bytes& m : device.takeDue(now)) {
                arrivals[m[6]].push_back(now);
                ++messages;
            }
        EXPECT_LE(wakes, 2 * messages) << c.setMs;
        ASSERT_EQ(arrivals.size(), c.streams.size());
        for (const auto& [function, times] : arrivals) {
            EXPECT_GE(qint64(times.size()), 1000 / c.setMs) << c.setMs << " " << function;
            for (std::size_t i = 2; i < times.size(); ++i)
                EXPECT_EQ(times[i] - times[i - 1], c.setMs) << c.setMs << " " << function << " " << i;
        }
    }
}

// A reply takes its place in line behind the frames already on their way, and the frames
// after it wait for it: at the top rate it comes at most one frame of each stream late.
TEST(Streams, AtWireSpeedAReplyWaitsBehindTheFramesOnTheLine) {
    for (qint64 asked = 100; asked < 130; ++asked) {
        Device device;
        device.setWireSpeed(true);
        device.setStreamRate(Device::kMaxStreamRate);
        device.receive(streamSwitch(kLevel, 1), 0);
        device.receive(streamSwitch(kRta, 1), 0);
        device.takeDue(asked);
        device.receive(presetRequest(1), asked);
        qint64 replied = -1, before = 0, after = 0;
        for (qint64 now = asked; now <= asked + 400; ++now) {
            for (const Bytes& m : device.takeDue(now)) {
                if (m.size() == 378u)
                    replied = now;
                else
                    ++(replied < 0 ? before : after);
            }
        }
        ASSERT_GE(replied, 0) << asked;
        EXPECT_LE(replied - asked, 29 + 121) << asked;
        EXPECT_LE(before, 2) << asked;
        EXPECT_GE(after, 2 * (400 - (replied - asked)) / 29 - 2) << "the frames go on after it";
    }
}

TEST(Streams, AreDeterministic) {
    Device a, b;
    for (Device* d : {&a, &b}) {
        d->receive(streamSwitch(kLevel, 1), 0);
        d->receive(streamSwitch(kRta, 1), 0);
    }
    EXPECT_EQ(a.takeDue(3000), b.takeDue(3000));
}

}  // namespace
