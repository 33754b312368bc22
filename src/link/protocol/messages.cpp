/*
 * Builds each outgoing message as bytes. SysEx builders share one framing helper and check every
 * field's range first, throwing std::invalid_argument with a message that names the builder, the
 * field and the allowed range. WriteSettingMessage and ScreenSwitch add the screen-switch rule on
 * top of SettingWrite. PresetRecall and NrpnSequence build short messages instead.
 */
#include "messages.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace veltrana {

namespace {

// Bounds are inclusive. For example, offset 200 gives "SettingWrite: offset 200 is outside
// 0..127".
void requireRange(const char* message, const char* what, int value, int low, int high) {
    if (value < low || value > high)
        throw std::invalid_argument(std::string(message) + ": " + what + " " +
                                    std::to_string(value) + " is outside " + std::to_string(low) +
                                    ".." + std::to_string(high));
}

// F0 00 20 32, device byte, 12, function, body..., F7
Bytes sysexMessage(std::uint8_t device, std::uint8_t function,
                   std::initializer_list<std::uint8_t> body) {
    // Seven header bytes plus the final F7 means an empty body gives 8 bytes, and a one-byte
    // SettingWrite body of 5 gives 13.
    const std::uint8_t header[] = {sysex::kStart,
                                   sysex::kManufacturer[0],
                                   sysex::kManufacturer[1],
                                   sysex::kManufacturer[2],
                                   device,
                                   sysex::kModel,
                                   function};
    Bytes bytes;
    bytes.reserve(std::size(header) + body.size() + 1);
    for (const std::uint8_t b : header) bytes.push_back(b);
    for (const std::uint8_t b : body) bytes.push_back(b);
    bytes.push_back(sysex::kEnd);
    return bytes;
}

constexpr std::uint8_t kDeviceAll = 0x7F;
constexpr std::uint8_t kDeviceZero = 0x00;

}  // namespace

bool isFromDeviceMaker(const QString& text) {
    // Only the first 12 characters are parsed, which is enough for "F0 00 20 32 ", so a long dump
    // is not converted just to check its maker.
    const auto bytes = fromSysExText(text.left(12));
    return bytes && bytes->size() >= 4 && (*bytes)[0] == sysex::kStart &&
           std::equal(std::begin(sysex::kManufacturer), std::end(sysex::kManufacturer),
                      bytes->begin() + 1);
}

Bytes IdentifyRequest() {
    return sysexMessage(kDeviceAll, sysex::kIdentify, {});
}

Bytes PresetRequest(int preset) {
    requireRange("PresetRequest", "preset", preset, 0, sysex::kLastPreset);
    return sysexMessage(kDeviceAll, sysex::kPresetRequest, {std::uint8_t(preset)});
}

Bytes ScreenRequest() {
    return sysexMessage(kDeviceZero, sysex::kScreenRequest, {});
}

Bytes SettingWrite(int module, int selector, int offset, int count, int value) {
    requireRange("SettingWrite", "module", module, 0, 127);
    requireRange("SettingWrite", "channel selector", selector, 0, 127);
    requireRange("SettingWrite", "offset", offset, 0, 127);
    requireRange("SettingWrite", "value count", count, 1, 2);
    const auto m = std::uint8_t(module), s = std::uint8_t(selector), o = std::uint8_t(offset);
    if (count == 1) {
        // A value above 127 is refused in the one-byte form rather than clamped.
        requireRange("SettingWrite", "one-byte value", value, 0, 127);
        return sysexMessage(kDeviceAll, sysex::kSettingWrite, {m, s, o, 1, std::uint8_t(value)});
    }
    if (value < 0)
        throw std::invalid_argument("SettingWrite: negative two-byte value " +
                                    std::to_string(value));
    // Two-byte values are clamped: 20000 is sent as 7F 7F, and 300 splits into 02 2C (300 >> 7 =
    // 2, 300 & 7F = 2C).
    if (value > 16383) value = 16383;
    return sysexMessage(kDeviceZero, sysex::kSettingWrite,
                        {m, s, o, 2, std::uint8_t(value >> 7), std::uint8_t(value & 0x7F)});
}

std::optional<Bytes> WriteSettingMessage(int module, int selector, int offset, int count, int value,
                                         bool deqSwitching) {
    // Module 127 is checked before 128 is rewritten to 127, so a request for 128 is never
    // suppressed.
    if (module == sysex::kScreenSwitchModule && deqSwitching) return std::nullopt;
    if (module == sysex::kScreenSwitchAlways) module = sysex::kScreenSwitchModule;
    return SettingWrite(module, selector, offset, count, value);
}

std::optional<Bytes> ScreenSwitch(int requestModule, int selector, int deviceModule,
                                  bool deqSwitching) {
    if (requestModule != sysex::kScreenSwitchModule && requestModule != sysex::kScreenSwitchAlways)
        throw std::invalid_argument("ScreenSwitch: module " + std::to_string(requestModule) +
                                    " is neither 127 nor 128");
    // Offset 0 and count 1, so `deviceModule` must be 0..127 or SettingWrite throws.
    return WriteSettingMessage(requestModule, selector, 0, 1, deviceModule, deqSwitching);
}

Bytes PageSelect(int module, int selector, int page) {
    return SettingWrite(module, selector, 0, 1, page);
}

Bytes StreamSwitch(Stream stream, int selector, bool on) {
    // The enum value is the module: Level is 12 and Analyser is 9, with offset 127 as the switch.
    return SettingWrite(int(stream), selector, 127, 1, on ? 1 : 0);
}

Bytes PresetRecall(int deviceId, int preset) {
    requireRange("PresetRecall", "device ID", deviceId, 0, 15);
    requireRange("PresetRecall", "preset", preset, 0, sysex::kLastPreset);
    // Device 3 with preset 5 gives C3 05 00. SendShortMessage sends only C3 05, because program
    // changes carry one data byte.
    return {std::uint8_t(0xC0 + deviceId), std::uint8_t(preset), 0};
}

std::vector<Bytes> NrpnSequence() {
    static const std::uint8_t steps[8][2] = {{99, 1}, {98, 29}, {6, 2}, {38, 20},
                                             {99, 1}, {98, 37}, {6, 1}, {38, 102}};
    std::vector<Bytes> messages;
    // Each step becomes a control change on channel 1, with status B0, the step's controller
    // number and its value.
    for (const auto& step : steps) messages.push_back({0xB0, step[0], step[1]});
    return messages;
}

}  // namespace veltrana
