// The program's parameter table against the emulated device, which keeps its own address map:
// every row, side and band is written to the device as a SettingWrite and must change exactly
// the dump bytes the row names, in the row's encoding.

#include "link/protocol/parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "emulator/addressmap.h"
#include "emulator/device.h"
#include "link/protocol/messages.h"
#include "tables/valuetables.h"

using namespace veltrana;

namespace {

struct Instance {
    Side side;
    int band;
};

// Each side and band of a row: one side for a parameter both channels share.
std::vector<Instance> instancesOf(const ParamRow& row) {
    std::vector<Instance> all;
    for (Side side : {Side::Left, Side::Right}) {
        if (side == Side::Right && row.link == LinkRule::Shared) break;
        for (int band = 0; band < row.bands; ++band) all.push_back({side, band});
    }
    return all;
}

std::string where(const ParamRow& row, Instance at) {
    std::string text = row.name;
    if (row.link != LinkRule::Shared) text += at.side == Side::Left ? ", left" : ", right";
    if (row.bands > 1) text += ", band " + std::to_string(at.band);
    return text;
}

// The bytes a value takes: one, or high and low 7 bits.
std::vector<int> encoded(int value, int width) {
    return width == 1 ? std::vector<int>{value} : std::vector<int>{value >> 7, value & 0x7F};
}

// A value of the row's range whose every byte differs from what `dump` holds at `at`, so that
// a write of it shows in each of them.
int freshValue(const ParamRow& row, const emulator::Bytes& dump, DumpSpot at) {
    for (int v = row.max; v >= row.min; --v) {
        const std::vector<int> bytes = encoded(v, at.width);
        bool fresh = true;
        for (int i = 0; i < at.width; ++i) fresh = fresh && dump[at.position + i] != bytes[i];
        if (fresh) return v;
    }
    ADD_FAILURE() << row.name << ": no value in range changes every byte at " << at.position;
    return row.min;
}

// The dump bytes that differ, with their new values.
std::map<int, int> changes(const emulator::Bytes& before, const emulator::Bytes& after) {
    std::map<int, int> changed;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) changed[int(i)] = after[i];
    return changed;
}

QString modeCode(const emulator::Device& device) {
    return QStringLiteral("%1").arg(device.current()[359], 2, 10, QLatin1Char('0'));
}

// Writes `value` to the device as the program addresses the parameter and returns the dump
// bytes that changed.
std::map<int, int> writeToDevice(emulator::Device& device, const WriteAddress& to, int value) {
    const emulator::Bytes before = device.current();
    device.receive(
        SettingWrite(to.module, channelSelector(modeCode(device)), to.offset, to.width, value), 0);
    return changes(before, device.current());
}

}  // namespace

TEST(ParameterTable, EveryWriteChangesExactlyTheDumpBytesItsRowNames) {
    emulator::Device device;
    for (const ParamRow& row : paramTable()) {
        for (const Instance at : instancesOf(row)) {
            const std::optional<WriteAddress> to = writeAddress(row.param, at.side, at.band);
            if (!to) continue;
            SCOPED_TRACE(where(row, at));
            const std::optional<DumpSpot> kept = dumpSpot(row.param, at.side, at.band);
            if (!kept) {
                // Not kept: the device takes the write, the dump stays as it was.
                EXPECT_EQ(writeToDevice(device, *to, row.max), (std::map<int, int>{}));
                continue;
            }
            if (row.effect == Effect::ModeSwitch) {
                // 2 leaves stereo link and 0 leaves dual mono, whichever the device is in.
                for (int round = 0; round < 2; ++round) {
                    const bool stereo = device.current()[kept->position] == 1;
                    EXPECT_EQ(writeToDevice(device, *to, stereo ? 2 : 0),
                              (std::map<int, int>{{kept->position, stereo ? 0 : 1}}));
                }
                continue;
            }
            const int value = freshValue(row, device.current(), *kept);
            std::map<int, int> expected;
            const std::vector<int> bytes = encoded(value, kept->width);
            for (int i = 0; i < kept->width; ++i) expected[kept->position + i] = bytes[i];
            EXPECT_EQ(writeToDevice(device, *to, value), expected) << "value " << value;
        }
    }
}

