// The preset windows tell a device that does not answer from an empty memory, take no click
// for a read while their own read waits, and save only what this window read.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <memory>

#include "presets/dumps.h"
#include "presets/memorywindow.h"
#include "presets/quickwindow.h"
#include "support/insidewait.h"
#include "support/mouse.h"
#include "support/rig.h"
#include "support/testfiles.h"
#include "support/userdata.h"

using namespace veltrana;
using veltrana::presets::test::makeDump;
using veltrana::presets::test::toBytes;
using Fault = emulator::Device::Fault;

namespace {

const QString kPresetRequest = QStringLiteral("F0 00 20 32 7F 12 60 ");

template <class T = QPushButton>
T* named(QWidget* window, const char* name) {
    T* w = window->findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class MemoryWindowReads : public ::testing::Test {
  protected:
    void SetUp() override { rig.lookup(); }
    void TearDown() override { delete memory; }
    Form_MEM* openMemory() {
        delete memory;
        memory = new Form_MEM(rig.link);
        memory->show();
        memory->load();
        return memory;
    }
    QString cacheFile(int slot) const {
        return rig.path(
            QStringLiteral("AutoBackup/AutoBackup%1.bin").arg(slot, 2, 10, QLatin1Char('0')));
    }
    const MessageRequest& lastMessage() const { return rig.dialogs.messages.back(); }

    test::TestUserData userData;
    test::Rig rig;
    QPointer<Form_MEM> memory;
};

// "Save  Preset" and Quick Change's "Recall Preset" on a device that has gone silent: it does
// not answer, and the preset is not called empty. Whether the link was in step before or not
// (after a read that got no reply, as a read of all slots ending on empty memories leaves it).
TEST(PresetNoAnswer, SaveAndQuickChangeSayTheDeviceDoesNotAnswer) {
    const test::TestUserData userData;
    struct Case {
        const char* what;
        bool inStep;
        bool quickChange;
    } cases[] = {
        {"Save Preset, in step", true, false},
        {"Save Preset, out of step", false, false},
        {"Quick Change, in step", true, true},
        {"Quick Change, out of step", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Rig rig;
        rig.lookup();
        std::unique_ptr<QWidget> window;
        QPushButton* button = nullptr;
        if (c.quickChange) {
            auto* quick = new Form_QUICK(rig.link);
            window.reset(quick);
            quick->show();
            quick->load();
            named<QComboBox>(quick, "CB1")->setCurrentIndex(3);  // VOCAL
            button = named(quick, "RecallButton");
        } else {
            auto* memory = new Form_MEM(rig.link);
            window.reset(memory);
            memory->show();
            memory->load();
            test::clickCentre(named(memory, "ButtonRead"));
            named<QComboBox>(memory, "ComboBackup")->setCurrentIndex(3);  // listed
            button = named(memory, "ButtonBack1");
            rig.dialogs.files = {rig.path("vocal.bin")};
        }
        // Out of step: a read that got no reply (an empty memory never answers).
        rig.link.readPreset(c.inStep ? 3 : 20);
        ASSERT_EQ(rig.link.inStep(), c.inStep);
        // From the next request on the device answers nothing at all.
        const int now = rig.device().requestsReceived();
        for (int r = 1; r <= 200; ++r) rig.device().planFault(now + r, Fault::Drop);
        rig.clearSent();

        test::clickCentre(button);
        ASSERT_FALSE(rig.dialogs.messages.empty());
        const MessageRequest& said = rig.dialogs.messages.back();
        EXPECT_EQ(said.text, c.quickChange
                                 ? "The DEQ2496 does not answer. Nothing has been recalled."
                                 : "The DEQ2496 does not answer. Nothing has been saved.");
        EXPECT_EQ(said.title, c.quickChange ? "Recall Preset" : "Save Preset");
        EXPECT_EQ(said.icon, MsgIcon::Critical);
        EXPECT_TRUE(rig.dialogs.fileRequests.empty());
        EXPECT_FALSE(QFile::exists(rig.path("vocal.bin")));
        EXPECT_FALSE(rig.sent().contains("C0 03")) << "no recall";
        EXPECT_TRUE(window->isVisible()) << "the window stays for another try";
        window->close();
    }
}

// "Read all Settings" clicked while the window's opening read still waits for the settings: the
// button shows off, no slot is asked while it waits, and once it has ended all slots are read.
TEST_F(MemoryWindowReads, ReadAllClickedWhileTheWindowsOpeningReadWaitsRunsAfterIt) {
    rig.device().setReplyDelay(150);  // within the dump's 200 ms, but the user is quicker
    memory = new Form_MEM(rig.link);
    memory->show();
    QPushButton* readAll = named(memory, "ButtonRead");
    rig.clearSent();
    test::insideTheWait(
        rig, [&] { memory->load(); },  // as the main window's "MEMORY" button opens it
        [&] {
            EXPECT_FALSE(readAll->isEnabled());
            test::clickCentre(readAll);
        });

    // The opening read first, then slots 00 to 64 in order.
    QStringList expected{"F0 00 20 32 7F 12 60 00 F7"};
    for (int slot = 0; slot <= 64; ++slot)
        expected << QStringLiteral("F0 00 20 32 7F 12 60 %1 F7").arg(slot, 2, 16, QLatin1Char('0')).toUpper();
    EXPECT_EQ(rig.sent().filter(kPresetRequest), expected);
    EXPECT_EQ(named<QComboBox>(memory, "ComboLoad")->count(), 65);
    EXPECT_TRUE(rig.dialogs.messages.empty());
    EXPECT_TRUE(readAll->isEnabled());
}

// Cache files that no read of this window wrote (a program ended by a signal while reading
// leaves its files behind) are never copied by "Save all Presets", also under a slot this read
// lists as empty; a slot an earlier read of the same window cached still is.
TEST_F(MemoryWindowReads, SaveAllCopiesOnlyWhatThisWindowRead) {
    // A session that ended during a read: its window never closed.
    rig.device().setMemory(40, makeDump("OLD FORTY", 1, 0, 40));
    openMemory();
    test::clickCentre(named(memory, "ButtonRead"));
    ASSERT_TRUE(QFile::exists(cacheFile(40)));
    delete memory;
    // And a file of another device's dump.
    test::writeFile(cacheFile(3), toBytes(makeDump("OTHER DEVICE", 1, 0, 3)));

    // The next session: memories 3 and 40 are empty now.
    rig.device().clearMemory(3);
    rig.device().clearMemory(40);
    openMemory();
    test::clickCentre(named(memory, "ButtonRead"));
    ASSERT_EQ(named<QComboBox>(memory, "ComboBackup")->itemText(3), "03: --EMPTY--");
    ASSERT_EQ(named<QComboBox>(memory, "ComboBackup")->itemText(40), "40: --EMPTY--");
    // A second read of this window that misses slot 5: its first read's file still counts.
    const Bytes five = rig.device().memory(5);
    rig.device().clearMemory(5);
    test::clickCentre(named(memory, "ButtonRead"));
    ASSERT_EQ(named<QComboBox>(memory, "ComboBackup")->itemText(5), "05: --EMPTY--");

    const QString folder = rig.path("backup");
    QDir().mkpath(folder);
    rig.dialogs.folders = {folder};
    test::clickCentre(named(memory, "ButtonBack2"));
    EXPECT_EQ(lastMessage().text, "Your Presets are written to : " + folder);
    QStringList expected;
    for (int slot = 0; slot <= 10; ++slot)
        if (slot != 3)
            expected << QStringLiteral("Preset_%1.bin").arg(slot, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
    EXPECT_EQ(test::readFile(folder + "/Preset_05.bin"), toBytes(five));
}

}  // namespace
