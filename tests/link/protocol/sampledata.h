#pragma once
// Messages to test and measure the protocol code on.

#include "link/protocol/presetdump.h"
#include "link/protocol/screendump.h"

namespace veltrana::testdata {

// A preset dump whose byte i (1..376) is i mod 128, so that each field reads a value that
// names its own position; F0 first, F7 last.
inline Bytes patternDump() {
    Bytes bytes(PresetDump::kSize);
    for (int i = 1; i < PresetDump::kSize - 1; ++i) bytes[i] = std::uint8_t(i % 128);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

// A screen reply with header and F7 and every pixel dark.
inline Bytes darkScreen() {
    Bytes bytes(ScreenDump::kSize, 0);
    const std::uint8_t header[] = {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x76};
    std::copy(std::begin(header), std::end(header), bytes.begin());
    bytes.back() = 0xF7;
    return bytes;
}

}  // namespace veltrana::testdata
