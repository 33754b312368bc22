#pragma once
// The device's short replies and its two streams, read from whole received SysEx messages.
// Each parser looks only at the bytes it was given and answers std::nullopt for a message of
// the wrong length or kind, or of another maker than the device's (00 20 32); the stream
// parsers also for another model than the device's (12 at byte 5).

#include <QString>
#include <array>
#include <optional>

#include "link/protocol/sysextext.h"

namespace veltrana {

// The answer to IdentifyRequest: exactly 22 bytes, F0 and the maker's bytes first, F7 last;
// byte 4 the device's ID, bytes 7..20 its identity as 14 ASCII characters. Bytes 5 and 6 are
// not examined.
struct IdentifyReply {
    static constexpr int kSize = 22;
    int deviceId = 0;
    QString identity;

    static std::optional<IdentifyReply> parse(const std::uint8_t* data, std::size_t size);
    static std::optional<IdentifyReply> parse(const Bytes& bytes) {
        return parse(bytes.data(), bytes.size());
    }
};

// A level frame: F0, the maker's bytes and the model first, function byte 26 at byte 6 and at
// least 12 bytes; left level from bytes 8 and 9, right from 10 and 11 (high * 128 + low), all
// four below 80 hex. Further bytes are not read.
struct LevelStream {
    static constexpr int kMinSize = 12;
    int left = 0;
    int right = 0;

    static std::optional<LevelStream> parse(const std::uint8_t* data, std::size_t size);
    static std::optional<LevelStream> parse(const Bytes& bytes) {
        return parse(bytes.data(), bytes.size());
    }
};

// An analyser frame: exactly 73 bytes, F0, the maker's bytes and the model first, function
// byte 29 at byte 6, F7 last; band i (0..60, 20 Hz to 20 kHz) at byte 8 + i.
struct RtaStream {
    static constexpr int kSize = 73;
    static constexpr int kBands = 61;
    std::array<int, kBands> bands{};

    static std::optional<RtaStream> parse(const std::uint8_t* data, std::size_t size);
    static std::optional<RtaStream> parse(const Bytes& bytes) {
        return parse(bytes.data(), bytes.size());
    }
};

// What a received SysEx is to a request that waits for its reply.
enum class ReceivedKind {
    Foreign,        // not F0 00 20 32: another maker's message, never a reply
    StreamFrame,    // the device's level or analyser frame (function byte 26 or 29), never a reply
    IdentifyReply,  // 22 bytes from the device, F7 last: the answer to an identify request
    Other,          // anything else from the device (a dump, a screen, something cut)
};
// Looks at the first seven bytes, the length and the last byte only.
ReceivedKind classifyReceived(const std::uint8_t* data, std::size_t size);
inline ReceivedKind classifyReceived(const Bytes& bytes) {
    return classifyReceived(bytes.data(), bytes.size());
}

}  // namespace veltrana
