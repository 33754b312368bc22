// Arbitrary bytes as a .geq settings file. Besides crashes it checks what must hold for any
// file: a file read gives as many codes as it has items, 64 at the most, each in 0..60; each of
// those items holds a digit (an item without a number never reads as a code), and a whole
// file's codes write back to a text that reads the same; a refused file says why. Every item's
// number is whole, or NaN when out of reach. A UTF-8 byte-order mark put before a file without
// one changes nothing.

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
    if (!text.startsWith(kUtf8ByteOrderMark)) {
        const GeqFileContents marked = parseGeqFile(kUtf8ByteOrderMark.toByteArray() + text);
        REQUIRE(marked.codes == contents.codes && marked.count == contents.count &&
                marked.error == contents.error);
    }
    if (!contents.codes) {
        REQUIRE(!contents.error.isEmpty());
        return 0;
    }
    REQUIRE(contents.count == std::min(int(items.size()), kGeqFileCodes));
    for (int k = 0; k < contents.count; ++k) {
        const QByteArrayView item = items[k];
        REQUIRE(std::any_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; }));
        REQUIRE((*contents.codes)[k] >= 0 && (*contents.codes)[k] <= kGeqMaxCode);
    }
    if (contents.count == kGeqFileCodes) {
        const GeqFileContents again = parseGeqFile(geqFileText(*contents.codes));
        REQUIRE(again.codes == contents.codes && again.count == kGeqFileCodes);
    }
    return 0;
}
