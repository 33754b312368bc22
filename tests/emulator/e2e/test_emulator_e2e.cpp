// veltrana-emulator as its own process, talked to over JACK MIDI by clients of the test.
//
// The suite starts the tests' JACK server (tests/support/jackserver.h), every test the emulator;
// both end with this process if it is killed.

#include "emulator/device.h"
#include "emulator/screen.h"
#include "link/protocol/messages.h"
#include "link/protocol/presetdump.h"
#include "link/protocol/replies.h"
#include "link/protocol/screendump.h"
#include "link/protocol/sysextext.h"
#include "link/rtmidi/jackmidiport.h"
#include "support/emulatortest.h"
#include "support/endcount.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using veltrana::Bytes;
using veltrana::test::ChildProcess;
using veltrana::test::readTextFile;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kReplyTimeout = milliseconds(3000);
// Should JACK still drop a MIDI event (a cycle that overran), a step is tried again a few
// times before it counts as failed, as the program itself retries its reads.
constexpr int kTries = 3;

// Calls `step` up to kTries times and stops at the first true. Nothing is reset between calls, so
// each step must resend whatever it checks. A step that never succeeds is called three times and
// gives false.
bool eventually(const std::function<bool()>& step) {
    for (int i = 0; i < kTries; ++i)
        if (step()) return true;
    return false;
}

