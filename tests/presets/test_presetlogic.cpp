/*
 * Checks the preset helpers that need no device: the text of each slot in the preset lists,
 * padding and file-name cleaning, the name filter and its validator on a line edit, the check of a
 * preset file, the byte patches for store and load, and the cache-folder and copy functions. The
 * file tests share a fixture that gives each run a temporary folder standing for the program
 * folder. It also turns on Qt's standard-paths test mode, so the user data folder they may create
 * is removed again on tear-down. Dumps come from makeDump and toBytes of the shared test dumps.
 */
#include "presets/presetfiles.h"
#include "platform/safefile.h"
#include "presets/presetlogic.h"

#include "presets/dumps.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace veltrana;
using namespace veltrana::presets;
using veltrana::presets::test::makeDump;
using veltrana::presets::test::toBytes;

namespace {

TEST(PresetListEntry, TextsOfEachKindOfSlot) {
    // A dump of zeros with the full 378-byte size; the cases below show it listed as an empty slot
    // above 0.
    const Bytes none(378, 0);
    // Slot 0 gives "*INITIAL DATA" in the Recall and Store lists and " ACTUAL SETTINGS" in the
    // Files list whatever its dump holds. In other slots the star shows only for a protect flag of
    // 2, as flags 0, 1 and 3 all give a blank.
    struct Case {
        PresetList list;
        int slot;
        Bytes dump;
        const char* entry;
    } cases[] = {
        {PresetList::Recall, 0, makeDump("WHATEVER", 2), "00:*INITIAL DATA"},
        {PresetList::Store, 0, none, "00:*INITIAL DATA"},
        {PresetList::Files, 0, makeDump("WHATEVER", 1), "00: ACTUAL SETTINGS"},
        {PresetList::Files, 0, none, "00: ACTUAL SETTINGS"},
        {PresetList::Recall, 3, makeDump("LIVE ROOM", 1), "03: LIVE ROOM       "},
        {PresetList::Store, 12, makeDump("LOCKED", 2), "12:*LOCKED          "},
        {PresetList::Files, 5, makeDump("ZERO FLAG", 0), "05: ZERO FLAG       "},
        {PresetList::Files, 6, makeDump("ODD FLAG", 3), "06: ODD FLAG        "},
        {PresetList::Recall, 64, makeDump("  lower case 16c", 1), "64:   lower case 16c"},
        {PresetList::Recall, 7, none, "07: --EMPTY--"},
        {PresetList::Files, 64, Bytes{}, "64: --EMPTY--"},
        // A preset named like an empty slot is still a preset.
        {PresetList::Store, 9, makeDump("--EMPTY--", 1), "09: --EMPTY--       "},
    };
    for (const Case& c : cases) {
        const QString entry = PresetListEntry(c.list, c.slot, c.dump);
        EXPECT_EQ(entry.toStdString(), c.entry) << "slot " << c.slot;
        // The 20-character width is checked only for received presets above slot 0: "03:" (3), the
        // marker (1) and the name padded to 16 give 3 + 1 + 16 = 20, while "--EMPTY--" entries
        // stay shorter.
        if (c.slot > 0 && dumpReceived(c.dump)) {
            EXPECT_EQ(entry.size(), 20);
        }
    }
}

// Shorter text is filled with the given character up to the width, and longer text is cut to it;
// an empty string becomes all fill characters.
TEST(PresetText, PadRightPadsOrCuts) {
    EXPECT_EQ(PadRight("ABC", 16, ' '), "ABC             ");
    EXPECT_EQ(PadRight("", 4, '-'), "----");
    EXPECT_EQ(PadRight("EXACTLY 16 CHARS", 16, ' '), "EXACTLY 16 CHARS");
    EXPECT_EQ(PadRight("SEVENTEEN CHARS!!", 16, ' '), "SEVENTEEN CHARS!");
}

TEST(PresetText, FileNamesLoseForbiddenAndControlCharacters) {
    // The characters a file system forbids are dropped and the rest keeps its order.
    EXPECT_EQ(FileNameValid(R"(a:b\c/d?e*f<g>h|i"j)"), "abcdefghij");
    // Control characters, DEL (0x7F) included, go as well.
    EXPECT_EQ(FileNameValid(QStringLiteral("tab\there\x01\x7F\r\nend")), "tabhereend");
    // Dots, brackets, signs and non-ASCII letters stay.
    EXPECT_EQ(FileNameValid("keeps. - _ ( ) [ ] # + é"), "keeps. - _ ( ) [ ] # + é");

    // The "NN: " prefix and the trailing blanks go, the rest is cleaned and ".bin" added. A name
    // with nothing left gives ".bin" alone.
    EXPECT_EQ(proposedFileName("00: ACTUAL SETTINGS"), "ACTUAL SETTINGS.bin");
    EXPECT_EQ(proposedFileName("03: <LIVE/ROOM>   "), "LIVEROOM.bin");
    EXPECT_EQ(proposedFileName("04: **<>//\\\\::??  "), ".bin");
}

TEST(PresetNameFilter, KeepsOnlyTheNameCharacters) {
    struct Case {
        QString typed;
        const char* kept;
    } cases[] = {
        {"abc", "ABC"},
        {"Mix 2 (live)", "MIX 2 (LIVE)"},
        {R"(+-\*/_<>()[]# 01)", R"(+-\*/_<>()[]# 01)"},
        {"23456789 XYZ", "23456789 XYZ"},
        {"a.b,c!d?e'f\"g", "ABCDEFG"},
        {QStringLiteral("tab\tbs\bnl\ncr\r"), "TABBSNLCR"},
        {QStringLiteral("Ümlaut ßé€ ｗide"), "MLAUT  IDE"},
        {"THIS NAME IS MUCH TOO LONG", "THIS NAME IS MUC"},
    };
    // Letters are made upper case, everything outside presetNameChars() is dropped and the result
    // is cut to 16. For example "Ümlaut ßé€ ｗide" loses Ü, ß, é, € and the wide w but keeps both
    // blanks, so it gives "MLAUT  IDE".
    for (const Case& c : cases)
        EXPECT_EQ(filterPresetName(c.typed).toStdString(), c.kept) << c.typed.toStdString();

    // The tooltip text: blank, the digits with 0 twice, A to Z, the signs, backspace.
    const QString chars = presetNameChars();
    // 52 = one blank + eleven digits (0 to 9 and 0 again) + 26 letters + 13 signs + backspace.
    EXPECT_EQ(chars.size(), 52);
    EXPECT_TRUE(chars.startsWith(" 01234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ+-\\*/_<>()[]#"));
    EXPECT_EQ(chars.back(), QChar(8));
}

// Whatever way text reaches the box, only the filter's characters stay in it.
TEST(PresetNameFilter, AppliesToTypingPastingAndInserting) {
    // The validator is parented to the box, so it goes with it; the maximum length of 16 is the
    // box's own limit, not the filter's.
    QLineEdit box;
    box.setMaxLength(16);
    box.setValidator(new PresetNameValidator(&box));

    // Typed keys go through the validator: the dot is dropped and the letters come out upper case.
    for (QChar c : QStringLiteral("ab.c")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&box, &press);
    }
    EXPECT_EQ(box.text(), "ABC");

    // A pasted text loses its control character, tab, é and "!".
    QApplication::clipboard()->setText(QStringLiteral("x\x01y\tzé!"));
    box.paste();
    EXPECT_EQ(box.text(), "ABCXYZ");

    // The filtered digits fill the box to its 16 characters (6 already there + 10), so none of the
    // letters fit.
    box.insert("0123456789abcdefghij");
    EXPECT_EQ(box.text(), "ABCXYZ0123456789");

    // Backspace still removes a character while the validator is set.
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(&box, &backspace);
    EXPECT_EQ(box.text(), "ABCXYZ012345678");
    for (QChar c : box.text()) EXPECT_LT(c.unicode(), 128);
}

// The size must be exactly 378 bytes: one short, one over and empty are all WrongSize.
TEST(PresetFile, SizeFramingAndMakerAreChecked) {
    const QByteArray good = toBytes(makeDump("GOOD"));
    EXPECT_EQ(checkPresetFile(good), PresetFileCheck::Ok);
    EXPECT_EQ(checkPresetFile(good.left(377)), PresetFileCheck::WrongSize);
    EXPECT_EQ(checkPresetFile(good + QByteArray(1, '\xF7')), PresetFileCheck::WrongSize);
    EXPECT_EQ(checkPresetFile(QByteArray()), PresetFileCheck::WrongSize);

    struct Bad {
        int at;
        char value;
    } bad[] = {{0, '\xF7'}, {377, '\xF0'}, {0, 0},         {1, '\x80'}, {200, '\xF7'},
               {376, '\xFF'}, {1, 0x41},     {2, 0x10}, {3, 0x42},   {3, 0x00}};
    // Each case changes one byte of a good file: a wrong first or last byte, a byte with the high
    // bit set or an end byte inside, or a change to bytes 1 to 3. Every one of these gives
    // NotSysEx.
    for (const Bad& b : bad) {
        // A fresh copy for each case, so only one byte differs from the good file.
        QByteArray file = good;
        file[b.at] = b.value;
        EXPECT_EQ(checkPresetFile(file), PresetFileCheck::NotSysEx) << "byte " << b.at;
    }
}

// Only the device ID, the preset number, the name and the protect flag change.
TEST(PresetPatch, StoreAndLoadTouchOnlyTheirBytes) {
    const Bytes read = makeDump("OLD NAME", 2, 0, 0);
    struct Case {
        QString name;
        bool protect;
        const char* stored;
    } cases[] = {
        {"ABC", true, "ABC             "},
        {"   LEFT AND RIGHT   ", false, "LEFT AND RIGHT  "},
        {"", false, "                "},
        {"A NAME LONGER THAN SIXTEEN", true, "A NAME LONGER TH"},
    };
    for (const Case& c : cases) {
        // Store writes device ID 5 at byte 4 and preset 7 at byte 7. The name is trimmed on both
        // sides, then padded or cut to 16 bytes from byte 360 on. The protect flag goes to byte
        // 376 as 2, else 1.
        const Bytes out = patchForStore(read, 5, 7, c.name, c.protect);
        ASSERT_EQ(out.size(), read.size());
        EXPECT_EQ(out[4], 5);
        EXPECT_EQ(out[7], 7);
        EXPECT_EQ(dumpName(out).toStdString(), c.stored);
        EXPECT_EQ(out[376], c.protect ? 2 : 1);
        // All bytes outside 4, 7 and 360 to 376 must still be those that were read.
        for (int i = 0; i < 378; ++i)
            if (i != 4 && i != 7 && (i < 360 || i > 376)) {
                ASSERT_EQ(out[i], read[i]) << i;
            }
    }

    // Load sets the device ID and the preset number and resets the flag to 1 (it was 2), keeping
    // the name as read.
    const Bytes loaded = patchForLoad(read, 3, 64);
    EXPECT_EQ(loaded[4], 3);
    EXPECT_EQ(loaded[7], 64);
    EXPECT_EQ(loaded[376], 1);
    for (int i = 0; i < 378; ++i)
        if (i != 4 && i != 7 && i != 376) {
            ASSERT_EQ(loaded[i], read[i]) << i;
        }
}

class PresetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Test mode sends AppDataLocation to a test location, so TearDown can remove it without
        // touching real user data.
        QStandardPaths::setTestModeEnabled(true);
        // Test programs run side by side: each gets a user data folder of its own.
        QCoreApplication::setApplicationName(
            QStringLiteral("veltrana-test-%1").arg(QCoreApplication::applicationPid()));
        // The trailing slash is needed, as the tests append "AutoBackup" straight to this path.
        appFolder = dir.filePath("program") + '/';
        QDir().mkpath(appFolder);
    }
    void TearDown() override {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }
    // A failing ASSERT ends only this helper; the test goes on and reports the failure.
    static void write(const QString& path, const QByteArray& data) {
        ASSERT_TRUE(writeFileSafely(path, data).isEmpty()) << path.toStdString();
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        // A file that cannot be opened reads as empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    QString appFolder;
};

