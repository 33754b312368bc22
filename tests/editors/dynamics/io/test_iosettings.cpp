// The I/O window's tables: value texts and the program options' stored values.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "editors/dynamics/iosettings.h"
#include "editors/eq/localescope.h"
#include "platform/savedsettings.h"

using namespace veltrana;

namespace {

// One row of a value table and the text it should show with each decimal mark; both texts are
// equal where the row has no fraction or shows "xxx".
struct TextCase {
    IoTextTable table;
    int value;
    const char* point;  // with a decimal point
    const char* comma;  // with a decimal comma
};

class IoTextTables : public ::testing::TestWithParam<TextCase> {};

// The table is built again inside each locale scope, so the texts follow whatever locale is active
// when buildIoTable runs.
TEST_P(IoTextTables, FollowTheLocalesDecimalMark) {
    const TextCase& c = GetParam();
    {
        // The braces close the English scope before the German one opens, so the two scopes are
        // never nested.
        const LocaleScope english{QLocale(QLocale::English, QLocale::UnitedStates)};
        EXPECT_EQ(buildIoTable(c.table).value(c.value), QString::fromUtf8(c.point));
    }
    const LocaleScope german{QLocale(QLocale::German, QLocale::Germany)};
    EXPECT_EQ(buildIoTable(c.table).value(c.value), QString::fromUtf8(c.comma));
}

// Worked rows: GainOffset gives 15 − v/2 dB, so 1 → +14.5, 30 → 0 and 60 → -15. FbdDepth shows
// "xxx" up to 62, then −(v − 45), so 63 → -18. FbdSensitivity shows "xxx" below 30, then −v/10, so
// 31 → -3.1. FbdThreshold goes in 0.5 steps up to 60 (-15.0), then in 1.0 steps, so 61 → -16.0 and
// 85 → -40.0.
INSTANTIATE_TEST_SUITE_P(
    Rows, IoTextTables,
    ::testing::Values(TextCase{IoTextTable::GainOffset, 0, "+15", "+15"},
                      TextCase{IoTextTable::GainOffset, 1, "+14.5", "+14,5"},
                      TextCase{IoTextTable::GainOffset, 29, "+0.5", "+0,5"},
                      TextCase{IoTextTable::GainOffset, 30, "0", "0"},
                      TextCase{IoTextTable::GainOffset, 31, "-0.5", "-0,5"},
                      TextCase{IoTextTable::GainOffset, 60, "-15", "-15"},
                      TextCase{IoTextTable::FbdDepth, 0, "xxx", "xxx"},
                      TextCase{IoTextTable::FbdDepth, 62, "xxx", "xxx"},
                      TextCase{IoTextTable::FbdDepth, 63, "-18", "-18"},
                      TextCase{IoTextTable::FbdDepth, 105, "-60", "-60"},
                      TextCase{IoTextTable::FbdSensitivity, 29, "xxx", "xxx"},
                      TextCase{IoTextTable::FbdSensitivity, 30, "-3.0", "-3,0"},
                      TextCase{IoTextTable::FbdSensitivity, 31, "-3.1", "-3,1"},
                      TextCase{IoTextTable::FbdSensitivity, 90, "-9.0", "-9,0"},
                      TextCase{IoTextTable::FbdThreshold, 29, "xxx", "xxx"},
                      TextCase{IoTextTable::FbdThreshold, 30, "-0.0", "-0,0"},
                      TextCase{IoTextTable::FbdThreshold, 31, "-0.5", "-0,5"},
                      TextCase{IoTextTable::FbdThreshold, 60, "-15.0", "-15,0"},
                      TextCase{IoTextTable::FbdThreshold, 61, "-16.0", "-16,0"},
                      TextCase{IoTextTable::FbdThreshold, 85, "-40.0", "-40,0"}),
    [](const auto& info) {
        // Each table and value pair appears only once, so the generated test names stay unique.
        return "Table" + std::to_string(int(info.param.table)) + "_" +
               std::to_string(info.param.value);
    });

// Each size is the top value the rows above use plus one, counting the "xxx" rows: GainOffset runs
// 0..60 and FbdDepth runs 0..105.
TEST(IoTextTableSizes, OneRowPerBarValue) {
    EXPECT_EQ(buildIoTable(IoTextTable::GainOffset).size(), 61);
    EXPECT_EQ(buildIoTable(IoTextTable::FbdDepth).size(), 106);
    EXPECT_EQ(buildIoTable(IoTextTable::FbdSensitivity).size(), 91);
    EXPECT_EQ(buildIoTable(IoTextTable::FbdThreshold).size(), 86);
}

// Stored option values: those the window writes are read as they stand; anything else reads
// as the default and is replaced by it, so that every reader of the key agrees with the
// window. An absent or empty value reads as the default and stays as it is.
struct OptionCase {
    const IoOption* option;
    // A null pointer here makes the test skip SaveSetting, so the key is never written.
    const char* stored;  // nullptr: absent
    int read;
    const char* afterwards;  // nullptr: still absent
};

class IoOptionRead : public ::testing::TestWithParam<OptionCase> {};

TEST_P(IoOptionRead, KeepsValuesWithinTheirRange) {
    const OptionCase& c = GetParam();
    // A fresh temporary directory gives each case its own settings file, so one case's stored
    // value cannot reach another case.
    QTemporaryDir dir;
    SavedSettings settings(dir.filePath(QStringLiteral("settings.ini")));
    const QString key = QString::fromLatin1(c.option->key);
    if (c.stored) settings.SaveSetting(QStringLiteral("IO"), key, QString::fromLatin1(c.stored));
    EXPECT_EQ(readIoOption(settings, *c.option), c.read);
    const QString after = settings.GetSetting(QStringLiteral("IO"), key, QStringLiteral("<none>"));
    EXPECT_EQ(after, c.afterwards ? QString::fromLatin1(c.afterwards) : QStringLiteral("<none>"));
}

// Worked rows: " 1 " reads as 1 and is left as written. "-1", "yes" and "2" fall outside their
// option's range, so they read as 0 and are rewritten as "0". Pink noise defaults to 60, so "61"
// and the non-integer "20.5" both read as 60 and are stored as "60".
INSTANTIATE_TEST_SUITE_P(Values, IoOptionRead,
                         ::testing::Values(OptionCase{&kDeqSwitchingOption, nullptr, 0, nullptr},
                                           OptionCase{&kDeqSwitchingOption, "1", 1, "1"},
                                           OptionCase{&kDeqSwitchingOption, "2", 0, "0"},
                                           OptionCase{&kDeqSwitchingOption, "yes", 0, "0"},
                                           OptionCase{&kMoxMinOption, " 1 ", 1, " 1 "},
                                           OptionCase{&kMoxMinOption, "-1", 0, "0"},
                                           OptionCase{&kPeqModeOption, nullptr, 1, nullptr},
                                           OptionCase{&kPeqModeOption, "0", 0, "0"},
                                           OptionCase{&kPeqModeOption, "5", 1, "1"},
                                           OptionCase{&kPeqModeOption, "", 1, ""},
                                           OptionCase{&kPinkNoiseOption, nullptr, 60, nullptr},
                                           OptionCase{&kPinkNoiseOption, "0", 0, "0"},
                                           OptionCase{&kPinkNoiseOption, "20", 20, "20"},
                                           OptionCase{&kPinkNoiseOption, "61", 60, "60"},
                                           OptionCase{&kPinkNoiseOption, "20.5", 60, "60"}),
                         [](const auto& info) {
                             std::string name = std::string(info.param.option->key) + "_";
                             // Every character outside letters and digits becomes '_', since gtest
                             // accepts only those characters in parameter names. The cast to
                             // unsigned char keeps std::isalnum away from negative char values.
                             for (const char* p = info.param.stored ? info.param.stored : "absent";
                                  *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             // The case index is appended so that two stored texts that become the
                             // same after the replacement still give distinct names.
                             return name + "_" + std::to_string(info.index);
                         });

}  // namespace