// The test's side: a JACK client for each of its two ports, read on the test's thread.
class MidiClient {
public:
    // Connects to the emulator's ports once they show up.
    bool connect(const std::string& name, milliseconds timeout) {
        // The deadline is fixed once. The emulator's ports are then looked for every 50 ms until
        // both turn up or the timeout passes.
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            // Both ports must see a peer whose name contains `name` as a substring, and the first
            // such peer is used. Neither port is opened until both have one.
            const auto from = find(in_, name);
            const auto to = find(out_, name);
            if (from && to) {
                // `&&` stops at a failed first open, so `out_` is not opened then. A failed open
                // is not retried: the pause still runs and false is returned.
                const bool connected =
                    in_.open("from-emulator", *from) && out_.open("to-emulator", *to);
                std::this_thread::sleep_for(milliseconds(100));  // connections settle
                return connected;
            }
            std::this_thread::sleep_for(milliseconds(50));
        }
        return false;
    }

    // The text is recorded even when the send fails. So sent() holds every attempt, and the
    // log-order check relies on that.
    void send(Bytes message) {
        EXPECT_TRUE(out_.send(message));
        sent_.push_back(veltrana::toSysExText(message).toStdString());
    }
    // Every message sent, as its text.
    const std::vector<std::string>& sent() const { return sent_; }

    // The first message received that `wanted` accepts; the others on the way are dropped.
    std::optional<Bytes> waitFor(const std::function<bool(const Bytes&)>& wanted,
                                 milliseconds timeout = kReplyTimeout) {
        // Drains what has arrived, then waits on the input's ready descriptor until more comes or
        // the deadline passes. Rejected messages are discarded for good, so a later call cannot
        // see them.
        const auto end = Clock::now() + timeout;
        while (true) {
            take();
            while (!received_.empty()) {
                Bytes m = std::move(received_.front());
                received_.pop_front();
                if (wanted(m)) return m;
            }
            // Rounding up keeps a remainder such as 0.4 ms as 1 ms. Truncated to 0, it would give
            // up before the deadline.
            const auto left = std::chrono::ceil<milliseconds>(end - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            // poll's result is ignored. After a timeout or an interruption the loop takes again
            // and rechecks the deadline.
            pollfd ready{in_.readyFd(), POLLIN, 0};
            ::poll(&ready, 1, int(left.count()));
        }
    }

    // Everything received during `period`.
    std::vector<Bytes> collect(milliseconds period) {
        // Sleeps the whole period rather than waiting on the descriptor, then hands over
        // everything queued. With a period of 0 it only clears stale messages, as ask does before
        // each send.
        std::this_thread::sleep_for(period);
        take();
        std::vector<Bytes> all(received_.begin(), received_.end());
        received_.clear();
        return all;
    }

    // Sends `request` (again, when no answer comes) and waits for the reply with function
    // byte `function`.
    std::optional<Bytes> ask(const Bytes& request, std::uint8_t function,
                             milliseconds timeout = kReplyTimeout, int tries = kTries) {
        // Each try clears stale messages, sends and waits the full timeout for a message whose
        // byte 6 equals `function`. With the defaults that is up to three sends and about nine
        // seconds.
        for (int i = 0; i < tries; ++i) {
            collect(milliseconds(0));
            send(request);
            // The size check guards the index, so short messages such as a three-byte program
            // change never match.
            if (auto reply = waitFor(
                    [function](const Bytes& m) { return m.size() > 6 && m[6] == function; },
                    timeout))
                return reply;
        }
        return std::nullopt;
    }

    std::optional<veltrana::PresetDump> readDump(int slot, milliseconds timeout = kReplyTimeout,
                                                 int tries = kTries) {
        // Function 0x20 is the reply awaited for a preset request. A reply naming another slot
        // only records a test failure; it is still parsed and returned.
        const auto reply = ask(veltrana::PresetRequest(slot), 0x20, timeout, tries);
        if (!reply) return std::nullopt;
        EXPECT_EQ((*reply)[7], slot);
        return veltrana::PresetDump::parse(*reply);
    }

private:
    // Substring match over the port's peers; the first hit is returned, in the order peers() lists
    // them.
    static std::optional<std::string> find(const veltrana::JackMidiPort& port,
                                           const std::string& name) {
        for (const std::string& peer : port.peers())
            if (peer.find(name) != std::string::npos) return peer;
        return std::nullopt;
    }
    // Appends each received message's bytes in arrival order. It runs before every read, so
    // waitFor and collect see all that has come in so far.
    void take() {
        for (const veltrana::JackMidiMessage& m : in_.receive())
            received_.emplace_back(m.bytes.begin(), m.bytes.end());
    }

    // Both ports use the same client name, one for each direction: `in_` receives from the
    // emulator and `out_` sends to it.
    veltrana::JackMidiPort in_{"veltrana-e2e-client", veltrana::JackMidiPort::Direction::In};
    veltrana::JackMidiPort out_{"veltrana-e2e-client", veltrana::JackMidiPort::Direction::Out};
    // Messages taken but not yet consumed: waitFor pops from the front and collect empties it.
    std::deque<Bytes> received_;
    // Grows for the client's whole life; LogsEveryMessageAndStopsOnSigterm matches the emulator's
    // log against it.
    std::vector<std::string> sent_;
};

// Every test starts the emulator (tests/support/emulatortest.h) and connects a client to it.
class EmulatorOverJack : public veltrana::test::EmulatorTest {
protected:
    // Returning after a fatal failure in the base SetUp keeps the emulator from starting. The log
    // file passed here is the one the logging test reads back.
    void SetUp() override {
        EmulatorTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(startEmulator({"--log", logFile().string(), "--wire-speed"}));
        // The client is made only once the emulator runs, because connect looks for ports named by
        // portName().
        client_ = std::make_unique<MidiClient>();
        ASSERT_TRUE(client_->connect(portName(), milliseconds(10000)))
            << "the emulator's ports did not show up";
    }

    MidiClient& client() { return *client_; }
    static fs::path logFile() { return testFile(".log"); }

private:
    std::unique_ptr<MidiClient> client_;
};

// Function byte 0x02 marks the identify reply; its device id and identity string must match the
// emulator's.
TEST_F(EmulatorOverJack, Identifies) {
    const auto reply = client().ask(veltrana::IdentifyRequest(), 0x02);
    ASSERT_TRUE(reply);
    const auto identify = veltrana::IdentifyReply::parse(*reply);
    ASSERT_TRUE(identify);
    EXPECT_EQ(identify->deviceId, kDeviceId);
    EXPECT_EQ(identify->identity.toStdString(), veltrana::emulator::Device::kIdentity);
}

