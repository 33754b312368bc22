// End to end: the program's own RtMidi host, chosen as the program chooses it, the device link
// and the memory window on the real clock, against veltrana-emulator running as a process of
// its own on the test's JACK server, with the faults it takes from its command line.

#include "app/mainwindow.h"
#include "app/sysexmonitor.h"
#include "emulator/addressmap.h"
#include "emulator/device.h"
#include "link/devicelink.h"
#include "link/hostselect.h"
#include "link/protocol/messages.h"
#include "link/protocol/sysextext.h"
#include "link/rtmidi/rtmidihost.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/savedsettings.h"
#include "presets/memorywindow.h"
#include "presets/presetlogic.h"
#include "support/emulatortest.h"
#include "support/mouse.h"
#include "support/rig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QPointer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <functional>
#include <set>

using namespace veltrana;

namespace {

constexpr int kDeviceId = test::EmulatorTest::kDeviceId;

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

// The emulator program on the test's JACK server with extra options (tests/support), and the
// program's side: its MIDI host as the program chooses it (through the environment), the
// device link on the real clock and a view that records what the main window would show.
class EndToEnd : public test::EmulatorTest {
protected:
    [[nodiscard]] testing::AssertionResult start(const std::vector<std::string>& options = {}) {
        if (auto started = startEmulator(options); !started) return started;
        const QByteArray fragment = QByteArray::fromStdString(portName());
        env.emplace_back(std::make_unique<EnvVar>("VELTRANA_MIDI_API", "jack"));
        env.emplace_back(std::make_unique<EnvVar>("VELTRANA_MIDI_IN", fragment));
        env.emplace_back(std::make_unique<EnvVar>("VELTRANA_MIDI_OUT", fragment));
        const MidiHostChoice choice = chooseMidiHost(settings);
        if (!MidiOxInstalled(choice)) return testing::AssertionFailure() << "no MIDI host chosen";
        host = createMidiHost(choice, clock);
        if (!dynamic_cast<RtMidiHost*>(host.get()))
            return testing::AssertionFailure() << "not the RtMidi host";
        const QStringList in = host->inputPorts(), out = host->outputPorts();
        if (in.size() != 1 || out.size() != 1)
            return testing::AssertionFailure()
                   << "not one port each way: in " << in.join(u',').toStdString() << "; out "
                   << out.join(u',').toStdString();
        link = std::make_unique<DeviceLink>(*host, clock, settings, dialogs, &view);
        link->AppFolder = dir.path() + QLatin1Char('/');
        return testing::AssertionSuccess();
    }

    // "Lookup DEQ2496": identify (the emulator's request 1), pause, the settings (request 2).
    [[nodiscard]] testing::AssertionResult lookup() {
        host->setInputEvents(0);
        const QString identity = link->GetIdentifier();
        if (!link->DeviceFound)
            return testing::AssertionFailure() << "no device found: " << identity.toStdString();
        if (identity != QString::fromLatin1(emulator::Device::kIdentity))
            return testing::AssertionFailure() << "identified as " << identity.toStdString();
        link->pause(500);
        if (!link->GetSettingsFromDEQ())
            return testing::AssertionFailure() << "the settings were not read";
        host->setInputEvents(1);
        host->setCaptureInput(1);
        return testing::AssertionSuccess();
    }

    // The 378 bytes of the current settings as the link holds them.
    Bytes image() const { return Bytes(link->SettingsBytes.begin(), link->SettingsBytes.end()); }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<EnvVar>> env;
    SavedSettings settings{dir.filePath(QStringLiteral("settings.ini"))};
    RealClock clock;
    ScriptedDialogs dialogs;
    test::RecordingView view;
    std::unique_ptr<MidiHost> host;
    std::unique_ptr<DeviceLink> link;
};

TEST_F(EndToEnd, LookupSettingsReadAndWriteSeenInTheNextRead) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(lookup());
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
    ASSERT_TRUE(start({"--foreign", "2"}));  // before the reply to the lookup's settings request
    ASSERT_TRUE(lookup());
    EXPECT_TRUE(image() == deviceReply(0)) << "the image is not the device's settings";
    EXPECT_EQ(view.textDeviceId.toStdString(), "ID: 3");
    EXPECT_EQ(view.labelRetry.toStdString(), "1") << "read at the first attempt";
}

