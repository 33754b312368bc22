#pragma once
// The emulated device's memories when it starts (slot 0 = current settings, 1..64 presets).

#include "emulator/device.h"

namespace veltrana::emulator {

// Writes the common dump header: F0 00 20 32, id, 12, function 20, slot; F7 at the end.
void stampDumpHeader(Bytes& dump, int id, int slot);

// 65 slots; memories 11..64 are empty vectors.
std::vector<Bytes> startMemories(int id);

}  // namespace veltrana::emulator
