/*
 * Checks one parametric band against the parameter table's ranges and sends it one of two ways: as
 * four single-parameter messages per channel, or by patching the link's settings image and sending
 * that image back whole. Every entry point runs peqBandValid first, so a refused band sends and
 * patches nothing. In the block way the patches come before sendPeqDump, because the dump carries
 * the image as it stands when it is built.
 */
#include "peqwrite.h"

#include <algorithm>

#include "link/devicelink.h"
#include "link/parameterio.h"
#include "platform/savedsettings.h"

namespace veltrana {

namespace {

// A band's parameters in the order their messages go.
constexpr Param kWriteOrder[] = {Param::PeqMode, Param::PeqBandwidth, Param::PeqGain,
                                 Param::PeqFrequency};

}  // namespace

bool peqBlockWriteChosen(const SavedSettings& settings) {
    return settings.GetInt(QStringLiteral("IO"), QStringLiteral("PEQMode"), 1) != 0;
}

bool peqBandValid(int band, const PeqBand& v) {
    if (band < 0 || band >= kPeqBandCount) return false;
    return std::ranges::all_of(kWriteOrder, [&v](Param p) {
        // peqBandMember maps each Param to its PeqBand field, so one loop checks mode, bandwidth,
        // gain and frequency, each against its own table row.
        const int x = v.*peqBandMember(p);
        return x >= paramRow(p).min && x <= paramRow(p).max;
    });
}

bool writePeqBandParams(DeviceLink& link, Side side, int band, const PeqBand& values) {
    if (!peqBandValid(band, values)) return false;
    for (Param p : kWriteOrder) writeParam(link, p, side, band, values.*peqBandMember(p));
    return true;
}

bool patchPeqBand(PresetDump& dump, Side side, int band, const PeqBand& values) {
    if (!peqBandValid(band, values)) return false;
    dump.setPeqBand(side, band, values);
    return true;
}

bool patchPeqBand(DeviceLink& link, Side side, int band, const PeqBand& values) {
    // The && stops an invalid band before patchSettings runs; otherwise the result is whatever
    // patchSettings reports.
    return peqBandValid(band, values) &&
           link.patchSettings([&](PresetDump& dump) { patchPeqBand(dump, side, band, values); });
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
    if (targets.left) patchPeqBand(link, Side::Left, band, values);
    if (targets.right) patchPeqBand(link, Side::Right, band, values);
    sendPeqDump(link, kPeqBlockPauseMs);
    return true;
}

}  // namespace veltrana
