#pragma once
// The device's short replies and its two streams, read from whole received SysEx messages.
// Each parser looks only at the bytes it was given and answers std::nullopt for a message of
// the wrong length or kind.

#include <QString>
#include <array>
#include <optional>

#include "link/protocol/sysextext.h"

namespace veltrana {

// The answer to IdentifyRequest: exactly 22 bytes, F0 first, F7 last; byte 4 the device's
// ID, bytes 7..20 its identity as 14 ASCII characters. Bytes 1..3, 5 and 6 are not examined.
struct IdentifyReply {
    static constexpr int kSize = 22;
    int deviceId = 0;
    QString identity;

    static std::optional<IdentifyReply> parse(const std::uint8_t* data, std::size_t size);
    static std::optional<IdentifyReply> parse(const Bytes& bytes) {
        return parse(bytes.data(), bytes.size());
    }
};

// A level frame: F0 first, function byte 26 at byte 6 and at least 12 bytes; left level
// from bytes 8 and 9, right from 10 and 11 (high * 128 + low), all four below 80 hex.
// Further bytes are not read.
struct LevelStream {
    static constexpr int kMinSize = 12;
    int left = 0;
    int right = 0;

    static std::optional<LevelStream> parse(const std::uint8_t* data, std::size_t size);
    static std::optional<LevelStream> parse(const Bytes& bytes) {
        return parse(bytes.data(), bytes.size());
    }
};

// An analyser frame: exactly 73 bytes, F0 first, function byte 29 at byte 6, F7 last; band i
// (0..60, 20 Hz to 20 kHz) at byte 8 + i.
struct RtaStream {
    static constexpr int kSize = 73;
    static constexpr int kBands = 61;
    std::array<int, kBands> bands{};

    static std::optional<RtaStream> parse(const std::uint8_t* data, std::size_t size);
    static std::optional<RtaStream> parse(const Bytes& bytes) {
        return parse(bytes.data(), bytes.size());
    }
};

}  // namespace veltrana
