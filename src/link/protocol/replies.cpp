#include "replies.h"

#include "link/protocol/messages.h"

#include <algorithm>
#include <iterator>

namespace veltrana {

namespace {

int pair(const std::uint8_t* at) {
    return at[0] * 128 + at[1];
}

// F0 and the device maker's bytes 00 20 32.
bool fromDeviceMaker(const std::uint8_t* data, std::size_t size) {
    return size >= 4 && data[0] == sysex::kStart &&
           std::equal(std::begin(sysex::kManufacturer), std::end(sysex::kManufacturer), data + 1);
}

// A message of the device's maker and model (byte 5): frames of another unit of the same maker
// are not the device's.
bool fromDeviceModel(const std::uint8_t* data, std::size_t size) {
    return size >= 6 && fromDeviceMaker(data, size) && data[5] == sysex::kModel;
}

bool isStreamFunction(std::uint8_t function) {
    return function == sysex::kLevelStream || function == sysex::kRtaStream;
}

}  // namespace

std::optional<IdentifyReply> IdentifyReply::parse(const std::uint8_t* data, std::size_t size) {
    if (size != std::size_t(kSize) || !isFramedSysEx(data, size) || !fromDeviceMaker(data, size))
        return std::nullopt;
    IdentifyReply reply;
    reply.deviceId = data[4];
    reply.identity = QString::fromLatin1(reinterpret_cast<const char*>(data) + 7, 14);
    return reply;
}

std::optional<LevelStream> LevelStream::parse(const std::uint8_t* data, std::size_t size) {
    if (size < std::size_t(kMinSize) || !fromDeviceModel(data, size) ||
        data[6] != sysex::kLevelStream)
        return std::nullopt;
    // The four level bytes are data bytes: a closing F7 among them (a frame of 12 bytes with
    // its F7) or any other byte from 80 hex would read as a level beyond 14 bits.
    for (int i = 8; i < kMinSize; ++i)
        if (data[i] >= 0x80) return std::nullopt;
    return LevelStream{pair(data + 8), pair(data + 10)};
}

std::optional<RtaStream> RtaStream::parse(const std::uint8_t* data, std::size_t size) {
    if (size != std::size_t(kSize) || !isFramedSysEx(data, size) || !fromDeviceModel(data, size) ||
        data[6] != sysex::kRtaStream)
        return std::nullopt;
    RtaStream frame;
    for (int i = 0; i < kBands; ++i) frame.bands[i] = data[8 + i];
    return frame;
}

ReceivedKind classifyReceived(const std::uint8_t* data, std::size_t size) {
    if (!fromDeviceMaker(data, size)) return ReceivedKind::Foreign;
    if (size >= 7 && isStreamFunction(data[6])) return ReceivedKind::StreamFrame;
    // The identify reply is told by its length alone: no other message of the device is 22
    // bytes long, and its function byte is not relied on.
    if (size == std::size_t(IdentifyReply::kSize) && data[size - 1] == sysex::kEnd)
        return ReceivedKind::IdentifyReply;
    return ReceivedKind::Other;
}

}  // namespace veltrana