TEST_F(PresetFiles, CacheLivesInTheProgramFolderWhenItCanBeWritten) {
    // A writable program folder gets its "AutoBackup" subfolder, created if missing.
    const QString folder = prepareCacheFolder(appFolder);
    EXPECT_EQ(QDir(folder), QDir(appFolder + "AutoBackup"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(prepareCacheFolder(appFolder), folder);  // an existing folder is fine
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());  // no probe left behind
}

TEST_F(PresetFiles, CacheMovesToTheUserDataFolderWhenTheProgramFolderIsClosed) {
    // A file where the folder should be: nothing can be written there, whoever runs the test.
    write(appFolder + "AutoBackup", "not a folder");
    const QString folder = prepareCacheFolder(appFolder);
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    EXPECT_EQ(QDir(folder), QDir(userData + "/AutoBackup"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The second candidate is the user data folder's "AutoBackup", the one chosen here.
    EXPECT_EQ(cacheFolderCandidates(appFolder).size(), 2);
    EXPECT_EQ(QDir(cacheFolderCandidates(appFolder).at(1)), QDir(folder));
}

TEST_F(PresetFiles, DeletingTheCacheKeepsEveryOtherFile) {
    const QDir cache(prepareCacheFolder(appFolder));
    const QStringList cached{"AutoBackup00.bin", "AutoBackup07.bin", "AutoBackup64.bin"};
    // Kept: a number beyond 64, a single digit, and any other name.
    const QStringList others{"AutoBackup65.bin", "AutoBackup7.bin", "Preset_07.bin", "notes.txt"};
    for (const QString& name : cached + others) write(cache.filePath(name), "x");

    // Only "AutoBackup" with two digits 00 to 64 and ".bin" is removed.
    deleteCacheFiles(cache.path());
    EXPECT_EQ(cache.entryList(QDir::Files, QDir::Name), others);
    deleteCacheFiles(dir.filePath("no such folder"));  // nothing to do, no error
}

TEST_F(PresetFiles, SaveAllCopiesTheGivenSlotsByteForByteAndReportsFailures) {
    const QDir cache(prepareCacheFolder(appFolder));
    const QByteArray dump0 = toBytes(makeDump("CURRENT", 1, 0, 0));
    const QByteArray dump9 = toBytes(makeDump("NINE", 2, 0, 9));
    write(cache.filePath("AutoBackup00.bin"), dump0);
    write(cache.filePath("AutoBackup09.bin"), dump9);
    write(cache.filePath("AutoBackup03.bin"), toBytes(makeDump("LEFT OVER", 1, 0, 3)));

    const QString target = dir.filePath("backup");
    QDir().mkpath(target);
    write(target + "/Preset_09.bin", "an older copy");
    // "AutoBackupNN.bin" is copied to "Preset_NN.bin" for the given slots only, replacing an older
    // file. The copied and failed lists follow the order the slots were given in.
    const CopyResult ok = copyCacheTo(cache.path(), {0, 9}, target);
    EXPECT_EQ(ok.copied, (QList<int>{0, 9}));
    EXPECT_TRUE(ok.failed.isEmpty());
    EXPECT_EQ(read(target + "/Preset_00.bin"), dump0);
    EXPECT_EQ(read(target + "/Preset_09.bin"), dump9);
    EXPECT_FALSE(QFile::exists(target + "/Preset_03.bin")) << "a file of a slot not given";

    // A missing target folder fails every slot given.
    const CopyResult none = copyCacheTo(cache.path(), {0, 9}, dir.filePath("missing/folder"));
    EXPECT_TRUE(none.copied.isEmpty());
    EXPECT_EQ(none.failed, (QList<int>{0, 9}));

    // A slot given whose cache file has gone is a copy that failed.
    const CopyResult gone = copyCacheTo(dir.filePath("empty cache"), {4}, target);
    EXPECT_TRUE(gone.copied.isEmpty());
    EXPECT_EQ(gone.failed, (QList<int>{4}));
}

TEST_F(PresetFiles, SafeWriteReplacesOnlyOnSuccess) {
    const QString path = dir.filePath("preset.bin");
    write(path, "first");
    write(path, "second");
    EXPECT_EQ(read(path), "second");
    // An empty return means success; a missing folder on the path fails.
    EXPECT_FALSE(writeFileSafely(dir.filePath("missing/preset.bin"), "x").isEmpty());
    // Writing onto a folder fails and leaves the folder as it was.
    EXPECT_FALSE(writeFileSafely(appFolder, "a folder is no file").isEmpty());
    EXPECT_TRUE(QFileInfo(appFolder).isDir());
}

}  // namespace