TEST(ParameterTable, EveryAddressTheDeviceKeepsHasItsRow) {
    // The instance of the table at each write address.
    std::map<std::pair<int, int>, std::pair<const ParamRow*, Instance>> rows;
    for (const ParamRow& row : paramTable())
        for (const Instance at : instancesOf(row))
            if (const auto to = writeAddress(row.param, at.side, at.band))
                rows[{to->module, to->offset}] = {&row, at};

    for (int module = 0; module <= modules::kMeter; ++module) {
        for (int offset = 1; offset < 127; ++offset) {
            const std::optional<emulator::DumpAddress> kept = emulator::dumpAddress(module, offset);
            if (!kept) continue;
            SCOPED_TRACE("module " + std::to_string(module) + ", offset " + std::to_string(offset));
            const auto found = rows.find({module, offset});
            if (found == rows.end()) {
                ADD_FAILURE() << "kept at dump byte " << kept->byte << ", but no row";
                continue;
            }
            const auto& [row, at] = found->second;
            EXPECT_EQ(dumpSpot(row->param, at.side, at.band), (DumpSpot{kept->byte, kept->width}))
                << where(*row, at);
        }
    }
}

TEST(ParameterTable, ParametersTheDumpDoesNotKeep) {
    // The device's dump cannot tell where these lie, so their addresses are held here.
    struct Case {
        Param param;
        Side side;
        int module, offset;
    };
    const Case cases[] = {
        {Param::PinkNoiseGain, Side::Left, 5, 17},
        {Param::FbdRun, Side::Left, 6, 5},
        {Param::FbdRun, Side::Right, 6, 6},
        {Param::Relay, Side::Left, 7, 17},
        {Param::Relay, Side::Right, 7, 18},
        {Param::DisplayContrast, Side::Left, 8, 1},
        {Param::RtaChannel, Side::Left, 9, 1},
        {Param::RtaMainMaxLevel, Side::Left, 9, 2},
        {Param::RtaMicMaxLevel, Side::Left, 9, 3},
        {Param::RtaRange, Side::Left, 9, 4},
        {Param::RtaNoiseCorrection, Side::Left, 9, 6},
        {Param::RtaMicrophone, Side::Left, 9, 7},
        {Param::RtaAutoLevel, Side::Left, 9, 8},
        {Param::RtaRate, Side::Left, 9, 9},
        {Param::RtaPeakHold, Side::Left, 9, 10},
        {Param::RtaLineSensitivity, Side::Left, 9, 11},
        {Param::RtaMicSensitivity, Side::Left, 9, 12},
        {Param::RtaPhantomPower, Side::Left, 9, 13},
        {Param::MeterSource, Side::Left, 12, 1},
        {Param::MeterWeighting, Side::Left, 12, 2},
    };
    std::size_t unkept = 0;
    for (const ParamRow& row : paramTable())
        for (const Instance at : instancesOf(row))
            unkept +=
                writeAddress(row.param, at.side, at.band) && !dumpSpot(row.param, at.side, at.band);
    EXPECT_EQ(unkept, std::size(cases)) << "a parameter the dump does not keep has no case here";
    for (const Case& c : cases) {
        SCOPED_TRACE(where(paramRow(c.param), {c.side, 0}));
        EXPECT_EQ(writeAddress(c.param, c.side), (WriteAddress{c.module, c.offset, 1}));
    }
}

