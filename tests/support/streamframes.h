#pragma once
// Level and analyser frames as the device sends them, for tests that hand them to the
// program at the MIDI host's input.

#include <cstdint>
#include <vector>

#include "link/protocol/messages.h"
#include "link/protocol/replies.h"
#include "link/protocol/sysextext.h"

namespace veltrana::test {

// A level frame (13 bytes): each level, 0..16383, as its high and low 7 bits.
inline Bytes levelFrame(int left, int right) {
    const auto high = [](int v) { return std::uint8_t(v >> 7 & 0x7F); };
    const auto low = [](int v) { return std::uint8_t(v & 0x7F); };
    return {0xF0, 0x00,       0x20,      0x32,        0x00,       0x12, sysex::kLevelStream,
            0x00, high(left), low(left), high(right), low(right), 0xF7};
}

// An analyser frame of `size` bytes (73 is the device's): the band values from the first
// band on (the bands not given 0), then filler up to the closing F7.
inline Bytes rtaFrame(const std::vector<int>& bands, std::size_t size = 73) {
    Bytes b{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, sysex::kRtaStream, 0x00};
    for (int i = 0; i < RtaStream::kBands; ++i)
        b.push_back(std::uint8_t(i < int(bands.size()) ? bands[std::size_t(i)] : 0));
    b.resize(size - 1, 0x00);
    b.push_back(0xF7);
    return b;
}

}  // namespace veltrana::test
