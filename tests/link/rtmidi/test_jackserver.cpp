// The tests' JACK server: which name it starts under whatever crashed runs left in JACK's
// registry, and that it leaves the registry as it found it.

#include "support/jackserver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::test {
namespace {

constexpr int kMe = 0;
constexpr int kOther = 1000;

struct Entry {
    const char* name;
    int uid;
    bool alive;
};

// A registry of 8 entries: `entries` first, the rest free; `full` fills the rest with running
// servers of other users.
std::vector<JackRegistryEntry> registry(std::vector<Entry> entries, bool full = false) {
    std::vector<JackRegistryEntry> r(8);
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (i < entries.size())
            r[i] = {int(100 + i), entries[i].uid, entries[i].name, entries[i].alive};
        else if (full)
            r[i] = {int(100 + i), kOther, "other-" + std::to_string(i), true};
    }
    return r;
}

TEST(JackServerName, ReusesItsNamesOrADeadServersAndSaysWhenNoneIsLeft) {
    const std::vector<std::string> own{"veltrana-test-1", "veltrana-test-2", "veltrana-test-3"};
    const struct {
        const char* what;
        std::vector<JackRegistryEntry> registry;
        std::optional<std::string> name;
    } cases[] = {
        {"no registry yet", {}, "veltrana-test-1"},
        {"free entries", registry({{"xsession-root", kMe, true}}), "veltrana-test-1"},
        {"the first name runs", registry({{"veltrana-test-1", kMe, true}}), "veltrana-test-2"},
        {"a name of ours left by a dead server comes first",
         registry({{"veltrana-test-2", kMe, false}}), "veltrana-test-2"},
        {"another user's server of the same name is no other",
         registry({{"veltrana-test-1", kOther, true}}), "veltrana-test-1"},
        {"full, one of ours dead", registry({{"veltrana-test-3", kMe, false}}, true),
         "veltrana-test-3"},
        {"full, a dead server of another name", registry({{"xsession-root", kMe, false}}, true),
         "xsession-root"},
        {"full, every server runs", registry({{"veltrana-test-1", kMe, true}}, true),
         std::nullopt},
        {"full, only another user's server is dead",
         registry({{"theirs", kOther, false}}, true), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseJackServerName(c.registry, kMe, own), c.name) << c.what;
}

// The server is in JACK's registry and the default server while it lives, and leaves no
// entry behind: it ended on SIGTERM, not killed hard.
TEST(JackServerLife, IsRegisteredWhileItLivesAndLeavesTheRegistryClean) {
    const char* before = std::getenv("JACK_DEFAULT_SERVER");
    const auto saved = before ? std::optional<std::string>(before) : std::nullopt;
    std::string name;
    {
        JackServer jack;
        ASSERT_TRUE(jack.ready()) << jack.error();
        name = jack.name();
        bool listed = false;
        for (const JackRegistryEntry& e : readJackRegistry())
            listed |= e.name == name && e.alive && e.uid == int(::getuid());
        EXPECT_TRUE(listed) << name;
        const char* server = std::getenv("JACK_DEFAULT_SERVER");
        EXPECT_EQ(std::string(server ? server : ""), name);
    }
    for (const JackRegistryEntry& e : readJackRegistry())
        EXPECT_FALSE(e.pid != 0 && e.name == name && e.uid == int(::getuid())) << name;
    const char* after = std::getenv("JACK_DEFAULT_SERVER");
    EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, saved);
}

}  // namespace
}  // namespace veltrana::test
