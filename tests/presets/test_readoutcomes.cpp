// The memory window saves only what this window read.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>

#include "presets/dumps.h"
#include "presets/memorywindow.h"
#include "support/mouse.h"
#include "support/rig.h"
#include "support/testfiles.h"
#include "support/userdata.h"

using namespace veltrana;
using veltrana::presets::test::makeDump;
using veltrana::presets::test::toBytes;

namespace {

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