// Both streams switched on from outside any meter window (as the monitor's send line sends
// them) at a high rate, at wire speed: a settings read, a preset read and a screen read each
// succeed at their first attempt.
TEST_F(EndToEnd, RunningStreamsFailNoRead) {
    ASSERT_TRUE(start({"--wire-speed", "--stream-rate", "200"}));
    ASSERT_TRUE(lookup());
    for (const char* on : {"F0 00 20 32 7F 12 22 0C 01 7F 01 01 F7",    // levels
                           "F0 00 20 32 7F 12 22 09 01 7F 01 01 F7"}) {  // analyser
        host->SendSysExText(QLatin1String(on));
    }
    link->pause(300);
    link->pumpEvents();  // the frames run
    ASSERT_TRUE(link->GetSettingsFromDEQ());
    EXPECT_EQ(view.labelRetry.toStdString(), "1");
    EXPECT_TRUE(image() == deviceReply(0));
    EXPECT_TRUE(link->DEQReadPreset(3) == deviceReply(3));
    EXPECT_EQ(link->DEQReadScreen()[0], 0xF0);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
    for (const char* off : {"F0 00 20 32 7F 12 22 0C 01 7F 01 00 F7",
                            "F0 00 20 32 7F 12 22 09 01 7F 01 00 F7"}) {
        host->SendSysExText(QLatin1String(off));
    }
}

// Faults of the device during "Read all Settings", at MIDI wire speed: the device answers in
// order, so a late reply holds back every reply behind it. Each fault costs its own slot: it is
// listed empty. Memories 11 to 64 of the emulated
// device are empty and give no reply at all.
struct SlotFault {
    const char* what;
    int slot;
    const char* option;
    const char* amount;  // nullptr: the option takes the request number alone
    // The identify requests before the next slot: one, and one more for each 0.3 s the link
    // waits for its answer (it comes behind the late reply); none when the slot is read.
    int identifies;
};

const SlotFault kSlotFaults[] = {
    {"250 ms late", 2, "--delay", "250", 1},
    {"450 ms late", 4, "--delay", "450", 2},
    {"dropped", 5, "--drop", nullptr, 1},
    // It holds the reply back on the line by its own length, and the wait gives the reply
    // that much longer.
    {"another maker's SysEx of its length before it", 6, "--foreign", nullptr, 0},
    // Its window ends 200 ms after the request: the dump (121 ms on the line) and the identify
    // answer behind it come some 2.45 s after the request, after the identify requests at
    // 0.2, 0.5, ... 2.3 s, midway to the next one.
    {"2.3 s late", 7, "--delay", "2320", 8},
    {"10 s late, the next memory empty", 10, "--delay", "10120", 34},
};

const SlotFault* faultAt(int slot) {
    for (const SlotFault& f : kSlotFaults)
        if (f.slot == slot) return &f;
    return nullptr;
}

// The emulator's options that put each fault on the reply to its slot. The device counts the
// identify, preset and screen requests: the lookup makes requests 1 and 2 and the memory
// window's opening read request 3, so slot 0 is request 4; after every slot that gave no dump
// the link asks for the identity before the next request (once for an empty memory).
std::vector<std::string> faultOptions() {
    std::vector<std::string> options;
    int request = 4;
    for (int slot = 0; slot <= 64; ++slot, ++request) {
        const SlotFault* f = faultAt(slot);
        if (f) {
            options.push_back(f->option);
            options.push_back(f->amount ? std::to_string(request) + ":" + f->amount
                                        : std::to_string(request));
        }
        request += f ? f->identifies : slot > 10 ? 1 : 0;
    }
    return options;
}

