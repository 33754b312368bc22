// The MIDI host on a JACK server of the test's own, against two JACK clients of the test
// ("PeerOut:to-host" sends to the program, "PeerIn:from-host" receives from it).

#include "support/endcount.h"
#include "support/jackserver.h"
#include "link/protocol/sysextext.h"
#include "link/rtmidi/jackmidiport.h"
#include "link/rtmidi/rtmidihost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

using namespace veltrana;

namespace {

Bytes screenDump() {
    Bytes b(3688);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::uint8_t(i % 128);
    b.front() = 0xF0;
    b.back() = 0xF7;
    return b;
}

// Runs the event loop until `done` or 5 s passed.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return done();
}

struct Peer {
    JackMidiPort out{"PeerOut", JackMidiPort::Direction::Out};
    JackMidiPort in{"PeerIn", JackMidiPort::Direction::In};
    std::vector<Bytes> received;

    Peer() {
        EXPECT_TRUE(out.open("to-host")) << out.error();
        EXPECT_TRUE(in.open("from-host")) << in.error();
    }
    void send(const Bytes& b) { EXPECT_TRUE(out.send(b)); }
    std::vector<Bytes> got() {
        for (const JackMidiMessage& m : in.receive())
            received.emplace_back(m.bytes.begin(), m.bytes.end());
        return received;
    }
};

class RtMidiHostJack : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(jack.ready()) << jack.error(); }
    test::JackServer jack;
};

TEST_F(RtMidiHostJack, OpensThePeersPortsAndNoneOfItsOwn) {
    Peer peer;
    RtMidiHost host(RtMidiApi::Jack, {}, {});
    EXPECT_EQ(host.inputPorts(), QStringList{QStringLiteral("PeerOut:to-host")});
    EXPECT_EQ(host.outputPorts(), QStringList{QStringLiteral("PeerIn:from-host")});
    EXPECT_EQ(host.FirstInputPort(), QStringLiteral("PeerOut:to-host"));
    EXPECT_EQ(host.NextInputPort(), QString());
    EXPECT_EQ(host.InstanceIndex(), 1);
    EXPECT_EQ(host.TransportVersion(), QStringLiteral("1.0 (JACK)"));

    RtMidiHost none(RtMidiApi::Jack, QStringLiteral("no such port"),
                    QStringLiteral("no such port"));
    EXPECT_TRUE(none.inputPorts().isEmpty());
    EXPECT_TRUE(none.outputPorts().isEmpty());
}

TEST_F(RtMidiHostJack, InputArrivesWholeInOrderOnTheUserInterfaceThread) {
    Peer peer;
    RtMidiHost host(RtMidiApi::Jack, QStringLiteral("to-host"), QStringLiteral("from-host"));
    host.setInputEvents(1);
    QStringList events;
    bool allOnUiThread = true;
    QObject::connect(&host, &MidiHost::SysExInput, [&](const QString& text) {
        allOnUiThread &= QThread::currentThread() == qApp->thread();
        events << text;
    });
    QObject::connect(&host, &MidiHost::MidiInput, [&](int, int, int status, int d1, int d2) {
        allOnUiThread &= QThread::currentThread() == qApp->thread();
        events << QStringLiteral("short %1 %2 %3").arg(status, 0, 16).arg(d1).arg(d2);
    });

    const Bytes dump = screenDump();
    const Bytes identify{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x02, 0xF7};
    peer.send({0x90, 60, 100});
    peer.send(dump);
    peer.send({0xC5, 7});
    peer.send(identify);
    peer.send({0xB0, 99, 20});

    ASSERT_TRUE(waitFor([&] { return events.size() >= 5; })) << events.size();
    EXPECT_EQ(events, (QStringList{QStringLiteral("short 90 60 100"), toSysExText(dump, true),
                                   QStringLiteral("short c5 7 0"), toSysExText(identify, true),
                                   QStringLiteral("short b0 99 20")}));
    EXPECT_TRUE(allOnUiThread);
}

TEST_F(RtMidiHostJack, QueuedInputIsPolledWholeWithoutTheEventLoop) {
    Peer peer;
    RtMidiHost host(RtMidiApi::Jack, QStringLiteral("to-host"), QStringLiteral("from-host"));
    const Bytes dump = screenDump();
    peer.send({0x90, 61, 1});
    peer.send(dump);

    // A wait polls without pumping events: the host hands over what arrived by itself.
    QElapsedTimer t;
    t.start();
    std::vector<qint32> polled;
    QString text;
    while (polled.size() < 2 && t.elapsed() < 5000) {
        if (const qint32 p = host.PollInputPacked()) {
            polled.push_back(p);
            if ((p & 0xF0) == 0xF0) text = host.PollSysExText();
        }
        QThread::msleep(1);
    }
    ASSERT_EQ(polled.size(), 2u);
    EXPECT_EQ(polled[0], 0x90 | (61 << 8) | (1 << 16));
    EXPECT_EQ(polled[1] & 0xFF, 0xF0);
    EXPECT_EQ(text, toSysExText(dump, true));
    EXPECT_EQ(host.PollInputPacked(), 0);
}

