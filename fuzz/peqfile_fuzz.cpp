// Arbitrary bytes as a .peq settings file. Besides crashes it checks what must hold for any
// file: a file read holds at least one record, every record names a band and values the
// device can hold, and the records written back as a file read the same; a refused file
// says why.

#include <cstdint>

#include "editors/eq/peqfile.h"
#include "editors/eq/peqwrite.h"
#include "fuzzsupport.h"

using namespace veltrana;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const PeqFileContents contents = parsePeqFile(text);
    if (!contents.records) {
        REQUIRE(!contents.error.isEmpty());
        return 0;
    }
    REQUIRE(!contents.records->empty());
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
