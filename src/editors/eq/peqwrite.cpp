#include "peqwrite.h"

#include "link/devicelink.h"
#include "platform/savedsettings.h"

namespace veltrana {

PeqOffsets peqOffsets(Side side, int band) {
    // The write addresses are grouped by parameter, the right channel ten bands later.
    const int r = side == Side::Right ? 10 : 0;
    return {83 + r + band, 3 + r + band, 63 + r + band, 23 + 2 * r + 2 * band};
}

bool peqBlockWriteChosen(const SavedSettings& settings) {
    return settings.GetInt(QStringLiteral("IO"), QStringLiteral("PEQMode"), 1) != 0;
}

bool peqBandValid(int band, const PeqBand& v) {
    const auto within = [](int x, int max) { return x >= 0 && x <= max; };
    return within(band, kPeqBandCount - 1) && within(v.mode, kPeqMaxMode) &&
           within(v.frequency, kPeqMaxFrequency) && within(v.bandwidth, kPeqMaxBandwidth) &&
           within(v.gain, kPeqMaxGain);
}

bool writePeqBandParams(DeviceLink& link, Side side, int band, const PeqBand& values) {
    if (!peqBandValid(band, values)) return false;
    const PeqOffsets at = peqOffsets(side, band);
    link.writeSetting(kPeqModule, at.mode, 1, values.mode);
    link.writeSetting(kPeqModule, at.bandwidth, 1, values.bandwidth);
    link.writeSetting(kPeqModule, at.gain, 1, values.gain);
    link.writeSetting(kPeqModule, at.frequency, 2, values.frequency);
    return true;
}

bool patchPeqBand(std::array<std::uint8_t, 378>& bytes, Side side, int band,
                  const PeqBand& values) {
    if (!peqBandValid(band, values)) return false;
    const int at = peqBandPosition(side, band);
    bytes[at] = std::uint8_t(values.bandwidth);
    bytes[at + 1] = std::uint8_t(values.frequency / 128);
    bytes[at + 2] = std::uint8_t(values.frequency % 128);
    bytes[at + 3] = std::uint8_t(values.gain);
    bytes[at + 4] = std::uint8_t(values.mode);
    return true;
}

void sendPeqDump(DeviceLink& link, int pauseMs) {
    link.SendSysExtoDEQ(DeviceLink::aBuildSysex(link.SettingsBytes));
    link.pause(pauseMs);
}

bool writeBandParams(DeviceLink& link, int band, const PeqBand& values, PeqTargets targets) {
    if (!peqBandValid(band, values)) return false;
    if (targets.left) writePeqBandParams(link, Side::Left, band, values);
    if (targets.right) writePeqBandParams(link, Side::Right, band, values);
    return true;
}

bool writeBandBlock(DeviceLink& link, int band, const PeqBand& values, PeqTargets targets) {
    if (!peqBandValid(band, values) || !(targets.left || targets.right)) return false;
    if (targets.left) patchPeqBand(link.SettingsBytes, Side::Left, band, values);
    if (targets.right) patchPeqBand(link.SettingsBytes, Side::Right, band, values);
    sendPeqDump(link, kPeqBlockPauseMs);
    return true;
}

}  // namespace veltrana
