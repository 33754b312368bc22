/*
 * Tests the reply parsers and classifyReceived on messages built by two helpers: frame() for
 * stream-style frames and identifyReply() for identify replies of any length. Each parser gets a
 * valid message and copies that differ in one byte, in length or in the closing F7.
 * classifyReceived is checked for the kind it gives each received message.
 */
#include "link/protocol/replies.h"

#include <gtest/gtest.h>

using namespace veltrana;

namespace {

// F0 00 20 32, device byte, 12, function, then `body`, then F7 when `close`.
Bytes frame(std::uint8_t function, const Bytes& body, bool close = true) {
    // Index 5 holds the model byte 12, which the model test overwrites. The body begins at index
    // 7, which is where the level and analyser parsers look for their data.
    Bytes bytes{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, function};
    for (std::uint8_t b : body) bytes.push_back(b);
    if (close) bytes.push_back(0xF7);
    return bytes;
}

// Builds an identify reply of `size` bytes. It has F0 and the maker bytes at 0..3, device id 5 at
// index 4, the 14-character identity at 7..20 and F7 last, with every other byte 0x41. At 22 bytes
// the identity ends just before the F7; smaller sizes cut it short.
Bytes identifyReply(std::size_t size) {
    Bytes bytes(size, 0x41);
    bytes[0] = 0xF0;
    for (std::size_t i = 1; i < 4 && i < size; ++i) bytes[i] = Bytes{0x00, 0x20, 0x32}[i - 1];
    bytes[4] = 0x05;
    const char identity[] = "DEQ2496 V1.4  ";
    for (std::size_t i = 0; i < 14 && 7 + i < size; ++i) bytes[7 + i] = identity[i];
    bytes.back() = 0xF7;
    return bytes;
}

}  // namespace

TEST(IdentifyReply, TwentyTwoBytesOnly) {
    const auto reply = IdentifyReply::parse(identifyReply(22));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->deviceId, 5);
    EXPECT_EQ(reply->identity, "DEQ2496 V1.4  ");
    // Each size keeps F0 first and F7 last, so only the length makes these fail.
    for (std::size_t size : {8, 21, 23, 378}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(IdentifyReply::parse(identifyReply(size)));
    }
    EXPECT_FALSE(IdentifyReply::parse(Bytes{}));
    EXPECT_FALSE(IdentifyReply::parse(Bytes{0xF0, 0xF7}));
    Bytes unframed = identifyReply(22);
    // The same 22 bytes with the F7 replaced: the length alone does not make an identify reply.
    unframed.back() = 0x00;
    EXPECT_FALSE(IdentifyReply::parse(unframed));
}

// Only the device's maker (00 20 32) sends replies and frames: another maker's message of the
// same shape is none of them.
TEST(Replies, AnotherMakersMessageOfTheSameShapeIsNone) {
    // Overwrites the three maker bytes at indices 1..3 and leaves everything else, so only the
    // maker differs.
    const auto otherMaker = [](Bytes bytes) {
        bytes[1] = 0x41;
        bytes[2] = 0x10;
        bytes[3] = 0x42;
        return bytes;
    };
    EXPECT_FALSE(IdentifyReply::parse(otherMaker(identifyReply(22))));
    EXPECT_FALSE(LevelStream::parse(otherMaker(frame(0x26, {0x00, 0x01, 0x2C, 0x00, 0x64}))));
    EXPECT_FALSE(RtaStream::parse(otherMaker(frame(0x29, Bytes(65)))));
}

// Another unit of the same maker (model byte other than the device's 12) sends frames of the
// same shape: they are not the device's.
TEST(Replies, StreamFramesOfAnotherModelAreNone) {
    const Bytes level = frame(0x26, {0x00, 0x01, 0x2C, 0x00, 0x64});
    const Bytes rta = frame(0x29, Bytes(65));
    ASSERT_TRUE(LevelStream::parse(level) && RtaStream::parse(rta));
    // Index 5 is where frame() puts the model byte. Values below, above and far from 12 are all
    // refused by both parsers.
    for (std::uint8_t model : {0x00, 0x11, 0x13, 0x7F}) {
        SCOPED_TRACE(int(model));
        Bytes otherLevel = level, otherRta = rta;
        otherLevel[5] = otherRta[5] = model;
        EXPECT_FALSE(LevelStream::parse(otherLevel));
        EXPECT_FALSE(RtaStream::parse(otherRta));
    }
}

