#include "presets/memorywindow.h"

#include "presets/dumps.h"
#include "presets/presetlogic.h"
#include "support/filesizelimit.h"
#include "support/mouse.h"
#include "support/notafile.h"
#include "support/rig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>

#include <map>
#include <optional>

// Texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace veltrana;
using veltrana::presets::dumpName;
using veltrana::presets::test::makeDump;
using veltrana::presets::test::toBytes;

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

class MemoryWindow : public ::testing::Test {
protected:
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        // Test programs run side by side: each gets a user data folder of its own.
        QCoreApplication::setApplicationName(
            QStringLiteral("veltrana-test-%1").arg(QCoreApplication::applicationPid()));
        rig.lookup();
        open();
    }
    void TearDown() override {
        delete w;
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }

    void open() {
        w = new Form_MEM(rig.link);
        w->show();
        w->load();
    }
    template <class T>
    T* child(const char* name) {
        T* c = w->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QComboBox* list(const char* name) { return child<QComboBox>(name); }
    void click(const char* name) { child<QPushButton>(name)->click(); }
    void choose(const char* listName, int slot) { list(listName)->setCurrentIndex(slot); }

    void readAll() {
        click("ButtonRead");
        ASSERT_TRUE(w->readingDone());
    }
    // Types into the name box key by key, as a user would.
    void type(const QString& text) {
        auto* box = child<QLineEdit>("TextPreset");
        box->setFocus();
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
    }
    QString cacheFile(int slot) const {
        return rig.path(QStringLiteral("AutoBackup/AutoBackup%1.bin").arg(slot, 2, 10, QLatin1Char('0')));
    }
    // The whole dumps sent since the last clearSent().
    std::vector<Bytes> sentDumps() const {
        std::vector<Bytes> dumps;
        for (const QString& text : rig.sent())
            if (auto bytes = fromSysExText(text); bytes && bytes->size() == 378) dumps.push_back(*bytes);
        return dumps;
    }
    QStringList lastMessages(int n) const {
        const QStringList all = rig.dialogs.texts();
        return all.mid(qMax(0, int(all.size()) - n));
    }
    const MessageRequest& lastMessage() const { return rig.dialogs.messages.back(); }
    bool presetRequested(int slot) const {
        return rig.sent().contains(QStringLiteral("F0 00 20 32 7F 12 60 %1 F7")
                                       .arg(slot, 2, 16, QLatin1Char('0')).toUpper());
    }

    test::Rig rig;
    QPointer<Form_MEM> w;
};

