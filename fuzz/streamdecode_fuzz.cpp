// Arbitrary input into the stream decoder, as received text and as bytes turned into the
// text the MIDI host hands over (also fitted into whole level and analyser frames). Besides
// crashes it checks what must hold for any input: levels stay in 14 bits and analyser bands
// within the bars' range.

#include <cstdint>

#include "app/streamdecode.h"
#include "fuzzsupport.h"
#include "link/protocol/messages.h"

using namespace veltrana;

namespace {

void decode(const QString& text) {
    const StreamFrame frame = decodeStreamFrame(text);
    switch (frame.kind) {
        case StreamFrame::Kind::Level:
            REQUIRE(frame.left >= 0 && frame.left < 16384);
            REQUIRE(frame.right >= 0 && frame.right < 16384);
            break;
        case StreamFrame::Kind::Rta:
            for (std::uint8_t band : frame.bands) REQUIRE(band <= kRtaBarMax);
            break;
        case StreamFrame::Kind::Other:
            break;
    }
}

// F0 00 20 32, the input's bytes from byte 4 on, F7: `length` bytes, with the device's model
// at 5 and the stream's function byte at 6.
Bytes frame(const std::uint8_t* data, std::size_t size, std::size_t length, std::uint8_t function) {
    Bytes bytes(length, 0);
    for (std::size_t i = 4; size && i + 1 < length; ++i) bytes[i] = data[(i - 4) % size];
    bytes[0] = sysex::kStart;
    for (int i = 0; i < 3; ++i) bytes[1 + i] = sysex::kManufacturer[i];
    bytes[5] = sysex::kModel;
    bytes[6] = function;
    bytes[length - 1] = sysex::kEnd;
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    decode(QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size)));
    decode(toSysExText(data, size, true));
    for (std::size_t length : {std::size_t(LevelStream::kMinSize), size + 8})
        decode(toSysExText(frame(data, size, length, sysex::kLevelStream), true));
    decode(toSysExText(frame(data, size, RtaStream::kSize, sysex::kRtaStream), true));
    return 0;
}