TEST(Replies, WhatAWaitingRequestSees) {
    Bytes dump(378, 0x00);
    // A 378-byte message with the maker bytes (index 1 stays 00), model 12 at index 5, 0x20 at
    // index 6 and F7 last. foreignDump changes only its first maker byte.
    dump[0] = 0xF0, dump[2] = 0x20, dump[3] = 0x32, dump[5] = 0x12, dump[6] = 0x20;
    dump.back() = 0xF7;
    Bytes foreignDump = dump;
    foreignDump[1] = 0x41;
    struct Case {
        const char* what;
        Bytes bytes;
        ReceivedKind kind;
    };
    // Classification goes by the header, not by length or content. A header-only level frame is
    // still a StreamFrame though LevelStream::parse refuses it. Messages whose maker bytes match
    // but are unterminated or cut short are Other. Messages with no F0, another maker or no bytes
    // at all are Foreign.
    const Case cases[] = {
        {"identify reply", identifyReply(22), ReceivedKind::IdentifyReply},
        {"22 bytes without F7", frame(0x02, Bytes(14), false), ReceivedKind::Other},
        {"level frame", frame(0x26, {0x00, 0x01, 0x2C, 0x00, 0x64}), ReceivedKind::StreamFrame},
        {"level frame of 22 bytes", frame(0x26, Bytes(14)), ReceivedKind::StreamFrame},
        {"short level frame", frame(0x26, {}), ReceivedKind::StreamFrame},
        {"analyser frame", frame(0x29, Bytes(65)), ReceivedKind::StreamFrame},
        {"dump", dump, ReceivedKind::Other},
        {"dump cut short", Bytes(dump.begin(), dump.begin() + 377), ReceivedKind::Other},
        {"another maker's dump", foreignDump, ReceivedKind::Foreign},
        {"another maker's identify reply", [] {
             Bytes b = identifyReply(22);
             b[2] = 0x21;
             return b;
         }(), ReceivedKind::Foreign},
        {"no F0", Bytes{0x00, 0x00, 0x20, 0x32, 0x00, 0x12, 0x26, 0xF7}, ReceivedKind::Foreign},
        {"maker bytes only", Bytes{0xF0, 0x00, 0x20, 0x32}, ReceivedKind::Other},
        {"empty", Bytes{}, ReceivedKind::Foreign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(classifyReceived(c.bytes), c.kind);
    }
}

// The left level comes from bytes 8..9 and the right from 10..11, each read as high*128+low. So 7F
// 7F gives 127*128+127 = 16383, the largest level; an extra byte after them still parses.
TEST(LevelStream, Levels) {
    const auto level = LevelStream::parse(frame(0x26, {0x00, 0x01, 0x2C, 0x00, 0x64}));
    ASSERT_TRUE(level);
    EXPECT_EQ(level->left, 172);  // 01 2C: 1 * 128 + 44
    EXPECT_EQ(level->right, 100);
    const auto top = LevelStream::parse(frame(0x26, {0x00, 0x7F, 0x7F, 0x7F, 0x7F, 0x00}));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->left, 16383);
    EXPECT_EQ(top->right, 16383);
}

TEST(LevelStream, NotALevelFrame) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Refused: too few bytes, a wrong function, no F0, and a level byte with bit 7 set. In "12
    // bytes with the F7" the low byte of the right level is the F7 itself.
    const Case cases[] = {
        {"11 bytes", frame(0x26, {0x00, 0x01, 0x2C, 0x00}, false)},
        {"header only", frame(0x26, {})},
        {"analyser function", frame(0x29, {0x00, 0x01, 0x2C, 0x00, 0x64})},
        {"function 01", frame(0x01, {0x00, 0x01, 0x2C, 0x00, 0x64})},
        {"no F0", Bytes{0x00, 0x00, 0x20, 0x32, 0x00, 0x12, 0x26, 0, 1, 2, 3, 4, 0xF7}},
        {"12 bytes with the F7", frame(0x26, {0x00, 0x01, 0x2C, 0x7F})},
        {"a level byte of 80 hex", frame(0x26, {0x00, 0x01, 0x80, 0x00, 0x64})},
        {"a level byte of D5", frame(0x26, {0x00, 0xD5, 0x0A, 0x00, 0x64})},
        {"empty", Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(LevelStream::parse(c.bytes));
    }
    // Exactly 12 bytes hold both levels.
    EXPECT_TRUE(LevelStream::parse(frame(0x26, {0x00, 0x01, 0x2C, 0x00, 0x64}, false)));
}

TEST(RtaStream, SixtyOneBands) {
    // frame() adds 7 header bytes and an F7 to the 65 body bytes, 73 in all; bands 1..61 go at
    // body indices 1..61.
    Bytes body(65);  // byte 7, the bands at 8..68, 69..71
    for (int i = 0; i < 61; ++i) body[1 + i] = std::uint8_t(i + 1);
    const Bytes bytes = frame(0x29, body);
    ASSERT_EQ(bytes.size(), 73u);
    const auto rta = RtaStream::parse(bytes);
    ASSERT_TRUE(rta);
    for (int i = 0; i < 61; ++i) EXPECT_EQ(rta->bands[i], i + 1);
}

TEST(RtaStream, NotAnAnalyserFrame) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Only 73 bytes with function 29 and a closing F7 parse. One byte fewer or more, or 73 bytes
    // without the F7, fail.
    const Case cases[] = {
        {"72 bytes", frame(0x29, Bytes(64))},
        {"74 bytes", frame(0x29, Bytes(66))},
        {"level function", frame(0x26, Bytes(65))},
        {"no F7", frame(0x29, Bytes(66), false)},
        {"empty", Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(RtaStream::parse(c.bytes));
    }
}
