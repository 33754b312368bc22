// Reading and translating REW filter exports, without the window.

#include <gtest/gtest.h>

#include <QLocale>
#include <QRandomGenerator>

#include "editors/eq/localescope.h"
#include "editors/eq/rewimport.h"
#include "rewsample.h"
#include "tables/valuetables.h"

using namespace veltrana;
using rewtest::exportLines;
using rewtest::filterLine;
using Result = RewTranslation::Result;

namespace {

// An input text and the row index it must give, with -1 for a refusal.
struct TextCase {
    const char* input;
    int expected;
};

// ---- lookups -------------------------------------------------------------------------------

TEST(RewLookup, CentreFrequencyToFirstGridRowAtLeastTheAdjustedValue) {
    // Above 100 Hz the value is rounded to a whole hertz, a half going to the even one. It is then
    // lowered by 1 Hz, and the first grid row at least that high is taken. The grid ends at row
    // 600, "20000".
    const TextCase cases[] = {
        {"20", 0},                            // 19.8: the first row
        {"63.0", 100},                        // 62.8 -> "63.2"
        {"100", 140},                         // exactly 100 stays 100
        {"100.3", 139},                       // 100 - 1 = 99, then 98.8 -> "99.1"
        {"100.5", 139},                       // half to even: 100, then as above
        {"101.5", 141},                       // half to even: 102, minus 1 -> "101"
        {"150", 175},                         // 149 -> "149"
        {"1000", 340},                        // 999 -> "1002"
        {"2500", 420},                        // 2499 -> "2517"
        {"20000", 600},                       // 19999 -> "20000"
        {"20000.6", 600},                     // 20001 - 1
        {"20001.5", -1},                      // 20001: above the grid
        {"99999", -1},    {"  63.0  ", 100},  // blanks trimmed
        {"5", 0},                             // below the grid: its first row
        {"-5", 0},        {"", 0},            // no number reads as 0
        {"Hz", 0},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(getclosestfc(QString::fromLatin1(c.input)), c.expected) << c.input;
}

// Below 100 Hz the centre frequency is rounded to 0.1 Hz (a half to the even tenth) and
// lowered by 0.2 Hz before the first grid row at least as high is taken.
TEST(RewLookup, BelowOneHundredHertzRoundsToTenthsAndLowersByTwo) {
    // Worked in tenths: 38.4 rounds to 38.4 and is lowered to 38.2. The first row at least that
    // high is "39", row 58.
    const TextCase cases[] = {
        {"20.4", 1},     // 20.2 -> "20.2"; unlowered it would be "20.5"
        {"20.5", 2},     // 20.3 -> "20.5"
        {"20.7", 2},     // 20.5: exactly a row
        {"21.1", 4},     // 20.9: exactly a row, worked in tenths
        {"21.15", 5},    // a half: 21.2, then 21.0 -> "21.2"
        {"21.45", 5},    // a half: 21.4, then 21.2
        {"21.44", 5},    // 21.4, then 21.2
        {"37.9", 55},    // 37.7 -> "37.7"
        {"38.1", 56},    // 37.9 -> "37.9", one of the two rows off the rule
        {"38.3", 57},    // 38.1 -> "38.1", the other
        {"38.4", 58},    // 38.2 -> "39"
        {"99.3", 139},   // 99.1 -> "99.1"
        {"99.9", 140},   // 99.7 -> "100"
        {"99.96", 140},  // 100.0, then 99.8 -> "100"
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(getclosestfc(QString::fromLatin1(c.input)), c.expected) << c.input;
}

// After blanks are trimmed, only the exact texts of the octave table match, so "1" or "0.33" fail
// even where the number agrees; -1 marks no match.
TEST(RewLookup, WidthMatchesTheOctaveTextsExactly) {
    const TextCase cases[] = {
        {"1.000", 15}, {"10.000", 24}, {"0.333", 12}, {"0.017", 0}, {" 2.000 ", 17},
        {"0.33", -1},  {"1", -1},      {"1.0", -1},   {"", -1},     {"1.000x", -1},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(getBWentry(QString::fromLatin1(c.input)), c.expected) << c.input;
}

// Gains follow the table's half-decibel steps, so "2.3" finds no row, and text that reads as no
// number counts as 0 dB, row 30. -46.0 is the table's row 91, since rows from 61 step by 1 dB, yet
// -1 comes back: the search stops at row 90.
TEST(RewLookup, GainThroughTheImportGainTable) {
    const TextCase cases[] = {
        {"15.0", 0},  {"14.5", 1},   {"3.5", 23},   {"0.0", 30},   {"-0.04", 30}, {"-5.0", 40},
        {"-5", 40},   {"-15.0", 60}, {"-20.0", 65}, {"-45.0", 90}, {"-46.0", -1},  // beyond the
                                                                                   // rows searched
        {"15.5", -1}, {"-15.5", -1}, {"2.3", -1},   {"abc", 30},   {"", 30},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(getGAentry(QString::fromLatin1(c.input)), c.expected) << c.input;
}

// The German locale writes a decimal comma; both the table rows and the lookup must keep the point
// under it.
TEST(RewLookup, GainTableRowsAndTheirPointUnderEveryLocale) {
    LocaleScope german{QLocale(QLocale::German, QLocale::Germany)};
    const QStringList& t = rewGainTable();
    // 126 rows: +15 dB down to -15 dB in half steps at rows 0..60, then whole decibels from -16 at
    // row 61 to -80 at row 125.
    ASSERT_EQ(t.size(), 126);
    const std::pair<int, const char*> rows[] = {
        {0, "15.0"},   {1, "14.5"},   {29, "00.5"},  {30, "00.0"},   {31, "-00.5"},
        {60, "-15.0"}, {61, "-16.0"}, {90, "-45.0"}, {105, "-60.0"}, {125, "-80.0"},
    };
    for (const auto& [row, text] : rows) EXPECT_EQ(t.at(row), QLatin1String(text)) << row;
    EXPECT_EQ(getGAentry(QStringLiteral("-5.0")), 40);
}

// ---- texts of a row ------------------------------------------------------------------------

TEST(RewRowTexts, FrequencyBandwidthAndGain) {
    // The frequency text is the grid row's own text plus " Hz", not the number that was asked for.
    EXPECT_EQ(rewFrequencyText(340), QLatin1String("1002 Hz"));
    EXPECT_EQ(rewFrequencyText(139), QLatin1String("99.1 Hz"));
    EXPECT_EQ(rewBandwidthText(15), QLatin1String("1  (Q 1.41)"));  // the name keeps its blank
    EXPECT_EQ(rewBandwidthText(24), QLatin1String("10 (Q 0.14)"));
    EXPECT_EQ(rewBandwidthText(0), QLatin1String("1/60  (Q 83.19)"));
    EXPECT_EQ(rewGainText(40), QLatin1String("-05.0dB"));
    EXPECT_EQ(rewGainText(23), QLatin1String("03.5dB"));
    EXPECT_EQ(rewGainText(60), QLatin1String("-15.0dB"));
    // Under the German locale the Q in the bandwidth text takes the locale's comma, while the gain
    // text keeps its point.
    LocaleScope german{QLocale(QLocale::German, QLocale::Germany)};
    EXPECT_EQ(rewBandwidthText(15), QLatin1String("1  (Q 1,41)"));
    EXPECT_EQ(rewGainText(23), QLatin1String("03.5dB"));
}

// ---- lines and fields ----------------------------------------------------------------------

TEST(RewLines, AnyLineEndAndOneCharacterPerByte) {
    // CRLF, LF and a lone CR each end a line, a final line end adds no empty line, and byte 0xB0
    // stays one character.
    const QStringList expected{QStringLiteral("a"), QString(), QStringLiteral("b\xb0")};
    EXPECT_EQ(rewLines("a\r\n\r\nb\xb0\r\n"), expected);
    EXPECT_EQ(rewLines("a\n\nb\xb0\n"), expected);
    EXPECT_EQ(rewLines("a\r\rb\xb0"), expected);
    EXPECT_EQ(rewLines("\xEF\xBB\xBF" "a\r\n\r\nb\xb0\r\n"), expected);  // no byte-order mark
    // A file that holds only the mark gives no lines at all.
    EXPECT_TRUE(rewLines("\xEF\xBB\xBF").isEmpty());
    // The view text joins the lines with CRLF and ends the last one too.
    EXPECT_EQ(rewViewText(expected), QStringLiteral("a\r\n\r\nb\xb0\r\n"));
    EXPECT_TRUE(rewLines(QByteArray()).isEmpty());
}

// Fields are cut at the fixed columns that filterLine writes, and the number keeps its leading
// blanks.
TEST(RewLines, FieldsInTheirColumns) {
    const RewFilterLine full = splitRewFilterLine(
        filterLine(3, QStringLiteral("ON"), QStringLiteral("PEQ"), QStringLiteral("1000"),
                   QStringLiteral("-20.0"), QStringLiteral("10.000")));
    EXPECT_EQ(full.number, QLatin1String("  3"));
    EXPECT_EQ(full.state, QLatin1String("ON"));
    EXPECT_EQ(full.type, QLatin1String("PEQ"));
    EXPECT_EQ(full.frequency, QLatin1String("1000"));
    EXPECT_EQ(full.gain, QLatin1String("-20.0"));
    EXPECT_EQ(full.width, QLatin1String("10.000"));
    EXPECT_TRUE(full.counts());

    // A line that ends inside a field gives what is there.
    const RewFilterLine cut = splitRewFilterLine(QStringLiteral("Filter  4: ON  PEQ       Fc   6"));
    EXPECT_EQ(cut.frequency, QLatin1String("6"));
    EXPECT_TRUE(cut.gain.isEmpty());
    EXPECT_TRUE(cut.width.isEmpty());
    const RewFilterLine empty = splitRewFilterLine(QString());
    EXPECT_TRUE(empty.number.isEmpty());
    EXPECT_FALSE(empty.counts());
    // counts() needs the state "ON" and the type "PEQ" exactly, so a lower-case "on" or a shelf
    // type does not count.
    EXPECT_FALSE(splitRewFilterLine(QStringLiteral("Filter  5: on  PEQ")).counts());
    EXPECT_FALSE(splitRewFilterLine(QStringLiteral("Filter  5: ON  LS ")).counts());
}

// ---- whole texts ---------------------------------------------------------------------------

TEST(RewParse, SampleExportGivesTenRows) {
    const RewTranslation t = parseRewText(rewLines(rewtest::sampleBytes()));
    // On failure the problems are printed, so the cause shows in the output.
    ASSERT_EQ(t.result, Result::Translated) << t.problems.join(QLatin1Char('\n')).toStdString();
    struct Row {
        const char* number;
        bool ticked;
        int fq, bw, ga;
        bool limited;
    };
    const Row expected[] = {
        {"  1", true, 100, 15, 40, false},  // 63 Hz, 1 octave, -5 dB
        {"  2", true, 175, 12, 23, false},  // 150 Hz, 0.333, +3.5 dB
        {"  3", true, 340, 24, 60, true},   // -20 dB limited to -15 dB
        {"  4", false, 0, 15, 30, false},   // OFF
        {"  5", false, 0, 15, 30, false},   // a shelf, not a PEQ
        {"  6", true, 600, 0, 60, false},   // -15 dB is not limited
        {"  7", true, 0, 3, 0, false},      // 20 Hz, +15 dB
        {"  8", true, 139, 17, 30, false},  // 100.3 Hz ends at "99.1"
        {"  9", true, 420, 11, 60, true},   // -45 dB
        {" 10", false, 0, 15, 30, false},   // OFF None, no values at all
    };
    // The sample's ten filters become ten rows in file order. An off or non-PEQ filter becomes an
    // unticked row with fq 0, bw 15 and ga 30.
    ASSERT_EQ(t.rows.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Row& e = expected[i];
        const RewRow& r = t.rows[i];
        EXPECT_EQ(r.number, QLatin1String(e.number)) << i;
        EXPECT_EQ(r.ticked, e.ticked) << i;
        EXPECT_EQ(r.fq, e.fq) << i;
        EXPECT_EQ(r.bw, e.bw) << i;
        EXPECT_EQ(r.ga, e.ga) << i;
        EXPECT_EQ(r.limited, e.limited) << i;
    }
}

// The name must appear in capitals anywhere in the line at index 7; text around it does not
// matter.
TEST(RewParse, EqualiserLineMustNameTheFbq2496) {
    const std::pair<const char*, Result> cases[] = {
        {"Equaliser: FBQ2496", Result::Translated},
        {"xxFBQ2496yy", Result::Translated},
        {"Equaliser: Generic", Result::NotFbq2496},
        {"Equaliser: fbq2496", Result::NotFbq2496},
        {"", Result::NotFbq2496},
    };
    for (const auto& [line7, result] : cases) {
        const RewTranslation t = parseRewText(exportLines({}, QLatin1String(line7)));
        EXPECT_EQ(t.result, result) << line7;
        // exportLines pads even an export with no filters of its own with off lines. So a
        // translation here has ten rows and a refusal has none.
        EXPECT_EQ(t.rows.size(), result == Result::Translated ? 10u : 0u) << line7;
    }
    // The name on another line does not count.
    QStringList lines = exportLines({}, QStringLiteral("Equaliser:"));
    // Index 6 is the blank line just before the equaliser line, which here says only "Equaliser:".
    lines[6] = QStringLiteral("FBQ2496");
    EXPECT_EQ(parseRewText(lines).result, Result::NotFbq2496);
}

// The full text has 29 lines: nine header lines, then filters 1..20 from index 9. Fewer than 8
// lines lack the equaliser line. 8 to 18 lines have it but stop before filter 10, which sits at
// index 18.
TEST(RewParse, ShortTextsAreRefusedWithoutReadingPastTheirEnd) {
    const QStringList whole = exportLines({});
    for (int n : {0, 1, 7})
        EXPECT_EQ(parseRewText(whole.mid(0, n)).result, Result::NotFbq2496) << n;
    for (int n : {8, 9, 12, 18}) {
        const RewTranslation t = parseRewText(whole.mid(0, n));
        EXPECT_EQ(t.result, Result::TooShort) << n;
        EXPECT_TRUE(t.rows.empty()) << n;
    }
    // Filters 11..20 are not read.
    EXPECT_EQ(parseRewText(whole.mid(0, 19)).result, Result::Translated);
}

// Gains beyond the device's +/-15 dB are clamped to row 60 or row 0 and marked, even those the
// table lacks, such as -99. A gain of exactly +/-15 dB is not marked.
TEST(RewParse, GainsBeyondTheDeviceAreLimitedAndMarked) {
    struct Case {
        const char* gain;
        int ga;
        bool limited;
    };
    const Case cases[] = {
        {"-15.0", 60, false}, {"-15.5", 60, true}, {"-20.0", 60, true}, {"-80.0", 60, true},
        {"-99", 60, true},    {"16.0", 0, true},   {"99.5", 0, true},   {"15.0", 0, false},
    };
    for (const Case& c : cases) {
        const RewTranslation t = parseRewText(exportLines(
            {filterLine(1, QStringLiteral("ON"), QStringLiteral("PEQ"), QStringLiteral("1000"),
                        QLatin1String(c.gain), QStringLiteral("1.000"))}));
        ASSERT_EQ(t.result, Result::Translated) << c.gain;
        EXPECT_EQ(t.rows[0].ga, c.ga) << c.gain;
        EXPECT_EQ(t.rows[0].limited, c.limited) << c.gain;
    }
}

// One filter that is on and PEQ, but holds a value the device cannot take, refuses the whole text.
// It gives no rows and one problem that names the filter and the value.
TEST(RewParse, CountedFilterTheDeviceCannotHoldRefusesTheText) {
    struct Case {
        const char *fc, *gain, *width, *reason;
    };
    const Case cases[] = {
        {"25000", "-3.0", "1.000", "centre frequency 25000 Hz"},
        {"1000", "-3.0", "0.33", "width \"0.33\""},
        {"1000", "-3.0", "", "width \"\""},
        {"1000", "2.3", "1.000", "gain 2.3 dB"},
    };
    for (const Case& c : cases) {
        const QString bad =
            filterLine(4, QStringLiteral("ON"), QStringLiteral("PEQ"), QLatin1String(c.fc),
                       QLatin1String(c.gain), QLatin1String(c.width));
        const RewTranslation t = parseRewText(exportLines(
            {filterLine(1, QStringLiteral("ON"), QStringLiteral("PEQ"), QStringLiteral("63.0"),
                        QStringLiteral("-5.0"), QStringLiteral("1.000")),
             rewtest::offLine(2), rewtest::offLine(3), bad}));
        EXPECT_EQ(t.result, Result::BadFilters) << c.reason;
        EXPECT_TRUE(t.rows.empty()) << c.reason;
        ASSERT_EQ(t.problems.size(), 1) << c.reason;
        EXPECT_TRUE(t.problems[0].startsWith(QLatin1String("Filter 4: ")))
            << t.problems[0].toStdString();
        EXPECT_TRUE(t.problems[0].contains(QLatin1String(c.reason))) << t.problems[0].toStdString();

        // The same values in a filter that is off do not matter.
        QString off = bad;
        // Characters 11..13 are the state column (12-14 counted from 1), so "ON " becomes "OFF".
        off.replace(11, 3, QStringLiteral("OFF"));
        EXPECT_EQ(parseRewText(exportLines({off})).result, Result::Translated) << c.reason;
    }
}

// Whatever the text holds, a translated row stays inside the device's ranges.
TEST(RewParse, ArbitraryFilterLinesGiveRowsInRangeOrARefusal) {
    // A fixed seed makes every run draw the same 2000 texts.
    QRandomGenerator random(2496);
    // Digits, signs, an exponent letter and the letters of the state and type words, plus a tab
    // and byte 0xB0, so the appended tails often look almost like fields.
    const QString alphabet = QStringLiteral(" 0123456789.-+eONFPEQ\t\xb0");
    for (int round = 0; round < 2000; ++round) {
        QStringList filters;
        for (int n = 1; n <= 10; ++n) {
            QString line = QStringLiteral("Filter%1: ON  PEQ").arg(n, 3);
            const int extra = random.bounded(70);
            for (int i = 0; i < extra; ++i) line += alphabet.at(random.bounded(alphabet.size()));
            // One line in three is replaced by well-formed fields: frequency -100..29999 Hz, gain
            // -100.0..99.5 dB in half steps, and a width text drawn from RewBWMap.
            if (random.bounded(3) == 0)  // well-formed fields with random values
                line = filterLine(n, QStringLiteral("ON"), QStringLiteral("PEQ"),
                                  QString::number(random.bounded(-100, 30000)),
                                  QString::number(random.bounded(-200, 200) / 2.0, 'f', 1),
                                  RewBWMap().at(random.bounded(RewBWMap().size())));
            filters << line;
        }
        const RewTranslation t = parseRewText(exportLines(filters));
        // A refusal is an allowed outcome; only translated texts are checked.
        if (t.result != Result::Translated) continue;
        ASSERT_EQ(t.rows.size(), 10u);
        for (const RewRow& r : t.rows) {
            // fq must stay on the grid of rows 0..600, bw within 0..24, and ga between +15 dB (row
            // 0) and -15 dB (row 60).
            ASSERT_GE(r.fq, 0);
            ASSERT_LE(r.fq, 600);
            ASSERT_GE(r.bw, 0);
            ASSERT_LE(r.bw, 24);
            ASSERT_GE(r.ga, 0);
            ASSERT_LE(r.ga, 60);
        }
    }
}

}  // namespace
