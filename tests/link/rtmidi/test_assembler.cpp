/*
 * Tests MidiAssembler, which turns arbitrary pieces of MIDI input into whole messages. SysEx split
 * across pieces is joined, and short and real-time messages pass through. Interrupted or oversized
 * SysEx is dropped.
 */
#include "link/rtmidi/rtmidihost.h"

#include <initializer_list>

#include <gtest/gtest.h>

using veltrana::MidiAssembler;

namespace {

using Chunk = std::vector<std::uint8_t>;

QByteArray bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list) b.append(char(v));
    return b;
}

// Pushes the pieces in order into one assembler and collects every message each push completes, so
// a message split across pushes appears once.
std::vector<QByteArray> feed(MidiAssembler& a, const std::vector<Chunk>& chunks) {
    std::vector<QByteArray> out;
    for (const Chunk& c : chunks)
        for (QByteArray& m : a.push(c.data(), c.size())) out.push_back(std::move(m));
    return out;
}

TEST(MidiAssembler, JoinsSplitSysExAndPassesOtherMessages) {
    struct Case {
        const char* what;
        std::vector<Chunk> chunks;
        std::vector<QByteArray> expected;
    };
    // The real-time byte F8 comes out at once, ahead of the SysEx it interrupts. Any other status
    // byte ends an unfinished SysEx and discards it, and data bytes with no status before them are
    // dropped.
    const Case cases[] = {
        {"whole SysEx", {{0xF0, 0x00, 0x20, 0xF7}}, {bytes({0xF0, 0x00, 0x20, 0xF7})}},
        {"short messages",
         {{0x90, 60, 100}, {0xC5, 7}},
         {bytes({0x90, 60, 100}), bytes({0xC5, 7})}},
        {"SysEx in three pieces",
         {{0xF0, 1, 2}, {3, 4}, {5, 0xF7}},
         {bytes({0xF0, 1, 2, 3, 4, 5, 0xF7})}},
        {"real time inside a SysEx comes out first",
         {{0xF0, 1}, {0xF8}, {2, 0xF7}},
         {bytes({0xF8}), bytes({0xF0, 1, 2, 0xF7})}},
        {"SysEx cut short by a note is dropped",
         {{0xF0, 1, 2}, {0x90, 60, 100}, {0xF0, 9, 0xF7}},
         {bytes({0x90, 60, 100}), bytes({0xF0, 9, 0xF7})}},
        {"SysEx cut short by another SysEx",
         {{0xF0, 1, 2}, {0xF0, 3, 0xF7}},
         {bytes({0xF0, 3, 0xF7})}},
        {"two messages in one piece",
         {{0xF0, 1, 0xF7, 0xB0, 99, 5}},
         {bytes({0xF0, 1, 0xF7}), bytes({0xB0, 99, 5})}},
        {"stray data bytes", {{1, 2, 3}, {0x80, 60, 0}}, {bytes({0x80, 60, 0})}},
        {"empty piece", {{}}, {}},
    };
    for (const Case& c : cases) {
        MidiAssembler a;
        EXPECT_EQ(feed(a, c.chunks), c.expected) << c.what;
    }
}

TEST(MidiAssembler, ScreenDumpInSmallPiecesComesOutWhole) {
    Chunk dump(3688, 0x15);
    dump.front() = 0xF0;
    dump.back() = 0xF7;
    std::vector<Chunk> chunks;
    // 3688 bytes in 256-byte pieces makes 14 full pieces and a last one of 104.
    for (std::size_t i = 0; i < dump.size(); i += 256)
        chunks.emplace_back(dump.begin() + i, dump.begin() + std::min(dump.size(), i + 256));
    MidiAssembler a;
    const auto out = feed(a, chunks);
    // The dump must come out as one message, which needs kMaxSysEx to be at least 3688.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0],
              QByteArray(reinterpret_cast<const char*>(dump.data()), qsizetype(dump.size())));
}

TEST(MidiAssembler, EndlessSysExIsDroppedAndInputRecovers) {
    MidiAssembler a;
    Chunk body(1000, 0x11);
    Chunk start{0xF0};
    feed(a, {start});
    // kMaxSysEx / 1000 + 2 pieces of 1000 bytes pass the limit by more than 1000 bytes, and
    // nothing comes out meanwhile.
    for (int i = 0; i < MidiAssembler::kMaxSysEx / 1000 + 2; ++i)
        EXPECT_TRUE(feed(a, {body}).empty());
    // The F7 closing the oversized SysEx yields nothing, and the next SysEx comes through whole.
    EXPECT_TRUE(feed(a, {{0xF7}}).empty());
    EXPECT_EQ(feed(a, {{0xF0, 2, 0xF7}}), std::vector<QByteArray>{bytes({0xF0, 2, 0xF7})});
}

}  // namespace
