// Arbitrary bytes, and the same input read as text, into every protocol parser.
// Each input is also fitted into whole messages of every fixed length. Besides crashes it
// checks what must hold for any input: texts and bytes round-trip, a parsed dump gives back
// the bytes it was parsed from, the screen always has 80 x 322 pixels.

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "link/protocol/presetdump.h"
#include "link/protocol/replies.h"
#include "link/protocol/screendump.h"
#include "fuzzsupport.h"
#include "link/protocol/sysextext.h"
#include "link/protocol/texthelpers.h"

using namespace veltrana;

namespace {

void readDump(const PresetDump& dump) {
    for (const ParamRow& row : paramTable()) {
        if (row.dump.left == kAbsent) continue;
        for (Side side : {Side::Left, Side::Right})
            for (int band = 0; band < row.bands; ++band) (void)dump.value(row.param, side, band);
    }
    for (Side side : {Side::Left, Side::Right}) {
        for (int b = 0; b < PresetDump::kGeqBands; ++b) (void)dump.geqBandGain(side, b);
        for (int b = 0; b < PresetDump::kPeqBands; ++b) (void)dump.peqBand(side, b);
        for (int b = 0; b < PresetDump::kDeqBands; ++b) (void)dump.deqBand(side, b);
        for (int k = 0; k <= int(BypassModule::Limit); ++k)
            (void)dump.bypassed(BypassModule(k), side);
        (void)dump.dynChannel(side);
        (void)dump.limiterChannel(side);
    }
    (void)dump.name();
    (void)dump.channelModeCode();
    // What is sent back must read back as the same dump.
    const auto again = fromSysExText(dump.toText());
    REQUIRE(again && PresetDump::parse(*again)->bytes() == dump.bytes());
}

void parseAll(const std::uint8_t* data, std::size_t size) {
    (void)IdentifyReply::parse(data, size);
    (void)LevelStream::parse(data, size);
    (void)RtaStream::parse(data, size);
    if (const auto dump = PresetDump::parse(data, size)) {
        REQUIRE(std::equal(dump->bytes().begin(), dump->bytes().end(), data));
        readDump(*dump);
    }
    if (const auto screen = ScreenDump::parse(data, size)) {
        (void)screen->bits();
        const QStringList rows = DEQScreenMakeBin(Bytes(data, data + size));
        REQUIRE(rows.size() == ScreenBits::kRows);
        for (const QString& row : rows) REQUIRE(row.size() == ScreenBits::kColumns);
    }
}

// The input fitted into a SysEx of `length` bytes (F0, the input's bytes cycled and cut to
// 7 bits, F7), so that every run also reaches the parsers' paths for whole messages.
Bytes framed(const std::uint8_t* data, std::size_t size, std::size_t length) {
    Bytes bytes(length, 0);
    for (std::size_t i = 1; size && i + 1 < length; ++i) bytes[i] = data[(i - 1) % size] & 0x7F;
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    parseAll(data, size);
    for (std::size_t length :
         {IdentifyReply::kSize, RtaStream::kSize, PresetDump::kSize, ScreenDump::kSize}) {
        const Bytes whole = framed(data, size, std::size_t(length));
        parseAll(whole.data(), whole.size());
    }

    // Bytes to text and back.
    for (bool trailingBlank : {false, true})
        REQUIRE(fromSysExText(toSysExText(data, size, trailingBlank)) ==
                (size ? std::optional<Bytes>(Bytes(data, data + size)) : std::nullopt));

    // The same input as received text.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto bytes = fromSysExText(text)) {
        parseAll(bytes->data(), bytes->size());
        REQUIRE(fromSysExText(toSysExText(*bytes, true)) == bytes);
    }
    try {
        (void)BinToNum(text);
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
