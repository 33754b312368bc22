/*
 * Checks the fixed value tables by row count, by chosen rows and by formatting rules on every row,
 * then checks the two lookups into them. Texts are compared as std::string so a failure prints
 * them. Only GainIndexScale is checked under several default locales, under a LocaleGuard so later
 * tests see the locale that was set before.
 */
#include "tables/valuetables.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <functional>
#include <string>
#include <vector>

using namespace veltrana;

namespace {

struct Row {
    int code;
    const char* text;
};

// ASSERT_LT returns from this helper only: on a code past the table's end the rest of the call's
// rows are skipped, but the test goes on.
void expectRows(const QStringList& table, std::initializer_list<Row> rows) {
    for (const Row& r : rows) {
        ASSERT_LT(r.code, table.size());
        EXPECT_EQ(table.at(r.code).toStdString(), r.text) << "row " << r.code;
    }
}

// Restores the default locale after a test changed it.
class LocaleGuard {
public:
    // QLocale() is the current default, saved here and set back on destruction.
    LocaleGuard() : saved_(QLocale()) {}
    ~LocaleGuard() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

}  // namespace

TEST(ValueTables, RowCounts) {
    const struct {
        const char* name;
        std::function<QStringList()> table;
        int rows;
    } cases[] = {
        {"FreqTable", FreqTable, 601},
        {"GainIndexScale", GainIndexScale, 106},
        {"AttackTable", AttackTable, 201},
        {"ReleaseTable", ReleaseTable, 256},
        {"PeqBandwidthTable", PeqBandwidthTable, 31},
        {"RewBWMap", RewBWMap, 25},
        {"PeqModeList", PeqModeList, 4},
        {"DeqBandwidthTable", DeqBandwidthTable, 20},
        {"DeqRatioList", DeqRatioList, 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.table().size(), c.rows) << c.name;
}

// Rows are picked where the step between texts changes, e.g. 57 "38.1" then 58 "39", and 139
// "99.1" then 140 "100".
TEST(FreqTable, TellingRowsAndExceptions) {
    expectRows(FreqTable(), {{0, "20"},     {1, "20.2"},   {2, "20.5"},    {12, "23"},
                             {55, "37.7"},  {56, "37.9"},  {57, "38.1"},   {58, "39"},
                             {138, "98"},   {139, "99.1"}, {140, "100"},   {141, "101"},
                             {196, "190"},  {200, "200"},  {300, "632"},   {400, "2000"},
                             {500, "6324"}, {543, "10376"}, {599, "19771"}, {600, "20000"}});
}

TEST(FreqTable, PlainDecimalTextsRisingStrictly) {
    const QStringList& table = FreqTable();
    // Starting at 0 also demands that row 0 be above zero.
    double previous = 0;
    for (int k = 0; k < table.size(); ++k) {
        const QString& text = table.at(k);
        EXPECT_FALSE(text.endsWith(QLatin1String(".0"))) << "row " << k << " " << text.toStdString();
        for (QChar c : text)
            EXPECT_TRUE(c.isDigit() || c == QLatin1Char('.')) << "row " << k << " " << text.toStdString();
        bool ok = false;
        const double value = text.toDouble(&ok);
        ASSERT_TRUE(ok) << "row " << k;
        EXPECT_GT(value, previous) << "row " << k;
        previous = value;
        // Below 100 Hz one decimal at most, from 100 Hz on whole numbers only.
        const int dot = text.indexOf(QLatin1Char('.'));
        if (value >= 100) {
            EXPECT_EQ(dot, -1) << "row " << k;
        } else if (dot >= 0) {
            // A dot at size - 2 leaves exactly one digit after it: "20.2" has its dot at 2 and
            // size 4.
            EXPECT_EQ(dot, text.size() - 2) << "row " << k;
        }
    }
}

TEST(TimeTables, TellingRowsAndExceptions) {
    // Attack times carry two decimals and release times one, both with a comma.
    expectRows(AttackTable(), {{0, "0,00"},    {1, "0,03"},     {2, "0,05"},   {19, "0,66"},
                               {50, "2,77"},   {58, "3,65"},    {63, "4,31"},  {65, "4,59"},
                               {67, "4,90"},   {100, "13,18"},  {150, "52,38"}, {199, "194,74"},
                               {200, "200,00"}});
    expectRows(ReleaseTable(), {{0, "20,0"},     {1, "20,4"},     {2, "20,8"},     {100, "159,7"},
                                {128, "285,8"},  {200, "1275,7"}, {242, "3053,2"}, {243, "3117,2"},
                                {244, "3182,7"}, {255, "4000,0"}});
}

TEST(TimeTables, CommaAndFixedDecimals) {
    const struct {
        const char* name;
        const QStringList& table;
        int decimals;
    } cases[] = {{"AttackTable", AttackTable(), 2}, {"ReleaseTable", ReleaseTable(), 1}};
    for (const auto& c : cases)
        for (int k = 0; k < c.table.size(); ++k) {
            const QString& text = c.table.at(k);
            const int comma = text.indexOf(QLatin1Char(','));
            // "0,00" has size 4 and 2 decimals, so its comma must sit at 1; a text without a comma
            // gives -1 and fails.
            EXPECT_EQ(comma, text.size() - 1 - c.decimals) << c.name << " row " << k;
            EXPECT_FALSE(text.contains(QLatin1Char('.'))) << c.name << " row " << k;
        }
}

TEST(GainIndexScale, TextsFollowTheLocale) {
    LocaleGuard guard;
    const struct {
        QLocale locale;
        char mark;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), '.'},
        {QLocale(QLocale::German, QLocale::Germany), ','},
        {QLocale(QLocale::French, QLocale::France), ','},
        {QLocale::c(), '.'},
    };
    for (const auto& c : cases) {
        // The default is set before GainIndexScale() is called, because its texts are built under
        // the default locale.
        QLocale::setDefault(c.locale);
        SCOPED_TRACE(c.locale.name().toStdString());
        const QStringList texts = GainIndexScale();
        ASSERT_EQ(texts.size(), 106);
        // half("+", 14) gives "+14.5 dB" under the US locale and "+14,5 dB" under the German one.
        const auto half = [&](const char* sign, int whole) {
            return sign + std::to_string(whole) + c.mark + "5 dB";
        };
        const std::string expected[][2] = {
            {"0", "+15 dB"},        {"1", half("+", 14)},  {"29", half("+", 0)},
            {"30", "0 dB"},         {"31", half("-", 0)},  {"32", "-1 dB"},
            {"59", half("-", 14)},  {"60", "-15 dB"},      {"61", "-16 dB"},
            {"62", "-17 dB"},       {"105", "-60 dB"},
        };
        for (const auto& [row, text] : expected)
            EXPECT_EQ(texts.at(std::stoi(row)).toStdString(), text) << "row " << row;
        // The fixed tables keep their own decimal marks under every locale.
        EXPECT_EQ(FreqTable().at(1), QLatin1String("20.2"));
        EXPECT_EQ(AttackTable().at(200), QLatin1String("200,00"));
        EXPECT_EQ(DeqRatioList().at(0), QLatin1String("1:2.0"));
    }
}

