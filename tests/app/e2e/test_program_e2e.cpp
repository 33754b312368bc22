// The program itself (build/src/app/veltrana) against veltrana-emulator, both as processes of
// their own on the tests' JACK server (tests/support/emulatortest.h). The click driver, loaded
// into the program, clicks its buttons as a user does (clickdriver.cpp); what the program sent
// is read from the emulator's log.
//
// SIGTERM, SIGINT and SIGHUP end the program as its close box does: the streams go off and the
// MIDI clients close, so that the next start on the same server finds the device again. It ends
// promptly and with status 0 also while it waits for a reply or shows a message box, and from
// its very start.
//
// The JACK server stopping under the program ends it too, after a message that says so, with
// exit status 1, also in the middle of a reply wait.

#include "emulator/device.h"
#include "link/protocol/messages.h"
#include "link/protocol/sysextext.h"
#include "support/emulatortest.h"
#include "support/endcount.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using veltrana::test::ChildProcess;
using veltrana::test::readTextFile;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// From the signal to the end of the process, a sanitizer's leak check at the end included.
// The identify wait alone would take 3 s.
constexpr auto kPromptly = milliseconds(2000);
// A lookup takes some 0.8 s (pauses of 100 and 500 ms, the identify and the settings read).
constexpr auto kLookupTime = milliseconds(15000);

std::string text(const veltrana::Bytes& message) {
    return veltrana::toSysExText(message).toStdString();
}

bool waitUntil(const std::function<bool()>& done, milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
}

std::string signalName(int signal) { return std::string("SIG") + ::sigabbrev_np(signal); }

