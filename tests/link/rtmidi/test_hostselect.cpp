/*
 * These tests cover how the MIDI host is picked and opened. chooseMidiHost merges the three
 * VELTRANA_MIDI_* environment variables, the MIDI section of the saved settings and built-in
 * defaults into a MidiHostChoice. choosePorts filters a port list by a name fragment.
 * MidiOxInstalled and createMidiHost accept or refuse an API, and the MIDI-OX tray flag goes
 * through Registry. HostSelectTest clears the three variables around each test and restores them
 * afterwards, so the shell's environment cannot change the outcomes.
 */
#include "link/emulated/emulatedhost.h"
#include "link/hostselect.h"
#include "link/rtmidi/rtmidihost.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/savedsettings.h"

#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace veltrana;

namespace {

// The order is api, in, out. It must match Case::env, the keys array and the fixed count of 3 in
// TearDown.
const char* const kVariables[] = {"VELTRANA_MIDI_API", "VELTRANA_MIDI_IN", "VELTRANA_MIDI_OUT"};

// Clears the three variables for the test and puts back what was there.
class HostSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : kVariables) {
            // A null entry records "unset", so TearDown can unset the variable again instead of
            // setting it to an empty value.
            saved_.push_back(qgetenv(v));
            qunsetenv(v);
        }
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) {
            if (saved_[i].isNull())
                qunsetenv(kVariables[i]);
            else
                qputenv(kVariables[i], saved_[i]);
        }
    }
    // dir is declared before settings, so it is built first. This lets settings take its file path
    // from the temporary directory.
    QTemporaryDir dir;
    SavedSettings settings{dir.filePath(QStringLiteral("settings.ini"))};

private:
    std::vector<QByteArray> saved_;
};

TEST_F(HostSelectTest, EnvironmentBeforeSavedSettingsBeforeDefaults) {
    struct Case {
        const char* env[3];    // api, in, out (nullptr: not set)
        const char* saved[3];  // "Api", "In", "Out" in section "MIDI" (nullptr: not saved)
        const char* api;
        const char* in;
        const char* out;
    };
    // The variables are resolved one at a time, not all or nothing. In case 3 the api "EMULATED"
    // comes from the environment and is lowercased, the input comes from the saved "in1", and the
    // output comes from the environment. An empty value counts as unset. " alsa " is trimmed, and
    // the defaults are "alsa" with empty filters.
    const Case cases[] = {
        {{nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}, "alsa", "", ""},
        {{"jack", "UM-ONE", "UM-ONE"}, {nullptr, nullptr, nullptr}, "jack", "UM-ONE", "UM-ONE"},
        {{nullptr, nullptr, nullptr}, {"jack", "USB", "USB MIDI"}, "jack", "USB", "USB MIDI"},
        // Each one on its own: the environment wins where it is set.
        {{"EMULATED", nullptr, "out2"}, {"jack", "in1", "out1"}, "emulated", "in1", "out2"},
        {{"", "", ""}, {"jack", "in1", "out1"}, "jack", "in1", "out1"},  // empty counts as unset
        {{nullptr, nullptr, nullptr}, {"", "", ""}, "alsa", "", ""},
        {{" alsa ", nullptr, nullptr}, {nullptr, nullptr, nullptr}, "alsa", "", ""},
    };
    const QString keys[] = {QStringLiteral("Api"), QStringLiteral("In"), QStringLiteral("Out")};
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a new settings file, so values saved by an earlier case cannot leak in.
        // Every variable is also set or unset for each case.
        QTemporaryDir caseDir;
        SavedSettings s(caseDir.filePath(QStringLiteral("s.ini")));
        for (int i = 0; i < 3; ++i) {
            if (c.env[i])
                qputenv(kVariables[i], c.env[i]);
            else
                qunsetenv(kVariables[i]);
            if (c.saved[i]) s.SaveSetting(kMidiSection, keys[i], QString::fromUtf8(c.saved[i]));
        }
        const MidiHostChoice choice = chooseMidiHost(s);
        EXPECT_EQ(choice.api, QString::fromUtf8(c.api)) << "case " << n;
        EXPECT_EQ(choice.inFilter, QString::fromUtf8(c.in)) << "case " << n;
        EXPECT_EQ(choice.outFilter, QString::fromUtf8(c.out)) << "case " << n;
        ++n;
    }
}