TEST(BandwidthTables, LiteralRows) {
    const QStringList& peq = PeqBandwidthTable();
    // Rows 0 to 24 end in exactly one space: one space passes, two fail.
    for (int k = 0; k <= 24; ++k)
        EXPECT_TRUE(peq.at(k).endsWith(QLatin1Char(' ')) && !peq.at(k).endsWith(QLatin1String("  ")))
            << "row " << k;
    // The shelf captions are checked letter for letter, case included.
    expectRows(peq, {{0, "1/60 "},          {4, "5/60 "},           {5, "1/10 "},
                     {14, "3/4 "},          {15, "1 "},             {16, "3/2 "},
                     {24, "10 "},           {25, "Low Shelf 6dB"},  {26, "Low Shelf 12db"},
                     {27, "High Shelf 6dB"}, {28, "High Shelf 12db"}, {29, "Lowcut"},
                     {30, "Highcut"}});
    // Row 0, "0.017", is 1/60 to three decimals, the width of PeqBandwidthTable's row 0, "1/60 ";
    // row 15, "1.000", matches its "1 ".
    expectRows(RewBWMap(), {{0, "0.017"}, {1, "0.033"}, {6, "0.111"}, {12, "0.333"},
                            {15, "1.000"}, {16, "1.500"}, {24, "10.000"}});
    expectRows(DeqBandwidthTable(), {{0, "1/10"}, {9, "3/4"}, {10, "1"}, {11, "3/2"}, {19, "10"}});
    expectRows(PeqModeList(), {{0, "Off"}, {1, "Parametric"}, {2, "Auto (FBD)"}, {3, "Single (FBD)"}});
    expectRows(DeqRatioList(), {{0, "1:2.0"}, {1, "1:2.5"}, {7, "1:8.0"}, {8, "1:10"},
                                {9, "1:20"}, {10, "1:100"}});
}

TEST(Lookups, FirstFrequencyRowAtLeast) {
    const struct {
        double hz;
        int row;
    } cases[] = {
        {0, 0},        {20, 0},       {20.1, 1},     {37.8, 56},   {37.9, 56},
        {38.0, 57},    {38.2, 58},    {99.1, 139},   {99.2, 140},  {100, 140},
        {190.5, 197},  {19771, 599},  {19772, 600},  {20000, 600}, {20000.5, -1},
    };
    // freqIndexAtLeast gives the first row whose frequency is at least hz: 37.8 gives 56 ("37.9"),
    // 38.0 gives 57 ("38.1"), and 20000.5, above the last row, gives -1.
    for (const auto& c : cases)
        EXPECT_EQ(freqIndexAtLeast(c.hz), c.row) << c.hz << " Hz";
}

TEST(Lookups, BandwidthRowByText) {
    const struct {
        const char* width;
        int row;
    } cases[] = {
        {"0.017", 0}, {"0.333", 12}, {" 1.000 ", 15}, {"10.000", 24},
        {"0.33", -1}, {"1", -1},     {"1.0", -1},     {"", -1},
    };
    // " 1.000 " finds row 15, so spaces around the text are passed over; "1" and "1.0" find
    // nothing, so the text must match the row's three decimals, not just its value.
    for (const auto& c : cases)
        EXPECT_EQ(rewBWIndex(QString::fromLatin1(c.width)), c.row) << '"' << c.width << '"';
}
