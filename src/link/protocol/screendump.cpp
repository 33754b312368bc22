/*
 * Turns the 3688-byte screen reply into pixels. parse checks only the length and the F0/F7
 * framing, then copies the whole message. pixel, bits and rows all read that copy through one
 * layout: a 7-byte header, then 46 bytes of seven pixels for each row. DEQScreenMakeBin uses the
 * all-zero dark() screen when parse refuses.
 */
#include "screendump.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace veltrana {

std::optional<ScreenDump> ScreenDump::parse(const std::uint8_t* data, std::size_t size) {
    if (size != std::size_t(kSize) || !isFramedSysEx(data, size)) return std::nullopt;
    ScreenDump screen;
    std::copy(data, data + kSize, screen.bytes_.begin());
    return screen;
}

ScreenDump ScreenDump::dark() {
    return ScreenDump();
}

bool ScreenDump::pixel(int row, int column) const {
    if (row < 0 || row >= ScreenBits::kRows || column < 0 || column >= ScreenBits::kColumns)
        throw std::out_of_range("ScreenDump: no pixel " + std::to_string(column) + " in row " +
                                std::to_string(row));
    const std::uint8_t group = bytes_[kHeaderSize + kBytesPerRow * row + column / kPixelsPerByte];
    // Column 9 lies in byte 9 / 7 = 1 of its row, at bit 6 - 9 % 7 = 4.
    return (group >> (6 - column % kPixelsPerByte)) & 1;
}

ScreenBits ScreenDump::bits() const {
    ScreenBits screen;
    auto out = screen.lit.begin();
    const std::uint8_t* group = bytes_.data() + kHeaderSize;
    // 80 rows of 46 bytes, seven bits each, give exactly 80 * 322 outputs, so `lit` is filled with
    // no spare bits.
    for (int n = 0; n < ScreenBits::kRows * kBytesPerRow; ++n, ++group)
        for (int bit = 6; bit >= 0; --bit) *out++ = (*group >> bit) & 1;
    return screen;
}

QStringList ScreenDump::rows() const {
    const ScreenBits screen = bits();
    QStringList rows;
    rows.reserve(ScreenBits::kRows);
    for (int r = 0; r < ScreenBits::kRows; ++r) {
        QString row(ScreenBits::kColumns, QLatin1Char('0'));
        QChar* chars = row.data();
        const std::uint8_t* lit = screen.lit.data() + r * ScreenBits::kColumns;
        for (int c = 0; c < ScreenBits::kColumns; ++c)
            if (lit[c]) chars[c] = QLatin1Char('1');
        rows.append(row);
    }
    return rows;
}

QStringList DEQScreenMakeBin(const Bytes& bytes) {
    // dark() holds only zeros, so a refused reply gives 80 rows of 322 "0".
    return ScreenDump::parse(bytes).value_or(ScreenDump::dark()).rows();
}

}  // namespace veltrana