TEST(ChoosePorts, ThroughPortLeftOutByDefaultAndFragmentsMatchAnyCase) {
    const QStringList alsa = {
        QStringLiteral("Midi Through:Midi Through Port-0 14:0"),
        QStringLiteral("UM-ONE:UM-ONE MIDI 1 20:0"),
        QStringLiteral("DEQ2496 Emulator:in 128:0"),
    };
    struct Case {
        const char* fragment;
        QStringList expected;
    };
    // With an empty fragment, every port except the through port is chosen. Matching ignores case,
    // so "um-one" finds "UM-ONE". ":" occurs in all three names, so the through port is included
    // once a fragment matches it.
    const Case cases[] = {
        {"", {alsa[1], alsa[2]}},
        {"um-one", {alsa[1]}},
        {"DEQ2496", {alsa[2]}},
        {"Through", {alsa[0]}},  // asked for by name, the through port is opened too
        {":", alsa},
        {"Nowhere", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choosePorts(alsa, QString::fromUtf8(c.fragment)), c.expected) << c.fragment;
}

TEST_F(HostSelectTest, EmulatedDeviceIsAlwaysThere) {
    VirtualClock clock;
    const MidiHostChoice choice{QStringLiteral("emulated"), {}, {}};
    EXPECT_TRUE(MidiOxInstalled(choice));
    const auto host = createMidiHost(choice, clock);
    ASSERT_NE(dynamic_cast<EmulatedMidiHost*>(host.get()), nullptr);
    EXPECT_EQ(host->InstanceIndex(), 1);
    EXPECT_EQ(host->FirstInputPort(), QString::fromLatin1(EmulatedMidiHost::kPortName));
}

TEST_F(HostSelectTest, UnknownOrUnreachableMidiSystemCannotBeOpened) {
    VirtualClock clock;
    const MidiHostChoice unknown{QStringLiteral("coremidi"), {}, {}};
    EXPECT_FALSE(MidiOxInstalled(unknown));
    EXPECT_THROW(createMidiHost(unknown, clock), MidiHostError);

    // A JACK server that does not run.
    const QByteArray saved = qgetenv("JACK_DEFAULT_SERVER");
    // The server name includes this process's pid, so no JACK server runs under it and every open
    // must fail. Only EXPECT checks come before the restore, so the old value is always put back.
    qputenv("JACK_DEFAULT_SERVER",
            QByteArray("veltrana-none-") + QByteArray::number(qint64(::getpid())));
    const MidiHostChoice jack{QStringLiteral("jack"), {}, {}};
    EXPECT_FALSE(MidiOxInstalled(jack));
    EXPECT_THROW(createMidiHost(jack, clock), MidiHostError);
    if (saved.isNull())
        qunsetenv("JACK_DEFAULT_SERVER");
    else
        qputenv("JACK_DEFAULT_SERVER", saved);
}

TEST(MidiOxTray, WrittenAsDwordThroughTheRegistry) {
    QTemporaryDir dir;
    Registry registry(dir.filePath(QStringLiteral("registry.ini")));
    // A registry file that does not exist yet reads the key as an empty string.
    EXPECT_EQ(registry.ReadRegistryValue(kUseTrayPath), QString());
    SetMidiOxTray(registry, 1);
    EXPECT_EQ(registry.ReadRegistryValue(kUseTrayPath), QStringLiteral("1"));
    MOXCheck();  // nothing to find, nothing happens
}

}  // namespace