TEST_F(MemoryWindow, OpensWithEmptyListsAndReadsEverySlot) {
    EXPECT_FALSE(rig.view.mainButtonsEnabled);
    EXPECT_EQ(rig.writes().back(), (test::Rig::Write{127, 1, 0, 11}));  // the MEMORY display
    for (const char* name : {"ComboLoad", "ComboSave", "ComboBackup"}) EXPECT_EQ(list(name)->count(), 0);
    for (const char* name : {"FrameLoad", "FrameSave", "FrameBackup"})
        EXPECT_FALSE(child<QGroupBox>(name)->isEnabled()) << name;
    EXPECT_TRUE(child<QPushButton>("ButtonRead")->isEnabled());
    EXPECT_EQ(child<QLabel>("labelpro")->text(), "");
    EXPECT_EQ(child<QLabel>("ChannelMode")->text(), "Stereo Link");
    EXPECT_FALSE(child<QLabel>("labelwarnexit")->isVisible());

    readAll();
    struct Row {
        int slot;
        const char *recall, *store, *files;
    } rows[] = {
        {0, "00:*INITIAL DATA", "00:*INITIAL DATA", "00: ACTUAL SETTINGS"},
        {1, "01:*FLAT            ", "01:*FLAT            ", "01:*FLAT            "},
        {2, "02:*REFERENCE       ", "02:*REFERENCE       ", "02:*REFERENCE       "},
        {3, "03: VOCAL           ", "03: VOCAL           ", "03: VOCAL           "},
        {10, "10: BROADCAST       ", "10: BROADCAST       ", "10: BROADCAST       "},
        {11, "11: --EMPTY--", "11: --EMPTY--", "11: --EMPTY--"},
        {64, "64: --EMPTY--", "64: --EMPTY--", "64: --EMPTY--"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(list("ComboLoad")->itemText(r.slot).toStdString(), r.recall);
        EXPECT_EQ(list("ComboSave")->itemText(r.slot).toStdString(), r.store);
        EXPECT_EQ(list("ComboBackup")->itemText(r.slot).toStdString(), r.files);
    }
    for (const char* name : {"ComboLoad", "ComboSave", "ComboBackup"}) {
        EXPECT_EQ(list(name)->count(), 65);
        EXPECT_EQ(list(name)->currentIndex(), -1) << name;
    }
    for (const char* name : {"FrameLoad", "FrameSave", "FrameBackup"})
        EXPECT_TRUE(child<QGroupBox>(name)->isEnabled()) << name;
    EXPECT_EQ(child<QLabel>("labelpro")->text(), "Finished");
    EXPECT_EQ(child<QProgressBar>("ProgressRead")->value(), 64);
    EXPECT_EQ(child<QLineEdit>("TextPreset")->text(), "");

    // The cache holds each answered slot exactly as the device sent it, and nothing else.
    for (int slot = 0; slot <= 10; ++slot)
        EXPECT_EQ(readFile(cacheFile(slot)), toBytes(rig.device().memory(slot))) << slot;
    for (int slot = 11; slot <= 64; ++slot) EXPECT_FALSE(QFile::exists(cacheFile(slot))) << slot;
}

TEST_F(MemoryWindow, ProgressNamesEachSlotWhileReading) {
    // Each step of the bar comes while the label still names the slot before it.
    QStringList seen;
    auto* label = child<QLabel>("labelpro");
    QObject::connect(child<QProgressBar>("ProgressRead"), &QProgressBar::valueChanged, label,
                     [&] { seen << label->text(); });
    readAll();
    ASSERT_EQ(seen.size(), 64);
    for (int n = 0; n < 64; ++n) EXPECT_EQ(seen[n], QStringLiteral("Preset %1 / 64").arg(n));
    EXPECT_EQ(label->text(), "Finished");
}

TEST_F(MemoryWindow, StoreSendsTheCurrentSettingsUnderTheNewName) {
    readAll();
    // The device's settings change after the window read them: the store must send the new ones.
    Bytes current = rig.device().memory(0);
    current[100] = 0x55;
    rig.device().setMemory(0, current);

    choose("ComboSave", 7);
    EXPECT_EQ(child<QLineEdit>("TextPreset")->text(), "STUDIO          ");
    child<QLineEdit>("TextPreset")->clear();
    type("abc");
    EXPECT_EQ(child<QLineEdit>("TextPreset")->text(), "ABC");
    child<QCheckBox>("CheckWP")->setChecked(true);
    rig.clearSent();
    rig.dialogs.answers = {MsgResult::Yes, MsgResult::No};
    const qint64 slept = rig.clock.sleptMs();
    click("ButtonSave");

    EXPECT_EQ(lastMessages(2), (QStringList{"This overwrites Preset :7 Continue ?",
                                            "Preset has been saved. To see changes you must read again. Do it now?"}));
    EXPECT_EQ(rig.dialogs.messages.end()[-2].title, "Store Preset");
    EXPECT_EQ(lastMessage().title, "Write Preset");
    EXPECT_TRUE(presetRequested(7));
    EXPECT_TRUE(presetRequested(0));
    EXPECT_GE(rig.clock.sleptMs() - slept, 500);

    const std::vector<Bytes> dumps = sentDumps();
    ASSERT_EQ(dumps.size(), 1u);
    const Bytes& sent = dumps[0];
    Bytes expected = current;
    expected[4] = 0;  // the device's ID
    expected[7] = 7;
    const QByteArray name = "ABC             ";
    std::copy(name.begin(), name.end(), expected.begin() + 360);
    expected[376] = 2;
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(rig.device().memory(7), sent);
    EXPECT_EQ(rig.link.SettingsImage[7], "07");
    EXPECT_EQ(rig.link.SettingsImage[360], "41");
    EXPECT_EQ(rig.link.SettingsImage[376], "02");

    EXPECT_FALSE(child<QCheckBox>("CheckWP")->isChecked());
    EXPECT_EQ(child<QLineEdit>("TextPreset")->text(), "");
    EXPECT_EQ(list("ComboSave")->itemText(7), "07: STUDIO          ");  // not read again

    // Agreeing to read again lists the stored preset.
    choose("ComboSave", 8);
    rig.dialogs.answers = {MsgResult::Yes, MsgResult::Yes};
    click("ButtonSave");
    EXPECT_EQ(list("ComboSave")->itemText(7), "07:*ABC             ");
    EXPECT_EQ(list("ComboSave")->itemText(8), "08: OUTDOOR         ");
}

// What the device does to the store's reads, and what the user is then told. After a read of
// all slots that ends on empty memories the link is out of step: every read first asks for
// the identity, so from here on the device's requests alternate identify, dump.
TEST_F(MemoryWindow, StoreSendsNothingWhenTheDeviceDoesNotAnswer) {
    using Fault = emulator::Device::Fault;
    struct Case {
        const char* what;
        int dropFrom, dropTo;  // request offsets from now whose replies are dropped
        const char* message;
    } cases[] = {
        // The read of all slots ends out of step: an identify request, the empty target's six
        // dump requests and an identify request that is answered; then the six dump requests
        // of the settings.
        {"the settings never come", 9, 14,
         "The current settings could not be read from the DEQ2496. Nothing has been stored."},
        // Longer than the 12 s the device may stay silent, at an identify request each 0.3 s.
        {"nothing answers", 1, 200, "The DEQ2496 does not answer. Nothing has been stored."},
    };
    readAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int now = rig.device().requestsReceived();
        for (int r = c.dropFrom; r <= c.dropTo; ++r) rig.device().planFault(now + r, Fault::Drop);
        choose("ComboSave", 20);  // empty
        rig.clearSent();
        click("ButtonSave");
        EXPECT_EQ(lastMessage().text, c.message);
        EXPECT_EQ(lastMessage().icon, MsgIcon::Critical);
        EXPECT_EQ(lastMessage().title, "Store Preset");
        EXPECT_TRUE(sentDumps().empty());
        EXPECT_TRUE(rig.device().memory(20).empty());
    }
}

