// Start-up before the main window: switches, the single-instance and MIDI system checks.

#include "app/startup.h"

#include "support/rig.h"

#include <gtest/gtest.h>

namespace veltrana::test {
namespace {

// Each switch matches in any case and anywhere in the line, even inside a longer word, as in
// /Developer and x/dev/RtAtW. NormalView is true unless /dev appears, and "/RTA" alone is not
// enough for /RTATW.
TEST(ParseCommandLine, FindsTheSwitchesAnywhereInAnyCase) {
    struct Case {
        const char* line;
        bool normalView, rtaKeeps;
    };
    const Case cases[] = {
        {"", true, false},
        {"/DEV", false, false},
        {"/dev", false, false},
        {"/Developer", false, false},
        {"DEV", true, false},
        {"file.txt /rtatw", true, true},
        {"/RTATW /DEV", false, true},
        {"x/dev/RtAtW", false, true},
        {"/RTA", true, false},
    };
    for (const Case& c : cases) {
        const CommandLineSwitches s = ParseCommandLine(QLatin1String(c.line));
        EXPECT_EQ(s.NormalView, c.normalView) << c.line;
        EXPECT_EQ(s.RtaKeepsMainButtons, c.rtaKeeps) << c.line;
    }
}

// A saved MOXMin of "1" leads to a tray write of 1, while "0" or no saved value leads to none.
// trayWrites lists every value passed to the tray callback.
struct StartCase {
    bool anotherRunning;
    bool midiUsable;
    const char* moxMin;  // nullptr: not saved
    bool starts;
    const char* message;  // nullptr: none
    std::vector<int> trayWrites;
};

class PrepareStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(PrepareStartTest, ChecksInOrder) {
    const StartCase c = GetParam();
    Rig rig;
    if (c.moxMin) rig.settings.SaveSetting(QStringLiteral("IO"), QStringLiteral("MOXMin"),
                                           QLatin1String(c.moxMin));
    std::vector<int> tray;
    // The services are the application folder, the help file path, the other-instance check, the
    // MIDI check and the tray writer. The tests answer them from the case.
    const StartupServices services{QStringLiteral("/opt/veltrana/"),
                                   QStringLiteral("/opt/veltrana/help.html"),
                                   [&] { return c.anotherRunning; },
                                   [&] { return c.midiUsable; },
                                   [&](int v) { tray.push_back(v); }};
    StartState state;
    // The command line is always /dev, which is why NormalView is expected to be false in every
    // case.
    EXPECT_EQ(prepareStart(QStringLiteral("/dev"), services, rig.dialogs, rig.settings, state),
              c.starts);
    if (c.message) {
        ASSERT_EQ(rig.dialogs.messages.size(), 1u);
        EXPECT_EQ(rig.dialogs.messages[0].text, QLatin1String(c.message));
        EXPECT_EQ(rig.dialogs.messages[0].icon, MsgIcon::Critical);
        EXPECT_EQ(rig.dialogs.messages[0].title, kProgramTitle);
    } else {
        EXPECT_TRUE(rig.dialogs.messages.empty());
    }
    EXPECT_EQ(tray, c.trayWrites);
    EXPECT_FALSE(state.switches.NormalView);
    EXPECT_EQ(state.AppFolder, QStringLiteral("/opt/veltrana/"));
}

// When a check fails, no tray write is expected even though MOXMin is "1". A running instance or
// an unusable MIDI system stops the start with a critical message before the tray is touched.
INSTANTIATE_TEST_SUITE_P(
    Checks, PrepareStartTest,
    ::testing::Values(
        StartCase{false, true, nullptr, true, nullptr, {}},
        StartCase{false, true, "0", true, nullptr, {}},
        StartCase{false, true, "1", true, nullptr, {1}},
        StartCase{true, true, "1", false, "Veltrana is already running!", {}},
        StartCase{false, false, "1", false,
                  "MIDI-OX is missing. Pleas install for proper operation!", {}}));

TEST(ApplyStartState, FillsTheSharedState) {
    Rig rig;
    // The device id is set to 7 beforehand so the test can show that applyStartState replaces it
    // with 99.
    rig.link.DeviceId = 7;
    // /RTATW leaves NormalView on and sets RtaKeepsMainButtons, and applyStartState copies both
    // switches into the link.
    StartState state{ParseCommandLine(QStringLiteral("/RTATW")), QStringLiteral("/a/"),
                     QStringLiteral("/a/help.html")};
    applyStartState(state, rig.link);
    EXPECT_TRUE(rig.link.NormalView);
    EXPECT_TRUE(rig.link.RtaKeepsMainButtons);
    EXPECT_EQ(rig.link.AppFolder, QStringLiteral("/a/"));
    EXPECT_EQ(rig.link.HelpFilePath, QStringLiteral("/a/help.html"));
    EXPECT_EQ(rig.link.DeviceId, 99);
}

}  // namespace
}  // namespace veltrana::test