class ReadAll : public EndToEnd {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName(
            QStringLiteral("veltrana-e2e-%1").arg(QCoreApplication::applicationPid()));
    }
    void TearDown() override {
        if (window) {
            window->close();
            delete window;
        }
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        EndToEnd::TearDown();
    }

    // Opens the memory window and presses "Read all Settings"; the time the read took.
    qint64 readAll() {
        window = new Form_MEM(*link);
        window->show();
        window->load();
        return pressReadAll();
    }
    // Presses the open memory window's "Read all Settings"; the time the read took.
    qint64 pressReadAll() {
        auto* read = window->findChild<QPushButton*>(QStringLiteral("ButtonRead"));
        EXPECT_NE(read, nullptr);
        if (!read) return 0;
        QElapsedTimer took;
        took.start();
        test::clickCentre(read);
        EXPECT_TRUE(window->readingDone());
        return took.elapsed();
    }

    // Every list entry, cache file and "Save all Presets" copy holds the slot's own preset or
    // nothing; `lost(slot)` tells the slots that may not be read.
    void expectEverySlotItsOwn(const std::function<bool(int)>& lost, bool echo) {
        const auto* files = window->findChild<QComboBox*>(QStringLiteral("ComboBackup"));
        ASSERT_NE(files, nullptr);
        ASSERT_EQ(files->count(), 65);
        const QString copies = dir.filePath(QStringLiteral("copies"));
        ASSERT_TRUE(QDir().mkpath(copies));
        dialogs.folders = {copies};
        test::clickCentre(window->findChild<QPushButton*>(QStringLiteral("ButtonBack2")));
        const QDir cache(dir.filePath(QStringLiteral("AutoBackup")));
        for (int slot = 0; slot <= 64; ++slot) {
            const SlotFault* fault = faultAt(slot);
            const std::string why = fault ? fault->what : "no fault";
            Bytes own = lost(slot) ? Bytes{} : deviceReply(slot);
            if (!own.empty() && !echo) own[7] = 0;
            const Bytes shown = own.empty() ? Bytes(DeviceLink::kDumpSize, 0) : own;
            EXPECT_EQ(files->itemText(slot).toStdString(),
                      presets::PresetListEntry(presets::PresetList::Files, slot, shown).toStdString())
                << "slot " << slot << ": " << why;
            for (const QString& path :
                 {cache.filePath(presets::cacheFileName(slot)),
                  QDir(copies).filePath(presets::presetCopyName(slot))}) {
                QFile file(path);
                if (own.empty()) {
                    EXPECT_FALSE(file.exists()) << path.toStdString() << ": " << why;
                    continue;
                }
                ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
                const QByteArray bytes = file.readAll();
                EXPECT_TRUE(Bytes(bytes.begin(), bytes.end()) == own)
                    << path.toStdString() << " (" << why << ") holds "
                    << bytes.mid(360, 16).toStdString();
            }
        }
    }

    QPointer<Form_MEM> window;
};

// One late reply (by 250 ms up to 10 s), a lost one and another maker's SysEx in one read of
// all slots, on the emulator as it is and on one that does not say in byte 7 which memory a
// dump comes from: a late reply costs at most its own slot, every other slot the device holds
// is read, and nothing is filed under another slot.
class ReadAllFaults : public ReadAll, public ::testing::WithParamInterface<bool> {};

TEST_P(ReadAllFaults, AHiccupCostsAtMostItsOwnSlotAtWireSpeed) {
    const bool echo = GetParam();
    std::vector<std::string> options = faultOptions();
    options.push_back("--wire-speed");
    if (!echo) options.push_back("--no-echo");
    ASSERT_TRUE(start(options));
    ASSERT_TRUE(lookup());
    readAll();
    expectEverySlotItsOwn(
        [](int slot) { return slot > 10 || (faultAt(slot) && faultAt(slot)->identifies > 0); }, echo);
    ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join(u'|').toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Your Presets are written to : "));
}

INSTANTIATE_TEST_SUITE_P(Emulator, ReadAllFaults, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "SlotInByte7" : "NoEcho";
                         });