// The protection check asks the target again while it gives no dump: a protected preset whose
// reply is late or lost twice is never overwritten, and a late reply is never taken for the
// settings that are stored.
TEST_F(MemoryWindow, ProtectionCheckAsksAgainAndNeverStoresALateReply) {
    using Fault = emulator::Device::Fault;
    struct Case {
        const char* what;
        bool targetProtected;
        std::vector<std::pair<int, int>> faults;  // (request offset, delay ms; 0 = drop)
    } cases[] = {
        {"late by 250 ms", false, {{1, 250}}},
        {"late by 2 s", false, {{1, 2000}}},
        {"late by 250 ms, protected", true, {{1, 250}}},
        {"dropped twice, protected", true, {{1, 0}, {3, 0}}},
        {"dropped twice", false, {{1, 0}, {3, 0}}},
    };
    rig.device().setWireSpeed(true);
    readAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes target = makeDump("OLD PRESET", c.targetProtected ? 2 : 1, 0, 5);
        rig.device().setMemory(5, target);
        // In step, as after a successful read: the check is request 1, its retries 3, 5, ...
        ASSERT_EQ(rig.link.readPreset(1).outcome, DeviceLink::Outcome::Answered);
        const int now = rig.device().requestsReceived();
        for (const auto& [offset, delay] : c.faults)
            rig.device().planFault(now + offset, delay ? Fault::Delay : Fault::Drop, delay);
        choose("ComboSave", 5);
        child<QLineEdit>("TextPreset")->clear();
        type("NEW");
        rig.clearSent();
        rig.dialogs.answers = {MsgResult::Yes, MsgResult::No};
        click("ButtonSave");
        const std::vector<Bytes> dumps = sentDumps();
        if (c.targetProtected) {
            EXPECT_EQ(lastMessage().text, "Preset is write protected !");
            EXPECT_TRUE(dumps.empty());
            EXPECT_EQ(rig.device().memory(5), target);
        } else {
            ASSERT_EQ(dumps.size(), 1u);
            EXPECT_EQ(dumpName(dumps[0]), "NEW             ");
            // Everything but the header, name and flag is the current settings.
            Bytes expected = rig.device().current();
            expected[7] = 5;
            std::copy(dumps[0].begin() + 360, dumps[0].begin() + 377, expected.begin() + 360);
            EXPECT_EQ(dumps[0], expected) << "the old preset was stored under the new name";
        }
        rig.clock.advance(5000);
    }
}

