/*
 * Turns one SysEx text into a StreamFrame by trying the level parser first, then the analyser
 * parser; text that does not convert, or a frame neither parser accepts, comes back as
 * Kind::Other.
 */
#include "app/streamdecode.h"

#include "link/protocol/sysextext.h"

#include <algorithm>

namespace veltrana {

StreamFrame decodeStreamFrame(const QString& text) {
    StreamFrame frame;
    const auto bytes = fromSysExText(text);
    if (!bytes) return frame;
    if (const auto level = LevelStream::parse(*bytes)) {
        frame.kind = StreamFrame::Kind::Level;
        frame.left = level->left;
        frame.right = level->right;
    } else if (const auto rta = RtaStream::parse(*bytes)) {
        frame.kind = StreamFrame::Kind::Rta;
        for (int i = 0; i < kRtaBands; ++i)
            frame.bands[i] = static_cast<std::uint8_t>(std::clamp(rta->bands[i], 0, kRtaBarMax));
    }
    return frame;
}

}  // namespace veltrana
