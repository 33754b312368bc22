#pragma once
// Whole MIDI messages out of the pieces a MIDI API hands over.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltrana {

// Joins the pieces of a SysEx into one message. Real-time bytes (F8 to FF) inside a SysEx
// come out on their own; a SysEx cut short by another status byte, or longer than
// kMaxSysEx, is dropped. Other messages pass as the API gave them.
class MidiAssembler {
public:
    static constexpr int kMaxSysEx = 65536;
    std::vector<QByteArray> push(const std::uint8_t* data, std::size_t size);
    // Drops a SysEx begun: the pieces that would have followed were lost.
    void reset();

private:
    QByteArray partial_;
    bool inSysEx_ = false;
    bool overflow_ = false;
};

}  // namespace veltrana
