/*
 * Tests SavedSettings, a store of text values by section and key in an INI file. It gives a
 * fallback for missing values and reads the same text as an int or a bool. Each test uses a fresh
 * file in its own temporary folder. Round trips go through a second SavedSettings on the same
 * file, so a passing read shows the value reached the file and survived its encoding.
 */
#include "platform/savedsettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using veltrana::SavedSettings;

namespace {

class SavedSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("settings.ini")); }
};

TEST_F(SavedSettingsTest, TextsComeBackAsWrittenInANewStore) {
    // The texts are ones INI files tend to split, trim or escape: a null string, commas,
    // surrounding blanks, an "@Variant(" prefix, a newline, backslashes, non-ASCII letters, and
    // "=", ";" and "[". Each must come back exactly, and the empty one as empty rather than as the
    // fallback "fb".
    const QStringList values = {
        QStringLiteral("1"),
        QString(),
        QStringLiteral("a, b, c"),
        QStringLiteral("  padded  "),
        QStringLiteral("@Variant(x)"),
        QStringLiteral("line1\nline2"),
        QStringLiteral("C:\\dir\\x.peq"),
        QStringLiteral("Grüße ÄÖÜ"),
        QStringLiteral("key=value;[section]"),
    };
    {
        // The writing store is destroyed at the closing brace, before the reader opens the file.
        SavedSettings s(file());
        for (int i = 0; i < values.size(); ++i)
            s.SaveSetting(QStringLiteral("IO"), QStringLiteral("K%1").arg(i), values[i]);
    }
    SavedSettings again(file());
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(again.GetSetting(QStringLiteral("IO"), QStringLiteral("K%1").arg(i),
                                   QStringLiteral("fb")),
                  values[i])
            << i;
}

TEST_F(SavedSettingsTest, WrittenAtOnceForAnotherReader) {
    SavedSettings writer(file());
    // SaveSetting has to reach the file at once, because the reader opens it while this writer is
    // still alive.
    writer.SaveSetting(QStringLiteral("VU"), QStringLiteral("OnTop"), QStringLiteral("0"));
    SavedSettings reader(file());  // the writer is still open: nothing waits for its end
    EXPECT_EQ(reader.GetSetting(QStringLiteral("VU"), QStringLiteral("OnTop"), QStringLiteral("1")),
              QStringLiteral("0"));
}

// The same key under two sections holds two values.
TEST_F(SavedSettingsTest, SectionsKeepTheirOwnKeys) {
    SavedSettings s(file());
    s.SaveSetting(QStringLiteral("Meter"), QStringLiteral("Mode"), QStringLiteral("2"));
    s.SaveSetting(QStringLiteral("RTA"), QStringLiteral("Mode"), QStringLiteral("5"));
    EXPECT_EQ(s.GetInt(QStringLiteral("Meter"), QStringLiteral("Mode"), 0), 2);
    EXPECT_EQ(s.GetInt(QStringLiteral("RTA"), QStringLiteral("Mode"), 0), 5);
}

TEST_F(SavedSettingsTest, NumbersAndCheckBoxesFallBackWhenMissingOrUnreadable) {
    SavedSettings s(file());
    struct Case {
        const char* stored;  // nullptr: never written
        int asInt;           // with fallback 7
        bool asBool;         // with fallback true
    };
    // GetInt trims blanks and takes signed whole numbers; "abc", "" and "1.5" give the fallback 7.
    // In every case, asBool equals asInt != 0 with the fallback true: "12" and "-3" read as true,
    // "0" as false, and unreadable text gives the fallback.
    const Case cases[] = {
        {nullptr, 7, true}, {"1", 1, true},   {"0", 0, false}, {" 12 ", 12, true},
        {"-3", -3, true},   {"abc", 7, true}, {"", 7, true},   {"1.5", 7, true},
    };
    int i = 0;
    for (const Case& c : cases) {
        const QString key = QStringLiteral("K%1").arg(i++);
        if (c.stored) s.SaveSetting(QStringLiteral("IO"), key, QString::fromUtf8(c.stored));
        EXPECT_EQ(s.GetInt(QStringLiteral("IO"), key, 7), c.asInt)
            << (c.stored ? c.stored : "missing");
        EXPECT_EQ(s.GetBool(QStringLiteral("IO"), key, true), c.asBool)
            << (c.stored ? c.stored : "missing");
    }
    // A section that was never written gives the fallback too.
    EXPECT_EQ(s.GetSetting(QStringLiteral("Nowhere"), QStringLiteral("X"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
}

}  // namespace
