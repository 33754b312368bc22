/*
 * Runs the end-to-end fixture: one JackServer and one folder per test process live for the whole
 * suite, while each test may start veltrana-emulator as a child process that writes to a file
 * named after the test. startEmulator waits for the emulator's "Stop with" line before a test goes
 * on. TearDown stops the emulator with SIGTERM and then starts the JACK server again if the test
 * stopped it. Exit codes above 128 mean a signal (128 plus its number), and ending() turns them
 * into text.
 */
#include "emulatortest.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>

namespace veltrana::test {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

constexpr auto kStartWait = milliseconds(10000);
constexpr auto kStopWait = milliseconds(5000);

// How a process ended, from ChildProcess's exit code.
std::string ending(const std::optional<int>& code) {
    if (!code) return "did not end, not even on SIGKILL";
    // This check must come before the general signal case. Because stop() sends SIGTERM first, 128
    // + SIGKILL is read as the escalation after kStopWait. Another code above 128, such as 143,
    // becomes "signal 15".
    if (*code == 128 + SIGKILL)
        return "did not end within " + std::to_string(kStopWait.count()) +
               " ms of SIGTERM and was killed";
    if (*code > 128)
        return "was ended by signal " + std::to_string(*code - 128) + " (" +
               ::strsignal(*code - 128) + ")";
    return "exited with " + std::to_string(*code);
}

}  // namespace

void EmulatorTest::SetUpTestSuite() {
    // The process id makes both the port name and the folder unique, so two test binaries running
    // at once do not collide.
    const std::string tag = std::to_string(::getpid());
    portName_ = "DEQ2496 E2E " + tag;
    folder_ = fs::temp_directory_path() / ("veltrana-e2e-" + tag);
    fs::create_directories(folder_);
    // Constructing the server may block on the machine-wide lock. A failure here is only reported
    // when SetUp checks ready() for each test.
    jack_ = new JackServer;
}

void EmulatorTest::TearDownTestSuite() {
    delete jack_;
    jack_ = nullptr;
    // failed_test_count covers every test of the program so far, so one failure anywhere keeps the
    // folder.
    if (testing::UnitTest::GetInstance()->failed_test_count() > 0)
        std::cerr << "kept for a look: " << folder_ << "\n";
    else
        fs::remove_all(folder_);
}

void EmulatorTest::SetUp() { ASSERT_TRUE(jack_->ready()) << "no JACK server: " << jack_->error(); }

void EmulatorTest::TearDown() {
    // Both steps run even when the first fails, so the next test still gets a server. The emulator
    // is ended before the server comes back.
    if (auto stopped = stopEmulator(); !stopped) ADD_FAILURE() << stopped.message();
    if (auto started = startJackServer(); !started) ADD_FAILURE() << started.message();
}

testing::AssertionResult EmulatorTest::stopJackServer() {
    // The flag is set before stop(), so TearDown restarts the server even when the stop fails.
    jackStopped_ = true;
    if (jack_->stop()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << jack_->error();
}

testing::AssertionResult EmulatorTest::startJackServer() {
    if (!jackStopped_) return testing::AssertionSuccess();
    jackStopped_ = false;
    jack_->start();
    if (jack_->ready()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the JACK server did not start again: " << jack_->error();
}

fs::path EmulatorTest::testFile(const std::string& suffix) {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // Parameterized test names contain '/', which would otherwise make a subfolder.
    std::replace(name.begin(), name.end(), '/', '_');
    return folder_ / (name + suffix);
}

testing::AssertionResult EmulatorTest::startEmulator(const std::vector<std::string>& options) {
    if (emulator_) return testing::AssertionFailure() << "veltrana-emulator runs already";
    std::vector<std::string> argv{VELTRANA_EMULATOR, "--api", "jack", "--name", portName_, "--id",
                                  std::to_string(kDeviceId)};
    argv.insert(argv.end(), options.begin(), options.end());
    emulator_ = std::make_unique<ChildProcess>(argv, testFile(".out").string());
    // It names its ports once they are open.
    if (emulator_->waitForOutput("Stop with", kStartWait)) return testing::AssertionSuccess();
    // A zero timeout only polls: it gives a code when the emulator already ended, and otherwise
    // the emulator is still running and is stopped here.
    const auto ended = emulator_->wait(milliseconds(0));
    if (!ended) (void)emulator_->stop(SIGTERM, kStopWait);
    auto failure = testing::AssertionFailure()
                   << "veltrana-emulator did not open its ports: it "
                   << (ended ? ending(ended)
                             : "still ran after " + std::to_string(kStartWait.count()) + " ms")
                   << "; it wrote:\n"
                   << emulator_->output();
    // After the reset, TearDown's stopEmulator finds no emulator and does not report the failure a
    // second time.
    emulator_.reset();
    return failure;
}

std::optional<int> EmulatorTest::emulatorEnded(milliseconds timeout, std::string& output) {
    if (!emulator_) return std::nullopt;
    const auto code = emulator_->wait(timeout);
    output = emulator_->output();
    // The emulator is dropped only once it has ended. While it still runs, a later stopEmulator or
    // TearDown still ends it.
    if (code) emulator_.reset();
    return code;
}

testing::AssertionResult EmulatorTest::stopEmulator() {
    if (!emulator_) return testing::AssertionSuccess();
    const auto code = emulator_->stop(SIGTERM, kStopWait);
    // The output is read before reset, because the ChildProcess holds it.
    const std::string output = emulator_->output();
    emulator_.reset();
    // An optional with no value never equals 0, so an emulator that outlived SIGKILL fails here.
    if (code == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "veltrana-emulator " << ending(code)
                                       << " on SIGTERM; it wrote:\n" << output;
}

}  // namespace veltrana::test
