// Arbitrary bytes as a .peq settings file. Besides crashes it checks what must hold for any
// file: a file read holds at least one record and no more than the file's 20, every record
// names a band and values the device can hold, every item of a record read holds a digit (an
// item without a number never reads as a value), and the records written back as a file read
// the same; a refused file says why. A UTF-8 byte-order mark put before a file without one
// changes nothing.

#include <algorithm>
#include <cstdint>

#include "editors/eq/eqfileread.h"
#include "editors/eq/peqfile.h"
#include "editors/eq/peqwrite.h"
#include "fuzzsupport.h"

using namespace veltrana;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const PeqFileContents contents = parsePeqFile(text);
    if (!text.startsWith(kUtf8ByteOrderMark)) {
        const PeqFileContents marked = parsePeqFile(kUtf8ByteOrderMark.toByteArray() + text);
        REQUIRE(marked.error == contents.error && marked.skipped == contents.skipped &&
                bool(marked.records) == bool(contents.records));
    }
    if (!contents.records) {
        REQUIRE(!contents.error.isEmpty());
        return 0;
    }
    REQUIRE(!contents.records->empty());
    REQUIRE(contents.records->size() <= std::size_t(kPeqFileRecords));
    const QList<QByteArrayView> items = eqFileItems(text);
    for (qsizetype at = 0; at + 5 < items.size(); at += 6) {
        if (items[at] != "L" && items[at] != "R") continue;
        for (qsizetype k = at + 1; k < at + 6; ++k)
            REQUIRE(std::any_of(items[k].begin(), items[k].end(),
                                [](char c) { return c >= '0' && c <= '9'; }));
    }
    QList<PeqFileLine> lines;
    for (const PeqRecord& r : *contents.records) {
        REQUIRE(peqBandValid(r.band, r.values));
        lines.append({r.side, r.band + 1, QString::number(r.values.mode),
                      QString::number(r.values.frequency), QString::number(r.values.bandwidth),
                      QString::number(r.values.gain)});
    }
    const PeqFileContents again = parsePeqFile(peqFileText(lines));
    REQUIRE(again.records && again.records->size() == contents.records->size());
    for (std::size_t i = 0; i < again.records->size(); ++i) {
        const PeqRecord &a = (*again.records)[i], &b = (*contents.records)[i];
        REQUIRE(a.side == b.side && a.band == b.band && a.values == b.values);
    }
    return 0;
}
