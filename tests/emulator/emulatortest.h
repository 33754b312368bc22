#pragma once
// Messages for driving the emulated device in tests.

#include "emulator/device.h"
#include "link/protocol/messages.h"

#include <initializer_list>

namespace emutest {

using veltrana::emulator::Bytes;
using veltrana::emulator::Device;

// F0 00 20 32 <device byte> 12 <body...> F7
inline Bytes sysex(std::uint8_t deviceByte, std::initializer_list<int> body) {
    Bytes m{0xF0, 0x00, 0x20, 0x32, deviceByte, 0x12};
    for (int b : body) m.push_back(std::uint8_t(b));
    m.push_back(0xF7);
    return m;
}
// The program's own messages, from the protocol's builders.
inline Bytes identifyRequest() { return veltrana::IdentifyRequest(); }
inline Bytes presetRequest(int n) { return veltrana::PresetRequest(n); }
inline Bytes screenRequest() { return veltrana::ScreenRequest(); }
inline Bytes write1(int module, int selector, int offset, int value) {
    return veltrana::SettingWrite(module, selector, offset, 1, value);
}
inline Bytes write2(int module, int selector, int offset, int value) {
    return veltrana::SettingWrite(module, selector, offset, 2, value);
}
inline Bytes screenSwitch(int module) { return *veltrana::ScreenSwitch(128, 1, module, false); }
inline Bytes pageSelect(int module, int page) { return veltrana::PageSelect(module, 1, page); }
inline Bytes streamSwitch(int module, int value) { return write1(module, 1, 127, value); }
inline Bytes programChange(int channel, int program) {
    return Bytes{std::uint8_t(0xC0 | channel), std::uint8_t(program)};
}

using veltrana::isWellFormedSysEx;

// Everything due at `now` from a device that was just sent `message` at time 0.
inline std::vector<Bytes> answer(Device& device, const Bytes& message, qint64 now = 0) {
    device.receive(message, 0);
    return device.takeDue(now);
}

}  // namespace emutest
