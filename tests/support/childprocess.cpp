#include "childprocess.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace veltrana::test {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string readTextFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

ChildProcess::ChildProcess(std::vector<std::string> argv, std::string outputPath, Stop stopping,
                           int deathSignal)
    : outputPath_(std::move(outputPath)), stopping_(stopping) {
    start(argv, nullptr, deathSignal);
}

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::string> environment,
                           std::string outputPath)
    : outputPath_(std::move(outputPath)), stopping_(Stop::TermThenKill) {
    // The test's environment, each NAME of `environment` given its value there (the last).
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e) all.emplace_back(*e);
    for (const std::string& entry : environment) {
        const auto name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(all, [&name](const std::string& e) { return e.rfind(name, 0) == 0; });
        all.push_back(entry);
    }
    std::vector<char*> env;
    for (auto& e : all) env.push_back(e.data());
    env.push_back(nullptr);
    start(argv, env.data(), SIGKILL);
}

void ChildProcess::start(std::vector<std::string>& argv, char** environment, int deathSignal) {
    // Everything the child needs is made before the fork: between fork and exec it only makes
    // system calls (other threads of the test may hold the allocator's lock).
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const std::string failed = "cannot start " + argv.front() + "\n";
    // Emptied before the child exists: what the file holds from here on is this child's alone,
    // also when an earlier process wrote into it (the next start of the emulator in a test).
    const int fd = ::open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = fork();
    if (pid_ != 0) {
        if (fd >= 0) ::close(fd);
        return;
    }
    prctl(PR_SET_PDEATHSIG, deathSignal);  // never outlive the test
    if (fd >= 0) dup2(fd, 1), dup2(fd, 2);
    execvpe(args[0], args.data(), environment ? environment : environ);
    [[maybe_unused]] const auto written = ::write(2, failed.data(), failed.size());
    _exit(127);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !stop())
        std::fprintf(stderr, "process %d did not end on SIGTERM; left running\n", int(pid_));
}

std::optional<int> ChildProcess::wait(milliseconds timeout) {
    if (status_ || pid_ <= 0) return status_;
    const auto end = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        if (Clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(milliseconds(20));
    }
}

std::optional<int> ChildProcess::stop(int signal, milliseconds grace) {
    if (pid_ <= 0 || status_) return status_;
    kill(pid_, signal);
    if (!wait(grace) && stopping_ == Stop::TermThenKill) {
        kill(pid_, SIGKILL);
        wait(milliseconds(3000));
    }
    return status_;
}

std::string ChildProcess::output() const { return readTextFile(outputPath_); }

bool ChildProcess::waitForOutput(const std::string& text, milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        if (output().find(text) != std::string::npos) return true;
        if (!running() || Clock::now() >= end) return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
}

}  // namespace veltrana::test
