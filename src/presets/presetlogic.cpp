/*
 * Pure helpers for the memory window: checks and reads fields of dumps, builds list entries and
 * file names, filters preset names, checks files before loading, and patches a dump's device ID,
 * slot, protect flag and name before it is sent.
 */
#include "presetlogic.h"

#include "link/protocol/messages.h"

namespace veltrana::presets {

namespace {
// Appended to the allowed set but always dropped by filterPresetName.
constexpr QChar kBackspace(8);

// Pads to at least two digits: 7 gives "07", 65 gives "65".
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Sets a one-byte field of a dump as a byte, whatever the value.
void put(Bytes& dump, Param param, int value, int band = 0) {
    // `band` picks the field's index, used here as the character position of the name.
    dump[dumpSpot(param, Side::Left, band)->position] = std::uint8_t(value);
}
}  // namespace

QString presetNameChars() {
    return QStringLiteral(" 01234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ+-\\*/_<>()[]#") + kBackspace;
}

// A buffer of the wrong size or with a zero first byte counts as no dump from the slot.
bool dumpReceived(const Bytes& dump) { return dump.size() == kDumpSize && dump[0] != 0; }

bool dumpProtected(const Bytes& dump) {
    // A dump that was not received is never reported as protected.
    return dumpReceived(dump) && dumpValue(dump, Param::ProtectFlag) == kProtectedFlag;
}

QString dumpName(const Bytes& dump) {
    QString name;
    // A wrong-sized dump gives an empty name; otherwise all kNameLength characters are read.
    if (dump.size() != kDumpSize) return name;
    for (int i = 0; i < kNameLength; ++i)
        name += QChar(char16_t(dumpValue(dump, Param::PresetNameChar, Side::Left, i)));
    return name;
}

QString PresetListEntry(PresetList list, int slot, const Bytes& dump) {
    // Slot 0 gets a fixed label whatever its dump holds.
    if (slot == 0)
        return list == PresetList::Files ? QStringLiteral("00: ACTUAL SETTINGS")
                                         : QStringLiteral("00:*INITIAL DATA");
    if (!dumpReceived(dump)) return twoDigits(slot) + QStringLiteral(": --EMPTY--");
    // For example, protected slot 5 named LIVE gives "05:*LIVE" followed by the rest of its name
    // field.
    return twoDigits(slot) + QLatin1Char(':') + QLatin1Char(dumpProtected(dump) ? '*' : ' ') +
           dumpName(dump);
}

QString PadRight(const QString& myVar, int myLen, QChar myChr) {
    // Pads, then cuts: ("AB", 4, '.') gives "AB..", and ("ABCDEF", 4, ' ') gives "ABCD".
    return (myVar + QString(myLen, myChr)).left(myLen);
}

QString FileNameValid(const QString& sFileName) {
    static const QString forbidden = QStringLiteral(":\\/?*<>|\"");
    QString result;
    for (QChar c : sFileName)
        if (!forbidden.contains(c) && c.category() != QChar::Other_Control) result += c;
    return result;
}

QString proposedFileName(const QString& entry) {
    // mid(4) drops the "nn:" prefix and the marker, so "05:*LIVE   " becomes "LIVE.bin".
    return FileNameValid(entry.mid(4)).trimmed() + QStringLiteral(".bin");
}

QString filterPresetName(const QString& text) {
    static const QString allowed = presetNameChars();
    QString result;
    for (QChar c : text) {
        // Shifts ASCII lowercase to uppercase: 'a' (97) becomes 'A' (65).
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
        if (c != kBackspace && allowed.contains(c)) result += c;
    }
    return result.left(kNameLength);
}

QValidator::State PresetNameValidator::validate(QString& input, int& pos) const {
    const QString filtered = filterPresetName(input);
    if (filtered != input) {
        // Keep the cursor behind the characters that survived in front of it.
        pos = int(filterPresetName(input.left(pos)).size());
        input = filtered;
    }
    // The input is rewritten to its filtered form, so it is never rejected.
    return Acceptable;
}

PresetFileCheck checkPresetFile(const QByteArray& data) {
    // The checks run in order: size, start and end bytes, the three manufacturer bytes, and then
    // every inner byte must be a 7-bit data byte.
    if (data.size() != kDumpSize) return PresetFileCheck::WrongSize;
    const auto byteAt = [&data](int i) { return std::uint8_t(data[i]); };
    if (byteAt(0) != sysex::kStart || byteAt(kDumpSize - 1) != sysex::kEnd)
        return PresetFileCheck::NotSysEx;
    // Another maker's SysEx of the same length is no dump of this device.
    for (int i = 0; i < 3; ++i)
        if (byteAt(1 + i) != sysex::kManufacturer[i]) return PresetFileCheck::NotSysEx;
    for (int i = 1; i < kDumpSize - 1; ++i)
        if (byteAt(i) >= 0x80) return PresetFileCheck::NotSysEx;
    return PresetFileCheck::Ok;
}

static Bytes patchTarget(Bytes dump, int deviceId, int slot, int protectFlag) {
    put(dump, Param::DeviceId, deviceId);
    put(dump, Param::PresetNumber, slot);
    put(dump, Param::ProtectFlag, protectFlag);
    return dump;
}

Bytes patchForStore(Bytes dump, int deviceId, int slot, const QString& name, bool writeProtect) {
    dump = patchTarget(std::move(dump), deviceId, slot,
                       writeProtect ? kProtectedFlag : kUnprotectedFlag);
    const QString padded = PadRight(name.trimmed(), kNameLength, QLatin1Char(' '));
    // Each name character is written as its code, which put truncates to one byte.
    for (int i = 0; i < kNameLength; ++i) put(dump, Param::PresetNameChar, padded[i].unicode(), i);
    return dump;
}

Bytes patchForLoad(Bytes dump, int deviceId, int slot) {
    // A loaded file is always written as unprotected.
    return patchTarget(std::move(dump), deviceId, slot, kUnprotectedFlag);
}

QString cacheFileName(int slot) {
    // Slot 3 gives "AutoBackup03.bin", and the copy made from it is named "Preset_03.bin".
    return QStringLiteral("AutoBackup") + twoDigits(slot) + QStringLiteral(".bin");
}

QString presetCopyName(int slot) {
    return QStringLiteral("Preset_") + twoDigits(slot) + QStringLiteral(".bin");
}

}  // namespace veltrana::presets
