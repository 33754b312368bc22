/*
 * Starts and stops a private jackd with the dummy driver, under a name chosen from JACK's
 * shared-memory server registry. The constructor first takes a machine-wide flock, makes a
 * temporary folder for jackd's output, and saves and then sets the JACK environment variables.
 * start() picks a name with chooseJackServerName, launches jackd and polls it with a probe client
 * until it answers. stop() waits until the server answers before sending SIGTERM. The destructor
 * stops the server, restores the environment, removes the folder and closes the lock file last,
 * which frees the lock.
 */
#include "jackserver.h"

#include <jack/jack.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace veltrana::test {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The registry's layout (JACK 1.9): a 24-byte header, then 8 entries of 264 bytes, each the
// server's process id and "jack-<uid>:<name>:".
constexpr std::size_t kHeaderSize = 24;
constexpr std::size_t kEntrySize = 264;
// The 4-byte pid and up to 257 name bytes take 261 of the entry's 264 bytes. The whole registry
// read is 24 + 8 × 264 = 2136 bytes.
constexpr std::size_t kNameSize = 257;
constexpr int kEntries = 8;

// The lock wait is long because another test binary may hold the lock for its whole suite.
constexpr auto kLockWait = std::chrono::seconds(300);
constexpr auto kStartWait = std::chrono::seconds(15);
constexpr auto kStopWait = std::chrono::seconds(10);

// Signal 0 only probes whether the process exists. EPERM means the process exists but belongs to
// another user.
bool processRuns(int pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Waits for the machine-wide lock; the open, locked file, or -1 after `kLockWait`.
int takeLock(std::string& error) {
    const fs::path path = fs::temp_directory_path() / "veltrana-jack-tests.lock";
    // O_CLOEXEC keeps jackd from inheriting the descriptor. An inherited copy would keep the flock
    // held after this process is gone.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot open the JACK test lock " + path.string() + ": " + std::strerror(errno);
        return -1;
    }
    const auto end = Clock::now() + kLockWait;
    // The non-blocking tries with 50 ms sleeps let the wait give up after kLockWait.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (Clock::now() >= end) {
            error = "another test held the JACK test lock " + path.string() + " for " +
                    std::to_string(kLockWait.count()) + " s";
            ::close(fd);
            return -1;
        }
        std::this_thread::sleep_for(milliseconds(50));
    }
    return fd;
}

void silent(const char*) {}

// True when a client can connect to server `name`.
bool answers(const std::string& name) {
    // The probe's failed connects would otherwise print JACK's messages. The handlers are reset
    // afterwards.
    jack_set_error_function(silent);
    jack_set_info_function(silent);
    jack_status_t status{};
    jack_client_t* client =
        jack_client_open("veltrana-test-probe",
                         jack_options_t(JackNoStartServer | JackServerName | JackUseExactName),
                         &status, name.c_str());
    if (client) jack_client_close(client);
    jack_set_error_function(nullptr);
    jack_set_info_function(nullptr);
    return client != nullptr;
}

std::string describe(const std::vector<JackRegistryEntry>& registry) {
    std::string text;
    for (const JackRegistryEntry& e : registry) {
        if (e.pid == 0) continue;
        if (!text.empty()) text += ", ";
        text += "\"" + e.name + "\" (process " + std::to_string(e.pid) + ", user " +
                std::to_string(e.uid) + (e.alive ? ", running" : ", dead") + ")";
    }
    return text;
}

}  // namespace

std::vector<JackRegistryEntry> readJackRegistry(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or short registry file makes the read fail, and the result is then empty.
    std::vector<char> bytes(kHeaderSize + kEntrySize * kEntries);
    if (!in.read(bytes.data(), std::streamsize(bytes.size()))) return {};
    std::vector<JackRegistryEntry> registry(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        const char* at = bytes.data() + kHeaderSize + kEntrySize * std::size_t(i);
        JackRegistryEntry& e = registry[std::size_t(i)];
        std::int32_t pid = 0;
        // memcpy reads the pid without relying on alignment, in the host's byte order.
        std::memcpy(&pid, at, sizeof pid);
        e.pid = pid;
        if (e.pid == 0) continue;
        // strnlen stops at 257 bytes even if an entry's name is not terminated.
        const std::string prefix(at + 4, strnlen(at + 4, kNameSize));  // jack-<uid>:<name>:
        const auto colon = prefix.find(':');
        if (prefix.rfind("jack-", 0) == 0 && colon != std::string::npos) {
            // For "jack-1000:veltrana-test-1:", "jack-" is 5 characters, so the uid is 1000. The
            // name is the text between the first two colons. Entries without this prefix keep uid
            // -1 and an empty name.
            e.uid = std::atoi(prefix.substr(5, colon - 5).c_str());
            const auto end = prefix.find(':', colon + 1);
            e.name = prefix.substr(colon + 1, end == std::string::npos ? end : end - colon - 1);
        }
        e.alive = processRuns(e.pid);
    }
    return registry;
}