// The ASSERT_NEs make sure the target values differ beforehand, so the reads prove the writes
// changed something. The second step also checks band 5 still holds 27 after the delay write.
TEST_F(EmulatorOverJack, WritesShowInTheNextDumpRead) {
    using veltrana::Side;
    // Slot 0 is read as the current settings, here and in ProgramChangeRecallsAMemory.
    const auto before = client().readDump(0);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->deviceId(), kDeviceId);
    EXPECT_EQ(before->channelModeCode(), "01");
    ASSERT_NE(before->geqBandGain(Side::Left, 5), 27);
    ASSERT_NE(before->delay(Side::Left), 15000);

    EXPECT_TRUE(eventually([&] {
        client().send(veltrana::SettingWrite(0, 1, 8, 1, 27));  // left GEQ band 5
        const auto after = client().readDump(0);
        return after && after->geqBandGain(Side::Left, 5) == 27;
    }));
    EXPECT_TRUE(eventually([&] {
        client().send(veltrana::SettingWrite(5, 1, 11, 2, 15000));  // left delay
        const auto after = client().readDump(0);
        return after && after->delay(Side::Left) == 15000 &&
               after->geqBandGain(Side::Left, 5) == 27;
    }));
}

TEST_F(EmulatorOverJack, StoresAWholeDumpIntoAMemory) {
    auto dump = client().readDump(0);
    ASSERT_TRUE(dump);
    // One 600 ms try instead of three of 3 s each: no reply is taken to mean the memory is empty.
    EXPECT_FALSE(client().readDump(20, milliseconds(600), 1)) << "memory 20 starts empty";
    dump->setPresetNumber(20);
    dump->setName("E2E STORED");
    dump->setProtected(true);
    std::optional<veltrana::PresetDump> stored;
    EXPECT_TRUE(eventually([&] {
        client().send(dump->toBytes());
        // Each round resends the whole dump and reads slot 20 once with the short timeout.
        // `stored` keeps the last result for the checks below.
        return bool(stored = client().readDump(20, milliseconds(600), 1));
    }));
    ASSERT_TRUE(stored);
    // The stored name comes back padded with spaces to 16 characters.
    EXPECT_EQ(stored->name().toStdString(), "E2E STORED      ");
    EXPECT_TRUE(stored->isProtected());
    // Comparison starts at byte 8 because byte 7 holds the slot number, which is 0 in the first
    // dump and 20 in the stored one.
    EXPECT_TRUE(std::equal(dump->bytes().begin() + 8, dump->bytes().end(),
                           stored->bytes().begin() + 8));
}

TEST_F(EmulatorOverJack, ProgramChangeRecallsAMemory) {
    // Memory 4 is read first; after the recall, slot 0 must carry its name and then all its bytes.
    const auto preset = client().readDump(4);
    ASSERT_TRUE(preset);
    std::optional<veltrana::PresetDump> current;
    EXPECT_TRUE(eventually([&] {
        client().send(veltrana::PresetRecall(kDeviceId, 4));
        current = client().readDump(0);
        return current && current->name() == preset->name();
    }));
    ASSERT_TRUE(current);
    // Again from byte 8: byte 7 is 4 in one reply and 0 in the other.
    EXPECT_TRUE(std::equal(preset->bytes().begin() + 8, preset->bytes().end(),
                           current->bytes().begin() + 8));
}

TEST_F(EmulatorOverJack, ScreenDumpShowsTheChosenModuleAndPage) {
    namespace screen = veltrana::emulator::screen;
    // The expected reply comes from the emulator's own drawing code for module 1, page 2, and is
    // compared byte for byte.
    const Bytes expected = screen::drawScreen(kDeviceId, 1, 2);
    std::optional<Bytes> reply;
    EXPECT_TRUE(eventually([&] {
        // The switch, page select and request are all repeated each round. The request gets a
        // single try because eventually already retries.
        client().send(*veltrana::ScreenSwitch(128, 1, 1, false));
        client().send(veltrana::PageSelect(1, 1, 2));
        reply = client().ask(veltrana::ScreenRequest(), screen::kFunction, kReplyTimeout, 1);
        // An empty optional compares unequal to `expected`, so a missing reply fails the round.
        return reply == expected;
    }));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(veltrana::ScreenDump::parse(*reply));
}

