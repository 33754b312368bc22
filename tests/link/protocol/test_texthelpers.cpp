/*
 * Tests the helpers that turn numbers and byte messages into hex or binary text and back,
 * including the inputs each helper refuses with std::invalid_argument. Also checks the SysEx tests
 * for framing and for 7-bit data bytes.
 */
#include "link/protocol/texthelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "link/protocol/sysextext.h"

using namespace veltrana;

TEST(TextHelpers, HexTexts) {
    struct Case {
        int value;
        const char* dectoHex;
        const char* decto7bit;
    };
    // DectoHex writes uppercase hex with at least two digits. decto7bit splits the value into a
    // high and a low 7-bit byte, so 15000 = 117*128+24 gives 75 18, and values above 16383 come
    // out as 7F 7F.
    const Case cases[] = {
        {0, "00", "00 00"},       {5, "05", "00 05"},       {15, "0F", "00 0F"},
        {16, "10", "00 10"},      {127, "7F", "00 7F"},     {128, "80", "01 00"},
        {255, "FF", "01 7F"},     {256, "100", "02 00"},    {15000, "3A98", "75 18"},
        {16383, "3FFF", "7F 7F"}, {16384, "4000", "7F 7F"}, {20000, "4E20", "7F 7F"},
        {32767, "7FFF", "7F 7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DectoHex(c.value), QLatin1String(c.dectoHex));
        EXPECT_EQ(decto7bit(c.value), QLatin1String(c.decto7bit));
    }
    EXPECT_EQ(ByteToHex2(0x0A), "0A");
    EXPECT_EQ(ByteToHex2(0xF7), "F7");
    EXPECT_EQ(ByteToHex2(0), "00");
}

TEST(TextHelpers, BinaryTexts) {
    struct Case {
        int value;
        int width;
        const char* text;
    };
    // The width is only a minimum: 13 at width 2 still gives all four digits 1101, and 0 at width
    // 0 gives a single 0. Each text reads back to its value through BinToNum.
    const Case cases[] = {
        {5, 4, "0101"},     {0, 7, "0000000"},   {0, 0, "0"},          {1, 1, "1"},
        {64, 7, "1000000"}, {127, 7, "1111111"}, {255, 8, "11111111"}, {13, 2, "1101"},
        {9, 3, "1001"},  // wider than the width: every digit kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IntToBin(c.value, c.width), QLatin1String(c.text));
        EXPECT_EQ(ByteToBin(std::uint8_t(c.value), c.width), QLatin1String(c.text));
        EXPECT_EQ(BinToNum(QLatin1String(c.text)), c.value);
    }
    EXPECT_EQ(BinToNum("1101"), 13);
    EXPECT_EQ(BinToNum(""), 0);
    EXPECT_EQ(BinToNum("1111111111111111"), 65535);
    // The program-change status byte as the recall builds it: "1100" and the channel.
    EXPECT_EQ(BinToNum("1100" + IntToBin(5, 4)), 0xC5);
}

TEST(TextHelpers, RefusesWhatTheTextCannotHold) {
    // These calls mark the limits: DectoHex takes 0..32767, IntToBin at width 8 takes 0..255, and
    // BinToNum takes at most 16 digits, all 0 or 1.
    const std::function<void()> refused[] = {
        [] { DectoHex(-1); },     [] { DectoHex(32768); },
        [] { decto7bit(-1); },    [] { IntToBin(-1, 8); },
        [] { IntToBin(256, 8); }, [] { BinToNum("102"); },
        [] { BinToNum("1 0"); },  [] { BinToNum("11111111111111111"); },  // 17 digits
    };
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(refused[i](), std::invalid_argument);
    }
}

TEST(TextHelpers, BuildSysexOfAWholeDump) {
    std::array<std::uint8_t, 378> dump{};
    // Filling with i*7 makes the text start F0 07 0E 15 once byte 0 is set to F0.
    for (std::size_t i = 0; i < dump.size(); ++i) dump[i] = std::uint8_t(i * 7);
    dump.front() = 0xF0;
    dump.back() = 0xF7;
    const QString text = aBuildSysex(dump);
    // There are 378 two-digit bytes with one blank between each pair, so 756 + 377 = 1133
    // characters.
    EXPECT_EQ(text.size(), 378 * 2 + 377);
    EXPECT_EQ(text.count(' '), 377);
    EXPECT_TRUE(text.startsWith("F0 07 0E 15 "));
    EXPECT_TRUE(text.endsWith(" F7"));
    EXPECT_EQ(fromSysExText(text), Bytes(dump.begin(), dump.end()));
}

TEST(SysExText, RoundTripWithAndWithoutTrailingBlank) {
    // The last message has no F0/F7 framing and bytes above 7F, so the text conversion does not
    // check framing.
    const Bytes messages[] = {
        {0xF0, 0xF7},
        {0xF0, 0x00, 0x20, 0x32, 0x7F, 0x12, 0x01, 0xF7},
        {0x00, 0x0A, 0xAB, 0xFF},
    };
    for (const Bytes& bytes : messages) {
        const QString sent = toSysExText(bytes);
        // The true flag appends one blank. fromSysExText accepts exactly that one trailing blank,
        // and lowercase digits too.
        const QString received = toSysExText(bytes, true);
        EXPECT_FALSE(sent.endsWith(' '));
        EXPECT_EQ(received, sent + ' ');
        EXPECT_EQ(fromSysExText(sent), bytes);
        EXPECT_EQ(fromSysExText(received), bytes);
    }
    EXPECT_EQ(toSysExText(Bytes{0xF0, 0x0A, 0xF7}), "F0 0A F7");
    EXPECT_EQ(fromSysExText("f0 0a f7"), (Bytes{0xF0, 0x0A, 0xF7}));
}

TEST(SysExText, RejectsMalformedText) {
    // Refused: empty text, a leading blank, two blanks in a row, two trailing blanks, other
    // separators or none at all, an odd count of digits, and non-hex characters.
    const char* texts[] = {
        "",      " ",    "F",     "F0 F",    "F0  F7", "F0 F7  ", " F0 F7",
        "F0-F7", "F0F7", "G0 F7", "F0 F7\n", "F0\tF7", "F0 0x",   "F0 00 20 3",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fromSysExText(QLatin1String(text)), std::nullopt);
    }
    // Arabic-Indic digits are refused though Unicode counts them as digits.
    EXPECT_EQ(fromSysExText(QString::fromUtf8("F0 \u0661\u0662 F7")), std::nullopt);
}

TEST(SysExText, WellFormedSysEx) {
    EXPECT_TRUE(isWellFormedSysEx(Bytes{0xF0, 0x7F, 0xF7}));
    EXPECT_TRUE(isWellFormedSysEx(Bytes{0xF0, 0xF7}));
    // isWellFormedSysEx needs F0 first, F7 last and every byte between below 80 hex. isFramedSysEx
    // checks only the two ends, so it accepts the 80 that the other refuses.
    EXPECT_FALSE(isWellFormedSysEx(Bytes{0xF0, 0x80, 0xF7}));
    EXPECT_FALSE(isWellFormedSysEx(Bytes{0xF0}));
    EXPECT_FALSE(isWellFormedSysEx(Bytes{0xF7, 0xF0}));
    EXPECT_FALSE(isWellFormedSysEx(Bytes{}));
    EXPECT_TRUE(isFramedSysEx(Bytes{0xF0, 0x80, 0xF7}.data(), 3));
}