// Stores at wire speed with the target's reply late, and with it lost twice. The protected
// memory 1 gives no dump in the read of all slots (request 5), so it is listed empty; that read
// ends out of step on the empty memories at request 122. The store into memory 1 then loses
// the check's first two dumps (identify 123, dump 124, identify 125, dump 126) and reads it at
// the third (127, 128); the store into memory 5 gets the check's reply late (129), reads it
// again (130, 131) and the current settings (132).
TEST_F(ReadAll, AStoreNeverSendsAnOldPresetNorOverwritesAProtectedOne) {
    ASSERT_TRUE(start({"--wire-speed", "--drop", "5", "--drop", "124", "--drop", "126",
                                   "--delay", "129:250"}));
    ASSERT_TRUE(lookup());
    readAll();
    auto* save = window->findChild<QComboBox*>(QStringLiteral("ComboSave"));
    auto* name = window->findChild<QLineEdit*>(QStringLiteral("TextPreset"));
    auto* store = window->findChild<QPushButton*>(QStringLiteral("ButtonSave"));
    ASSERT_TRUE(save && name && store);
    ASSERT_EQ(save->itemText(1).toStdString(), "01: --EMPTY--");

    const auto storeAs = [&](int slot, const char* text) {
        save->setCurrentIndex(slot);
        name->clear();
        name->setFocus();
        for (const QChar c : QString::fromLatin1(text)) {  // typed key by key
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(name, &press);
        }
        dialogs.answers = {MsgResult::Yes, MsgResult::No};
        test::clickCentre(store);
    };
    storeAs(1, "NEW ONE");
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back().text.toStdString(), "Preset is write protected !");

    storeAs(5, "NEW FIVE");
    EXPECT_EQ(dialogs.messages.back().text.toStdString(),
              "Preset has been saved. To see changes you must read again. Do it now?");

    // What the device holds now.
    const Bytes one = link->DEQReadPreset(1);
    EXPECT_TRUE(one == deviceReply(1)) << "memory 1 now holds " << std::string(one.begin() + 360, one.begin() + 376);
    const Bytes five = link->DEQReadPreset(5);
    ASSERT_EQ(five.size(), std::size_t(DeviceLink::kDumpSize));
    EXPECT_EQ(std::string(five.begin() + 360, five.begin() + 376), "NEW FIVE        ");
    Bytes expected = deviceReply(0);  // the current settings under the new name
    expected[7] = 5;
    std::copy(five.begin() + 360, five.begin() + 377, expected.begin() + 360);
    EXPECT_TRUE(five == expected) << "an old preset was stored under the new name";
}

// A read of all 65 slots at wire speed with no fault; its time is printed. The nominal time:
// before each request a 100 ms pause, then the dump (121 ms at 3,125 bytes a second) or, for
// the 54 empty memories, the whole 200 ms reply window.
//
// A busy machine loses a MIDI message now and then (JACK drops what a late process cycle
// cannot take): the messages the line lost each way are counted from the emulator's log and
// printed, and each costs at most its slot and about a second and a half.
TEST_F(ReadAll, TimeOfAReadOfAllSlotsAtWireSpeed) {
    const std::string log = testFile("received.log").string();
    ASSERT_TRUE(start({"--wire-speed", "--log", log}));
    ASSERT_TRUE(lookup());
    const qint64 took = readAll();
    const qint64 nominal = 11 * (100 + 121) + 54 * (100 + 200);

    // What the device received, and so what it answered.
    std::uint64_t received = 0, answered = 0;
    std::set<int> readSlots;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::optional<Bytes> m = fromSysExText(QString::fromStdString(line).trimmed());
        if (!m || m->size() < 8 || (*m)[0] != 0xF0) continue;
        if ((*m)[6] == sysex::kIdentify && m->size() == 8) {
            ++received;
            ++answered;
        } else if ((*m)[6] == sysex::kPresetRequest && m->size() == 9) {
            ++received;
            if (!deviceReply((*m)[7]).empty()) ++answered;
        }
    }
    const long long lostIn = static_cast<long long>(link->requestsSent() - received);
    const long long lostOut = static_cast<long long>(answered - link->answersReceived());
    std::printf("read of all 65 slots at wire speed: %lld ms (nominal %lld ms); messages lost on "
                "the line: %lld to the device, %lld from it\n",
                static_cast<long long>(took), static_cast<long long>(nominal), lostIn, lostOut);
    const long long lost = lostIn + lostOut;
    // A lost or late reply costs at most its own slot, listed empty; no slot holds another's.
    std::set<int> unread;
    const auto* files = window->findChild<QComboBox*>(QStringLiteral("ComboBackup"));
    ASSERT_NE(files, nullptr);
    for (int slot = 1; slot <= 10 && slot < files->count(); ++slot)
        if (files->itemText(slot).contains(QStringLiteral("--EMPTY--"))) unread.insert(slot);
    if (!QFile::exists(dir.filePath(QStringLiteral("AutoBackup/") + presets::cacheFileName(0))))
        unread.insert(0);
    std::printf("slots listed empty for a lost or late reply: %zu\n", unread.size());
    expectEverySlotItsOwn([&](int slot) { return slot > 10 || unread.count(slot) > 0; }, true);
    EXPECT_LT(took, nominal * 13 / 10 + 1500 * (lost + static_cast<long long>(unread.size())));
    EXPECT_LT(took, 30000);
}

