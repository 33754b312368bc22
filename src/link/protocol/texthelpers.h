#pragma once
// The small hexadecimal and binary text helpers shared by the device link and the editors.
//
// Every helper refuses input it cannot represent with std::invalid_argument; none of them
// clamps silently except decto7bit, whose clamp at 16383 is part of its contract.

#include <QString>
#include <array>
#include <cstdint>

namespace veltrana {

// Upper-case hexadecimal of `value`, with a "0" put in front of a single digit ("05", "7F");
// longer texts stay as they are ("100"). `value` is a 16-bit integer: 0..32767, negative or
// larger values are refused.
QString DectoHex(int value);

// A 14-bit value as its high and low 7 bits, "HH LL" (DectoHex of each, one blank between):
// values above 16383 become 16383 ("7F 7F"); 5 gives "00 05". Negative values are refused.
QString decto7bit(int value);

// The byte as exactly two upper-case hexadecimal digits ("0A", "F7").
QString ByteToHex2(std::uint8_t value);

// Binary digits, most significant first, to their value ("1101" gives 13, "" gives 0).
// Refuses any character other than "0" and "1" and texts of more than 16 digits.
int BinToNum(const QString& digits);

// The binary digits of `value` (taken as a byte: 0..255, anything else is refused), most
// significant first, without leading zeros ("0" for 0), padded on the left with "0" to
// `width`. A value with more digits than `width` keeps all its digits: the text is then
// longer than `width` and nothing is cut (IntToBin(9, 3) is "1001").
QString IntToBin(int value, int width);

// IntToBin for a byte.
QString ByteToBin(std::uint8_t value, int width);

// A whole preset dump as a SysExText for sending: 378 two-digit fields, single blanks, no
// trailing blank.
QString aBuildSysex(const std::array<std::uint8_t, 378>& aBuffer);

}  // namespace veltrana
