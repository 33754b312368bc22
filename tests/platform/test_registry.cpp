/*
 * Tests a file-backed store that takes registry-style paths: a root key, key names and a value
 * name. A value is written with a type name and read back as text. Each test gets a fresh store
 * file in its own temporary folder, so no state carries over between tests. Several tests reopen
 * the file through a second Registry, so a passing read shows the value reached the file and not
 * just the object. The cases cover root aliases and letter case, per-type checks of the value,
 * malformed paths, path text that must stay inside one file, a store that cannot be created, and
 * where the default store lives.
 */
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using veltrana::Registry;

namespace {

// The short root name HKCU; the test at 33 shows the long name reaches the same value.
const QString kUseTray =
    QStringLiteral("HKCU\\Software\\MIDI-OX\\MIDI-OX 32\\Profile 1\\Display\\Use Tray");

class RegistryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Members are built in declaration order, so the temporary folder exists before the store
    // names a file inside it.
    Registry reg{dir.filePath(QStringLiteral("registry.ini"))};
};

// Reads have no error result: a value never written comes back as a null QString.
TEST_F(RegistryTest, MissingValueReadsEmpty) {
    EXPECT_EQ(reg.ReadRegistryValue(kUseTray), QString());
}

TEST_F(RegistryTest, DwordWrittenAndReadBackInAnotherStoreObject) {
    ASSERT_TRUE(reg.WriteRegistryValue(kUseTray, QStringLiteral("1"), QStringLiteral("REG_DWORD")));
    // A second store object on the same file sees the value, so a true result means the value is
    // already in the file.
    EXPECT_EQ(Registry(reg.fileName()).ReadRegistryValue(kUseTray), QStringLiteral("1"));
}

TEST_F(RegistryTest, RootNamesAndCaseDoNotMatter) {
    ASSERT_TRUE(reg.WriteRegistryValue(kUseTray, QStringLiteral("1"), QStringLiteral("REG_DWORD")));
    EXPECT_EQ(
        reg.ReadRegistryValue(QStringLiteral(
            "HKEY_CURRENT_USER\\SOFTWARE\\midi-ox\\MIDI-OX 32\\profile 1\\Display\\USE TRAY")),
        QStringLiteral("1"));
    // Another root is another value.
    EXPECT_EQ(reg.ReadRegistryValue(QStringLiteral(
                  "HKLM\\Software\\MIDI-OX\\MIDI-OX 32\\Profile 1\\Display\\Use Tray")),
              QString());
}

// REG_DWORD trims blanks and takes the unsigned 32-bit range: "-1" wraps to 4294967295 (2^32 − 1),
// and 4294967296 is one past the range and is refused. The REG_SZ, REG_EXPAND_SZ and REG_BINARY
// cases come back as written, with no expansion of %HOME%. Type names match in any case.
// REG_MULTI_SZ and an empty type are refused, and a refused write leaves nothing to read.
TEST_F(RegistryTest, ValuesByType) {
    struct Case {
        const char* type;
        const char* value;
        bool ok;
        const char* reads;
    };
    const Case cases[] = {
        {"REG_DWORD", "1", true, "1"},
        {"REG_DWORD", " 42 ", true, "42"},
        {"REG_DWORD", "4294967295", true, "4294967295"},
        {"REG_DWORD", "-1", true, "4294967295"},
        {"REG_DWORD", "4294967296", false, ""},
        {"REG_DWORD", "abc", false, ""},
        {"REG_DWORD", "", false, ""},
        {"REG_BINARY", "7", true, "7"},
        {"REG_SZ", "some text, with comma", true, "some text, with comma"},
        {"reg_sz", "lower-case type", true, "lower-case type"},
        {"REG_EXPAND_SZ", "%HOME%\\x", true, "%HOME%\\x"},
        {"REG_MULTI_SZ", "a", false, ""},
        {"", "a", false, ""},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Each case writes its own value name (V0, V1, …), so an earlier case's value cannot make
        // a refused write look stored.
        const QString path = QStringLiteral("HKCU\\Software\\Test\\V%1").arg(i++);
        EXPECT_EQ(
            reg.WriteRegistryValue(path, QString::fromUtf8(c.value), QString::fromUtf8(c.type)),
            c.ok)
            << c.type << " " << c.value;
        EXPECT_EQ(reg.ReadRegistryValue(path), QString::fromUtf8(c.reads))
            << c.type << " " << c.value;
    }
}