// A signal sent to the process waits to be taken (on the process or one of its threads).
bool signalPending(pid_t pid) {
    auto pending = [](const std::string& status) {
        std::istringstream in(status);
        for (std::string line; std::getline(in, line);)
            if ((line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) &&
                line.find_first_not_of("0\t ", 7) != std::string::npos)
                return true;
        return false;
    };
    const fs::path proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    for (const auto& task : fs::directory_iterator(proc / "task", error))
        if (pending(readTextFile((task.path() / "status").string()))) return true;
    return false;
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string onText(veltrana::Stream stream) { return text(veltrana::StreamSwitch(stream, 1, true)); }
std::string offText(veltrana::Stream stream) { return text(veltrana::StreamSwitch(stream, 1, false)); }

// The program's starts on the emulator at `port`, in a folder of their own (the program's saved
// settings and single-instance lock go there too, and the emulator's log). The folder stays for
// a look when the test failed.
class Session {
public:
    Session(const std::string& tag, std::string port)
        : dir_(fs::temp_directory_path() / ("veltrana-program-e2e-" + tag)), port_(std::move(port)) {
        fs::create_directories(dir_ / "config");
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
    }
    ~Session() {
        programs_.clear();
        if (testing::Test::HasFailure())
            std::cerr << "kept for a look: " << dir_ << "\n";
        else
            fs::remove_all(dir_);
    }

    // The program, as a user starts it on JACK, with the click driver taking `clicks` (none
    // for no clicks: the driver, loaded into the launcher too, slows the start down);
    // `environment` ("NAME=value") comes last and so wins.
    ChildProcess& startProgram(const std::string& clicks,
                               const std::vector<std::string>& environment = {}) {
        const std::string n = std::to_string(programs_.size() + 1);
        std::vector<std::string> env{
            "QT_QPA_PLATFORM=offscreen", "VELTRANA_MIDI_API=jack",
            "VELTRANA_MIDI_IN=" + port_, "VELTRANA_MIDI_OUT=" + port_,
            "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
            "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
            std::string("LSAN_OPTIONS=suppressions=") + VELTRANA_LSAN_SUPPRESSIONS};
        if (!clicks.empty())
            env.insert(env.end(), {std::string("LD_PRELOAD=") + VELTRANA_CLICKDRIVER,
                                   "VELTRANA_TEST_CLICKS=" + clicks});
        env.insert(env.end(), environment.begin(), environment.end());
        programs_.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{VELTRANA_PROGRAM}, env,
            (dir_ / ("program-" + n + ".out")).string()));
        return *programs_.back();
    }

    // What the device received, a message a line.
    std::vector<std::string> log() const {
        std::istringstream in(readTextFile(logPath()));
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    bool lastLogged(const std::string& message) const {
        const auto all = log();
        return !all.empty() && all.back() == message;
    }
    // The last switch of `stream` the device received: its on or its off message.
    std::optional<std::string> lastSwitch(veltrana::Stream stream) const {
        const std::string on = onText(stream), off = offText(stream);
        std::optional<std::string> last;
        for (const std::string& line : log())
            if (line == on || line == off) last = line;
        return last;
    }

    // A new start finds the device: "Lookup DEQ2496" shows its identity.
    void startAgainAndLookUp() {
        ChildProcess& again = startProgram("lookup");
        ASSERT_TRUE(again.waitForOutput("lookup: ", kLookupTime)) << again.output();
        EXPECT_NE(again.output().find(std::string("lookup: ") +
                                      veltrana::emulator::Device::kIdentity),
                  std::string::npos)
            << again.output();
        EXPECT_EQ(endWith(again, SIGTERM), 0) << again.output();
    }

    // Sends `signal`; the exit code once the program ended within kPromptly.
    static std::optional<int> endWith(ChildProcess& program, int signal) {
        ::kill(program.pid(), signal);
        return program.wait(kPromptly);
    }

    std::string logPath() const { return (dir_ / "emulator.log").string(); }
    // Makes the FIFO `name` in the session's folder; its path.
    std::string fifo(const std::string& name) const {
        const fs::path path = dir_ / name;
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        return path.string();
    }
    // Writes `content` into the file `name` of the session's folder; its path.
    std::string writeFile(const std::string& name, const std::string& content) const {
        const fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

private:
    fs::path dir_;
    std::string port_;
    std::vector<std::unique_ptr<ChildProcess>> programs_;
};

class ProgramOverJack : public veltrana::test::EmulatorTest {
protected:
    // A session for each case, under a name of its own.
    static std::unique_ptr<Session> newSession() {
        static int count = 0;
        return std::make_unique<Session>(std::to_string(getpid()) + "-" + std::to_string(++count),
                                         portName());
    }

    // Starts the emulator afresh with `faults`, logging into the session's folder; the one
    // before is ended first and must have exited with 0.
    [[nodiscard]] testing::AssertionResult startEmulatorFor(const Session& session,
                                                            std::vector<std::string> faults) {
        if (auto stopped = stopEmulator(); !stopped) return stopped;
        faults.insert(faults.begin(), {"--log", session.logPath()});
        return startEmulator(faults);
    }
};

// While a stream runs: the last switch of that stream the device received turns it off.
struct StreamCase {
    int signal;
    const char* clicks;
    const char* streaming;  // the driver's line once the stream is on
    veltrana::Stream stream;
};

TEST_F(ProgramOverJack, EndsOnASignalWithTheStreamOffAndTheNextStartFindsTheDevice) {
    using veltrana::Stream;
    const StreamCase cases[] = {
        {SIGTERM, "lookup,rta", "rta: on", Stream::Analyser},
        {SIGINT, "lookup,vu", "vu: on", Stream::Level},
        {SIGHUP, "lookup,vu", "vu: on", Stream::Level},  // its terminal closed
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(signalName(c.signal) + " after " + c.clicks);
        const auto session = newSession();
        ASSERT_TRUE(startEmulatorFor(*session, {}));
        ChildProcess& program = session->startProgram(c.clicks);
        ASSERT_TRUE(program.waitForOutput(c.streaming, kLookupTime)) << program.output();
        ASSERT_TRUE(waitUntil([&] { return session->lastSwitch(c.stream) == onText(c.stream); },
                              milliseconds(2000)))
            << "the stream did not go on";
        std::this_thread::sleep_for(milliseconds(300));  // frames flow

        EXPECT_EQ(Session::endWith(program, c.signal), 0) << program.output();
        EXPECT_EQ(session->lastSwitch(c.stream), offText(c.stream)) << "the stream was left on";
        session->startAgainAndLookUp();
    }
}

// Ends while the VU meter and the analyser both stream at MIDI's pace, again and again
// (VELTRANA_TEST_ENDS times; tests/support/endcount.h): every end exits with 0, both streams
// go off, and every start finds the device.
TEST_F(ProgramOverJack, EndsWhileBothStreamsRunEveryTime) {
    using veltrana::Stream;
    const auto session = newSession();
    ASSERT_TRUE(startEmulatorFor(*session, {"--wire-speed"}));
    const std::string found = std::string("lookup: ") + veltrana::emulator::Device::kIdentity;
    for (int i = 0; i < veltrana::test::endCount(); ++i) {
        SCOPED_TRACE("end " + std::to_string(i));
        ChildProcess& program = session->startProgram("lookup,vu,rta");
        ASSERT_TRUE(program.waitForOutput("rta: on", kLookupTime)) << program.output();
        EXPECT_NE(program.output().find(found), std::string::npos) << program.output();
        ASSERT_TRUE(waitUntil(
            [&] {
                return session->lastSwitch(Stream::Level) == onText(Stream::Level) &&
                       session->lastSwitch(Stream::Analyser) == onText(Stream::Analyser);
            },
            milliseconds(2000)))
            << "the streams did not both go on";
        std::this_thread::sleep_for(milliseconds(200));  // frames flow

        ASSERT_EQ(Session::endWith(program, SIGTERM), 0) << program.output();
        EXPECT_EQ(session->lastSwitch(Stream::Level), offText(Stream::Level));
        EXPECT_EQ(session->lastSwitch(Stream::Analyser), offText(Stream::Analyser));
    }
}

// A signal from the program's first moments on, while it loads and before its window loop
// runs: it ends with 0 all the same, and the next start finds the device.
TEST_F(ProgramOverJack, EndsWithZeroOnASignalRightAfterItsStart) {
    const auto session = newSession();
    ASSERT_TRUE(startEmulatorFor(*session, {}));
    for (const int ms : {50, 100, 200, 300}) {
        SCOPED_TRACE("SIGTERM " + std::to_string(ms) + " ms after the start");
        ChildProcess& program = session->startProgram("");
        // Timed from the moment it runs: the test's own fork and a busy machine may take a
        // while before that.
        const fs::path self = fs::read_symlink("/proc/self/exe");
        const std::string exe = "/proc/" + std::to_string(program.pid()) + "/exe";
        std::error_code error;
        while (fs::read_symlink(exe, error) == self) std::this_thread::yield();
        const auto started = Clock::now();
        std::this_thread::sleep_until(started + milliseconds(ms));
        EXPECT_EQ(Session::endWith(program, SIGTERM), 0) << program.output();
        session->startAgainAndLookUp();
    }
}

// A signal while the program waits for the device or shows a message box, also one of its
// start: no wait or box holds up its end. The device is started again without faults for the
// next start.
struct WaitCase {
    const char* what;
    int signal;
    std::vector<std::string> faults;       // the emulator's
    std::vector<std::string> environment;  // the program's
    bool anotherRunning;                   // a first instance runs already
    const char* clicks;
    // The driver's line once the program is where the signal must reach it; empty: once the
    // identify request has reached the device.
    const char* waiting;
};

TEST_F(ProgramOverJack, EndsPromptlyInsideAReplyWaitOrAMessageBox) {
    const std::vector<std::string> none;
    const WaitCase cases[] = {
        {"the identify wait", SIGTERM, {"--drop", "1"}, none, false, "lookup", ""},
        // The lookup's identify (request 1) is answered, none of the six dumps (2 to 7).
        {"the settings error box", SIGINT, {"--drop", "2-7"}, none, false, "lookup",
         "box: Error while reading settings."},
        {"the box of a second instance", SIGTERM, none, none, true, "boxes",
         "box: Veltrana is already running!"},
        {"the box of no JACK server", SIGINT, none,
         {"JACK_DEFAULT_SERVER=veltrana-no-such-server", "JACK_NO_START_SERVER=1"}, false, "boxes",
         "box: MIDI-OX is missing. Pleas install for proper operation!"},
        {"the box of no such ports", SIGHUP, none,
         {"VELTRANA_MIDI_IN=no such port", "VELTRANA_MIDI_OUT=no such port"}, false, "boxes",
         "box: Can't open MIDI Ports, they could be in use by antother application."},
    };
    const std::string identify = text(veltrana::IdentifyRequest());
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(signalName(c.signal) + " in " + c.what);
        const auto session = newSession();
        ASSERT_TRUE(startEmulatorFor(*session, c.faults));
        ChildProcess* first = nullptr;
        if (c.anotherRunning) {
            first = &session->startProgram("lookup");
            ASSERT_TRUE(first->waitForOutput("lookup: ", kLookupTime)) << first->output();
        }
        ChildProcess& program = session->startProgram(c.clicks, c.environment);
        if (*c.waiting) {
            ASSERT_TRUE(program.waitForOutput(c.waiting, kLookupTime)) << program.output();
        } else {
            ASSERT_TRUE(waitUntil([&] { return session->lastLogged(identify); }, kLookupTime));
            std::this_thread::sleep_for(milliseconds(100));
        }
        EXPECT_EQ(Session::endWith(program, c.signal), 0) << program.output();
        EXPECT_EQ(program.output().find("lookup: "), std::string::npos)
            << "the lookup ran to its end:\n" << program.output();
        if (first) {
            EXPECT_EQ(Session::endWith(*first, SIGTERM), 0) << first->output();
        }
        ASSERT_TRUE(startEmulatorFor(*session, {}));
        session->startAgainAndLookUp();
    }
}

