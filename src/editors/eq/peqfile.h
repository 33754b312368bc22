#pragma once
// The parametric equaliser's local settings file (.peq): one line per band,
//   "L","3","1","340","15","24" CR LF
// channel letter, band number 1..10, then mode, frequency index, bandwidth/type index and
// gain index as the band list holds them. Lines 1..10 are the left list, 11..20 the right.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "link/protocol/presetdump.h"

namespace veltrana {

// The records of a file: 10 bands of each channel.
constexpr int kPeqFileRecords = 20;

// One line to write: the list, the band number and the four values as the list shows them
// (a toggled mode stays "00" or "01").
struct PeqFileLine {
    Side side;
    int band;  // 1..10
    QString mode, frequency, bandwidth, gain;
};

QByteArray peqFileText(const QList<PeqFileLine>& lines);

// Writes the file through a temporary file that replaces `path` only when all went well.
// Returns an empty text on success, else the reason.
QString savePeqFile(const QString& path, const QList<PeqFileLine>& lines);

// One record read back, ready to write.
struct PeqRecord {
    Side side;
    int band;  // 0..9
    PeqBand values;
};

struct PeqFileContents {
    std::optional<std::vector<PeqRecord>> records;  // in file order; never empty
    int skipped = 0;  // records whose channel item is neither "L" nor "R"
    QString error;    // why the file is refused
};

// Reads a whole file before anything is applied. A UTF-8 byte-order mark at its start is
// skipped, items are separated by commas and line ends, quotes around an item are dropped,
// and every six items form a record. A file of more than kPeqFileRecords records is refused
// before its items are read. A record whose channel item
// is not exactly "L" or "R" is skipped; every other item is read as the .geq reader reads its
// items (eqItemCode): its leading number rounded to the nearest whole, halves to even. The
// file is refused whole when its last record is cut short, an item has no leading number
// ("", "x"), or a band number lies outside 1..10 or a value outside its range (mode 0..3,
// frequency 0..600, bandwidth/type 0..30, gain 0..105), and when it holds no record to write
// (empty, or every record skipped).
PeqFileContents parsePeqFile(const QByteArray& text);

}  // namespace veltrana
