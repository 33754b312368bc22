#pragma once
// The fixture of the end-to-end tests: the tests' JACK server (jackserver.h) for the test
// suite, and veltrana-emulator on it as a process of its own, started by the test and ended
// with SIGTERM when the test ends. The emulator exits with 0 on SIGTERM; any other end (a
// sanitizer's report, a crash, a hang) fails the test, with what the emulator wrote.

#include "support/childprocess.h"
#include "support/jackserver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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

    // The emulator's port name, unique to this test process.
    static const std::string& portName() { return portName_; }
    // A file of the running test: the suite's folder, the test's name and `suffix`. The folder
    // is kept when a test failed.
    static std::filesystem::path testFile(const std::string& suffix);

private:
    static inline std::string portName_;
    static inline std::filesystem::path folder_;
    static inline JackServer* jack_ = nullptr;
    std::unique_ptr<ChildProcess> emulator_;
};

}  // namespace veltrana::test