// A signal while the program, its main window closed, closes its MIDI clients: it waits until
// they are closed, and the program ends with 0 as it would have without it; the next start
// finds the device. The click driver holds the first close until the test lets it go on.
TEST_F(ProgramOverJack, ASignalWhileThePortsCloseAtTheEndWaitsForThem) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalName(signal));
        const auto session = newSession();
        ASSERT_TRUE(startEmulatorFor(*session, {}));
        const std::string hold = session->fifo("hold");
        ChildProcess& program =
            session->startProgram("lookup,close", {"VELTRANA_TEST_HOLD_PORTS=" + hold});
        ASSERT_TRUE(program.waitForOutput("ports: closing", kLookupTime)) << program.output();
        ::kill(program.pid(), signal);
        // Taken by the program (or its end) before the close goes on.
        ASSERT_TRUE(waitUntil([&] { return !signalPending(program.pid()); }, kPromptly));
        if (const int fd = ::open(hold.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) {
            EXPECT_EQ(::write(fd, "x", 1), 1);
            ::close(fd);
        }
        EXPECT_EQ(program.wait(kPromptly), 0) << program.output();
        EXPECT_EQ(countOf(program.output(), "ports: closed"), 2) << program.output();
        session->startAgainAndLookUp();
    }
}

// A signal in a long run of messages, each after a pause that runs no events: a .peq file
// loaded one parameter at a time (20 bands, 4 messages each, 50 ms before each).
TEST_F(ProgramOverJack, EndsPromptlyInALongSend) {
    const auto session = newSession();
    ASSERT_TRUE(startEmulatorFor(*session, {}));
    session->writeFile("config/Veltrana/Veltrana.conf", "[IO]\nPEQMode=0\n");
    std::string peq;
    for (int band = 1; band <= 20; ++band)
        peq += std::string("\"") + (band <= 10 ? "L" : "R") + "\",\"" +
               std::to_string((band - 1) % 10 + 1) + "\",\"1\",\"" + std::to_string(100 + band) +
               "\",\"15\",\"" + std::to_string(band) + "\"\r\n";
    const std::string file = session->writeFile("bands.peq", peq);
    // SettingWrites to the parametric equaliser (module 1), whatever the device byte.
    const auto peqWrites = [&] {
        const auto log = session->log();
        return std::count_if(log.begin(), log.end(), [](const std::string& l) {
            return l.size() > 24 && l.compare(0, 12, "F0 00 20 32 ") == 0 &&
                   l.compare(14, 10, " 12 22 01 ") == 0;
        });
    };

    ChildProcess& program =
        session->startProgram("lookup,peq-load", {"VELTRANA_TEST_PEQ=" + file});
    ASSERT_TRUE(program.waitForOutput("peq: loading", kLookupTime)) << program.output();
    ASSERT_TRUE(waitUntil([&] { return peqWrites() >= 8; }, milliseconds(10000)))
        << "the load did not start; the program wrote:\n" << program.output();
    EXPECT_EQ(Session::endWith(program, SIGTERM), 0) << program.output();
    EXPECT_LT(peqWrites(), 80) << "the load ran to its end";
    EXPECT_EQ(program.output().find("peq: loaded"), std::string::npos) << program.output();
    session->startAgainAndLookUp();
}

