#pragma once
// The fixture of the end-to-end tests: the tests' JACK server (jackserver.h) for the test
// suite, and veltrana-emulator on it as a process of its own, started by the test and ended
// with SIGTERM when the test ends. The emulator exits with 0 on SIGTERM; any other end (a
// sanitizer's report, a crash, a hang) fails the test, with what the emulator wrote. A test
// may stop the server under the emulator and the program (stopJackServer); it is started
// again for the next test.

#include "support/childprocess.h"
#include "support/jackserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::test {

class EmulatorTest : public testing::Test {
public:
    static constexpr int kDeviceId = 3;  // the emulator answers as this device ID

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;     // fails the test when there is no JACK server
    void TearDown() override;  // ends the emulator; fails unless it exits with 0

    // Starts veltrana-emulator with ports named portName(), answering as kDeviceId, with
    // `options` besides, and waits until its ports are open. A failure says why, with what
    // the emulator wrote; the emulator is ended then.
    [[nodiscard]] testing::AssertionResult startEmulator(
        const std::vector<std::string>& options = {});
    // Ends it with SIGTERM: success when it exits with 0, or when none runs.
    [[nodiscard]] testing::AssertionResult stopEmulator();
    // Waits up to `timeout` for the emulator to end by itself: its exit code (128 + the
    // signal that ended it), with what it wrote in `output`; nullopt while it still runs.
    std::optional<int> emulatorEnded(std::chrono::milliseconds timeout, std::string& output);

    // Stops the tests' JACK server gently, as a user's jackd stops, and waits for its end;
    // startJackServer() starts it again (the test's end does that too).
    [[nodiscard]] testing::AssertionResult stopJackServer();
    [[nodiscard]] testing::AssertionResult startJackServer();

    // The emulator's port name, unique to this test process.
    static const std::string& portName() { return portName_; }
    // A file of the running test: the suite's folder, the test's name and `suffix`. The folder
    // is kept when a test failed.
    static std::filesystem::path testFile(const std::string& suffix);

private:
    static inline std::string portName_;
    static inline std::filesystem::path folder_;
    static inline JackServer* jack_ = nullptr;
    bool jackStopped_ = false;
    std::unique_ptr<ChildProcess> emulator_;
};

}  // namespace veltrana::test
