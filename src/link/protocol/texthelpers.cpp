/*
 * Integer to hex and binary text and back. Each helper refuses input it cannot represent through
 * refuse, which throws std::invalid_argument with the helper's name in front. decto7bit builds on
 * DectoHex, ByteToHex2 and aBuildSysex on toSysExText, and ByteToBin on IntToBin.
 */
#include "texthelpers.h"

#include <stdexcept>
#include <string>

#include "link/protocol/sysextext.h"

namespace veltrana {

namespace {

[[noreturn]] void refuse(const char* helper, const std::string& what) {
    throw std::invalid_argument(std::string(helper) + ": " + what);
}

}  // namespace

QString DectoHex(int value) {
    if (value < 0 || value > 32767)
        refuse("DectoHex", "value " + std::to_string(value) + " is outside 0..32767");
    const QString digits = QString::number(value, 16).toUpper();
    // Only a single digit is padded: 5 gives "05", 255 gives "FF" and 256 gives "100".
    return digits.size() == 1 ? QLatin1Char('0') + digits : digits;
}

QString decto7bit(int value) {
    if (value < 0) refuse("decto7bit", "negative value " + std::to_string(value));
    if (value > 16383) value = 16383;
    // 300 splits into 300 / 128 = 2 and 300 % 128 = 44, giving "02 2C". Both halves are below 128,
    // so DectoHex never refuses them here.
    return DectoHex(value / 128) + QLatin1Char(' ') + DectoHex(value % 128);
}

QString ByteToHex2(std::uint8_t value) {
    return toSysExText(&value, 1);
}

int BinToNum(const QString& digits) {
    // At most 16 digits keeps the value within 65535, which an int holds.
    if (digits.size() > 16)
        refuse("BinToNum", "more than 16 digits in \"" + digits.toStdString() + "\"");
    int value = 0;
    for (const QChar c : digits) {
        if (c != QLatin1Char('0') && c != QLatin1Char('1'))
            refuse("BinToNum", "not a binary digit in \"" + digits.toStdString() + "\"");
        value = value * 2 + (c == QLatin1Char('1') ? 1 : 0);
    }
    return value;
}

QString IntToBin(int value, int width) {
    if (value < 0 || value > 255)
        refuse("IntToBin", "value " + std::to_string(value) + " is not a byte");
    QString digits = QString::number(value, 2);
    // This only pads. A value with more digits than `width` stays whole.
    if (digits.size() < width) digits = QString(width - digits.size(), QLatin1Char('0')) + digits;
    return digits;
}

QString ByteToBin(std::uint8_t value, int width) {
    return IntToBin(value, width);
}

QString aBuildSysex(const std::array<std::uint8_t, 378>& aBuffer) {
    return toSysExText(aBuffer.data(), aBuffer.size());
}

}  // namespace veltrana
