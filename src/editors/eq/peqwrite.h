#pragma once
// Writing parametric-equaliser bands (device module 1) to the device, without a window.
//
// Two ways, chosen by the saved setting "PEQMode" (section "IO", default 1) at each write:
//  - parameter write (0): four SettingWrites per band and channel, in the order mode,
//    bandwidth/type, gain, frequency (two bytes, high 7 bits first);
//  - block write (any other value): the band's five bytes are patched into the link's
//    settings image and the whole dump is sent back as one message.
//
// API:
//   peqBlockWriteChosen(settings)            true when "PEQMode" asks for the block write
//   peqBandValid(band, values)               band 0..9 and every value in its range
//   writePeqBandParams(link, side, band, v)  the four messages of one band of one channel
//   patchPeqBand(dump, side, band, v)        the five dump bytes of one band of one channel
//   patchPeqBand(link, side, band, v)        the same in the link's settings image
//   sendPeqDump(link, pauseMs)               the settings image as one message, then a pause
//   writeBandParams(link, band, v, targets)  parameter write of one band: left four first
//   writeBandBlock(link, band, v, targets)   block write of one band: patch, send, 200 ms
//                                            (no target: nothing sent, false)
// A band or value out of range is refused whole (false): nothing is sent or patched, so no
// byte outside the band's own five and no address outside the map is ever touched.
//
// Example, ten bands of both channels as one dump:
//   for (int b = 0; b < 10; ++b) for (Side s : {Side::Left, Side::Right})
//       patchPeqBand(link, s, b, bands[b]);
//   sendPeqDump(link, 500);

#include <array>
#include <cstdint>

#include "link/protocol/presetdump.h"

namespace veltrana {

class DeviceLink;
class SavedSettings;

// The editors' ranges of a band, as the parameter table gives them.
constexpr int kPeqBandCount = PresetDump::kPeqBands;
constexpr int kPeqMaxMode = paramRow(Param::PeqMode).max;
constexpr int kPeqMaxFrequency = paramRow(Param::PeqFrequency).max;
constexpr int kPeqMaxBandwidth = paramRow(Param::PeqBandwidth).max;
constexpr int kPeqMaxGain = paramRow(Param::PeqGain).max;
constexpr int kPeqMaxParametricGain = 60;  // -15 dB: the lowest gain of modes 0 and 1
constexpr int kPeqBlockPauseMs = 200;      // after a band's block write

// The channels an edit goes to.
struct PeqTargets {
    bool left = false;
    bool right = false;
};

// "PEQMode" read afresh: any value but 0 (an absent or unreadable one counts as 1) chooses
// the block write.
bool peqBlockWriteChosen(const SavedSettings& settings);

bool peqBandValid(int band, const PeqBand& values);

// The four messages of one band of one channel, with the selector from ChannelModeCode.
bool writePeqBandParams(DeviceLink& link, Side side, int band, const PeqBand& values);

// Sets the band's five bytes in the dump (setPeqBand), unless peqBandValid refuses it.
bool patchPeqBand(PresetDump& dump, Side side, int band, const PeqBand& values);
// The same in the link's settings image (DeviceLink::patchSettings); false before the first
// settings read.
bool patchPeqBand(DeviceLink& link, Side side, int band, const PeqBand& values);

// Sends the link's settings image whole, as last read with every patch since, then pauses.
void sendPeqDump(DeviceLink& link, int pauseMs);

// One band to the chosen channels: the left band's messages go first.
bool writeBandParams(DeviceLink& link, int band, const PeqBand& values, PeqTargets targets);
// One band patched into each chosen channel, then one dump and a 200 ms pause.
bool writeBandBlock(DeviceLink& link, int band, const PeqBand& values, PeqTargets targets);

}  // namespace veltrana