// Clicks made while a read waits, over the line at MIDI speed (the screen takes 1.2 s): the
// program holds them until the read has ended and then runs them whole. Nothing says "Another
// read ...", nothing shows "Ready!" for a step that did not happen, and the device ends as the
// window shows it.

// Counts the messages of `log` from `from` on that contain `part`; the index of the first, or -1.
long firstFrom(const std::vector<std::string>& log, std::size_t from, const std::string& part) {
    for (std::size_t i = from; i < log.size(); ++i)
        if (log[i].find(part) != std::string::npos) return long(i);
    return -1;
}
bool isWholeDump(const std::string& line) { return line.size() == 378 * 3 - 1; }

const char* const kAnotherRead = "box: Another read";
const char* const kSanitizerWords[] = {"runtime error", "AddressSanitizer", "LeakSanitizer"};

void expectNoSanitizerReport(const ChildProcess& program) {
    for (const char* word : kSanitizerWords)
        EXPECT_EQ(program.output().find(word), std::string::npos) << program.output();
}

// "Read Screen", then the window closed 300 ms later, while the screen still comes: ten times
// the read ends without it, and the program goes on and ends as always.
TEST_F(ProgramOverJack, ScreenLoaderClosedDuringItsReadTenTimes) {
    const auto session = newSession();
    ASSERT_TRUE(startEmulatorFor(*session, {"--wire-speed"}));
    ChildProcess& program =
        session->startProgram("lookup,screen-close,mode", {"VELTRANA_TEST_SETTLE_MS=300"});
    ASSERT_TRUE(program.waitForOutput("mode: ", milliseconds(60000))) << program.output();
    EXPECT_NE(program.output().find("screen: closed 10\n"), std::string::npos) << program.output();
    EXPECT_EQ(program.output().find("still open"), std::string::npos) << program.output();
    EXPECT_EQ(Session::endWith(program, SIGTERM), 0) << program.output();
    expectNoSanitizerReport(program);
}