TEST(ParameterTable, RowsHoldTogether) {
    std::map<int, std::string> dumpBytes;                     // byte -> who keeps it
    std::map<std::pair<int, int>, std::string> writeOffsets;  // (module, offset) -> who
    for (const ParamRow& row : paramTable()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.width == 1 || row.width == 2);
        EXPECT_GE(row.bands, 1);
        EXPECT_LE(0, row.min);
        EXPECT_LE(row.min, row.max);
        EXPECT_LE(row.max, row.width == 1 ? 127 : 16383) << "the range does not fit the bytes";
        if (row.link == LinkRule::Shared) {
            EXPECT_EQ(row.write.left, row.write.right);
            EXPECT_EQ(row.dump.left, row.dump.right);
        }
        for (const Instance at : instancesOf(row)) {
            // No two parameters share a dump byte or a write offset (a pair takes two of each).
            if (const auto kept = dumpSpot(row.param, at.side, at.band)) {
                for (int i = 0; i < kept->width; ++i) {
                    const int byte = kept->position + i;
                    EXPECT_TRUE(byte >= 1 && byte <= 376) << byte;
                    const auto [other, fresh] = dumpBytes.emplace(byte, where(row, at));
                    EXPECT_TRUE(fresh) << "byte " << byte << " is also " << other->second;
                }
            }
            if (const auto to = writeAddress(row.param, at.side, at.band)) {
                for (int i = 0; i < to->width; ++i) {
                    const auto [other, fresh] =
                        writeOffsets.emplace(std::pair{to->module, to->offset + i}, where(row, at));
                    EXPECT_TRUE(fresh)
                        << "offset " << to->offset + i << " is also " << other->second;
                }
            }
        }
    }
}

TEST(ParameterTable, RangesAreThoseOfTheValueTables) {
    struct Case {
        Param param;
        qsizetype rows;
    };
    const Case cases[] = {
        {Param::PeqFrequency, FreqTable().size()},
        {Param::DeqFrequency, FreqTable().size()},
        {Param::PeqBandwidth, PeqBandwidthTable().size()},
        {Param::PeqMode, PeqModeList().size()},
        {Param::PeqGain, GainIndexScale().size()},
        {Param::DeqBandwidth, DeqBandwidthTable().size()},
        {Param::DeqRatio, DeqRatioList().size()},
        {Param::DeqAttack, AttackTable().size()},
        {Param::DynAttack, AttackTable().size()},
        {Param::DeqRelease, ReleaseTable().size()},
        {Param::DynRelease, ReleaseTable().size()},
        {Param::LimiterRelease, ReleaseTable().size()},
    };
    for (const Case& c : cases) {
        const ParamRow& row = paramRow(c.param);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.min, 0);
        EXPECT_EQ(row.max, c.rows - 1);
    }
}

TEST(ParameterTable, Lookups) {
    EXPECT_EQ(writeAddress(Param::GeqBand, Side::Right, 5), (WriteAddress{0, 39, 1}));
    EXPECT_EQ(dumpSpot(Param::GeqBand, Side::Right, 5), (DumpSpot{24, 1}));
    EXPECT_EQ(writeAddress(Param::DeqAttack, Side::Left, 1), (WriteAddress{2, 23, 2}));
    // A shared parameter has one address whichever side asks.
    EXPECT_EQ(writeAddress(Param::Width, Side::Right), writeAddress(Param::Width, Side::Left));
    EXPECT_EQ(dumpSpot(Param::PinkNoiseGain), std::nullopt);
    EXPECT_EQ(writeAddress(Param::ProtectFlag), std::nullopt);
    for (int band : {-1, 31})
        EXPECT_THROW(writeAddress(Param::GeqBand, Side::Left, band), std::out_of_range);
    EXPECT_THROW(dumpSpot(Param::Width, Side::Left, 1), std::out_of_range);

    EXPECT_EQ(channelSelector(QStringLiteral("01")), 1);
    EXPECT_EQ(channelSelector(QStringLiteral("00")), 0);
    EXPECT_EQ(channelSelector(QStringLiteral(" 01 ")), 1);
}
