/*
 * Tests Form_Byte, a window that compares a dump stored in settings (section ByteIdent, key
 * StoredSetup, hex bytes each followed by a blank) with the device's current 378 bytes. It shows
 * one row per byte position and paints the positions that differ in red. The rig provides the
 * emulated device, the link, the saved settings, the scripted dialogs and a clock. open() builds,
 * shows and loads the window, which sends one dump request. The tests drive the window through
 * object names: "Command2" copies the current dump into the setting, "ReloadDEQValue" reads the
 * device again and rebuilds the list, "Check1" picks changed rows only or all rows, and "Command3"
 * saves the dump as a binary file.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <csignal>
#include <optional>

#include "presets/byteidentwindow.h"
#include "support/filesizelimit.h"
#include "support/rig.h"

using namespace veltrana;

namespace {

// Where the window keeps the stored dump in the rig's settings.
const QString kSection = "ByteIdent";
const QString kKey = "StoredSetup";

// What a row of the list shows.
struct RowView {
    // The texts of columns 0 to 2 of one row.
    QString position, saved, current;
    // True when column 0's foreground is exactly (255, 0, 0); the saved and current columns are
    // not checked.
    bool red;
};

class ByteIdent : public ::testing::Test {
protected:
    void SetUp() override { rig.lookup(); }
    // w is a QPointer, so it is null when no window was opened or the window was already deleted,
    // and deleting null does nothing.
    void TearDown() override { delete w; }

    void open() {
        w = new Form_Byte(rig.link);
        w->show();
        // load() comes after show() and sends the dump request that fills the list.
        w->load();
    }
    QTreeWidget* list() { return w->findChild<QTreeWidget*>("ListView1"); }
    QPushButton* button(const char* name) { return w->findChild<QPushButton*>(name); }
    QCheckBox* changesOnly() { return w->findChild<QCheckBox*>("Check1"); }
    RowView row(int i) {
        const QTreeWidgetItem* item = list()->topLevelItem(i);
        return {item->text(0), item->text(1), item->text(2),
                item->foreground(0).color() == QColor(255, 0, 0)};
    }
    std::vector<int> redRows() {
        std::vector<int> out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            if (row(i).red) out.push_back(i);
        return out;
    }
    // In "changes only" mode the list keeps all 378 rows, and unchanged rows have empty byte
    // columns; this counts the rows that show bytes.
    std::vector<int> rowsWithBytes() {
        std::vector<int> out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            if (!row(i).saved.isEmpty() || !row(i).current.isEmpty()) out.push_back(i);
        return out;
    }
    // The fallback "none" tells a missing setting apart from a stored empty text.
    QString stored() { return rig.settings.GetSetting(kSection, kKey, "none"); }
    // Changes the device's current settings at the given positions.
    void changeDevice(std::initializer_list<int> positions) {
        emulator::Bytes d = rig.device().current();
        // Adding 1 modulo 128 always changes the byte and keeps it below 0x80, so 0x7F becomes
        // 0x00. Writing at offset 0 replaces the whole current settings.
        for (int i : positions) d[i] = std::uint8_t((d[i] + 1) % 128);
        rig.device().setMemory(0, d);
    }
    // Two upper-case hex digits, the form the list uses.
    static QString hex(std::uint8_t b) { return QString::asprintf("%02X", b); }

    test::Rig rig;
    QPointer<Form_Byte> w;
};

// Whatever is stored, the saved column opens as "00" at every position and no row is red; only the
// enabled state of Reload depends on the stored text.
TEST_F(ByteIdent, OpensWithZeroSavedBytesWhateverIsStored) {
    struct Case {
        const char* stored;  // nullptr: nothing saved yet
        bool reloadEnabled;
    } cases[] = {
        {nullptr, false},
        {"00 00", false},
        {"F0 00 20 32 ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        // Later cases overwrite the setting; the first case runs before anything has been saved.
        if (c.stored) rig.settings.SaveSetting(kSection, kKey, c.stored);
        rig.clearSent();
        open();
        EXPECT_EQ(w->windowTitle(), "DEQ 2496 Byte Identiifier");
        // While the window is open, the main window's buttons are disabled; closing it at 403
        // enables them again.
        EXPECT_FALSE(rig.view.mainButtonsEnabled);
        // A dump request and no screen switch.
        EXPECT_TRUE(rig.writes().empty());
        EXPECT_EQ(rig.sent().size(), 1);
        EXPECT_EQ(button("ReloadDEQValue")->isEnabled(), c.reloadEnabled);
        EXPECT_TRUE(changesOnly()->isChecked());
        EXPECT_EQ(w->findChild<QLabel*>("ChannelMode")->text(), "Stereo Link");
        // One row per dump byte, with its position as decimal text in column 0.
        ASSERT_EQ(list()->topLevelItemCount(), 378);
        const emulator::Bytes& d = rig.device().current();
        for (int i = 0; i < 378; ++i) {
            const RowView r = row(i);
            ASSERT_EQ(r.position, QString::number(i));
            ASSERT_EQ(r.saved, "00") << i;
            ASSERT_EQ(r.current, hex(d[i])) << i;
            ASSERT_FALSE(r.red) << i;
        }
        w->close();
        EXPECT_TRUE(rig.view.mainButtonsEnabled);
    }
}

TEST_F(ByteIdent, HeadingsAndDualMono) {
    rig.settings.SaveSetting(kSection, kKey, rig.link.SettingsHexText);
    emulator::Bytes d = rig.device().current();
    // With byte 359 at 0 the label reads Dual Mono, and with 1 it reads Stereo Link, as checked at
    // 425.
    d[359] = 0;
    rig.device().setMemory(0, d);
    open();
    EXPECT_EQ(w->findChild<QLabel*>("ChannelMode")->text(), "Dual Mono");
    const QTreeWidgetItem* h = list()->headerItem();
    EXPECT_EQ(h->text(0), "Byte Position");
    EXPECT_EQ(h->text(1), "Saved Bytes");
    EXPECT_EQ(h->text(2), "Current Bytes");
    EXPECT_EQ(list()->topLevelItem(0)->textAlignment(1), int(Qt::AlignCenter));

    // Back to stereo link on the device: the reload shows it.
    d[359] = 1;
    rig.device().setMemory(0, d);
    // Reload reads the device again, so the label follows the device's byte 359 after the change.
    button("ReloadDEQValue")->click();
    EXPECT_EQ(w->findChild<QLabel*>("ChannelMode")->text(), "Stereo Link");
}

TEST_F(ByteIdent, CopyStoresTheDumpAndListsNoChange) {
    open();
    button("Command2")->click();
    // Copy stores the link's hex text unchanged; split at blanks, the trailing blank gives 378
    // byte texts and one empty part.
    EXPECT_EQ(stored(), rig.link.SettingsHexText);
    EXPECT_EQ(stored().split(' ').size(), 379);  // each byte followed by one blank
    EXPECT_TRUE(button("ReloadDEQValue")->isEnabled());
    ASSERT_EQ(list()->topLevelItemCount(), 378);
    // After a copy the saved bytes equal the current ones, so nothing is red, and with "changes
    // only" ticked no row shows bytes.
    EXPECT_TRUE(redRows().empty());
    EXPECT_TRUE(rowsWithBytes().empty());
}

TEST_F(ByteIdent, CopyTicksShowChangesOnly) {
    open();
    // Unticked first, so that the check below shows that Copy ticks the box again.
    changesOnly()->setChecked(false);
    button("Command2")->click();
    EXPECT_TRUE(changesOnly()->isChecked());
    EXPECT_TRUE(rowsWithBytes().empty());
}

TEST_F(ByteIdent, ReloadMarksExactlyTheChangedPositions) {
    const std::vector<int> changed = {8, 65, 200, 358};
    // The red marks are the same in both modes; only which rows show bytes differs.
    for (bool onlyChanges : {true, false}) {
        SCOPED_TRACE(onlyChanges ? "changes only" : "all bytes");
        open();
        button("Command2")->click();
        // Taken after the copy, so these are the saved bytes the reload compares against.
        const emulator::Bytes before = rig.device().current();
        changeDevice({8, 65, 200, 358});
        changesOnly()->setChecked(onlyChanges);
        button("ReloadDEQValue")->click();

        ASSERT_EQ(list()->topLevelItemCount(), 378);
        EXPECT_EQ(redRows(), changed);
        const emulator::Bytes& after = rig.device().current();
        for (int i = 0; i < 378; ++i) {
            const RowView r = row(i);
            // In "changes only" mode, only the four changed positions show bytes; std::count
            // serves as a membership test.
            const bool shows = !onlyChanges || std::count(changed.begin(), changed.end(), i);
            ASSERT_EQ(r.saved, shows ? hex(before[i]) : "") << i;
            ASSERT_EQ(r.current, shows ? hex(after[i]) : "") << i;
        }
        // The box alone rebuilds nothing.
        changesOnly()->setChecked(!onlyChanges);
        // The count stays what the reload produced, 4 or 378, even after the box flips.
        EXPECT_EQ(rowsWithBytes().size(), onlyChanges ? changed.size() : 378u);
        w->close();
    }
}

TEST_F(ByteIdent, ShortOrOddStoredValuesCountMissingPositionsAsChanged) {
    open();
    // Prefixes of the copied text, built by taking the first n byte texts and joining them with
    // blanks.
    const QStringList dump = rig.link.SettingsHexText.split(' ');
    struct Case {
        const char* what;
        QString stored;
        int matching;  // positions 0..matching-1 match the device
    } cases[] = {
        {"first 100 bytes", dump.mid(0, 100).join(' ') + ' ', 100},
        {"first 3 bytes, no last blank", dump.mid(0, 3).join(' '), 3},
        {"empty", "", 0},
        {"blanks only", "   ", 0},
        {"377 bytes", dump.mid(0, 377).join(' '), 377},
        {"longer than a dump", rig.link.SettingsHexText + "11 22 33 ", 378},
    };
    // With "first 100 bytes", positions 0 to 99 compare equal and 100 to 377 have no stored byte,
    // so 278 rows are red. With the long value, the extra "11 22 33" are ignored and nothing is
    // red.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.settings.SaveSetting(kSection, kKey, c.stored);
        for (bool onlyChanges : {true, false}) {
            changesOnly()->setChecked(onlyChanges);
            // ReloadList is called directly after each change of the setting and of the box, so
            // the list follows the new stored text.
            w->ReloadList();
            ASSERT_EQ(list()->topLevelItemCount(), 378);
            std::vector<int> expectRed;
            for (int i = c.matching; i < 378; ++i) expectRed.push_back(i);
            EXPECT_EQ(redRows(), expectRed);
            // The last position: stored "F7" only in the long value.
            const RowView last = row(377);
            // Row 377 shows bytes in all-bytes mode, or in "changes only" mode when it is red,
            // that is when fewer than 378 positions match.
            const bool shows = !onlyChanges || c.matching < 378;
            EXPECT_EQ(last.current, shows ? "F7" : "");
            EXPECT_EQ(last.saved, shows && c.matching == 378 ? "F7" : "");
        }
    }
}

TEST_F(ByteIdent, SaveBinaryWritesTheCurrentDump) {
    // The file must hold exactly the device's current 378 bytes, with nothing added.
    const QByteArray expected(reinterpret_cast<const char*>(rig.device().current().data()), 378);
    struct Case {
        const char* what;
        QByteArray before;  // empty: no file yet
    } cases[] = {
        {"new file", {}},
        {"replaces an existing file without asking", QByteArray(1000, 'x')},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = rig.path("dump.bin");
        // Removed first, so the "new file" case starts without a file at that path.
        QFile::remove(path);
        if (!c.before.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
        }
        rig.dialogs.messages.clear();
        // The scripted dialog answers the next file request with this path.
        rig.dialogs.files.push_back(path);
        button("Command3")->click();
        ASSERT_EQ(rig.dialogs.fileRequests.size(), 1u);
        // The filter comes as "description|pattern", and no file name is proposed.
        EXPECT_EQ(rig.dialogs.fileRequests.back().filter, "Binary Settings (*.bin)|*.bin");
        EXPECT_TRUE(rig.dialogs.fileRequests.back().proposedName.isEmpty());
        test::expectSaveDialogAsksNothing(rig.dialogs.fileRequests.back());
        rig.dialogs.fileRequests.clear();
        // Only the path box: no question before replacing.
        ASSERT_EQ(rig.dialogs.messages.size(), 1u);
        // The box shows the chosen path with no icon; it is the only message, so an existing file
        // is replaced without a question.
        EXPECT_EQ(rig.dialogs.messages[0].text, path);
        EXPECT_EQ(rig.dialogs.messages[0].title, "Veltrana");
        EXPECT_EQ(rig.dialogs.messages[0].icon, MsgIcon::None);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        EXPECT_EQ(written.size(), 378);
        EXPECT_EQ(quint8(written.front()), 0xF0);
        EXPECT_EQ(quint8(written.back()), 0xF7);
        EXPECT_EQ(written, expected);
    }
}

TEST_F(ByteIdent, SaveBinaryCancelledEndsSilently) {
    open();
    // nullopt answers the file request as cancelled; no message follows, not even the path box.
    rig.dialogs.files.push_back(std::nullopt);
    button("Command3")->click();
    EXPECT_TRUE(rig.dialogs.messages.empty());
}

// A save that cannot be written says so after the box with the path; a file that was there
// stays as it was.
TEST_F(ByteIdent, SaveBinaryThatFailsSaysSoAndKeepsTheOldFile) {
    open();
    const QByteArray old(50, 'o');
    struct Case {
        const char* what;
        QString path;
        bool oldFile;
        rlim_t sizeLimit;  // 0: none
    } cases[] = {
        {"folder missing", rig.path("missing/dump.bin"), false, 0},
        {"a folder", rig.path("folder.bin"), false, 0},
        {"disk full", rig.path("dump.bin"), true, 100},
    };
    // A folder with a file's name, so opening it for writing fails.
    ASSERT_TRUE(QDir(rig.path({})).mkdir("folder.bin"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.oldFile) {
            QFile f(c.path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        rig.dialogs.messages.clear();
        rig.dialogs.files.push_back(c.path);
        {
            std::optional<test::FileSizeLimit> limit;
            // The size limit applies only inside this block, around the click. 100 bytes lets the
            // 50-byte old file exist but stops a 378-byte write.
            if (c.sizeLimit) limit.emplace(c.sizeLimit);
            button("Command3")->click();
        }
        // First the path box, then the failure, whose reason sits in the parentheses.
        ASSERT_EQ(rig.dialogs.messages.size(), 2u);
        EXPECT_EQ(rig.dialogs.messages[0].text, c.path);
        const MessageRequest& failed = rig.dialogs.messages[1];
        EXPECT_TRUE(
            failed.text.startsWith("The binary settings could not be saved to\n" + c.path + "\n("))
            << failed.text.toStdString();
        EXPECT_TRUE(failed.text.endsWith(").\nAn existing file was left as it was."));
        EXPECT_EQ(failed.title, "Veltrana");
        EXPECT_EQ(failed.icon, MsgIcon::Critical);
        EXPECT_EQ(failed.buttons, MsgButtons::Ok);
        if (c.oldFile) {
            QFile f(c.path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // The old 50 bytes are unchanged after the failed 378-byte write.
            EXPECT_EQ(f.readAll(), old);
        }
    }
    // The failed save created neither the missing folder nor a file, and the folder is still a
    // folder.
    EXPECT_FALSE(QFile::exists(rig.path("missing/dump.bin")));
    EXPECT_TRUE(QFileInfo(rig.path("folder.bin")).isDir());
}

TEST_F(ByteIdent, CloseWaitsForARunningRead) {
    rig.settings.SaveSetting(kSection, kKey, rig.link.SettingsHexText);
    open();
    // The read runs the event loop: a close during it comes back refused.
    rig.device().setReplyDelay(150);
    bool tried = false, closed = true;
    const auto timer = rig.clock.startTimer(20, [&] {
        // The close is tried only once, and only while the link is waiting.
        if (!tried && w && rig.link.waiting()) {
            tried = true;
            closed = w->close();
        }
    });
    button("ReloadDEQValue")->click();
    rig.clock.stopTimer(timer);
    EXPECT_TRUE(tried);
    // The refused close leaves the window alive (w is still set), and the read still fills all 378
    // rows. The main buttons stay disabled until the close at 626 succeeds.
    EXPECT_FALSE(closed);
    ASSERT_TRUE(w);
    EXPECT_EQ(list()->topLevelItemCount(), 378);
    EXPECT_FALSE(rig.view.mainButtonsEnabled);
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(rig.view.mainButtonsEnabled);
}

}  // namespace
