#pragma once
// Every message the program sends to the DEQ2496, as bytes.
//
// SysEx messages start F0 00 20 32, then a device byte (fixed per message, never the
// device's own ID), the model byte 12 and a function byte, and end with F7. Builders refuse
// what a message cannot carry with std::invalid_argument, so no byte between F0 and F7 is
// ever 80 hex or more. Short messages (program change, control change) come as three bytes:
// status, first and second data byte, as MidiHost::SendShortMessage takes them.

#include <optional>
#include <vector>

#include "link/protocol/sysextext.h"

namespace veltrana {

namespace sysex {
constexpr std::uint8_t kStart = 0xF0;
constexpr std::uint8_t kEnd = 0xF7;
constexpr std::uint8_t kManufacturer[3] = {0x00, 0x20, 0x32};
constexpr std::uint8_t kModel = 0x12;

// Function bytes (byte 6).
constexpr std::uint8_t kIdentify = 0x01;
constexpr std::uint8_t kSettingWrite = 0x22;
constexpr std::uint8_t kLevelStream = 0x26;
constexpr std::uint8_t kRtaStream = 0x29;
constexpr std::uint8_t kPresetRequest = 0x60;
constexpr std::uint8_t kScreenRequest = 0x76;

// The pseudo-module of a screen switch, and the request for one that is always sent.
constexpr int kScreenSwitchModule = 127;
constexpr int kScreenSwitchAlways = 128;
// Highest preset memory; 0 is the current settings.
constexpr int kLastPreset = 64;
}  // namespace sysex

// True when a received SysExText ("F0 00 20 32 ...") comes from the device's maker: F0, then
// the manufacturer bytes 00 20 32. Nothing else is looked at.
bool isFromDeviceMaker(const QString& text);

// "F0 00 20 32 7F 12 01 F7"
Bytes IdentifyRequest();

// Asks for dump `preset` (0 = current settings, 1..64 a memory).
Bytes PresetRequest(int preset);

// "F0 00 20 32 00 12 76 F7"
Bytes ScreenRequest();

// One parameter: F0 00 20 32, device byte, 12 22, module, channel selector, offset, count,
// value byte(s), F7. `count` 1: 13 bytes, device byte 7F, `value` 0..127. `count` 2: 14
// bytes, device byte 00, `value` as high and low 7 bits, values above 16383 sent as 16383.
// Module, selector and offset must be 0..127; negative values are refused.
Bytes SettingWrite(int module, int selector, int offset, int count, int value);

// The whole rule of a setting write as the editors request it: module 127 (the screen
// switch) gives no message while "DEQSwitching" is on; module 128 is the screen switch that
// always goes out, as module 127. Any other module is a plain SettingWrite.
std::optional<Bytes> WriteSettingMessage(int module, int selector, int offset, int count, int value,
                                         bool deqSwitching);

// Switches the device's own display to `deviceModule`. `requestModule` is 127 (dropped while
// "DEQSwitching" is on: no message) or 128 (always sent).
std::optional<Bytes> ScreenSwitch(int requestModule, int selector, int deviceModule,
                                  bool deqSwitching);

// Picks page `page` of a device module's display (offset 0).
Bytes PageSelect(int module, int selector, int page);

// The two streams, by the device module that sends them.
enum class Stream { Level = 12, Analyser = 9 };
// Turns a stream on or off (offset 127, value 1 or 0).
Bytes StreamSwitch(Stream stream, int selector, bool on);

// Program change on MIDI channel deviceId + 1: C0 + deviceId, preset (0..64), 0.
// A device ID above 15 has no MIDI channel and is refused.
Bytes PresetRecall(int deviceId, int preset);

// The developer NRPN test sequence: eight control changes on MIDI channel 1.
std::vector<Bytes> NrpnSequence();

}  // namespace veltrana
