// Arbitrary bytes as a REW filter export. Besides crashes it checks what must hold for any
// text: a translation has ten rows whose indices every table and the device can take, a
// refusal for its filters names them, and the single lookups stay inside their tables. A
// UTF-8 byte-order mark put before a file without one changes neither its lines nor the check
// of its first bytes.

#include <cstdint>

#include "editors/eq/eqfileread.h"
#include "editors/eq/rewimport.h"
#include "fuzzsupport.h"
#include "tables/valuetables.h"

using namespace veltrana;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = rewLines(bytes);
    if (!bytes.startsWith(kUtf8ByteOrderMark)) {
        const QByteArray marked = kUtf8ByteOrderMark.toByteArray() + bytes;
        REQUIRE(rewLines(marked) == lines);
        REQUIRE(beginsAsRewExport(marked) == beginsAsRewExport(bytes));
    }
    (void)rewViewText(lines);

    const RewTranslation t = parseRewText(lines);
    switch (t.result) {
        case RewTranslation::Result::Translated:
            REQUIRE(t.rows.size() == std::size_t(kRewFilters));
            for (const RewRow& r : t.rows) {
                REQUIRE(r.fq >= 0 && r.fq < FreqTable().size());
                REQUIRE(r.bw >= 0 && r.bw < rewBandwidthNames().size());
                REQUIRE(r.ga >= 0 && r.ga <= kRewMaxGainRow);
                if (!r.ticked) continue;
                REQUIRE(!rewFrequencyText(r.fq).isEmpty());
                REQUIRE(!rewBandwidthText(r.bw).isEmpty());
                REQUIRE(!rewGainText(r.ga).isEmpty());
            }
            break;
        case RewTranslation::Result::BadFilters:
            REQUIRE(!t.problems.isEmpty());
            break;
        case RewTranslation::Result::NotFbq2496:
        case RewTranslation::Result::TooShort:
            break;
    }

    // Each line's fields through the single lookups, as the translation would take them.
    for (const QString& line : lines) {
        const RewFilterLine f = splitRewFilterLine(line);
        const int fq = getclosestfc(f.frequency);
        REQUIRE(fq >= -1 && fq < FreqTable().size());
        const int bw = getBWentry(f.width);
        REQUIRE(bw >= -1 && bw < rewBandwidthNames().size());
        const int ga = getGAentry(f.gain);
        REQUIRE(ga >= -1 && ga < kRewSearchedGainRows);
        (void)rewNumber(line);
        (void)getclosestfc(line);
        (void)getGAentry(line);
    }
    return 0;
}
