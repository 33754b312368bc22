/*
 * Tests the decoding of a screen dump into an 80-row by 322-column bitmap, both as text rows from
 * DEQScreenMakeBin and as ScreenBits from ScreenDump::parse. The two results must agree pixel for
 * pixel, and any dump of wrong length or framing must give the dark screen.
 */
#include "link/protocol/screendump.h"

#include <gtest/gtest.h>

#include <set>

#include "sampledata.h"

using namespace veltrana;

namespace {

using Pixel = std::pair<int, int>;  // row, column

// Collects the (row, column) of every '1', so text rows and ScreenBits compare as equal sets.
std::set<Pixel> litPixels(const QStringList& rows) {
    std::set<Pixel> lit;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (rows[r][c] == QLatin1Char('1')) lit.insert({r, c});
    return lit;
}

std::set<Pixel> litPixels(const ScreenBits& bits) {
    std::set<Pixel> lit;
    for (int r = 0; r < ScreenBits::kRows; ++r)
        for (int c = 0; c < ScreenBits::kColumns; ++c)
            if (bits.at(r, c)) lit.insert({r, c});
    return lit;
}

}  // namespace

TEST(ScreenDump, CornerPixels) {
    struct Case {
        int position;
        std::uint8_t value;
        std::set<Pixel> lit;
    };
    // Each row takes 46 data bytes of 7 pixels (46*7 = 322), starting at index 7; bit 6 (0x40) is
    // the leftmost pixel of a byte and bit 0 the rightmost. So index 52 = 7+45 ends row 0, 53
    // starts row 1, and 3686 = 7+46*79+45 ends row 79.
    const Case cases[] = {
        {7, 0x40, {{0, 0}}},     // top left
        {52, 0x01, {{0, 321}}},  // end of row 0
        {7, 0x01, {{0, 6}}},
        {8, 0x40, {{0, 7}}},
        {53, 0x40, {{1, 0}}},            // start of row 1
        {7 + 46 * 79, 0x40, {{79, 0}}},  // bottom left
        {3686, 0x01, {{79, 321}}},       // bottom right, the byte before F7
        {3686, 0x7F, {{79, 315}, {79, 316}, {79, 317}, {79, 318}, {79, 319}, {79, 320}, {79, 321}}},
        {3686, 0x80, {}},  // bit 7 carries no pixel
        {6, 0x7F, {}},     // header bytes carry none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // Each case changes one byte of an all-dark valid dump.
        Bytes bytes = testdata::darkScreen();
        bytes[c.position] = c.value;
        const QStringList rows = DEQScreenMakeBin(bytes);
        ASSERT_EQ(rows.size(), 80);
        for (const QString& row : rows) ASSERT_EQ(row.size(), 322);
        EXPECT_EQ(litPixels(rows), c.lit);
        const auto screen = ScreenDump::parse(bytes);
        ASSERT_TRUE(screen);
        EXPECT_EQ(litPixels(screen->bits()), c.lit);
        for (const Pixel& p : c.lit) EXPECT_TRUE(screen->pixel(p.first, p.second));
    }
}

TEST(ScreenDump, FailedReadsGiveTheDarkScreen) {
    Bytes lit = testdata::darkScreen();
    // With every data byte 0x7F all 80*322 pixels are lit, so the dark results below come from
    // length and framing alone.
    std::fill(lit.begin() + 7, lit.end() - 1, 0x7F);
    ASSERT_EQ(litPixels(DEQScreenMakeBin(lit)).size(), 80u * 322u);

    // Dropping the first byte and restoring F0 gives 3687 bytes. long1 adds one data byte before
    // the F7 for 3689, and zeros has the right size but no F0 or F7.
    Bytes short1(lit.begin() + 1, lit.end());  // 3687 bytes
    short1.front() = 0xF0;
    Bytes long1(lit.begin(), lit.end() - 1);
    long1.push_back(0x7F);
    long1.push_back(0xF7);
    Bytes zeros(ScreenDump::kSize, 0);
    for (const Bytes& bytes : {short1, long1, zeros, Bytes{}}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(ScreenDump::parse(bytes));
        const QStringList rows = DEQScreenMakeBin(bytes);
        ASSERT_EQ(rows.size(), 80);
        EXPECT_TRUE(litPixels(rows).empty());
        EXPECT_EQ(rows.front(), QString(322, '0'));
    }
}

TEST(ScreenDump, PixelOutsideTheScreen) {
    const ScreenDump screen = ScreenDump::dark();
    // Rows run 0..79 and columns 0..321; an index outside them throws std::out_of_range.
    EXPECT_THROW(screen.pixel(80, 0), std::out_of_range);
    EXPECT_THROW(screen.pixel(0, 322), std::out_of_range);
    EXPECT_THROW(screen.pixel(-1, 0), std::out_of_range);
}
