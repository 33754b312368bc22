#pragma once
// A window's two ways to a parameter of the device: its value in the settings image, and a
// one-parameter SettingWrite. Both take the parameter's place from the parameter table, so a
// window names the parameter (with its side and band) and keeps only its layout.

#include "link/protocol/parameters.h"

namespace veltrana {

class DeviceLink;

// The value the settings image holds for the parameter: a byte, or a pair read high 7 bits
// first. A parameter the dump does not keep is refused with std::invalid_argument, a band
// outside the parameter's with std::out_of_range.
int imageValue(const DeviceLink& link, Param param, Side side = Side::Left, int band = 0);

// Writes the parameter at its address (module, offset of the side and band, one or two
// bytes). A parameter no SettingWrite reaches is refused with std::invalid_argument.
void writeParam(DeviceLink& link, Param param, Side side, int band, int value);
inline void writeParam(DeviceLink& link, Param param, Side side, int value) {
    writeParam(link, param, side, 0, value);
}
inline void writeParam(DeviceLink& link, Param param, int value) {
    writeParam(link, param, Side::Left, 0, value);
}

}  // namespace veltrana
