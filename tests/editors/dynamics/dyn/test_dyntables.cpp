// The dynamics editor's own value tables.

#include <gtest/gtest.h>

#include <QLocale>
#include <vector>

#include "editors/dynamics/dyntables.h"
#include "editors/eq/localescope.h"
#include "tables/valuetables.h"

using namespace veltrana;

namespace {

// The table has 201 rows. The listed rows pin texts across its whole range, and the starred rows
// are those marked as repeats. Every row except 6 holds a comma, and row 6 is written with a
// point.
TEST(HoldTable, TellingRowsAndTheRowsMarkedAsRepeats) {
    const QStringList& table = HoldTable();
    ASSERT_EQ(table.size(), 201);
    const std::pair<int, const char*> telling[] = {
        {0, "0,0"},   {1, "0,0*"},  {2, "0,1"},    {3, "0,1*"},     {4, "0,1*"},
        {5, "0,2"},   {6, "0.2*"},  {7, "0,3"},    {20, "1,0"},     {27, "1,5*"},
        {28, "1,6"},  {50, "4,6"},  {100, "30,6"}, {149, "170,9"},  {150, "177,0*"},
        {151, "183,2"}, {199, "966,0"}, {200, "1000,0"},
    };
    // Each pair gives a row and its text, and the row number goes into the failure message.
    for (const auto& [row, text] : telling) EXPECT_EQ(table.at(row), text) << "row " << row;

    std::vector<int> starred;
    for (int k = 0; k < table.size(); ++k) {
        if (table.at(k).endsWith(QLatin1Char('*'))) starred.push_back(k);
        if (k != 6) {
            EXPECT_TRUE(table.at(k).contains(QLatin1Char(','))) << "row " << k;
        }
    }
    // Exactly these thirteen rows end in a star.
    EXPECT_EQ(starred, (std::vector<int>{1, 3, 4, 6, 8, 10, 12, 14, 16, 19, 22, 27, 150}));
}

// The table texts do not change with the locale, so German and US English give the same commas.
TEST(HoldTable, KeepsItsCommaUnderEveryLocale) {
    LocaleScope german{QLocale(QLocale::German)};
    EXPECT_EQ(HoldTable().at(200), "1000,0");
    LocaleScope english{QLocale(QLocale::English, QLocale::UnitedStates)};
    EXPECT_EQ(HoldTable().at(100), "30,6");
}

// The first five entries are fixed here. The other eleven must equal DeqRatioList entry for entry,
// and the last of them is 1:100.
TEST(DynRatioList, FiveFinerRatiosAheadOfTheDynamicEqualisersEleven) {
    const QStringList& table = DynRatioList();
    ASSERT_EQ(table.size(), 16);
    EXPECT_EQ(table.mid(0, 5), (QStringList{"1:1.1", "1:1.2", "1:1.4", "1:1.6", "1:1.8"}));
    EXPECT_EQ(table.mid(5), DeqRatioList());
    EXPECT_EQ(table.at(15), "1:100");
}

}  // namespace