// Messages lost after the lookup, by the emulator's request numbers: the lookup makes requests
// 1 and 2, the memory window's opening settings read starts at 3, and "Read all Settings"
// follows. The settings read asks for the same dump again while none comes, with nothing
// between. In a read of all slots, a slot that gave no dump is followed by an identify request,
// asked again after 0.3 s when no answer comes. The settings are read while attempts remain,
// the read of all slots loses only the slots whose own replies were lost, and takes at most
// 25 s (some 19.2 s without a fault).
struct LostMessages {
    const char* what;
    std::vector<std::string> faults;
    const char* settingsReadAt;  // the attempt that reads them
    std::set<int> unread;        // slots the device holds that are listed empty
};

const LostMessages kLostMessages[] = {
    // Settings: dumps 3 and 4 lost, the third (5) read. A dump read at a later attempt may
    // leave the reply of an earlier one on its way: the identify request after it (6) is lost
    // and asked again (7), then slot 0 (8) is read and slot 1's dump (9) lost.
    {"TwoDumpsThenTwoSlots", {"--drop", "3-4", "--drop", "6", "--drop", "9"}, "3", {1}},
    // Settings: dump 3 lost, 4 read, the identify (5) answered. Slots from 6: slot 2's dump (8)
    // and the identify after it (9) lost, asked again (10).
    {"TheIdentifyTwice", {"--drop", "3", "--drop", "8-9"}, "2", {2}},
    // Settings: dump 3 lost, 4 read. Every second message to 13: the identify after the
    // settings (5; asked again, 6), slot 0's dump (7), then, since an identify answer was lost,
    // two identify requests after each slot that gave no dump (8 and 9, lost, and 10), slot 1's
    // dump (11), the identify requests 12 and 13.
    {"EverySecondMessageForAWhile", {"--drop", "3-13/2"}, "2", {0, 1}},
    // Slots 0 to 10 are requests 4 to 14; after them each empty memory is a dump request and an
    // identify request: 16 is the identify after slot 11, 34 the one after slot 20. Until the
    // lost answer is 12 s old, each empty memory after it asks one identify more.
    {"TheIdentifyAfterSlot11", {"--drop", "16"}, "1", {}},
    {"TheIdentifyAfterSlot20", {"--drop", "34"}, "1", {}},
};

class ReadAllLostMessages : public ReadAll, public ::testing::WithParamInterface<LostMessages> {};

TEST_P(ReadAllLostMessages, CostAnAttemptOrTheirOwnSlotAndNeverEndTheProgram) {
    const LostMessages& c = GetParam();
    std::vector<std::string> options = c.faults;
    options.push_back("--wire-speed");
    ASSERT_TRUE(start(options));
    ASSERT_TRUE(lookup());
    qint64 took = 0;
    EXPECT_NO_THROW(took = readAll());
    std::printf("read of all 65 slots with %s: %lld ms\n", c.what, static_cast<long long>(took));
    EXPECT_LT(took, 25000);
    EXPECT_EQ(view.labelRetry.toStdString(), c.settingsReadAt);
    EXPECT_EQ(view.endedWith, -1) << "the program ended";
    EXPECT_TRUE(image() == deviceReply(0));
    expectEverySlotItsOwn([&](int slot) { return slot > 10 || c.unread.count(slot) > 0; }, true);
    ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join(u'|').toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Your Presets are written to : "));
}

INSTANTIATE_TEST_SUITE_P(Emulator, ReadAllLostMessages, ::testing::ValuesIn(kLostMessages),
                         [](const ::testing::TestParamInfo<LostMessages>& info) {
                             return std::string(info.param.what);
                         });