TEST_F(EmulatorOverJack, StreamsRunUntilSwitchedOff) {
    // Pairs each stream with a test that recognises its frames. Level frames must also be exactly
    // 13 bytes long.
    const struct {
        veltrana::Stream stream;
        std::function<bool(const Bytes&)> isFrame;
    } streams[] = {
        {veltrana::Stream::Level,
         [](const Bytes& m) { return m.size() == 13 && veltrana::LevelStream::parse(m); }},
        {veltrana::Stream::Analyser,
         [](const Bytes& m) { return bool(veltrana::RtaStream::parse(m)); }},
    };
    for (const auto& s : streams) {
        EXPECT_TRUE(eventually([&] {
            client().send(veltrana::StreamSwitch(s.stream, 1, true));
            // In 600 ms at least five frames must arrive and nothing else. A stray reply in
            // between fails the round.
            const auto on = client().collect(milliseconds(600));
            return std::count_if(on.begin(), on.end(), s.isFrame) >= 5 &&
                   std::all_of(on.begin(), on.end(), s.isFrame);
        })) << int(s.stream);
        EXPECT_TRUE(eventually([&] {
            client().send(veltrana::StreamSwitch(s.stream, 1, false));
            // Frames sent before the switch-off took effect are dropped during the first 200 ms.
            // Then 400 ms must pass in silence.
            client().collect(milliseconds(200));  // frames already on their way
            return client().collect(milliseconds(400)).empty();
        })) << int(s.stream);
    }
}

TEST_F(EmulatorOverJack, LogsEveryMessageAndStopsOnSigterm) {
    // Rereads the whole log on each call and wants an exact line match.
    const auto logged = [](const std::string& line) {
        std::istringstream text(readTextFile(logFile().string()));
        for (std::string l; std::getline(text, l);)
            if (l == line) return true;
        return false;
    };
    // Each message, then a request: the emulator logs what it receives before it answers.
    const struct {
        Bytes message;
        const char* line;
    } messages[] = {
        {veltrana::IdentifyRequest(), "F0 00 20 32 7F 12 01 F7"},
        {veltrana::PresetRecall(kDeviceId, 4), "C3 04 00"},
        {veltrana::SettingWrite(5, 1, 11, 2, 15000), "F0 00 20 32 00 12 22 05 01 0B 02 75 18 F7"},
    };
    // Retries resend the message, and each identify request is sent too. The log can therefore
    // hold repeats, and sent() holds matching repeats for them.
    for (const auto& m : messages)
        EXPECT_TRUE(eventually([&] {
            client().send(m.message);
            return client().ask(veltrana::IdentifyRequest(), 0x02, kReplyTimeout, 1) &&
                   logged(m.line);
        })) << m.line;

    // The emulator is stopped first so the log is complete before it is read.
    ASSERT_TRUE(stopEmulator());
    // What arrived, in the order sent (JACK may have dropped a message on a loaded machine).
    std::istringstream text(readTextFile(logFile().string()));
    const auto& sent = client().sent();
    auto next = sent.begin();
    // Each logged line must match an entry at or after the one matched before it. Sent lines never
    // logged are skipped. Example: with A, B, C sent, a log of A, C passes, while C, A fails.
    for (std::string line; std::getline(text, line);) {
        next = std::find(next, sent.end(), line);
        ASSERT_NE(next, sent.end()) << "logged but not sent, or out of order: " << line;
        ++next;
    }
}