TEST_F(RegistryTest, MalformedPathsAreErrors) {
    // Every path lacks a known root or a value name, or has an empty component. Writing returns
    // false and reading returns empty, so such a path is never mapped onto some other value.
    const char* paths[] = {
        "",
        "Use Tray",
        "Software\\MIDI-OX\\Use Tray",  // no root key
        "HKXX\\Software\\Use Tray",     // unknown root key
        "HKCU",                         // the root alone
        "HKCU\\",                       // the root's default value
        "HKCU\\Software\\\\Use Tray",   // an empty key name
        "\\HKCU\\Software\\Use Tray",
    };
    for (const char* p : paths) {
        const QString path = QString::fromUtf8(p);
        EXPECT_FALSE(reg.WriteRegistryValue(path, QStringLiteral("1"), QStringLiteral("REG_SZ")))
            << p;
        EXPECT_EQ(reg.ReadRegistryValue(path), QString()) << p;
    }
}

TEST_F(RegistryTest, OddPathTextStaysDataInsideTheStore) {
    // Texts that mean something to file systems or to INI files: each is its own value, and
    // nothing but the store file appears.
    const QStringList paths = {
        QStringLiteral("HKCU\\..\\..\\..\\tmp\\escape"),
        QStringLiteral("HKCU\\Software\\a/b\\c"),
        QStringLiteral("HKCU\\Software\\a\\b\\c"),
        QStringLiteral("HKCU\\Software\\a\\b/c"),
        QStringLiteral("HKCU\\Software\\[General]\\x=y"),
        QStringLiteral("HKCU\\Software\\line\nbreak\\v"),
        QStringLiteral("HKCU\\Software\\%2F\\v"),
        QStringLiteral("HKCU\\Software\\/etc/passwd"),
        QStringLiteral("HKCU\\Software\\K\\"),  // the key's default value
        QStringLiteral("HKCU\\Software\\K"),
        QString::fromUtf8("HKCU\\Software\\Ünïcödé\\v"),
        QStringLiteral("HKCU\\Software\\nul") + QChar(0) + QStringLiteral("x\\v"),
    };
    // The values contain a newline and "[x]", so value text must survive the file format just as
    // path text must. The pairs "K\\" (the key's default value) and "K", and "a/b\\c" against
    // "a\\b\\c", must stay distinct values.
    for (int i = 0; i < paths.size(); ++i)
        ASSERT_TRUE(reg.WriteRegistryValue(paths[i], QStringLiteral("value %1\n[x]").arg(i),
                                           QStringLiteral("REG_SZ")))
            << i;
    // A fresh store reads every value back from the file itself.
    Registry again(reg.fileName());
    for (int i = 0; i < paths.size(); ++i)
        EXPECT_EQ(again.ReadRegistryValue(paths[i]), QStringLiteral("value %1\n[x]").arg(i)) << i;
    // Hidden is included so that a dot-file would also be counted; only registry.ini may exist, so
    // "..", "/" and "/etc/passwd" components created no files or folders.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("registry.ini")});
}

TEST_F(RegistryTest, StoreThatCannotBeWrittenReportsFailure) {
    // A plain file named afile takes the place where the store's folder would have to be, so the
    // store file cannot be created.
    QFile blocker(dir.filePath(QStringLiteral("afile")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Registry broken(dir.filePath(QStringLiteral("afile/registry.ini")));
    EXPECT_FALSE(
        broken.WriteRegistryValue(kUseTray, QStringLiteral("1"), QStringLiteral("REG_DWORD")));
    // Even after the failed write, the read reports nothing rather than a value held only in
    // memory.
    EXPECT_EQ(broken.ReadRegistryValue(kUseTray), QString());
}

TEST(RegistryDefault, LivesInTheUsersConfigFolder) {
    QStandardPaths::setTestModeEnabled(true);  // keeps the test out of the real folder
    // The default constructor names a file in a Veltrana folder under the per-user location. Only
    // the tail is compared, because the base path depends on the platform and on test mode.
    EXPECT_TRUE(Registry().fileName().endsWith(QStringLiteral("/Veltrana/registry.ini")));
}

}  // namespace
