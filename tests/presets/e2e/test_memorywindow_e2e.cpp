// End to end: the program's own RtMidi host, chosen as the program chooses it, the device link
// and the memory window on the real clock, against veltrana-emulator running as a process of
// its own on the test's JACK server, with the faults it takes from its command line.

#include "emulator/addressmap.h"
#include "emulator/device.h"
#include "link/devicelink.h"
#include "link/hostselect.h"
#include "link/protocol/messages.h"
#include "link/rtmidi/rtmidihost.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/savedsettings.h"
#include "presets/memorywindow.h"
#include "presets/presetlogic.h"
#include "support/childprocess.h"
#include "support/jackserver.h"
#include "support/mouse.h"
#include "support/rig.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace veltrana;

namespace {

constexpr int kDeviceId = 3;

// Sets an environment variable for the test's lifetime.
class EnvVar {
public:
    EnvVar(const char* name, const QByteArray& value) : name_(name), saved_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~EnvVar() {
        if (saved_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, saved_);
    }

private:
    const char* name_;
    QByteArray saved_;
};

// What the device answers to a request for slot `slot`: an emulated device of the same ID in
// its start state, asked in process. Empty for a memory that does not answer.
Bytes deviceReply(int slot) {
    emulator::Device device(kDeviceId);
    device.receive(PresetRequest(slot), 0);
    const auto due = device.takeDue(0);
    return due.empty() ? Bytes{} : due.front();
}

// The emulator program on the test's JACK server with extra options, and the program's side:
// its MIDI host as the program chooses it (through the environment), the device link on the
// real clock and a view that records what the main window would show.
class EndToEnd : public ::testing::Test {
protected:
    void start(std::vector<std::string> options = {}) {
        ASSERT_TRUE(jack.ready()) << jack.error();
        const std::string port = "DEQ2496 E2E " + std::to_string(::getpid());
        std::vector<std::string> argv{VELTRANA_EMULATOR, "--api", "jack", "--name", port, "--id",
                                      std::to_string(kDeviceId)};
        argv.insert(argv.end(), options.begin(), options.end());
        emulator = std::make_unique<test::ChildProcess>(
            argv, dir.filePath(QStringLiteral("emulator.out")).toStdString());
        // It names its ports once they are open.
        ASSERT_TRUE(emulator->waitForOutput("Stop with", std::chrono::milliseconds(10000)))
            << emulator->output();

        const QByteArray fragment = QByteArray::fromStdString(port);
        env.emplace_back(std::make_unique<EnvVar>("VELTRANA_MIDI_API", "jack"));
        env.emplace_back(std::make_unique<EnvVar>("VELTRANA_MIDI_IN", fragment));
        env.emplace_back(std::make_unique<EnvVar>("VELTRANA_MIDI_OUT", fragment));
        const MidiHostChoice choice = chooseMidiHost(settings);
        ASSERT_TRUE(MidiOxInstalled(choice));
        host = createMidiHost(choice, clock);
        ASSERT_NE(dynamic_cast<RtMidiHost*>(host.get()), nullptr);
        ASSERT_EQ(host->inputPorts().size(), 1) << host->inputPorts().join(u',').toStdString();
        ASSERT_EQ(host->outputPorts().size(), 1) << host->outputPorts().join(u',').toStdString();
        link = std::make_unique<DeviceLink>(*host, clock, settings, dialogs, &view);
        link->AppFolder = dir.path() + QLatin1Char('/');
    }

    // "Lookup DEQ2496": identify (the emulator's request 1), pause, the settings (request 2).
    void lookup() {
        host->setInputEvents(0);
        EXPECT_EQ(link->GetIdentifier(), QString::fromLatin1(emulator::Device::kIdentity));
        ASSERT_TRUE(link->DeviceFound);
        link->pause(500);
        ASSERT_TRUE(link->GetSettingsFromDEQ());
        host->setInputEvents(1);
        host->setCaptureInput(1);
    }

    // The 378 bytes of the current settings as the link holds them.
    Bytes image() const { return Bytes(link->SettingsBytes.begin(), link->SettingsBytes.end()); }