TEST_F(MemoryWindow, ProtectedPresetCanBeRecalledAndSavedButNotOverwritten) {
    readAll();
    const int before = int(rig.dialogs.messages.size());
    choose("ComboSave", 1);
    rig.clearSent();
    click("ButtonSave");
    EXPECT_EQ(lastMessage().text, "Preset is write protected !");
    EXPECT_EQ(lastMessage().title, "Store Preset");
    EXPECT_EQ(lastMessage().icon, MsgIcon::Exclamation);
    choose("ComboSave", 0);  // the current settings are never a store target
    click("ButtonSave");
    EXPECT_EQ(lastMessage().text, "Preset is write protected !");

    const QString file = rig.path("good.bin");
    writeFile(file, toBytes(makeDump("FROM FILE")));
    choose("ComboBackup", 2);
    rig.dialogs.files = {file};
    click("ButtonRest");
    EXPECT_EQ(lastMessage().text, "Preset is write protected !");
    EXPECT_EQ(lastMessage().title, "Load Preset");
    EXPECT_EQ(int(rig.dialogs.messages.size()), before + 3);  // refused before anything is asked
    EXPECT_TRUE(rig.sent().isEmpty());

    choose("ComboLoad", 1);
    click("BuutonAct");
    EXPECT_EQ(rig.sent().value(0), "C0 01");
    EXPECT_EQ(rig.link.SettingsImage[360], "46");  // "F" of FLAT

    const QString saved = rig.path("flat.bin");
    choose("ComboBackup", 1);
    rig.dialogs.files = {saved};
    click("ButtonBack1");
    EXPECT_EQ(readFile(saved), toBytes(rig.device().memory(1)));
}

// The list may be out of date: the device's memory decides at the moment of writing.
TEST_F(MemoryWindow, ProtectionIsCheckedOnTheDeviceJustBeforeWriting) {
    readAll();
    rig.device().setMemory(11, makeDump("LOCKED LATER", 2, 0, 11));  // listed empty
    Bytes three = rig.device().memory(3);
    three[376] = 2;  // listed unprotected
    rig.device().setMemory(3, three);
    const QString file = rig.path("good.bin");
    writeFile(file, toBytes(makeDump("FROM FILE")));
    rig.clearSent();

    choose("ComboSave", 11);
    click("ButtonSave");
    EXPECT_EQ(lastMessage().text, "Preset is write protected !");
    EXPECT_EQ(lastMessage().title, "Store Preset");

    choose("ComboBackup", 3);
    rig.dialogs.files = {file};
    click("ButtonRest");
    EXPECT_EQ(lastMessage().text, "Preset is write protected !");
    EXPECT_EQ(lastMessage().title, "Load Preset");

    EXPECT_TRUE(sentDumps().empty());
    EXPECT_EQ(rig.device().memory(11), makeDump("LOCKED LATER", 2, 0, 11));
    EXPECT_EQ(rig.device().memory(3), three);
}

TEST_F(MemoryWindow, LoadRefusesFilesThatAreNoPresetDump) {
    readAll();
    const QByteArray good = toBytes(makeDump("FROM FILE", 2, 9, 33));
    struct Case {
        const char* what;
        QByteArray data;
        const char* message;
    } cases[] = {
        {"377 bytes", good.left(377), "File has not the correct size. It should be 378 Bytes"},
        {"379 bytes", good + char(0xF7), "File has not the correct size. It should be 378 Bytes"},
        {"no F0", QByteArray(1, 0x00) + good.mid(1), "File is not a SysEx-Message!"},
        {"no F7", good.left(377) + char(0x00), "File is not a SysEx-Message!"},
        {"a byte of 80 hex", good.left(200) + char(0x80) + good.mid(201), "File is not a SysEx-Message!"},
        {"another maker's SysEx", good.left(1) + "\x41\x10\x42" + good.mid(4), "File is not a SysEx-Message!"},
        {"one maker byte off", good.left(3) + char(0x33) + good.mid(4), "File is not a SysEx-Message!"},
    };
    for (const Case& c : cases) {
        const QString file = rig.path("bad.bin");
        writeFile(file, c.data);
        choose("ComboBackup", 20);
        rig.dialogs.files = {file};
        rig.clearSent();
        click("ButtonRest");
        EXPECT_EQ(lastMessage().text.toStdString(), c.message) << c.what;
        EXPECT_EQ(lastMessage().title, "Load Preset");
        EXPECT_EQ(lastMessage().icon, MsgIcon::Critical);
        EXPECT_TRUE(rig.sent().isEmpty()) << c.what;
    }
}