// The I/O window's ">> TO MONO" clicked while the screen loader's read waits, and while the
// window's own "Reload DEQ Values" waits: the switch goes out once the read has ended and is
// read back; the window shows dual mono, and so does the next start.
TEST_F(ProgramOverJack, IoSwitchInsideAReadSwitchesTheDeviceAsTheWindowShows) {
    for (const char* clicks : {"lookup,io-screen", "lookup,io-reload"}) {
        SCOPED_TRACE(clicks);
        const auto session = newSession();
        ASSERT_TRUE(startEmulatorFor(*session, {"--wire-speed"}));
        ChildProcess& program = session->startProgram(clicks);
        ASSERT_TRUE(program.waitForOutput("io: ", milliseconds(30000))) << program.output();
        EXPECT_NE(program.output().find("io: MONO, >> TO STEREO, Dual Mono"), std::string::npos)
            << program.output();
        EXPECT_EQ(program.output().find(kAnotherRead), std::string::npos) << program.output();
        EXPECT_EQ(Session::endWith(program, SIGTERM), 0) << program.output();
        expectNoSanitizerReport(program);
        // The switch (module 11, offset 1, value 2), then a settings read.
        const auto log = session->log();
        const long write = firstFrom(log, 0, " 12 22 0B 01 01 01 02 F7");
        ASSERT_GE(write, 0) << "the switch never went out";
        EXPECT_GE(firstFrom(log, std::size_t(write), " 12 60 00 F7"), 0) << "not read back";

        ChildProcess& again = session->startProgram("lookup,mode");
        ASSERT_TRUE(again.waitForOutput("mode: ", kLookupTime)) << again.output();
        EXPECT_NE(again.output().find("mode: Dual Mono"), std::string::npos) << again.output();
        EXPECT_EQ(Session::endWith(again, SIGTERM), 0) << again.output();
    }
}