// Ends by SIGTERM while both streams pour out at MIDI's pace, again and again
// (VELTRANA_TEST_ENDS times; tests/support/endcount.h): every one exits with 0.
class EmulatorEnds : public veltrana::test::EmulatorTest {};

// Each round starts the emulator, connects a fresh client, runs both streams and stops it. The
// ASSERTs end the loop at the first failed start, connect or stop.
TEST_F(EmulatorEnds, WhileBothStreamsRunEveryOneExitsWithZero) {
    const auto isLevel = [](const Bytes& m) {
        return m.size() == 13 && veltrana::LevelStream::parse(m);
    };
    const auto isRta = [](const Bytes& m) { return bool(veltrana::RtaStream::parse(m)); };
    for (int i = 0; i < veltrana::test::endCount(); ++i) {
        SCOPED_TRACE("end " + std::to_string(i));
        ASSERT_TRUE(startEmulator({"--wire-speed"}));
        // A new client each round, destroyed at the end of the round after the emulator has
        // stopped.
        MidiClient client;
        ASSERT_TRUE(client.connect(portName(), milliseconds(10000)));
        EXPECT_TRUE(eventually([&] {
            client.send(veltrana::StreamSwitch(veltrana::Stream::Level, 1, true));
            client.send(veltrana::StreamSwitch(veltrana::Stream::Analyser, 1, true));
            const auto got = client.collect(milliseconds(300));
            return std::any_of(got.begin(), got.end(), isLevel) &&
                   std::any_of(got.begin(), got.end(), isRta);
        })) << "the streams did not both run";
        ASSERT_TRUE(stopEmulator());
    }
}

// The JACK server stops under it while both streams pour out as fast as they can: it ends by
// itself with exit status 1 and one line on standard error.
TEST_F(EmulatorEnds, WhenTheJackServerStopsWithOneLineAndStatusOne) {
    // Gets the emulator's standard error on its own, so the single expected line can be compared
    // exactly.
    const fs::path errors = testFile(".err");
    // Standard output to the usual file, standard error to one of its own.
    ChildProcess emulator({"sh", "-c", "exec \"$0\" --api jack --name \"$1\" --stream-rate max 2>\"$2\"",
                           VELTRANA_EMULATOR, portName(), errors.string()},
                          testFile(".out").string());
    // Nothing connects until the emulator's standard output holds "Stop with".
    ASSERT_TRUE(emulator.waitForOutput("Stop with", milliseconds(10000))) << emulator.output();
    {
        // The client lives only in this block, so it is destroyed before the exit status is
        // awaited.
        MidiClient client;
        ASSERT_TRUE(client.connect(portName(), milliseconds(10000)));
        EXPECT_TRUE(eventually([&] {
            client.send(veltrana::StreamSwitch(veltrana::Stream::Level, 1, true));
            client.send(veltrana::StreamSwitch(veltrana::Stream::Analyser, 1, true));
            return !client.collect(milliseconds(300)).empty();
        })) << "the streams did not run";
        // The server is stopped while both streams are still running.
        ASSERT_TRUE(stopJackServer());
    }
    // At most 2000 characters are read, which bounds the failure message; the exact comparison
    // below still wants the single line.
    const std::string said = readTextFile(errors.string()).substr(0, 2000);
    // wait gives an empty optional if the process is still running, and that also fails the
    // comparison with 1.
    EXPECT_EQ(emulator.wait(milliseconds(10000)), 1) << said;
    EXPECT_EQ(said, "veltrana-emulator: the JACK server has stopped\n");
}

TEST(EmulatorProgram, SaysSoAndFailsWithoutAJackServer) {
    const fs::path out = fs::temp_directory_path() / ("veltrana-nojack-" + std::to_string(getpid()));
    // Set in this test process and inherited by the child, so JACK does not start a server of its
    // own. The variable stays set for the rest of the run.
    setenv("JACK_NO_START_SERVER", "1", 1);
    // The name carries this process's id, so no server of that name is running.
    const std::string server = "veltrana-no-such-server-" + std::to_string(getpid());
    ChildProcess emulator({"env", "JACK_DEFAULT_SERVER=" + server, VELTRANA_EMULATOR, "--api", "jack"},
                          out.string());
    // Empty means the emulator had not exited within 10 s.
    const auto code = emulator.wait(milliseconds(10000));
    ASSERT_TRUE(code) << "still running";
    EXPECT_NE(*code, 0);
    EXPECT_NE(emulator.output().find("cannot open the JACK MIDI API"), std::string::npos)
        << emulator.output();
    fs::remove(out);
}