    test::JackServer jack;
    QTemporaryDir dir;
    std::unique_ptr<test::ChildProcess> emulator;
    std::vector<std::unique_ptr<EnvVar>> env;
    SavedSettings settings{dir.filePath(QStringLiteral("settings.ini"))};
    RealClock clock;
    ScriptedDialogs dialogs;
    test::RecordingView view;
    std::unique_ptr<MidiHost> host;
    std::unique_ptr<DeviceLink> link;
};

TEST_F(EndToEnd, LookupSettingsReadAndWriteSeenInTheNextRead) {
    start();
    lookup();
    EXPECT_EQ(link->DeviceId, kDeviceId);
    EXPECT_TRUE(image() == deviceReply(0));

    // The left gain of the graphic equaliser's first band, one byte.
    const auto address = emulator::dumpAddress(0, 65);
    ASSERT_TRUE(address.has_value());
    const int before = link->ImageValue(address->byte);
    const int wanted = before == 30 ? 40 : 30;
    link->writeSetting(0, 65, 1, wanted);

    ASSERT_TRUE(link->GetSettingsFromDEQ());
    EXPECT_EQ(link->ImageValue(address->byte), wanted);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
}

TEST_F(EndToEnd, AnotherMakersDumpBeforeTheSettingsLeavesTheDevicesImageAndId) {
    start({"--foreign", "2"});  // before the reply to the lookup's settings request
    lookup();
    EXPECT_TRUE(image() == deviceReply(0)) << "the image is not the device's settings";
    EXPECT_EQ(view.textDeviceId.toStdString(), "ID: 3");
    EXPECT_EQ(view.labelRetry.toStdString(), "1") << "read at the first attempt";
}

// Faults of the device during "Read all Settings", one slot each. The lookup makes the
// device's requests 1 and 2, the memory window's opening read request 3: slot n is request
// n + 4. A late reply leaves 235 ms after its request and arrives some 10 ms later: after
// the 200 ms reply window, during the 100 ms pause before the next request.
struct SlotFault {
    const char* what;
    int slot;
    const char* option;
    const char* amount;  // nullptr: the option takes the request number alone
    bool kept;           // the slot still holds its preset (else it is listed empty)
};

const SlotFault kSlotFaults[] = {
    {"late", 2, "--delay", "235", false},
    {"dropped", 4, "--drop", nullptr, false},
    {"cut by a byte", 5, "--cut", "1", false},
    {"longer by a byte", 6, "--lengthen", "1", false},
    {"another maker's SysEx of its length before it", 7, "--foreign", nullptr, true},
    {"late, the next memory empty", 10, "--delay", "235", false},
};

TEST_F(EndToEnd, ReadAllSettingsNeverFilesAReplyUnderAnotherSlot) {
    std::vector<std::string> options;
    for (const SlotFault& f : kSlotFaults) {
        const std::string request = std::to_string(f.slot + 4);
        options.push_back(f.option);
        options.push_back(f.amount ? request + ":" + f.amount : request);
    }
    start(options);
    lookup();

    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(
        QStringLiteral("veltrana-e2e-%1").arg(QCoreApplication::applicationPid()));
    Form_MEM window(*link);
    window.show();
    window.load();
    auto* read = window.findChild<QPushButton*>(QStringLiteral("ButtonRead"));
    ASSERT_NE(read, nullptr);
    test::clickCentre(read);
    ASSERT_TRUE(window.readingDone());

    const auto* files = window.findChild<QComboBox*>(QStringLiteral("ComboBackup"));
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->count(), 65);
    const QDir cache(dir.filePath(QStringLiteral("AutoBackup")));
    for (int slot = 0; slot <= 64; ++slot) {
        const SlotFault* fault = nullptr;
        for (const SlotFault& f : kSlotFaults)
            if (f.slot == slot) fault = &f;
        const std::string why = fault ? fault->what : "no fault";
        const Bytes own = fault && !fault->kept ? Bytes{} : deviceReply(slot);
        const Bytes shown = own.empty() ? Bytes(DeviceLink::kDumpSize, 0) : own;
        EXPECT_EQ(files->itemText(slot).toStdString(),
                  presets::PresetListEntry(presets::PresetList::Files, slot, shown).toStdString())
            << "slot " << slot << ": " << why;
        QFile file(cache.filePath(presets::cacheFileName(slot)));
        if (own.empty()) {
            EXPECT_FALSE(file.exists()) << "slot " << slot << ": " << why;
        } else {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "slot " << slot;
            const QByteArray bytes = file.readAll();
            EXPECT_TRUE(Bytes(bytes.begin(), bytes.end()) == own)
                << "slot " << slot << " (" << why << ") holds the dump of slot " << int(bytes[7]);
        }
    }
    window.close();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
}

}  // namespace
