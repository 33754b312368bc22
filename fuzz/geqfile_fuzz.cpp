// Arbitrary bytes as a .geq settings file. Besides crashes it checks what must hold for any
// file: a file read holds 64 codes in 0..60, each of its first 64 items holds a digit (an
// item without a number never reads as a code), and the codes write back to a text that reads
// the same; a refused file says why. Every item's number is whole, or NaN when out of reach.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "editors/eq/eqfileread.h"
#include "editors/eq/geqsettings.h"
#include "fuzzsupport.h"

using namespace veltrana;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArrayView> items = eqFileItems(text);
    for (QByteArrayView item : items) {
        const std::optional<double> number = eqItemNumber(item);
        if (number) REQUIRE(std::isnan(*number) || *number == std::nearbyint(*number));
    }

    const GeqFileContents contents = parseGeqFile(text);
    if (!contents.codes) {
        REQUIRE(!contents.error.isEmpty());
        return 0;
    }
    REQUIRE(items.size() >= kGeqFileCodes);
    for (int k = 0; k < kGeqFileCodes; ++k) {
        const QByteArrayView item = items[k];
        REQUIRE(std::any_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; }));
    }
    for (int code : *contents.codes) REQUIRE(code >= 0 && code <= kGeqMaxCode);
    const GeqFileContents again = parseGeqFile(geqFileText(*contents.codes));
    REQUIRE(again.codes == contents.codes);
    return 0;
}
