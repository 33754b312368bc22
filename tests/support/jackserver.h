#pragma once
// The JACK server of every test that needs one: "jackd -d dummy" (no sound hardware), made
// this process's default server while the object lives.
//
// JACK keeps its running servers in a registry of 8 entries (/dev/shm/jack-shm-registry),
// and a server killed hard keeps its entry: a new name for every run soon finds the registry
// full. So the server takes one of a few fixed names, reused from run to run (starting under
// the name of a dead server reclaims its entry); when every entry belongs to another name,
// it takes over the name of a dead server; when all 8 run, it says so. It is stopped gently
// (SIGTERM, then waited for), never killed hard, and receives SIGTERM should the test die.
//
// JACK clients of one name share one notification socket (/dev/shm/jack_<client>_...) over
// all servers of the machine, so two tests each with a client "Veltrana" would steal each
// other's socket: a server is only started while this process holds the machine-wide lock
// (flock, released by the system should the process die). Tests that need JACK therefore run
// one after the other.

#include "support/childprocess.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::test {

// One entry of JACK's server registry.
struct JackRegistryEntry {
    int pid = 0;          // 0: a free entry
    int uid = -1;         // the user whose server it is
    std::string name;     // the server's name
    bool alive = false;   // its process runs (another user's counts as running)
};

constexpr const char* kJackRegistryPath = "/dev/shm/jack-shm-registry";

// The 8 entries of the registry at `path`; empty when there is none (no server ran yet).
std::vector<JackRegistryEntry> readJackRegistry(const std::string& path = kJackRegistryPath);

// The name to start a server under for user `uid`, `ownNames` in order of preference:
//   1. one of ownNames whose entry is left by a dead server (reclaims that entry);
//   2. with a free entry, the first of ownNames no running server of the user holds;
//   3. with none free, the name of any dead server of the user (reclaims its entry).
// nullopt when none of these is possible.
std::optional<std::string> chooseJackServerName(const std::vector<JackRegistryEntry>& registry,
                                                int uid, const std::vector<std::string>& ownNames);

class JackServer {
public:
    static const std::vector<std::string>& serverNames();  // the fixed names

    JackServer();
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // True once clients can connect; `error()` says why not otherwise.
    bool ready() const { return ready_; }
    // Stops the server as a user's jackd stops, in the middle of a test: SIGTERM, then waits
    // for its end. It shuts its clients down on its way out. False, saying why in error(),
    // when it did not end. ready() is false afterwards until start() has run again.
    bool stop();
    // Starts the server again after stop(), under one of the fixed names.
    void start();
    const std::string& error() const { return error_; }
    const std::string& name() const { return name_; }

private:
    int lockFd_ = -1;
    std::string dir_;  // jackd's output
    std::unique_ptr<ChildProcess> jackd_;
    std::string name_;
    std::string error_;
    bool ready_ = false;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

}  // namespace veltrana::test