std::optional<std::string> chooseJackServerName(const std::vector<JackRegistryEntry>& registry,
                                                int uid, const std::vector<std::string>& ownNames) {
    const auto entryOf = [&](const std::string& name) -> const JackRegistryEntry* {
        for (const JackRegistryEntry& e : registry)
            if (e.pid != 0 && e.uid == uid && e.name == name) return &e;
        return nullptr;
    };
    for (const std::string& name : ownNames)
        if (const JackRegistryEntry* e = entryOf(name); e && !e->alive) return name;
    // A registry with fewer than 8 entries, such as the empty one before any server ran, counts as
    // having room.
    const bool free = registry.size() < kEntries ||
                      std::any_of(registry.begin(), registry.end(),
                                  [](const JackRegistryEntry& e) { return e.pid == 0; });
    // entryOf only matches this user's entries. A name used by another user therefore counts as
    // free, while this user's running server with that name does not.
    if (free)
        for (const std::string& name : ownNames)
            if (!entryOf(name)) return name;
    // Rule 3 may take a dead server's name that is none of ownNames. Empty names are skipped
    // because their prefix did not parse.
    for (const JackRegistryEntry& e : registry)
        if (e.pid != 0 && e.uid == uid && !e.alive && !e.name.empty()) return e.name;
    return std::nullopt;
}

const std::vector<std::string>& JackServer::serverNames() {
    static const std::vector<std::string> names{"veltrana-test-1", "veltrana-test-2",
                                                "veltrana-test-3"};
    return names;
}

JackServer::JackServer() {
    // Without the lock, error_ stays set and start() refuses to run, so ready() stays false.
    lockFd_ = takeLock(error_);
    if (lockFd_ < 0) return;
    std::string pattern = (fs::temp_directory_path() / "veltrana-jackd-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why a writable copy of the pattern is passed.
    if (!::mkdtemp(pattern.data())) {
        error_ = "cannot make a folder for jackd's output: " + std::string(std::strerror(errno));
        return;
    }
    dir_ = pattern;
    // An unset variable is saved as nullopt, so the destructor can unset it again.
    for (const char* variable : {"JACK_DEFAULT_SERVER", "JACK_NO_START_SERVER",
                                 "JACK_NO_AUDIO_RESERVATION"}) {
        const char* value = std::getenv(variable);
        savedEnv_.emplace_back(variable, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    start();
}

void JackServer::start() {
    // Nothing happens when the lock or folder is missing, or when jackd already runs.
    if (lockFd_ < 0 || dir_.empty() || (jackd_ && jackd_->running())) return;
    ready_ = false;
    // A name may be taken between the look at the registry and the start: try the next.
    std::vector<std::string> names = serverNames();
    // With 3 names there are 4 attempts. Each tried name is removed from the list, so a late
    // attempt can fall back to rule 3's dead names.
    const std::size_t attempts = names.size() + 1;
    for (std::size_t attempt = 0; attempt < attempts; ++attempt) {
        const auto registry = readJackRegistry();
        const auto name = chooseJackServerName(registry, int(::getuid()), names);
        if (!name) {
            std::string own;
            for (const std::string& n : serverNames()) own += (own.empty() ? "" : ", ") + n;
            error_ = "no JACK server can start: its names (" + own + ") are in use and JACK's " +
                     "server registry " + kJackRegistryPath + " has no entry to spare; it holds " +
                     describe(registry);
            return;
        }
        name_ = *name;
        names.erase(std::remove(names.begin(), names.end(), name_), names.end());
        ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        const std::string output = dir_ + "/jackd-" + name_ + ".out";
        // In sync mode the server waits for late clients (up to the timeout) instead of
        // dropping their MIDI, which a loaded machine would otherwise see.
        jackd_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"jackd", "--no-realtime", "--sync", "--timeout", "5000",
                                     "--name", name_, "-d", "dummy", "-r", "48000", "-p", "256"},
            output, ChildProcess::Stop::TermOnly, SIGTERM);
        const auto end = Clock::now() + kStartWait;
        while (jackd_->running() && Clock::now() < end) {
            if (answers(name_)) {
                ready_ = true;
                error_.clear();
                return;
            }
            std::this_thread::sleep_for(milliseconds(100));
        }
        // A jackd that runs but never answered stays here, left for stop() or the destructor to
        // end.
        if (jackd_->running()) {
            error_ = "jackd \"" + name_ + "\" did not answer within " +
                     std::to_string(kStartWait.count()) + " s:\n" + jackd_->output();
            return;
        }
        const std::string said = jackd_->output();
        // Output containing "cannot start" ends the attempts with the install hint. Any other
        // early exit, such as a name taken since the registry was read, goes on to the next name.
        error_ = said.find("cannot start") != std::string::npos
                     ? "jackd is not installed (package jackd2)"
                     : "jackd \"" + name_ + "\" ended at its start:\n" + said;
        if (said.find("cannot start") != std::string::npos) return;
    }
}

bool JackServer::stop() {
    ready_ = false;
    if (!jackd_ || !jackd_->running()) return true;
    // A server stopped before it set up its signal handling dies hard.
    const auto end = Clock::now() + kStartWait;
    while (jackd_->running() && Clock::now() < end && !answers(name_))
        std::this_thread::sleep_for(milliseconds(100));
    if (jackd_->stop(SIGTERM, std::chrono::duration_cast<milliseconds>(kStopWait))) return true;
    error_ = "jackd \"" + name_ + "\" did not end within " + std::to_string(kStopWait.count()) +
             " s of SIGTERM; it wrote:\n" + jackd_->output();
    return false;
}

JackServer::~JackServer() {
    // A destructor cannot report a failure, so the reason goes to stderr.
    if (!stop()) std::fprintf(stderr, "%s\n", error_.c_str());
    jackd_.reset();
    for (const auto& [variable, value] : savedEnv_) {
        if (value)
            ::setenv(variable.c_str(), value->c_str(), 1);
        else
            ::unsetenv(variable.c_str());
    }
    if (!dir_.empty()) {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // The lock is freed last, after the server has ended and the environment is restored, so the
    // next test process starts from a clean state.
    if (lockFd_ >= 0) ::close(lockFd_);  // frees the lock
}

}  // namespace veltrana::test
