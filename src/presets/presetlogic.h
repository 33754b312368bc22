#pragma once
// The preset memory's logic that needs no window: list entry texts, the name filter, file
// names, the preset file check and the patches applied to a dump before it is sent.

#include "link/protocol/presetdump.h"
#include "link/protocol/sysextext.h"

#include <QString>
#include <QValidator>

namespace veltrana::presets {

constexpr int kSlots = 65;  // 0 = current settings, 1..64 stored presets
constexpr int kDumpSize = PresetDump::kSize;
constexpr int kNameLength = PresetDump::kNameLength;

// What a store patches in the dump: the device ID and preset number of its header, the name
// (one parameter per character) and the protect flag.
inline constexpr Param kStorePatched[] = {Param::DeviceId, Param::PresetNumber,
                                          Param::PresetNameChar, Param::ProtectFlag};

// The characters the preset name box accepts, as shown in its tooltip (the last one is the
// backspace key).
QString presetNameChars();

// True when a read gave a dump (a failed read is all zeros).
bool dumpReceived(const Bytes& dump);
bool dumpProtected(const Bytes& dump);
// The 16 name characters of a dump, one character per byte, trailing blanks kept.
QString dumpName(const Bytes& dump);

// The three lists of the memory window. Slot 00 has a fixed entry in each.
enum class PresetList { Recall, Store, Files };
// "07:*NAME OF PRESET  " for a slot that gave a dump, "07: --EMPTY--" for one that did not.
QString PresetListEntry(PresetList list, int slot, const Bytes& dump);

// myVar padded on the right with myChr, or cut, to exactly myLen characters.
QString PadRight(const QString& myVar, int myLen, QChar myChr);
// Removes the characters a file name cannot hold (: \ / ? * < > | ") and control characters.
QString FileNameValid(const QString& sFileName);
// The file name proposed when a list entry is saved: its name part made valid, trimmed, ".bin".
QString proposedFileName(const QString& entry);

// The name filter: a to z become capitals, every character outside presetNameChars (and the
// backspace itself) is dropped, and at most 16 characters are kept.
QString filterPresetName(const QString& text);

// Applies the name filter to everything that reaches the name box: typing, pasting, dropping.
class PresetNameValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

enum class PresetFileCheck { Ok, WrongSize, NotSysEx };
// A preset file is exactly 378 bytes, F0 first, F7 last, the device maker's ID 00 20 32 in
// bytes 1..3 and every byte between below 80 hex.
PresetFileCheck checkPresetFile(const QByteArray& data);

// A dump made ready to go to memory `slot`: the device ID, the slot as its preset number and
// the protect flag. The store also gives the name, trimmed and padded to 16 characters.
Bytes patchForStore(Bytes dump, int deviceId, int slot, const QString& name, bool writeProtect);
Bytes patchForLoad(Bytes dump, int deviceId, int slot);

// File names of the cache and of the copies "Save all Presets" writes.
QString cacheFileName(int slot);
QString presetCopyName(int slot);

}  // namespace veltrana::presets
