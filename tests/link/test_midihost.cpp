// The MIDI host's input queue: what input waits for while it is queued, what a full queue
// drops, and what is dropped before a request.

#include "link/midihost.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrana {
namespace {

// A MIDI host whose input the test hands in.
class QueueHost : public MidiHost {
public:
    using MidiHost::kQueueLimit;
    QString TransportVersion() const override { return {}; }
    QStringList inputPorts() const override { return {}; }
    QStringList outputPorts() const override { return {}; }
    void SendShortMessage(int, int, int, int) override {}
    void SendSysExText(const QString&) override {}

    // Message n: a SysEx F0 <n high> <n low> F7, or a note-on 90 <n high> <n low>.
    void arrive(int n, bool sysEx) {
        const char high = char(n >> 7), low = char(n & 0x7F);
        received(sysEx ? QByteArray{"\xF0", 1} + high + low + '\xF7'
                       : QByteArray{"\x90", 1} + high + low,
                 0);
    }
};

// The numbers of the messages, in the order the polls give them.
std::vector<int> pollAll(QueueHost& host) {
    std::vector<int> seen;
    for (qint32 packed; (packed = host.PollInputPacked()) != 0;) {
        if ((packed & 0xFF) == 0xF0) {
            const QStringList f = host.PollSysExText().split(QLatin1Char(' '));
            seen.push_back(f[1].toInt(nullptr, 16) * 128 + f[2].toInt(nullptr, 16));
        } else {
            seen.push_back(((packed >> 8) & 0x7F) * 128 + ((packed >> 16) & 0x7F));
        }
    }
    return seen;
}

// The numbers of the messages as the events give them once input is delivered as events.
std::vector<int> deliverAll(QueueHost& host) {
    std::vector<int> seen;
    QObject::connect(&host, &MidiHost::SysExInput, [&](const QString& text) {
        const QStringList f = text.split(QLatin1Char(' '));
        seen.push_back(f[1].toInt(nullptr, 16) * 128 + f[2].toInt(nullptr, 16));
    });
    QObject::connect(&host, &MidiHost::MidiInput,
                     [&](int, int, int, int d1, int d2) { seen.push_back(d1 * 128 + d2); });
    host.setInputEvents(1);
    return seen;
}

TEST(MidiHostQueue, AFullQueueDropsTheOldestFirstWhicheverTheDelivery) {
    constexpr int limit = QueueHost::kQueueLimit;
    const struct Case {
        const char* what;
        int arrived;
        bool shortEvenOnes;  // every message with an even number is a short message
    } cases[] = {
        {"one below the limit", limit - 1, false},
        {"at the limit", limit, false},
        {"one over the limit", limit + 1, false},
        {"twice the limit and more", 2 * limit + 5, false},
        {"short messages take their room too", limit + 3, true},
    };
    for (const Case& c : cases) {
        for (bool polled : {true, false}) {
            QueueHost host;
            host.setInputEvents(0);
            for (int n = 0; n < c.arrived; ++n) host.arrive(n, !(c.shortEvenOnes && n % 2 == 0));
            std::vector<int> kept;
            for (int n = std::max(0, c.arrived - limit); n < c.arrived; ++n) kept.push_back(n);
            EXPECT_EQ(polled ? pollAll(host) : deliverAll(host), kept)
                << c.what << (polled ? ", polled" : ", as events");
            EXPECT_FALSE(host.hasQueuedInput());
        }
    }
}

TEST(MidiHostQueue, DroppingBeforeARequestLeavesOnlyWhatComesAfter) {
    QueueHost host;
    host.setInputEvents(0);
    for (int n = 0; n < 5; ++n) host.arrive(n, n != 2);
    host.dropQueuedInput();
    EXPECT_FALSE(host.hasQueuedInput());
    EXPECT_EQ(host.PollInputPacked(), 0);
    EXPECT_TRUE(host.PollSysExText().isEmpty());
    host.arrive(7, true);
    EXPECT_EQ(pollAll(host), std::vector<int>{7});
}

}  // namespace
}  // namespace veltrana