TEST_F(RtMidiHostJack, SendsSysExTextsAndShortMessagesInOrder) {
    Peer peer;
    RtMidiHost host(RtMidiApi::Jack, QStringLiteral("to-host"), QStringLiteral("from-host"));
    const Bytes dump = screenDump();
    host.SendSysExText(toSysExText(dump));
    host.SendShortMessage(-1, 0xC3, 9, 0);  // program change: one data byte
    host.SendShortMessage(-1, 0xB0, 99, 20);
    host.SendSysExText(QStringLiteral("F0 00 20 32 7F 12 01 F7 "));  // a received-style text
    host.SendSysExText(QStringLiteral("not hex"));                   // nothing goes out

    ASSERT_TRUE(waitFor([&] { return peer.got().size() >= 4; }));
    QThread::msleep(100);
    const auto got = peer.got();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], dump);
    EXPECT_EQ(got[1], (Bytes{0xC3, 9}));
    EXPECT_EQ(got[2], (Bytes{0xB0, 99, 20}));
    EXPECT_EQ(got[3], (Bytes{0xF0, 0x00, 0x20, 0x32, 0x7F, 0x12, 0x01, 0xF7}));
}

// The host ends while input pours in and its own messages go out: JACK's process thread of
// each port, and the notifier that hands its input over, stop before what they use goes.
TEST_F(RtMidiHostJack, EndsWhileInputPoursIn) {
    Peer peer;
    const Bytes frame{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x1A, 0x00, 1, 2, 3, 4, 0xF7};
    for (int i = 0; i < test::endCount(); ++i) {
        SCOPED_TRACE("end " + std::to_string(i));
        auto host = std::make_unique<RtMidiHost>(RtMidiApi::Jack, QStringLiteral("to-host"),
                                                 QStringLiteral("from-host"));
        host->setInputEvents(1);
        int arrived = 0;
        QObject::connect(host.get(), &MidiHost::SysExInput, [&arrived] { ++arrived; });
        ASSERT_TRUE(waitFor([&] {
            peer.send(frame);
            host->SendShortMessage(-1, 0xB0, 99, i % 128);
            return arrived >= 10;
        }));
        for (int k = 0; k < 50; ++k) peer.send(frame);  // still on its way at the end
        host.reset();
    }
    const Bytes last{0xB0, 99, std::uint8_t((test::endCount() - 1) % 128)};
    ASSERT_TRUE(waitFor([&] { return !peer.got().empty() && peer.got().back() == last; }))
        << "the last message sent before the end did not go out";
}

// The server stops under the host: it says so once, on the user-interface thread, and from
// then on sends nothing and says nothing of what it did not send, however much more comes
// than its queue would hold; the clients of the host and of the peer close all the same.
TEST_F(RtMidiHostJack, SaysOnceThatTheServerStoppedAndThenSendsNothing) {
    auto peer = std::make_unique<Peer>();
    RtMidiHost host(RtMidiApi::Jack, QStringLiteral("to-host"), QStringLiteral("from-host"));
    QStringList stops;
    bool onUiThread = true;
    QObject::connect(&host, &MidiHost::systemStopped, [&](const QString& system) {
        onUiThread &= QThread::currentThread() == qApp->thread();
        stops << system;
    });
    ASSERT_TRUE(jack.stop()) << jack.error();
    ASSERT_TRUE(waitFor([&] { return !stops.isEmpty(); })) << "the stop was not heard";

    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    const QString dump = toSysExText(screenDump());
    for (int i = 0; i < 100; ++i) {  // some 370 KB: the queue holds 64 KB
        host.SendSysExText(dump);
        host.SendShortMessage(-1, 0xB0, 99, 1);
    }
    // Every client of the server has heard of its stop by now, the host's among them.
    EXPECT_TRUE(waitFor([&] { return peer->in.serverStopped() && peer->out.serverStopped(); }));
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    EXPECT_EQ(stops, QStringList{QStringLiteral("JACK")});
    EXPECT_TRUE(onUiThread);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    peer.reset();
}

}  // namespace
