#pragma once
// The graphic equaliser without its window: gain texts, band captions and the .geq settings
// file (64 codes: left bands 0..30, right bands 0..30, left gain, right gain).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "link/protocol/parameters.h"

namespace veltrana {

constexpr int kGeqBands = paramRow(Param::GeqBand).bands;
constexpr int kGeqMaxCode = paramRow(Param::GeqBand).max;  // -15 dB; code 0 is +15 dB
constexpr int kGeqNeutralCode = 30;  // 0 dB
constexpr int kGeqFileCodes = 2 * kGeqBands + 2;

// The codes of a .geq file, in file order.
using GeqCodes = std::array<int, kGeqFileCodes>;
// Positions in GeqCodes.
constexpr int geqLeftBand(int band) {
    return band;
}
constexpr int geqRightBand(int band) {
    return kGeqBands + band;
}
constexpr int geqGain(int channel) {
    return 2 * kGeqBands + channel;
}

// Gain text of a code without unit: "+15", "+14.5", .., "0", .., "-15", with the decimal
// separator of the default QLocale.
QString buildGEQstr(int code);
// Tooltip of a value label: the gain text and " db".
QString geqValueTooltip(const QString& gainText);
// "L: +1.5 dB" / "R: +1.5 dB": the last value changed on a channel (0 left, 1 right).
QString geqLastValueText(int channel, const QString& gainText);

// The 31 band captions, "20" .. "20K".
const QStringList& geqFrequencyCaptions();
// Tooltip of a band caption: "20" for the first band, else the caption and " hz".
QString geqFrequencyTooltip(int band);

// The file text: one line `"code"` CR LF per code.
QByteArray geqFileText(const GeqCodes& codes);

// A file read back: the codes of its first `count` items (at most 64, in file order), or why
// the file is refused.
struct GeqFileContents {
    std::optional<GeqCodes> codes;
    int count = 0;
    QString error;
};
// Reads a whole file before anything is applied. A UTF-8 byte-order mark at its start is
// skipped, items are separated by commas and line ends, blanks and the quotes around an item
// are dropped (eqFileItems), and each of the first 64 items is read as its leading number
// rounded to the nearest whole, halves to even (eqItemCode: "12.5" is 12, "13.5" is 14,
// "30.0" is 30, "12dB" is 12). The file is refused whole when one of them does not begin with
// a number ("hello", "") or its number is outside 0..60 ("-1", "60.6", "61"). A file of fewer
// than 64 items gives the codes it holds (an empty one none); items after the 64th are ignored.
GeqFileContents parseGeqFile(const QByteArray& text);

// Writes the file through a temporary file that replaces `path` only when all went well.
// Returns an empty text on success, else the reason.
QString saveGeqFile(const QString& path, const GeqCodes& codes);

}  // namespace veltrana