TEST_F(MemoryWindow, LoadSendsTheFileToTheChosenMemory) {
    readAll();
    const Bytes file = makeDump("FROM FILE", 2, 9, 33);  // its own flag, ID and number
    writeFile(rig.path("good.bin"), toBytes(file));
    choose("ComboBackup", 20);
    rig.dialogs.files = {rig.path("good.bin")};
    rig.dialogs.answers = {MsgResult::Yes, MsgResult::No};
    rig.clearSent();
    click("ButtonRest");
    EXPECT_EQ(lastMessages(2), (QStringList{"This overwrites Preset :20 Continue ?",
                                            "Preset has been loaded. To see changes you must read again. Do it now?"}));
    EXPECT_EQ(rig.dialogs.fileRequests.back().filter, "DEQ Settings (*.bin)|*.bin");
    Bytes expected = file;
    expected[4] = 0;
    expected[7] = 20;
    expected[376] = 1;
    ASSERT_EQ(sentDumps().size(), 1u);
    EXPECT_EQ(sentDumps()[0], expected);
    EXPECT_EQ(rig.device().memory(20)[376], 1);

    // The current settings may be loaded even while they carry a protected preset's flag.
    Bytes current = rig.device().memory(0);
    current[376] = 2;
    rig.device().setMemory(0, current);
    choose("ComboBackup", 0);
    rig.dialogs.files = {rig.path("good.bin")};
    rig.dialogs.answers = {MsgResult::Yes, MsgResult::No};
    rig.clearSent();
    click("ButtonRest");
    ASSERT_EQ(sentDumps().size(), 1u);
    EXPECT_EQ(sentDumps()[0][7], 0);
    EXPECT_EQ(dumpName(rig.device().memory(0)), "FROM FILE       ");

    // No: nothing goes out.
    choose("ComboBackup", 21);
    rig.dialogs.answers = {MsgResult::No};
    rig.clearSent();
    click("ButtonRest");
    EXPECT_TRUE(rig.sent().isEmpty());
}

// A pipe, a device or a folder picked in the dialog is refused before it is opened (opening a
// pipe would wait for a writer for good): a message, nothing sent. The window then takes the
// next click and loads a file.
TEST_F(MemoryWindow, LoadRefusesWhatIsNoFileAtOnceAndGoesOn) {
    readAll();
    auto* load = child<QPushButton>("ButtonRest");
    test::expectEachRefused(
        rig.dialogs, test::notFilesIn(rig.path("chosen")),
        [&] {
            choose("ComboBackup", 20);
            rig.clearSent();
            test::clickCentre(load);
        },
        2, "Load Preset", QString(), [&] {
            EXPECT_EQ(rig.dialogs.texts().first(), "This overwrites Preset :20 Continue ?");
            EXPECT_TRUE(rig.sent().isEmpty());
        });

    writeFile(rig.path("good.bin"), toBytes(makeDump("FROM FILE", 2, 9, 33)));
    rig.dialogs.files = {rig.path("good.bin")};
    rig.dialogs.answers = {MsgResult::Yes, MsgResult::No};
    rig.clearSent();
    test::clickCentre(load);
    EXPECT_EQ(sentDumps().size(), 1u);
    EXPECT_EQ(dumpName(rig.device().memory(20)), "FROM FILE       ");
}

