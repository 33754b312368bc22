/*
 * Reads and patches the 378-byte preset dump by asking the parameter table where each field lies
 * and decoding one byte or a high-7/low-7 pair there. The repeated groups (PEQ and DEQ bands,
 * dynamics and limiter channels) are described by layouts that tie each struct member to its
 * parameter, so one template reads a whole group and the layout's first entry gives the group's
 * position. PresetDump's value and setPeqBand go through the free dumpValue and setPeqBand, which
 * also serve loose byte spans of dump size. Every write checks that the value fits before storing,
 * so no byte between the ends reaches 80 hex.
 */
#include "presetdump.h"

#include <stdexcept>
#include <string>

#include "link/protocol/texthelpers.h"

namespace veltrana {

namespace {

// The members of a repeated group and the parameter each is.
template <class Group>
struct Member {
    // A pointer to an int member of the group; readGroup and setPeqBand store and load through it.
    int Group::*field;
    Param param;
};

// The first entry must be the parameter that starts the band's record, since groupPosition takes
// layout[0]: PEQ right band 2 starts at 132 + 2*5 = 142.
constexpr Member<PeqBand> kPeqLayout[] = {
    {&PeqBand::bandwidth, Param::PeqBandwidth},
    {&PeqBand::frequency, Param::PeqFrequency},
    {&PeqBand::gain, Param::PeqGain},
    {&PeqBand::mode, Param::PeqMode},
};
// DeqGain comes first because it opens the 11-byte record (left band 0 at 189).
constexpr Member<DeqBand> kDeqLayout[] = {
    {&DeqBand::gain, Param::DeqGain},           {&DeqBand::threshold, Param::DeqThreshold},
    {&DeqBand::ratio, Param::DeqRatio},         {&DeqBand::attack, Param::DeqAttack},
    {&DeqBand::release, Param::DeqRelease},     {&DeqBand::filterMode, Param::DeqFilterMode},
    {&DeqBand::frequency, Param::DeqFrequency}, {&DeqBand::bandwidth, Param::DeqBandwidth},
};
// DynMode at 275 (left) and 284 (right) opens each channel's 9 bytes.
constexpr Member<DynChannel> kDynLayout[] = {
    {&DynChannel::mode, Param::DynMode},           {&DynChannel::gain, Param::DynGain},
    {&DynChannel::threshold, Param::DynThreshold}, {&DynChannel::ratio, Param::DynRatio},
    {&DynChannel::attack, Param::DynAttack},       {&DynChannel::release, Param::DynRelease},
    {&DynChannel::knee, Param::DynKnee},
};
// LimiterHold at 293 and 299 opens each channel's three pairs.
constexpr Member<LimiterChannel> kLimiterLayout[] = {
    {&LimiterChannel::hold, Param::LimiterHold},
    {&LimiterChannel::threshold, Param::LimiterThreshold},
    {&LimiterChannel::release, Param::LimiterRelease},
};

// Where the dump keeps a parameter; refused for one it does not keep.
DumpSpot keptAt(Param param, Side side, int band) {
    // A band out of range already throws std::out_of_range inside dumpSpot; only an absent spot
    // turns into invalid_argument here.
    const std::optional<DumpSpot> spot = dumpSpot(param, side, band);
    if (!spot)
        throw std::invalid_argument(std::string("PresetDump: the dump does not keep the ") +
                                    paramRow(param).name);
    return *spot;
}

// Bytes kept outside a PresetDump must be a whole dump's.
void requireDumpSize(std::size_t size) {
    // Only spans from outside need this; a PresetDump's own array always has kSize bytes.
    if (size != std::size_t(PresetDump::kSize))
        throw std::invalid_argument("PresetDump: " + std::to_string(size) + " bytes are no dump (" +
                                    std::to_string(PresetDump::kSize) + ")");
}

int readAt(std::span<const std::uint8_t> bytes, const DumpSpot& at) {
    // A pair holding 4 and 88 reads as 4 * 128 + 88 = 600.
    return at.width == 1 ? bytes[at.position] : bytes[at.position] * 128 + bytes[at.position + 1];
}

// Refuses a value the spot's bytes cannot hold.
void checkFits(const DumpSpot& at, int value) {
    // 127 keeps a single byte below 80 hex; 16383 is 127 * 128 + 127, the largest pair whose two
    // bytes both stay below 80 hex.
    const int limit = at.width == 1 ? 127 : 16383;
    if (value < 0 || value > limit)
        throw std::invalid_argument("PresetDump: value " + std::to_string(value) + " for byte " +
                                    std::to_string(at.position) + " is outside 0.." +
                                    std::to_string(limit));
}

void putAt(std::span<std::uint8_t> bytes, const DumpSpot& at, int value) {
    if (at.width == 1) {
        bytes[at.position] = std::uint8_t(value);
    } else {
        // 600 splits into 600 >> 7 = 4 and 600 & 0x7F = 88, the inverse of readAt.
        bytes[at.position] = std::uint8_t(value >> 7);
        bytes[at.position + 1] = std::uint8_t(value & 0x7F);
    }
}

template <class Group, std::size_t N>
Group readGroup(std::span<const std::uint8_t> bytes, Side side, int band,
                const Member<Group> (&layout)[N]) {
    // Each member named in the layout is overwritten below; the defaulted zeros stay only for
    // members missing from it.
    Group group;
    for (const auto& m : layout) group.*m.field = readAt(bytes, keptAt(m.param, side, band));
    return group;
}

// The first byte of a group: where its first member lies.
template <class Group, std::size_t N>
int groupPosition(Side side, int band, const Member<Group> (&layout)[N]) {
    return keptAt(layout[0].param, side, band).position;
}

}  // namespace

int geqBandPosition(Side side, int band) {
    return keptAt(Param::GeqBand, side, band).position;
}

int peqBandPosition(Side side, int band) {
    return groupPosition(side, band, kPeqLayout);
}

int deqBandPosition(Side side, int band) {
    return groupPosition(side, band, kDeqLayout);
}

int dynChannelPosition(Side side) {
    return groupPosition(side, 0, kDynLayout);
}

int limiterChannelPosition(Side side) {
    return groupPosition(side, 0, kLimiterLayout);
}

int bypassPosition(BypassModule module, Side side) {
    return keptAt(Param::Bypass, side, int(module)).position;
}

std::optional<PresetDump> PresetDump::parse(const std::uint8_t* data, std::size_t size) {
    // A failed read's zeros fail the SysEx check, so they never become a dump.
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
    if (position < 0 || position >= kSize)
        throw std::out_of_range("PresetDump: byte " + std::to_string(position) + " is outside 0.." +
                                std::to_string(kSize - 1));
    return bytes_[position];
}

int dumpValue(std::span<const std::uint8_t> bytes, Param param, Side side, int band) {
    requireDumpSize(bytes.size());
    return readAt(bytes, keptAt(param, side, band));
}

void setPeqBand(std::span<std::uint8_t> bytes, Side side, int band, const PeqBand& peq) {
    requireDumpSize(bytes.size());
    // All or nothing: a refused member leaves the bytes as they were.
    for (const auto& m : kPeqLayout) checkFits(keptAt(m.param, side, band), peq.*m.field);
    // Writing starts only after every member passed the loop above.
    for (const auto& m : kPeqLayout) putAt(bytes, keptAt(m.param, side, band), peq.*m.field);
}

// A linear search of the four PEQ entries; the returned pointer selects the same member the dump
// layout reads.
int PeqBand::*peqBandMember(Param param) {
    for (const auto& m : kPeqLayout)
        if (m.param == param) return m.field;
    throw std::invalid_argument(std::string("PeqBand: no member holds the ") +
                                paramRow(param).name);
}

int PresetDump::value(Param param, Side side, int band) const {
    return dumpValue(bytes_, param, side, band);
}

// The check runs before putAt, so a refused value leaves the bytes unchanged.
void PresetDump::setValue(Param param, Side side, int band, int value) {
    const DumpSpot at = keptAt(param, side, band);
    checkFits(at, value);
    putAt(bytes_, at, value);
}

int PresetDump::geqBandGain(Side side, int band) const {
    return value(Param::GeqBand, side, band);
}

PeqBand PresetDump::peqBand(Side side, int band) const {
    return readGroup(bytes_, side, band, kPeqLayout);
}

void PresetDump::setPeqBand(Side side, int band, const PeqBand& peq) {
    veltrana::setPeqBand(bytes_, side, band, peq);
}

DeqBand PresetDump::deqBand(Side side, int band) const {
    return readGroup(bytes_, side, band, kDeqLayout);
}

DynChannel PresetDump::dynChannel(Side side) const {
    return readGroup(bytes_, side, 0, kDynLayout);
}

LimiterChannel PresetDump::limiterChannel(Side side) const {
    return readGroup(bytes_, side, 0, kLimiterLayout);
}

bool PresetDump::bypassed(BypassModule module, Side side) const {
    // Only the value 1 counts as bypassed; any other byte reads as active.
    return value(Param::Bypass, side, int(module)) == 1;
}

QString PresetDump::channelModeCode() const {
    return ByteToHex2(std::uint8_t(value(Param::ChannelMode)));
}

QString PresetDump::name() const {
    QString name;
    for (int i = 0; i < kNameLength; ++i)
        name += QLatin1Char(char(value(Param::PresetNameChar, Side::Left, i)));
    return name;
}

void PresetDump::setName(const QString& name) {
    // With truncation on, a longer name is cut to 16 and a shorter one gets trailing blanks; only
    // these 16 characters are checked.
    const QString padded = name.leftJustified(kNameLength, QLatin1Char(' '), true);
    for (const QChar c : padded)
        if (c.unicode() > 127)
            throw std::invalid_argument("PresetDump: the name \"" + name.toStdString() +
                                        "\" has a character outside ASCII");
    // Every character passed the ASCII check above before this loop, so a refused name leaves the
    // dump as it was.
    for (int i = 0; i < kNameLength; ++i)
        setValue(Param::PresetNameChar, Side::Left, i, padded[i].unicode());
}

}  // namespace veltrana
