#pragma once
// A program started by a test as a process of its own, its output (stdout and stderr) in a
// file. It is stopped when the object goes and receives `deathSignal` should the test process
// die first.

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::test {

class ChildProcess {
public:
    // How the process is stopped: SIGTERM, and SIGKILL when it has not ended after the grace
    // time; or SIGTERM alone (a JACK server killed hard keeps its registry entry).
    enum class Stop { TermThenKill, TermOnly };

    ChildProcess(std::vector<std::string> argv, std::string outputPath,
                 Stop stopping = Stop::TermThenKill, int deathSignal = SIGKILL);
    // The same with `environment` ("NAME=value"; of a NAME given twice the last) over the
    // test's own: no "env" in between, so that the program is started in the least time.
    ChildProcess(std::vector<std::string> argv, std::vector<std::string> environment,
                 std::string outputPath);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // The exit code (128 + signal when a signal ended it) once the process has ended within
    // `timeout`, else nullopt.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    bool running() { return !wait(std::chrono::milliseconds(0)); }
    // Sends `signal` and waits up to `grace` for the end; with Stop::TermThenKill a process
    // still running then is killed. The exit code, or nullopt when it still runs.
    std::optional<int> stop(int signal = SIGTERM,
                            std::chrono::milliseconds grace = std::chrono::milliseconds(5000));

    // What it wrote so far.
    std::string output() const;
    // Waits until its output holds `text`; false when the process ended or `timeout` passed.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);
    pid_t pid() const { return pid_; }

private:
    void start(std::vector<std::string>& argv, char** environment, int deathSignal);

    pid_t pid_ = -1;
    std::string outputPath_;
    Stop stopping_;
    std::optional<int> status_;
};

// The whole content of a text file; empty when it cannot be read.
std::string readTextFile(const std::string& path);

}  // namespace veltrana::test