TEST_F(MemoryWindow, RecallSendsTheProgramChangeThenReadsTheSettings) {
    rig.device().setMemory(12, makeDump("--EMPTY--", 1, 0, 12));
    readAll();
    rig.clearSent();
    choose("ComboLoad", 3);
    click("BuutonAct");
    EXPECT_EQ(lastMessage().text, "This overwrites ALL current Settings. Continue?");
    EXPECT_EQ(lastMessage().buttons, MsgButtons::OkCancel);
    ASSERT_GE(rig.sent().size(), 2);
    EXPECT_EQ(rig.sent().at(0), "C0 03");
    // The read of all slots ended on empty memories: the settings read first asks for the
    // identity, so that no reply still owed is taken for the settings.
    EXPECT_EQ(rig.sent().mid(1, 2),
              (QStringList{"F0 00 20 32 7F 12 01 F7", "F0 00 20 32 7F 12 60 00 F7"}));
    EXPECT_EQ(dumpName(Bytes(rig.link.SettingsBytes.begin(), rig.link.SettingsBytes.end())),
              "VOCAL           ");

    // A preset named like an empty slot is still recalled; an empty slot is refused.
    rig.clearSent();
    choose("ComboLoad", 12);
    click("BuutonAct");
    EXPECT_EQ(rig.sent().value(0), "C0 0C");

    rig.clearSent();
    choose("ComboLoad", 13);
    click("BuutonAct");
    EXPECT_EQ(lastMessage().text, "You can't activate an empty Preset !");
    EXPECT_EQ(lastMessage().title, "Activate Preset");

    choose("ComboLoad", 4);
    rig.dialogs.answers = {MsgResult::Cancel};
    click("BuutonAct");
    EXPECT_TRUE(rig.sent().isEmpty());

    list("ComboLoad")->setCurrentIndex(-1);
    click("BuutonAct");
    EXPECT_EQ(lastMessage().text, "Please choose a Preset at first.");
    EXPECT_EQ(lastMessage().title, "Recall Preset");
}

TEST_F(MemoryWindow, SaveOnePresetWritesTheFreshDump) {
    rig.device().setMemory(12, makeDump("--EMPTY--", 1, 0, 12));
    readAll();
    const QString file = rig.path("vocal.bin");
    choose("ComboBackup", 3);
    rig.dialogs.files = {file};
    click("ButtonBack1");
    EXPECT_EQ(lastMessages(2), (QStringList{"VOCAL.bin", file}));
    EXPECT_EQ(rig.dialogs.fileRequests.back().proposedName, "VOCAL.bin");
    EXPECT_EQ(rig.dialogs.fileRequests.back().filter, "Binary Settings (*.bin)|*.bin");
    EXPECT_EQ(readFile(file), toBytes(rig.device().memory(3)));

    // An existing file: No keeps it, Yes replaces it.
    choose("ComboBackup", 12);
    rig.dialogs.files = {file};
    rig.dialogs.answers = {MsgResult::Ok, MsgResult::Ok, MsgResult::No};
    click("ButtonBack1");
    test::expectSaveDialogAsksNothing(rig.dialogs.fileRequests.back());
    EXPECT_EQ(lastMessage().text, "File already exists. Overwrite ?");
    EXPECT_EQ(readFile(file), toBytes(rig.device().memory(3)));
    rig.dialogs.files = {file};
    click("ButtonBack1");
    EXPECT_EQ(readFile(file), toBytes(rig.device().memory(12)));

    // Slot 00 is the current settings, read afresh.
    const QString actual = rig.path("actual.bin");
    choose("ComboBackup", 0);
    rig.dialogs.files = {actual};
    click("ButtonBack1");
    EXPECT_EQ(rig.dialogs.fileRequests.back().proposedName, "ACTUAL SETTINGS.bin");
    EXPECT_EQ(readFile(actual), toBytes(rig.device().memory(0)));

    // A failed write says so.
    choose("ComboBackup", 3);
    rig.dialogs.files = {rig.path("missing/vocal.bin")};
    click("ButtonBack1");
    EXPECT_EQ(lastMessage().text, "The Preset could not be written to : " + rig.path("missing/vocal.bin"));
    EXPECT_EQ(lastMessage().icon, MsgIcon::Critical);
}

