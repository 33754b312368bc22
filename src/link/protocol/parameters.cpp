/*
 * Turns a parameter table row, with a side and band, into a write address or a dump position. Both
 * go through one locate step that checks the band, treats a missing place as none, and picks the
 * left or right base offset. channelSelector parses a channel-mode code as a number.
 */
#include "link/protocol/parameters.h"

#include <stdexcept>
#include <string>

namespace veltrana {

namespace {

// The value of `place` for the side and band of `row`, or nothing where the place is none.
std::optional<int> locate(const ParamRow& row, const Place& place, Side side, int band) {
    // The band is checked before absence, so a bad band throws even for a place the row does not
    // have.
    if (band < 0 || band >= row.bands)
        throw std::out_of_range(std::string(row.name) + ": band " + std::to_string(band) +
                                " is outside 0.." + std::to_string(row.bands - 1));
    // Only `left` marks a missing place; `right` is not looked at.
    if (place.left == kAbsent) return std::nullopt;
    // Shared rows use the left offset for both sides. With left 10 and step 3, band 2 gives 16.
    const int first = row.link == LinkRule::Shared || side == Side::Left ? place.left : place.right;
    return first + band * place.step;
}

}  // namespace

std::optional<WriteAddress> writeAddress(Param param, Side side, int band) {
    const ParamRow& row = paramRow(param);
    const std::optional<int> offset = locate(row, row.write, side, band);
    if (!offset) return std::nullopt;
    return WriteAddress{row.module, *offset, row.width};
}

std::optional<DumpSpot> dumpSpot(Param param, Side side, int band) {
    const ParamRow& row = paramRow(param);
    const std::optional<int> position = locate(row, row.dump, side, band);
    if (!position) return std::nullopt;
    return DumpSpot{*position, row.width};
}

int channelSelector(const QString& channelModeCode) {
    // " 2 " gives 2. Non-numeric text gives 0, because QString::toInt returns 0 when parsing
    // fails.
    return channelModeCode.trimmed().toInt();
}

}  // namespace veltrana