// --help (or -h, also after other options) prints the usage and every option to standard
// output, nothing to standard error, and ends with 0 without opening a port.
TEST(EmulatorProgram, HelpListsTheOptions) {
    const fs::path out = fs::temp_directory_path() / ("veltrana-help-" + std::to_string(getpid()));
    const std::string emulator = VELTRANA_EMULATOR;
    // The third form checks that --help is still honoured after another option.
    for (const std::string& help : {std::string("--help"), std::string("-h"),
                                    std::string("--id 3 --help")}) {
        SCOPED_TRACE(help);
        // The shell gets the emulator's path as $0. Standard error goes to /dev/null, so the
        // captured output is standard output alone.
        ChildProcess toStdout({"sh", "-c", "exec \"$0\" " + help + " 2>/dev/null", emulator},
                              out.string());
        EXPECT_EQ(toStdout.wait(milliseconds(5000)), 0);
        const std::string text = toStdout.output();
        EXPECT_EQ(text.rfind("usage: veltrana-emulator", 0), 0u) << text;
        // Each option must open a line indented by two spaces and be followed by a space.
        for (const char* option :
             {"--api jack|alsa", "--name NAME", "--id N", "--log FILE", "--wire-speed",
              "--no-echo", "--stream-rate FPS", "--reply-delay MS", "--delay N:MS", "--drop N",
              "--cut N:BYTES", "--lengthen N:BYTES", "--foreign N", "-h, --help"})
            EXPECT_NE(text.find(std::string("\n  ") + option + " "), std::string::npos)
                << option << " described in:\n" << text;

        // The reverse: standard output is discarded, so the captured output is standard error, and
        // it must be empty.
        ChildProcess toStderr({"sh", "-c", "exec \"$0\" " + help + " >/dev/null", emulator},
                              out.string());
        EXPECT_EQ(toStderr.wait(milliseconds(5000)), 0);
        EXPECT_EQ(toStderr.output(), "");
    }
    fs::remove(out);
}

// Every argument list must make the emulator exit with status 2 within 5 s.
TEST(EmulatorProgram, RefusesBadArguments) {
    const fs::path out = fs::temp_directory_path() / ("veltrana-args-" + std::to_string(getpid()));
    for (std::vector<std::string> args : {std::vector<std::string>{"--id", "200"},
                                          {"--api", "coreaudio"},
                                          {"--bogus"},
                                          {"--name"},
                                          {"--delay", "5"},
                                          {"--delay", "5:60001"},
                                          {"--drop", "0"},
                                          {"--drop", "3:1"},
                                          {"--cut", "3:0"},
                                          {"--lengthen", "x:2"},
                                          {"--foreign", "-1"},
                                          {"--cut", "2:1", "--drop", "2"},
                                          {"--drop", "5-3"},
                                          {"--drop", "3-9/0"},
                                          {"--drop", "3-"},
                                          {"--drop", "1-100001"},
                                          {"--delay", "2-4:100", "--cut", "3:1"},
                                          {"--stream-rate", "0"},
                                          {"--stream-rate", "maximum"},
                                          {"--reply-delay", "-5"}}) {
        // With the program path prepended, args[1] is the first given argument, which names the
        // failing case.
        args.insert(args.begin(), VELTRANA_EMULATOR);
        ChildProcess emulator(args, out.string());
        EXPECT_EQ(emulator.wait(milliseconds(5000)), 2) << args[1];
    }
    fs::remove(out);
}

}  // namespace
