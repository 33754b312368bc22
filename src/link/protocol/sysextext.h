#pragma once
// SysExText: a MIDI message as text, each byte two upper-case hex digits, single blanks.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace veltrana {

using Bytes = std::vector<std::uint8_t>;

// "F0 00 20 32 ... F7"; with `trailingBlank` every byte is followed by a blank, as texts
// received from the MIDI host are.
QString toSysExText(const std::uint8_t* data, std::size_t size, bool trailingBlank = false);
inline QString toSysExText(const Bytes& bytes, bool trailingBlank = false) {
    return toSysExText(bytes.data(), bytes.size(), trailingBlank);
}

// Parses hex pairs separated by single blanks; one trailing blank is accepted, and lower-case
// digits too. std::nullopt for anything else (odd digits, other separators, empty text).
std::optional<Bytes> fromSysExText(const QString& text);

// F0 first and F7 last (the bytes between are not looked at); at least 2 bytes.
bool isFramedSysEx(const std::uint8_t* data, std::size_t size);

// A well-formed SysEx: F0 first, F7 last, every byte between below 80 hex, at least 2 bytes.
bool isWellFormedSysEx(const std::uint8_t* data, std::size_t size);
inline bool isWellFormedSysEx(const Bytes& bytes) {
    return isWellFormedSysEx(bytes.data(), bytes.size());
}

}  // namespace veltrana
