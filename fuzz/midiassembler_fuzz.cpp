// Arbitrary bytes into the MIDI input assembler, in the pieces an input callback may get
// them in. The input is a run of pieces: a length byte, a repeat byte, then the piece's
// bytes, which go in (repeat + 1) * 4 times (so that a SysEx can outgrow the assembler's
// limit). Besides crashes it checks what must hold for whatever arrives: every message
// comes out whole and non-empty, a SysEx runs from F0 to F7 with data bytes only between
// and within the limit, and any other message starts with a status byte.

#include <cstdint>

#include "fuzzsupport.h"
#include "link/rtmidi/rtmidihost.h"

using veltrana::MidiAssembler;
using veltrana::fuzz::Reader;

namespace {

void check(const QByteArray& m) {
    REQUIRE(!m.isEmpty());
    const auto byte = [&m](qsizetype i) { return std::uint8_t(m[i]); };
    REQUIRE(byte(0) >= 0x80);
    if (byte(0) != 0xF0) return;
    REQUIRE(m.size() >= 2 && m.size() <= MidiAssembler::kMaxSysEx);
    REQUIRE(byte(m.size() - 1) == 0xF7);
    for (qsizetype i = 1; i + 1 < m.size(); ++i) REQUIRE(byte(i) < 0x80);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MidiAssembler assembler;
    Reader in(data, size);
    while (!in.empty()) {
        const std::uint8_t length = in.byte();
        const int repeats = (in.byte() + 1) * 4;
        const std::vector<std::uint8_t> piece = in.take(length);
        for (int r = 0; r < repeats; ++r)
            for (const QByteArray& m : assembler.push(piece.data(), piece.size())) check(m);
    }
    return 0;
}
