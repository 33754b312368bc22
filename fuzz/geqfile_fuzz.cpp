// Arbitrary bytes as a .geq settings file. Besides crashes it checks what must hold for any
// file: a file read holds 64 codes in 0..60 and writes back to a text that reads the same,
// and a refused file says why.

#include <cstdint>

#include "editors/eq/geqsettings.h"
#include "fuzzsupport.h"

using namespace veltrana;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const GeqFileContents contents = parseGeqFile(text);
    if (!contents.codes) {
        REQUIRE(!contents.error.isEmpty());
        return 0;
    }
    for (int code : *contents.codes) REQUIRE(code >= 0 && code <= kGeqMaxCode);
    const GeqFileContents again = parseGeqFile(geqFileText(*contents.codes));
    REQUIRE(again.codes == contents.codes);
    return 0;
}