// The device answers the lookup, then nothing: the settings read ends the program after its
// six attempts, in the time six attempts take, not after a long wait for the device.
// (The e2e cases of a Reload with lost messages are with the main window below.)
TEST_F(EndToEnd, ADeviceThatStopsAnsweringEndsTheSettingsReadAfterSixAttempts) {
    ASSERT_TRUE(start({"--wire-speed", "--drop", "3-100000"}));
    ASSERT_TRUE(lookup());
    QElapsedTimer took;
    took.start();
    EXPECT_THROW(link->GetSettingsFromDEQ(), ProgramEnded);
    const qint64 ms = took.elapsed();
    std::printf("settings read on a device that stopped answering: %lld ms\n",
                static_cast<long long>(ms));
    EXPECT_LT(ms, 3000);
    EXPECT_EQ(view.labelRetry.toStdString(), "6");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text.toStdString(),
              "Error while reading settings. Check MIDI-OX Settings and start again.");
}

// The program's main window in the developer view (the SysEx monitor open, "Show SysEx"
// ticked) on the link, after "Lookup DEQ2496".
class MainWindow : public ReadAll {
protected:
    [[nodiscard]] testing::AssertionResult openAndLookUp() {
        link->NormalView = false;
        form = std::make_unique<Form1>(*link, [](int code) { throw ProgramEnded{code}; });
        form->start();
        if (!form->findChild<QCheckBox*>(QStringLiteral("showSysex"))->isChecked())
            return testing::AssertionFailure() << "\"Show SysEx\" is not ticked";
        test::clickCentre(form->findChild<QPushButton*>(QStringLiteral("LookDLP")));
        if (!link->DeviceFound) return testing::AssertionFailure() << "no device found";
        return testing::AssertionSuccess();
    }
    void TearDown() override {
        if (window) window->close();
        form.reset();
        ReadAll::TearDown();
    }

    // Types `text` into the monitor's send line, key by key, and clicks "SendSysEx".
    void typeAndSend(const char* text) {
        auto* line = form->findChild<QLineEdit*>(QStringLiteral("SysxText"));
        line->clear();
        line->setFocus();
        for (const QChar c : QString::fromLatin1(text)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(line, &press);
        }
        test::clickCentre(form->findChild<QPushButton*>(QStringLiteral("Send")));
    }
    void clickReload() {
        test::clickCentre(form->findChild<QPushButton*>(QStringLiteral("ReloadDEQValue")));
    }
    QString labelRetry() const {
        return form->findChild<QLabel*>(QStringLiteral("LabelRetry"))->text();
    }

    std::unique_ptr<Form1> form;
};

// A preset request typed in the monitor before a settings read or a preset read, sent at once
// or while its reply is on its way: each read gets its own reply.
TEST_F(MainWindow, ARequestTypedInTheMonitorLeavesEachReadItsOwnReply) {
    ASSERT_TRUE(start({"--wire-speed", "--no-echo"}));
    ASSERT_TRUE(openAndLookUp());
    const auto own = [](int slot) {
        Bytes dump = deviceReply(slot);
        dump[7] = 0;
        return dump;
    };
    for (const int afterMs : {0, 60}) {
        typeAndSend("F0 00 20 32 7F 12 60 05 F7");
        link->pause(afterMs);
        clickReload();
        EXPECT_TRUE(image() == own(0)) << "after " << afterMs << " ms the image holds "
                                       << std::string(image().begin() + 360, image().begin() + 376);
        typeAndSend("F0 00 20 32 7F 12 60 05 F7");
        link->pause(afterMs);
        const Bytes one = link->DEQReadPreset(1);
        EXPECT_TRUE(one == own(1)) << "after " << afterMs << " ms memory 1 holds "
                                   << std::string(one.begin() + 360, one.begin() + 376);
    }
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
}

