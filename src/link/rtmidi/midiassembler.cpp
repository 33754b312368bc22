#include "midiassembler.h"

namespace veltrana {

std::vector<QByteArray> MidiAssembler::push(const std::uint8_t* data, std::size_t size) {
    std::vector<QByteArray> out;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t b = data[i];
        if (!inSysEx_) {
            if (b != 0xF0) {
                // A whole message as the API gave it; data bytes with no SysEx open are stray.
                if (b >= 0x80)
                    out.emplace_back(reinterpret_cast<const char*>(data + i), qsizetype(size - i));
                break;
            }
            inSysEx_ = true;
            overflow_ = false;
            partial_ = QByteArray(1, char(b));
            ++i;
            continue;
        }
        if (b >= 0xF8) {  // real time: may stand inside a SysEx
            out.emplace_back(1, char(b));
            ++i;
            continue;
        }
        if (b >= 0x80 && b != 0xF7) {  // cut short by the next message: drop it, read that one
            inSysEx_ = false;
            partial_.clear();
            continue;
        }
        if (!overflow_ && partial_.size() >= kMaxSysEx) {
            overflow_ = true;
            partial_.clear();
        }
        if (!overflow_) partial_.append(char(b));
        if (b == 0xF7) {
            if (!overflow_) out.push_back(partial_);
            partial_.clear();
            inSysEx_ = false;
        }
        ++i;
    }
    return out;
}

void MidiAssembler::reset() {
    partial_.clear();
    inSysEx_ = false;
}

}  // namespace veltrana
