#include "presetdump.h"

#include <stdexcept>
#include <string>

#include "link/protocol/texthelpers.h"

namespace veltrana {

namespace {

using DumpBytes = std::array<std::uint8_t, PresetDump::kSize>;

// Position and width of each DumpField, in the order of the enum.
constexpr DumpSpot kSpots[] = {
    {4, 1},   {7, 1},                                            // device ID, preset number
    {11, 1},  {75, 1},  {76, 1},                                 // GEQ true response, gains
    {261, 2}, {263, 1}, {264, 1}, {265, 1}, {266, 1}, {267, 1},  // width
    {310, 1}, {311, 1}, {312, 1}, {313, 1}, {314, 1},            // I/O
    {315, 1}, {316, 1}, {317, 1}, {318, 1}, {319, 1},            //
    {320, 2}, {322, 2}, {324, 2},                                // delays, temperature
    {333, 1}, {334, 1}, {335, 1},                                // FBD
    {359, 1}, {376, 1},                                          // channel mode, protection
};
static_assert(std::size(kSpots) == std::size_t(DumpField::ProtectFlag) + 1);

// The members of a repeated group and where they lie from its first byte.
template <class Group>
struct Member {
    int Group::*field;
    int offset;
    int width;
};

constexpr Member<PeqBand> kPeqLayout[] = {
    {&PeqBand::bandwidth, 0, 1},
    {&PeqBand::frequency, 1, 2},
    {&PeqBand::gain, 3, 1},
    {&PeqBand::mode, 4, 1},
};
constexpr Member<DeqBand> kDeqLayout[] = {
    {&DeqBand::gain, 0, 1},      {&DeqBand::threshold, 1, 1},  {&DeqBand::ratio, 2, 1},
    {&DeqBand::attack, 3, 2},    {&DeqBand::release, 5, 2},    {&DeqBand::filterMode, 7, 1},
    {&DeqBand::frequency, 8, 2}, {&DeqBand::bandwidth, 10, 1},
};
constexpr Member<DynChannel> kDynLayout[] = {
    {&DynChannel::mode, 0, 1},  {&DynChannel::gain, 1, 1},   {&DynChannel::threshold, 2, 1},
    {&DynChannel::ratio, 3, 1}, {&DynChannel::attack, 4, 2}, {&DynChannel::release, 6, 2},
    {&DynChannel::knee, 8, 1},
};
constexpr Member<LimiterChannel> kLimiterLayout[] = {
    {&LimiterChannel::hold, 0, 2},
    {&LimiterChannel::threshold, 2, 2},
    {&LimiterChannel::release, 4, 2},
};

int readAt(const DumpBytes& bytes, int position, int width) {
    return width == 1 ? bytes[position] : bytes[position] * 128 + bytes[position + 1];
}

void writeAt(DumpBytes& bytes, int position, int width, int value) {
    const int limit = width == 1 ? 127 : 16383;
    if (value < 0 || value > limit)
        throw std::invalid_argument("PresetDump: value " + std::to_string(value) + " for byte " +
                                    std::to_string(position) + " is outside 0.." +
                                    std::to_string(limit));
    if (width == 1) {
        bytes[position] = std::uint8_t(value);
    } else {
        bytes[position] = std::uint8_t(value >> 7);
        bytes[position + 1] = std::uint8_t(value & 0x7F);
    }
}

template <class Group, std::size_t N>
Group readGroup(const DumpBytes& bytes, int base, const Member<Group> (&layout)[N]) {
    Group group;
    for (const auto& m : layout) group.*m.field = readAt(bytes, base + m.offset, m.width);
    return group;
}

void requireIndex(const char* what, int index, int count) {
    if (index < 0 || index >= count)
        throw std::out_of_range(std::string("PresetDump: ") + what + " " + std::to_string(index) +
                                " is outside 0.." + std::to_string(count - 1));
}

int sideIndex(Side side) {
    return side == Side::Left ? 0 : 1;
}

}  // namespace

DumpSpot spotOf(DumpField field) {
    return kSpots[std::size_t(field)];
}

int geqBandPosition(Side side, int band) {
    requireIndex("GEQ band", band, PresetDump::kGeqBands);
    return 13 + 2 * band + sideIndex(side);
}

int peqBandPosition(Side side, int band) {
    requireIndex("PEQ band", band, PresetDump::kPeqBands);
    return (side == Side::Left ? 82 : 132) + 5 * band;
}

int deqBandPosition(Side side, int band) {
    requireIndex("DEQ band", band, PresetDump::kDeqBands);
    return (side == Side::Left ? 189 : 222) + 11 * band;
}

int dynChannelPosition(Side side) {
    return side == Side::Left ? 275 : 284;
}

int limiterChannelPosition(Side side) {
    return side == Side::Left ? 293 : 299;
}

int bypassPosition(BypassModule module, Side side) {
    requireIndex("bypass module", int(module), int(BypassModule::Limit) + 1);
    return 343 + 2 * int(module) + sideIndex(side);
}

std::optional<PresetDump> PresetDump::parse(const std::uint8_t* data, std::size_t size) {
    if (size != std::size_t(kSize) || !isWellFormedSysEx(data, size)) return std::nullopt;
    return PresetDump(data);
}

PresetDump::PresetDump(const std::uint8_t* data) {
    std::copy(data, data + kSize, bytes_.begin());
}

QString PresetDump::toText() const {
    return aBuildSysex(bytes_);
}

std::uint8_t PresetDump::byte(int position) const {
    requireIndex("byte", position, kSize);
    return bytes_[position];
}

int PresetDump::read(int position, int width) const {
    return readAt(bytes_, position, width);
}

void PresetDump::write(int position, int width, int value) {
    writeAt(bytes_, position, width, value);
}

int PresetDump::value(DumpField field) const {
    const DumpSpot spot = spotOf(field);
    return read(spot.position, spot.width);
}

void PresetDump::setValue(DumpField field, int value) {
    const DumpSpot spot = spotOf(field);
    write(spot.position, spot.width, value);
}

int PresetDump::geqBandGain(Side side, int band) const {
    return bytes_[geqBandPosition(side, band)];
}

PeqBand PresetDump::peqBand(Side side, int band) const {
    return readGroup(bytes_, peqBandPosition(side, band), kPeqLayout);
}

void PresetDump::setPeqBand(Side side, int band, const PeqBand& peq) {
    const int base = peqBandPosition(side, band);
    DumpBytes patched = bytes_;  // all or nothing: a refused member leaves the dump as it was
    for (const auto& m : kPeqLayout) writeAt(patched, base + m.offset, m.width, peq.*m.field);
    bytes_ = patched;
}

DeqBand PresetDump::deqBand(Side side, int band) const {
    return readGroup(bytes_, deqBandPosition(side, band), kDeqLayout);
}

DynChannel PresetDump::dynChannel(Side side) const {
    return readGroup(bytes_, dynChannelPosition(side), kDynLayout);
}

LimiterChannel PresetDump::limiterChannel(Side side) const {
    return readGroup(bytes_, limiterChannelPosition(side), kLimiterLayout);
}

bool PresetDump::bypassed(BypassModule module, Side side) const {
    return bytes_[bypassPosition(module, side)] == 1;
}

QString PresetDump::channelModeCode() const {
    return ByteToHex2(std::uint8_t(value(DumpField::ChannelMode)));
}

QString PresetDump::name() const {
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes_.data()) + kNamePosition,
                               kNameLength);
}

void PresetDump::setName(const QString& name) {
    const QString padded = name.leftJustified(kNameLength, QLatin1Char(' '), true);
    for (const QChar c : padded)
        if (c.unicode() > 127)
            throw std::invalid_argument("PresetDump: the name \"" + name.toStdString() +
                                        "\" has a character outside ASCII");
    for (int i = 0; i < kNameLength; ++i)
        bytes_[kNamePosition + i] = std::uint8_t(padded[i].unicode());
}

}  // namespace veltrana