// Both streams at the fastest rate the line carries, switched on from the monitor with "Show
// SysEx" ticked: "Reload DEQ Values", a preset read, the memory window's reads and a screen
// read each succeed at the first attempt.
TEST_F(MainWindow, StreamsAtTheLinesFullRateFailNoRead) {
    ASSERT_TRUE(start({"--wire-speed", "--stream-rate", "max"}));
    ASSERT_TRUE(openAndLookUp());
    typeAndSend("F0 00 20 32 7F 12 22 0C 01 7F 01 01 F7");  // levels on
    typeAndSend("F0 00 20 32 7F 12 22 09 01 7F 01 01 F7");  // analyser on
    const qint64 until = clock.now() + 500;
    while (clock.now() < until) link->pumpEvents();  // the frames run
    const auto logged = [&] {
        return form->monitor()->logText().count(QStringLiteral("SYSEX:F0 00 20 32 03 12 29"));
    };
    EXPECT_GT(logged(), 5) << "the monitor logs the frames";

    clickReload();
    EXPECT_EQ(labelRetry().toStdString(), "1");
    EXPECT_TRUE(image() == deviceReply(0));
    EXPECT_TRUE(link->DEQReadPreset(3) == deviceReply(3));

    test::clickCentre(form->findChild<QPushButton*>(QStringLiteral("MEMButton")));
    window = form->findChild<Form_MEM*>();
    ASSERT_TRUE(window);
    EXPECT_EQ(labelRetry().toStdString(), "1");
    pressReadAll();
    expectEverySlotItsOwn([](int slot) { return slot > 10; }, true);
    window->close();

    EXPECT_EQ(link->DEQReadScreen()[0], 0xF0);
    typeAndSend("F0 00 20 32 7F 12 22 0C 01 7F 01 00 F7");
    typeAndSend("F0 00 20 32 7F 12 22 09 01 7F 01 00 F7");
    ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join(u'|').toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Your Presets are written to : "));
}

// "Reload DEQ Values" with lost messages after the lookup (requests 1 and 2): the settings are
// read while attempts remain and the program stays, the dump asked again with nothing between.
class Reload : public MainWindow {
protected:
    void reloadWithLost(std::vector<std::string> faults, const char* readAt) {
        faults.push_back("--wire-speed");
        ASSERT_TRUE(start(faults));
        ASSERT_TRUE(openAndLookUp());
        EXPECT_NO_THROW(clickReload());
        EXPECT_EQ(labelRetry().toStdString(), readAt);
        EXPECT_TRUE(image() == deviceReply(0));
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
    }
};

TEST_F(Reload, TwoDumpsLostReadAtTheThird) {
    reloadWithLost({"--drop", "3-4", "--drop", "6", "--drop", "9"}, "3");
}

TEST_F(Reload, EverySecondMessageLostReadAtTheSecond) { reloadWithLost({"--drop", "3-13/2"}, "2"); }

// Quick Change on an empty memory while the device loses the answers to six requests after
// the lookup (4 to 9): "Preset in empty!" within about 3 s, and a Reload 0.2 s later reads the
// settings at its first attempt. The empty memory's six dump requests (3 to 8) draw nothing
// anyway; the identify request that tells an empty memory from a silent device (9) is lost and
// asked again.
TEST_F(MainWindow, QuickChangeOnAnEmptyPresetWithLostAnswersThenAReload) {
    ASSERT_TRUE(start({"--wire-speed", "--drop", "4-9"}));
    ASSERT_TRUE(openAndLookUp());
    test::clickCentre(form->findChild<QPushButton*>(QStringLiteral("QuickButton")));
    QWidget* quick = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->findChild<QPushButton*>(QStringLiteral("RecallButton"))) quick = w;
    ASSERT_NE(quick, nullptr);
    quick->findChild<QComboBox*>(QStringLiteral("CB1"))->setCurrentIndex(20);  // empty
    QElapsedTimer took;
    took.start();
    test::clickCentre(quick->findChild<QPushButton*>(QStringLiteral("RecallButton")));
    const qint64 ms = took.elapsed();
    std::printf("Quick Change on an empty preset, answers lost: %lld ms\n", static_cast<long long>(ms));
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back().text.toStdString(), "Preset in empty!");
    EXPECT_LT(ms, 3000);
    if (quick && quick->isVisible()) quick->close();

    link->pause(200);
    const std::size_t before = dialogs.messages.size();
    EXPECT_NO_THROW(clickReload());
    EXPECT_EQ(labelRetry().toStdString(), "1");
    EXPECT_TRUE(image() == deviceReply(0));
    EXPECT_EQ(dialogs.messages.size(), before) << dialogs.texts().join(u'|').toStdString();
}

}  // namespace
