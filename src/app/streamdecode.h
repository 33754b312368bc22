#pragma once
// Decoding of the device's level and analyser streams as they arrive from the MIDI host.

#include "link/protocol/replies.h"

#include <QString>

#include <array>
#include <cstdint>

namespace veltrana {

constexpr int kRtaBands = RtaStream::kBands;
// The range of the analyser's bars.
constexpr int kRtaBarMax = 61;

struct StreamFrame {
    enum class Kind { Other, Level, Rta };
    Kind kind = Kind::Other;
    int left = 0;   // Level: the two levels as sent, 0..16383 (the VU meter clamps its bars)
    int right = 0;
    std::array<std::uint8_t, kRtaBands> bands{};  // Rta: 0..kRtaBarMax each
};

// One received SysEx text ("F0 00 20 32 ... F7 "): a level frame (function byte 26, at least
// 12 bytes) or an analyser frame (function byte 29, exactly 73 bytes) of the device's maker and
// model, read by the protocol's stream parsers. Analyser values beyond the bars' range are clamped to it; levels stay as
// sent, since the VU meter shows the true level beside its clamped bar. A text that is not hex
// byte pairs is no frame.
StreamFrame decodeStreamFrame(const QString& text);

}  // namespace veltrana