TEST_F(MemoryWindow, SaveOnePresetRefusesEmptySlots) {
    readAll();
    rig.device().clearMemory(4);  // listed, but gone by now
    const QString file = rig.path("gone.bin");
    for (int slot : {11, 4}) {
        choose("ComboBackup", slot);
        rig.dialogs.files = {file};
        click("ButtonBack1");
        EXPECT_EQ(lastMessage().text, "You can't save an empty Preset !") << slot;
        EXPECT_EQ(lastMessage().title, "Save Preset");
    }
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(MemoryWindow, SaveAllCopiesTheCacheByteForByte) {
    readAll();
    const QString folder = rig.path("backup");
    QDir().mkpath(folder);
    rig.dialogs.folders = {folder};
    click("ButtonBack2");
    EXPECT_EQ(rig.dialogs.folderPrompts.back(), "Choose a Directory for your Presets:");
    EXPECT_EQ(lastMessage().text, "Your Presets are written to : " + folder);
    for (int slot = 0; slot <= 10; ++slot) {
        const QString copy = folder + QStringLiteral("/Preset_%1.bin").arg(slot, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(readFile(copy), readFile(cacheFile(slot))) << slot;
        EXPECT_EQ(readFile(copy).size(), 378);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 11);

    // Cancelled, or nowhere to write: nothing written, and the failed copies are named.
    click("ButtonBack2");
    EXPECT_EQ(lastMessage().text, "No Presets written.");
    EXPECT_EQ(lastMessage().icon, MsgIcon::Information);
    rig.dialogs.folders = {rig.path("no such folder")};
    click("ButtonBack2");
    EXPECT_TRUE(lastMessage().text.startsWith(
        "No Presets written.\nThese Presets could not be written : Preset_00.bin, Preset_01.bin"));
    EXPECT_TRUE(lastMessage().text.endsWith("Preset_10.bin"));
}

// "Save all Presets" copies a slot only as the last read that brought the slot's dump cached it,
// and names each slot whose dump that read could not write to the cache: never an older dump
// of a renamed preset. The user's case first (read, preset 5 renamed on the device, read again
// on a full disk), then random rounds over seeds: presets renamed or emptied on the device, each
// read with the cache writes of random slots failing, each round saved to a folder of its own.
TEST_F(MemoryWindow, SaveAllCopiesOnlyWhatTheLastReadOfASlotCachedAndNamesTheRest) {
    struct Round {
        QSet<int> renamed, emptied, writeFails;
    };
    QSet<int> all;
    for (int n = 0; n < 65; ++n) all << n;
    const std::vector<Round> usersCase{{}, {{5}, {}, all}};

    int saves = 0;
    auto runRounds = [&](const std::vector<Round>& rounds) {
        // What a save must copy: the dump of each slot's last read that brought one, unless
        // that read could not cache it (then the slot is named).
        std::map<int, Bytes> expected;
        QSet<int> failed;
        for (std::size_t r = 0; r < rounds.size(); ++r) {
            SCOPED_TRACE(testing::Message() << "round " << r);
            const Round& round = rounds[r];
            for (int n : round.renamed) {
                const QString name = QStringLiteral("RENAMED %1 R%2").arg(n).arg(r);
                Bytes d = rig.device().memory(n);
                if (d.empty()) d = makeDump(name, 1, rig.device().id(), n);
                for (int i = 0; i < 16; ++i)
                    d[360 + i] = std::uint8_t(i < name.size() ? name[i].toLatin1() : ' ');
                rig.device().setMemory(n, d);
            }
            for (int n : round.emptied) rig.device().clearMemory(n);
            for (int n = 0; n < 65; ++n) {
                const Bytes& d = rig.device().memory(n);
                if (d.empty()) continue;  // no dump: the slot keeps what an earlier read left
                if (round.writeFails.contains(n)) {
                    expected.erase(n);
                    failed << n;
                } else {
                    expected[n] = d;
                    failed.remove(n);
                }
            }

            // A full disk for the slots of `writeFails`: each slot's dump is written between
            // its request's wait and the next one, while the progress bar shows the slot.
            std::optional<test::FileSizeLimit> fullDisk;
            auto* progress = child<QProgressBar>("ProgressRead");
            QObject hook;
            QObject::connect(&rig.link, &DeviceLink::waitingChanged, &hook, [&](bool waiting) {
                if (!waiting) return;
                fullDisk.reset();
                if (round.writeFails.contains(progress->value())) fullDisk.emplace(0);
            });
            test::clickCentre(child<QPushButton>("ButtonRead"));
            fullDisk.reset();
            ASSERT_TRUE(w->readingDone());
            if (!rig.device().memory(5).empty()) {
                EXPECT_EQ(list("ComboBackup")->itemText(5).mid(4),
                          dumpName(rig.device().memory(5)))
                    << "the list shows the device's name";
            }

            const QString folder = rig.path(QStringLiteral("saved-%1").arg(++saves));
            QDir().mkpath(folder);
            rig.dialogs.folders = {folder};
            test::clickCentre(child<QPushButton>("ButtonBack2"));
            EXPECT_EQ(rig.dialogs.folderPrompts.back(), "Choose a Directory for your Presets:");

            QStringList copies;
            for (const auto& [n, d] : expected) {
                const QString name = QStringLiteral("Preset_%1.bin").arg(n, 2, 10, QLatin1Char('0'));
                copies << name;
                EXPECT_EQ(readFile(QDir(folder).filePath(name)), toBytes(d)) << n;
            }
            EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), copies);
            QString text = expected.empty() ? QStringLiteral("No Presets written.")
                                             : "Your Presets are written to : " + folder;
            if (!failed.isEmpty()) {
                QList<int> which = failed.values();
                std::sort(which.begin(), which.end());
                QStringList names;
                for (int n : which) names << QStringLiteral("Preset_%1.bin").arg(n, 2, 10, QLatin1Char('0'));
                text += "\nThese Presets could not be kept on disk when they were read and are "
                        "not written : " + names.join(", ");
            }
            EXPECT_EQ(lastMessage().text, text);
            EXPECT_EQ(lastMessage().icon, failed.isEmpty() ? MsgIcon::None : MsgIcon::Exclamation);
        }
    };

    {
        SCOPED_TRACE("the user's case");
        runRounds(usersCase);
    }
    for (quint32 seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        ASSERT_TRUE(w->close());
        delete w;
        open();
        QRandomGenerator random(seed);
        std::vector<Round> rounds(4);
        for (Round& round : rounds) {
            for (int n = 1; n <= 12; ++n) {
                const int draw = random.bounded(10);
                if (draw < 3) round.renamed << n;
                else if (draw == 3) round.emptied << n;
            }
            for (int n = 0; n <= 12; ++n)
                if (random.bounded(3) == 0) round.writeFails << n;
        }
        runRounds(rounds);
        if (HasFatalFailure()) return;
    }
}

