// Arbitrary bytes as a preset file for "Load  Preset". Besides crashes it checks what must
// hold for any file: a file passes the check only as one 378-byte SysEx of the device's
// maker, and what the load makes of it (patched for its memory) is a well-formed SysEx whose
// list entries read back. The first byte picks whether the rest is taken as it stands or
// fitted into 378 bytes, so that most runs reach the checks past the size.

#include <cstdint>

#include "fuzzsupport.h"
#include "link/protocol/messages.h"
#include "presets/presetlogic.h"

using namespace veltrana;
using namespace veltrana::presets;

namespace {

// The input in a 378-byte frame: F0, the maker's ID when asked for, the input cycled, F7.
QByteArray fitted(std::uint8_t how, const std::uint8_t* data, std::size_t size) {
    QByteArray file(kDumpSize, '\0');
    for (int i = 1; size && i < kDumpSize - 1; ++i) {
        const std::uint8_t b = data[std::size_t(i - 1) % size];
        file[i] = char((how & 0x02) ? b : b & 0x7F);
    }
    file[0] = char(sysex::kStart);
    file[kDumpSize - 1] = char(sysex::kEnd);
    if (how & 0x04)
        for (int i = 0; i < 3; ++i) file[1 + i] = char(sysex::kManufacturer[i]);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t how = data[0];
    ++data;
    --size;
    const QByteArray file = (how & 0x01)
                                ? QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))
                                : fitted(how, data, size);

    const PresetFileCheck check = checkPresetFile(file);
    if (file.size() != kDumpSize) REQUIRE(check == PresetFileCheck::WrongSize);
    if (check != PresetFileCheck::Ok) return 0;

    const Bytes bytes(file.begin(), file.end());
    REQUIRE(isWellFormedSysEx(bytes));
    for (int i = 0; i < 3; ++i) REQUIRE(bytes[1 + i] == sysex::kManufacturer[i]);
    const int slot = how % kSlots;
    const Bytes loaded = patchForLoad(bytes, how & 0x0F, slot);
    REQUIRE(isWellFormedSysEx(loaded));
    REQUIRE(!dumpProtected(loaded));
    REQUIRE(fromSysExText(toSysExText(loaded)) == loaded);

    for (PresetList list : {PresetList::Recall, PresetList::Store, PresetList::Files}) {
        const QString entry = PresetListEntry(list, slot, loaded);
        REQUIRE(entry.startsWith(QStringLiteral("%1:").arg(slot, 2, 10, QLatin1Char('0'))));
        (void)proposedFileName(entry);
    }
    REQUIRE(dumpName(loaded).size() == kNameLength);
    return 0;
}
