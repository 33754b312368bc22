#pragma once
// Where a one-parameter write lands in the settings dump: (module, offset) -> dump byte(s).

#include <optional>

namespace veltrana::emulator {

struct DumpAddress {
    enum class Kind {
        Value,        // the value itself: one byte, or high then low 7 bits for width 2
        ChannelMode,  // module 11 offset 1: 2 leaves stereo link (byte 0), 0 leaves dual mono (1)
    };
    int byte;   // first dump byte
    int width;  // 1 or 2 bytes
    Kind kind = Kind::Value;
};

// The dump byte(s) a write to (module, offset) changes; nothing for writes the dump does not
// keep (display pages, stream and run switches, relays, pink-noise gain, contrast, analyser and
// meter options) and for addresses no parameter has.
std::optional<DumpAddress> dumpAddress(int module, int offset);

}  // namespace veltrana::emulator