TEST_F(MemoryWindow, ClosingWaitsForTheReadAndDeletesOnlyTheCache) {
    bool warnedDuringRead = false, openDuringRead = false;
    QMetaObject::invokeMethod(
        w,
        [&] {
            w->close();
            warnedDuringRead = child<QLabel>("labelwarnexit")->isVisible();
            openDuringRead = w && w->isVisible();
        },
        Qt::QueuedConnection);
    readAll();
    EXPECT_TRUE(warnedDuringRead);
    EXPECT_TRUE(openDuringRead);
    EXPECT_FALSE(child<QLabel>("labelwarnexit")->isVisible());

    const QDir cache(rig.path("AutoBackup"));
    const QStringList others{"AutoBackup65.bin", "AutoBackup7.bin", "Preset_00.bin", "notes.txt"};
    for (const QString& name : others) writeFile(cache.filePath(name), "keep");
    EXPECT_TRUE(QFile::exists(cacheFile(0)));
    EXPECT_FALSE(rig.view.mainButtonsEnabled);

    EXPECT_TRUE(w->close());
    EXPECT_EQ(cache.entryList(QDir::Files, QDir::Name), others);
    EXPECT_TRUE(rig.view.mainButtonsEnabled);
}

TEST_F(MemoryWindow, CacheMovesToTheUserFolderWhenTheProgramFolderIsClosed) {
    writeFile(rig.path("AutoBackup"), "a file where the folder should be");
    readAll();
    const QString userCache =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/AutoBackup";
    EXPECT_EQ(QDir(w->backupFolder()), QDir(userCache));
    EXPECT_EQ(readFile(userCache + "/AutoBackup03.bin"), toBytes(rig.device().memory(3)));

    const QString folder = rig.path("backup");
    QDir().mkpath(folder);
    rig.dialogs.folders = {folder};
    click("ButtonBack2");
    EXPECT_EQ(readFile(folder + "/Preset_03.bin"), toBytes(rig.device().memory(3)));

    EXPECT_TRUE(w->close());
    EXPECT_FALSE(QFile::exists(userCache + "/AutoBackup03.bin"));
}

}  // namespace
