// The program itself (build/src/app/veltrana) against veltrana-emulator, both as processes of
// their own on the tests' JACK server (tests/support/emulatortest.h). The click driver, loaded
// into the program, clicks its buttons as a user does (clickdriver.cpp); what the program sent
// is read from the emulator's log.
//
// SIGTERM and SIGINT end the program as its close box does: the streams go off and the MIDI
// clients close, so that the next start on the same server finds the device again. It ends
// promptly and with status 0 also while it waits for a reply or shows a message box.

#include "emulator/device.h"
#include "link/protocol/messages.h"
#include "link/protocol/sysextext.h"
#include "support/emulatortest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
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

std::string signalName(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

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

    // The program, as a user starts it on JACK, with the click driver taking `clicks`.
    ChildProcess& startProgram(const std::string& clicks) {
        const std::string n = std::to_string(programs_.size() + 1);
        programs_.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{
                "env", "QT_QPA_PLATFORM=offscreen", "VELTRANA_MIDI_API=jack",
                "VELTRANA_MIDI_IN=" + port_, "VELTRANA_MIDI_OUT=" + port_,
                "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
                std::string("LD_PRELOAD=") + VELTRANA_CLICKDRIVER, "VELTRANA_TEST_CLICKS=" + clicks,
                std::string("LSAN_OPTIONS=suppressions=") + VELTRANA_LSAN_SUPPRESSIONS,
                VELTRANA_PROGRAM},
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
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(signalName(c.signal) + " after " + c.clicks);
        const auto session = newSession();
        ASSERT_TRUE(startEmulatorFor(*session, {}));
        ChildProcess& program = session->startProgram(c.clicks);
        ASSERT_TRUE(program.waitForOutput(c.streaming, kLookupTime)) << program.output();
        const std::string on = text(veltrana::StreamSwitch(c.stream, 1, true));
        const std::string off = text(veltrana::StreamSwitch(c.stream, 1, false));
        ASSERT_TRUE(waitUntil([&] { return session->lastLogged(on); }, milliseconds(2000)))
            << "the stream did not go on";
        std::this_thread::sleep_for(milliseconds(300));  // frames flow

        EXPECT_EQ(Session::endWith(program, c.signal), 0) << program.output();
        std::optional<std::string> last;
        for (const std::string& line : session->log())
            if (line == on || line == off) last = line;
        EXPECT_EQ(last, off) << "the stream was left on";
        session->startAgainAndLookUp();
    }
}

// A signal while the program waits for the device: no wait or box holds up its end. The
// device is started again without faults for the next start.
struct WaitCase {
    const char* what;
    int signal;
    std::vector<std::string> faults;
    // The driver's line once the program is where the signal must reach it; empty: once the
    // identify request has reached the device.
    const char* waiting;
};

TEST_F(ProgramOverJack, EndsPromptlyInsideAReplyWaitOrAMessageBox) {
    const WaitCase cases[] = {
        {"the identify wait", SIGTERM, {"--drop", "1"}, ""},
        // Every dump comes after the 200 ms it has to arrive.
        {"the settings error box",
         SIGINT,
         {"--reply-delay", "400"},
         "box: Error while reading settings."},
    };
    const std::string identify = text(veltrana::IdentifyRequest());
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(signalName(c.signal) + " in " + c.what);
        const auto session = newSession();
        ASSERT_TRUE(startEmulatorFor(*session, c.faults));
        ChildProcess& program = session->startProgram("lookup");
        if (*c.waiting) {
            ASSERT_TRUE(program.waitForOutput(c.waiting, kLookupTime)) << program.output();
        } else {
            ASSERT_TRUE(waitUntil([&] { return session->lastLogged(identify); }, kLookupTime));
            std::this_thread::sleep_for(milliseconds(100));
        }
        EXPECT_EQ(Session::endWith(program, c.signal), 0) << program.output();
        EXPECT_EQ(program.output().find("lookup: "), std::string::npos)
            << "the lookup ran to its end:\n" << program.output();
        ASSERT_TRUE(startEmulatorFor(*session, {}));
        session->startAgainAndLookUp();
    }
}

}  // namespace