// REW-Import's "Write to DEQ" and the parametric equaliser's "Load Setting", clicked while the
// screen loader's read waits: each runs whole once the screen has come, asking first, and says
// "Ready!" after the write and its read back.
TEST_F(ProgramOverJack, WritesClickedInsideAReadRunWholeAfterIt) {
    std::string peq;
    for (int band = 1; band <= 20; ++band)
        peq += std::string("\"") + (band <= 10 ? "L" : "R") + "\",\"" +
               std::to_string((band - 1) % 10 + 1) + "\",\"1\",\"" + std::to_string(200 + band) +
               "\",\"15\",\"" + std::to_string(20 + band) + "\"\r\n";
    struct Case {
        const char* clicks;
        std::string file;  // empty: the .peq file above
        const char* question;
        const char* done;
    } cases[] = {
        {"lookup,rew-write", VELTRANA_REW_SAMPLE,
         "box: This overwrites your PEQ Settings on the selected Channel. Continue?", "rew: written"},
        {"lookup,peq-screen", "", "box: This overwrites to current PEQ Settings. Continue?",
         "peq: written"},
    };
    const std::string screenRequest = " 12 76 F7";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicks);
        const auto session = newSession();
        const std::string file = c.file.empty() ? session->writeFile("bands.peq", peq) : c.file;
        ASSERT_TRUE(startEmulatorFor(*session, {"--wire-speed"}));
        ChildProcess& program = session->startProgram(c.clicks, {"VELTRANA_TEST_FILE=" + file});
        ASSERT_TRUE(program.waitForOutput(c.done, milliseconds(30000))) << program.output();
        const std::string out = program.output();
        const auto asked = out.find(c.question), ready = out.find("box: Ready!");
        EXPECT_NE(asked, std::string::npos) << out;
        EXPECT_NE(ready, std::string::npos) << out;
        EXPECT_LT(asked, ready) << out;
        EXPECT_EQ(out.find(kAnotherRead), std::string::npos) << out;
        EXPECT_EQ(Session::endWith(program, SIGTERM), 0) << out;
        expectNoSanitizerReport(program);
        // The screen came; then the whole dump with the bands, then their read back.
        const auto log = session->log();
        const long screen = firstFrom(log, 0, screenRequest);
        ASSERT_GE(screen, 0);
        long dump = -1;
        for (std::size_t i = std::size_t(screen); i < log.size() && dump < 0; ++i)
            if (isWholeDump(log[i])) dump = long(i);
        ASSERT_GT(dump, screen) << "no whole dump after the screen";
        EXPECT_GE(firstFrom(log, std::size_t(dump), " 12 60 00 F7"), 0) << "not read back";
    }
}

// The JACK server stops under the program (and under the emulator on it): the program says
// that the MIDI system has stopped and nothing else, ends with 1 once the box is answered, and
// a wait under way ends with it at once, without saying that the device did not answer. A
// signal while that box shows ends the program at once with 0, as in any box. The emulator
// ends with 1.
struct ServerStopCase {
    const char* what;
    std::vector<std::string> faults;  // the emulator's
    const char* clicks;
    const char* at;     // the driver's line once the program is where the stop must reach it
    int identifies;     // ... and once the device has received this many identify requests
    const char* never;  // a line of the driver that must not come
    int signal;         // sent once the box shows; 0: the box is answered
};

TEST_F(ProgramOverJack, EndsWithAMessageWhenTheJackServerStops) {
    const std::string stopped = "box: The MIDI system (JACK) has stopped. Veltrana ends now.";
    const ServerStopCase cases[] = {
        {"while both streams run", {"--wire-speed"}, "answer,lookup,vu,rta", "rta: on", 1,
         nullptr, 0},
        // The slot after the one that got no reply waits up to 12 s for the device to be back
        // in step, asking for its identity each second: the stop comes once it has asked twice.
        {"in the wait for a silent device", {"--drop", "4-100000"}, "answer,lookup,mem-read",
         "mem: reading", 3, "mem: read\n", 0},
        {"and SIGTERM while its box shows", {}, "lookup", "lookup: ", 1, nullptr, SIGTERM},
    };
    const std::string identify = text(veltrana::IdentifyRequest());
    for (const ServerStopCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto session = newSession();
        ASSERT_TRUE(startJackServer());
        ASSERT_TRUE(startEmulatorFor(*session, c.faults));
        ChildProcess& program = session->startProgram(c.clicks);
        ASSERT_TRUE(program.waitForOutput(c.at, kLookupTime)) << program.output();
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto log = session->log();
                return std::count(log.begin(), log.end(), identify) >= c.identifies;
            },
            kLookupTime));
        ASSERT_TRUE(stopJackServer());

        if (c.signal) {
            ASSERT_TRUE(program.waitForOutput(stopped, kLookupTime)) << program.output();
            EXPECT_EQ(Session::endWith(program, c.signal), 0) << program.output();
        } else {
            EXPECT_EQ(program.wait(kLookupTime), 1) << program.output();
        }
        const std::string output = program.output();
        EXPECT_NE(output.find(stopped), std::string::npos) << output;
        std::size_t boxes = 0;
        for (auto at = output.find("box: "); at != std::string::npos; at = output.find("box: ", at + 1))
            ++boxes;
        EXPECT_EQ(boxes, 1u) << "another box than the stop's:\n" << output;
        if (c.never) {
            EXPECT_EQ(output.find(c.never), std::string::npos) << output;
        }
        std::string emulatorOutput;
        EXPECT_EQ(emulatorEnded(kLookupTime, emulatorOutput), 1) << emulatorOutput.substr(0, 2000);
    }
}

}  // namespace
