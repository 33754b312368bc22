/*
 * Converts bytes to spaced hex text and back, and checks SysEx framing. The two text functions
 * undo each other except for the trailing blank and the case of the digits. The two framing checks
 * differ only in whether the bytes between F0 and F7 are examined.
 */
#include "sysextext.h"

namespace veltrana {

QString toSysExText(const std::uint8_t* data, std::size_t size, bool trailingBlank) {
    static const char digits[] = "0123456789ABCDEF";
    if (size == 0) return QString();
    // Every byte takes three characters (two digits and a blank); the last blank is dropped
    // unless asked for.
    QString text(qsizetype(size * 3 - (trailingBlank ? 0 : 1)), QLatin1Char(' '));
    // out steps three characters for each byte, so the last two digits still fit when the trailing
    // blank was left out of the length.
    QChar* out = text.data();
    for (std::size_t i = 0; i < size; ++i, out += 3) {
        out[0] = QLatin1Char(digits[data[i] >> 4]);
        out[1] = QLatin1Char(digits[data[i] & 15]);
    }
    return text;
}

static int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

std::optional<Bytes> fromSysExText(const QString& text) {
    int n = int(text.size());
    // Only one blank is dropped: "0A  " keeps 3 characters and then fails the length test.
    if (n > 0 && text[n - 1] == QLatin1Char(' ')) --n;  // a received text's trailing blank
    // k bytes take 3k - 1 characters: "0A F7" is 5, and (5 + 1) % 3 is 0.
    if (n < 2 || (n + 1) % 3 != 0) return std::nullopt;
    Bytes bytes;
    bytes.reserve((n + 1) / 3);
    for (int i = 0; i < n; i += 3) {
        const int hi = hexDigit(text[i]);
        const int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // Every pair except the last must be followed by exactly one blank.
        if (i + 2 < n && text[i + 2] != QLatin1Char(' ')) return std::nullopt;
        bytes.push_back(std::uint8_t(hi * 16 + lo));
    }
    return bytes;
}

bool isFramedSysEx(const std::uint8_t* data, std::size_t size) {
    return size >= 2 && data[0] == 0xF0 && data[size - 1] == 0xF7;
}

bool isWellFormedSysEx(const std::uint8_t* data, std::size_t size) {
    if (!isFramedSysEx(data, size)) return false;
    // F0 and F7 are skipped here because both are at or above 80 hex.
    for (std::size_t i = 1; i + 1 < size; ++i)
        if (data[i] >= 0x80) return false;
    return true;
}

}  // namespace veltrana
