// JACK MIDI ports of our own on a JACK server of the test's own: what passes, what a full
// queue drops, and ends while messages flow both ways (run under AddressSanitizer, a port
// that frees what JACK's process thread still reads is reported).

#include "link/rtmidi/jackmidiport.h"
#include "support/endcount.h"
#include "support/jackserver.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace veltrana {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using Direction = JackMidiPort::Direction;

Bytes sysex(std::size_t size, int seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = std::uint8_t((i + std::size_t(seed)) % 128);
    b.front() = 0xF0;
    b.back() = 0xF7;
    return b;
}

// Takes what `in` receives until `count` messages came or `timeout` passed.
std::vector<Bytes> receive(JackMidiPort& in, std::size_t count,
                           milliseconds timeout = milliseconds(5000)) {
    std::vector<Bytes> got;
    const auto end = Clock::now() + timeout;
    while (got.size() < count) {
        for (const JackMidiMessage& m : in.receive())
            got.emplace_back(m.bytes.begin(), m.bytes.end());
        const auto left = std::chrono::ceil<milliseconds>(end - Clock::now());
        if (got.size() >= count || left.count() <= 0) break;
        pollfd ready{in.readyFd(), POLLIN, 0};
        ::poll(&ready, 1, int(left.count()));
    }
    return got;
}

class JackMidiPortTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(jack.ready()) << jack.error(); }

    // An output connected to an input, both open.
    struct Pair {
        std::unique_ptr<JackMidiPort> in = std::make_unique<JackMidiPort>("PairIn", Direction::In);
        std::unique_ptr<JackMidiPort> out =
            std::make_unique<JackMidiPort>("PairOut", Direction::Out);
        Pair() {
            EXPECT_TRUE(in->open("in")) << in->error();
            EXPECT_TRUE(out->open("out", in->name())) << out->error();
        }
    };

    test::JackServer jack;
};

TEST_F(JackMidiPortTest, ListsThePortsOfTheOtherDirectionAndConnectsToOne) {
    Pair pair;
    JackMidiPort probeIn("Probe", Direction::In);
    JackMidiPort probeOut("Probe", Direction::Out);
    const auto outputs = probeIn.peers();
    const auto inputs = probeOut.peers();
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), pair.out->name()), outputs.end());
    EXPECT_EQ(std::find(outputs.begin(), outputs.end(), pair.in->name()), outputs.end());
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), pair.in->name()), inputs.end());
    EXPECT_FALSE(probeOut.open("out", "no such client:port"));
    EXPECT_FALSE(probeOut.error().empty());
}

// What the input hands over, from what the output sent as single JACK events.
TEST_F(JackMidiPortTest, InputComesWholeAndInOrderWithoutClockOrSensing) {
    const struct {
        const char* what;
        std::vector<Bytes> sent;
        std::vector<Bytes> received;
    } cases[] = {
        {"short messages and a screen dump",
         {{0x90, 60, 100}, sysex(3688, 1), {0xC5, 7}},
         {{0x90, 60, 100}, sysex(3688, 1), {0xC5, 7}}},
        {"a SysEx in pieces", {{0xF0, 1, 2}, {3, 4}, {5, 0xF7}}, {{0xF0, 1, 2, 3, 4, 5, 0xF7}}},
        {"a SysEx cut short by the next message",
         {{0xF0, 1, 2}, {0xB0, 7, 1}, {3, 0xF7}},
         {{0xB0, 7, 1}}},
        {"clock, time code and active sensing", {{0xF8}, {0xF1, 0x12}, {0xFE}, {0xFA}}, {{0xFA}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pair pair;
        for (const Bytes& m : c.sent) ASSERT_TRUE(pair.out->send(m));
        // A message behind them all tells when everything has come.
        const Bytes last{0xB0, 99, 20};
        ASSERT_TRUE(pair.out->send(last));
        auto expected = c.received;
        expected.push_back(last);
        EXPECT_EQ(receive(*pair.in, expected.size()), expected);
    }
}

TEST_F(JackMidiPortTest, AFullOutputQueueDropsWholeMessagesAndTakesMoreOnceDrained) {
    JackMidiPort in("QueueIn", Direction::In);
    ASSERT_TRUE(in.open("in"));
    JackMidiPort out("QueueOut", Direction::Out);
    // Not yet processing: everything stays queued until the queue refuses.
    std::vector<Bytes> queued;
    for (int i = 0; i < 1000; ++i) {
        const Bytes dump = sysex(3688, i);
        if (!out.send(dump)) break;
        queued.push_back(dump);
    }
    ASSERT_GT(queued.size(), 1u);
    ASSERT_LT(queued.size(), 1000u) << "the queue never refused";
    EXPECT_FALSE(out.send(sysex(3688, 1000))) << "a message the queue refused before";
    ASSERT_TRUE(out.open("out", in.name()));
    const auto got = receive(in, queued.size());
    EXPECT_TRUE(got == queued) << got.size() << " messages of " << queued.size();
    ASSERT_TRUE(out.flush(milliseconds(5000)));
    const Bytes after{0xC1, 5};
    ASSERT_TRUE(out.send(after));
    EXPECT_EQ(receive(in, 1), std::vector<Bytes>{after});
    EXPECT_EQ(in.takeDropped(), 0u);
}

// The last message sent goes out before the port closes, as a program's "stream off" must.
TEST_F(JackMidiPortTest, AMessageSentJustBeforeTheEndStillGoesOut) {
    JackMidiPort in("LastIn", Direction::In);
    ASSERT_TRUE(in.open("in"));
    for (int i = 0; i < 10; ++i) {
        const Bytes off{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x22, std::uint8_t(i), 0xF7};
        {
            JackMidiPort out("LastOut", Direction::Out);
            ASSERT_TRUE(out.open("out", in.name()));
            ASSERT_TRUE(out.send(off));
        }
        EXPECT_EQ(receive(in, 1), std::vector<Bytes>{off}) << "end " << i;
    }
}

// Ends while messages pour in, the input first or the output first: JACK's process thread of
// a port runs until the moment it is closed, with a queue full of work.
TEST_F(JackMidiPortTest, EndsWhileMessagesFlow) {
    const int ends = test::endCount();
    for (int i = 0; i < ends; ++i) {
        SCOPED_TRACE("end " + std::to_string(i));
        Pair pair;
        std::atomic<bool> stop{false};
        std::thread sender([&out = *pair.out, &stop] {
            for (int n = 0; !stop; ++n) {
                out.send(sysex(200, n));
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        EXPECT_GE(receive(*pair.in, 20).size(), 20u);
        const bool inputFirst = i % 2 == 0;
        if (inputFirst) pair.in.reset();  // while the output still sends to it
        stop = true;
        sender.join();
        pair.out.reset();  // its queue still full, the input (if there) still taking in
    }
}

}  // namespace
}  // namespace veltrana
