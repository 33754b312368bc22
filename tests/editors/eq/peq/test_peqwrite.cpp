// Parametric band writes on the emulated device: message order and bytes, the block write's
// patch, and refused bands.

#include <gtest/gtest.h>

#include "editors/eq/peqwrite.h"
#include "support/rig.h"

using namespace veltrana;
using veltrana::test::Rig;
using W = Rig::Write;

namespace {

// Offset in the emulated memory image that these tests set to 0 for dual mono and 1 for stereo
// link before the lookup reads it.
constexpr int kChannelModeByte = 359;

// Puts the channel mode into memory slot 0 and looks the device up, so the link holds those
// settings. It then empties the log so each test sees only the messages its own write sends.
void lookup(Rig& rig, bool dualMono) {
    emulator::Bytes dump = rig.device().current();
    dump[kChannelModeByte] = dualMono ? 0 : 1;
    rig.device().setMemory(0, dump);
    rig.lookup();
    rig.clearSent();
}

// One call of writeBandParams: a band counted from 0 (band 3 is "Band4"), its values, the channels
// targeted and the writes it must send.
struct ParamCase {
    const char* name;
    bool dualMono;
    int band;
    PeqBand values;
    PeqTargets targets;
    std::vector<W> expected;
};

class PeqParamWrite : public ::testing::TestWithParam<ParamCase> {};

TEST_P(PeqParamWrite, SendsModeBandwidthGainFrequencyPerChannelLeftFirst) {
    const ParamCase& c = GetParam();
    Rig rig;
    lookup(rig, c.dualMono);
    ASSERT_TRUE(writeBandParams(rig.link, c.band, c.values, c.targets));
    EXPECT_EQ(rig.writes(), c.expected);
    // The raw message count must equal the expected writes as well, so a stray message of any kind
    // fails the case.
    EXPECT_EQ(rig.sent().size(), c.expected.size()) << "nothing but the band's messages";
}

// Each expected write is {module, selector, offset, value}, with selector 1 in stereo link and 0
// in dual mono. For band b the left offsets are 83+b, 3+b, 63+b and 23+2b; the right ones add 10,
// 10, 10 and 20. So band 9 in dual mono gives 92, 12, 72, 41, then 102, 22, 82, 61. With no
// channel targeted the write still succeeds but sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeqParamWrite,
    ::testing::Values(
        ParamCase{"StereoLinkBand4", false, 3, {15, 340, 24, 1}, {true, false},
                  {{1, 1, 86, 1}, {1, 1, 6, 15}, {1, 1, 66, 24}, {1, 1, 29, 340}}},
        ParamCase{"DualMonoLinkedBand10", true, 9, {30, 600, 105, 3}, {true, true},
                  {{1, 0, 92, 3}, {1, 0, 12, 30}, {1, 0, 72, 105}, {1, 0, 41, 600},
                   {1, 0, 102, 3}, {1, 0, 22, 30}, {1, 0, 82, 105}, {1, 0, 61, 600}}},
        ParamCase{"DualMonoRightBand1", true, 0, {0, 0, 0, 0}, {false, true},
                  {{1, 0, 93, 0}, {1, 0, 13, 0}, {1, 0, 73, 0}, {1, 0, 43, 0}}},
        ParamCase{"NoTarget", false, 0, {0, 0, 0, 0}, {false, false}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The last two bytes before F7 carry the frequency. 340 = 2 x 128 + 84 gives 02 54 at offset 1D,
// and 600 = 4 x 128 + 88 gives 04 58 at offset 2B, the right band 0.
TEST(PeqWrite, FrequencyGoesAsHighThenLowSevenBitsInMessageAndDump) {
    Rig rig;
    lookup(rig, false);
    ASSERT_TRUE(writePeqBandParams(rig.link, Side::Left, 3, {15, 340, 24, 1}));
    EXPECT_TRUE(rig.sent().last().endsWith(QLatin1String("01 01 1D 02 02 54 F7")))
        << rig.sent().last().toStdString();
    ASSERT_TRUE(writePeqBandParams(rig.link, Side::Right, 0, {0, 600, 0, 0}));
    EXPECT_TRUE(rig.sent().last().endsWith(QLatin1String("01 01 2B 02 04 58 F7")))
        << rig.sent().last().toStdString();
    // The device's image keeps the same high/low pair for the right band 0 at 133 and 134, and
    // patchPeqBand puts it for the left band 0 at 83 and 84.
    EXPECT_EQ(rig.device().current()[133], 4);
    EXPECT_EQ(rig.device().current()[134], 88);

    PresetDump dump = *PresetDump::parse(rig.device().current());
    ASSERT_TRUE(patchPeqBand(dump, Side::Left, 0, {0, 600, 0, 0}));
    EXPECT_EQ(dump.byte(83), 4);
    EXPECT_EQ(dump.byte(84), 88);
}

TEST(PeqWrite, BlockWriteSendsOneDumpChangedOnlyInTheTargetBandsThenPauses) {
    for (bool dualMono : {false, true}) {
        SCOPED_TRACE(dualMono ? "dual mono, both channels" : "stereo link");
        Rig rig;
        emulator::Bytes dump = rig.device().current();
        // Bytes the program does not interpret, varied so that any shift shows.
        for (int i = 8; i < 359; ++i)
            if (i < 82 || i >= 182) dump[i] = std::uint8_t((i * 7) % 128);
        dump[kChannelModeByte] = dualMono ? 0 : 1;
        rig.device().setMemory(0, dump);
        rig.lookup();
        rig.clearSent();
        const std::array<std::uint8_t, 378> before = rig.link.SettingsBytes;
        const qint64 start = rig.clock.now();

        const PeqBand v{25, 431, 70, 2};
        const int b = 6;
        // Stereo link targets only the left bands; dual mono targets both.
        ASSERT_TRUE(writeBandBlock(rig.link, b, v, {true, dualMono}));

        ASSERT_EQ(rig.sent().size(), 1);
        const QStringList sent = rig.sent().first().split(QLatin1Char(' '));
        ASSERT_EQ(sent.size(), 378);
        std::array<std::uint8_t, 378> expected = before;
        const std::uint8_t band[5] = {25, 3, 47, 70, 2};  // 431 = 3 x 128 + 47
        for (int k = 0; k < 5; ++k) {
            // Each band takes 5 bytes, the left bands from 82 and the right from 132, so band 6
            // spans 112..116 and 162..166.
            expected[82 + 5 * b + k] = band[k];
            if (dualMono) expected[132 + 5 * b + k] = band[k];
        }
        for (int i = 0; i < 378; ++i)
            EXPECT_EQ(sent[i].toInt(nullptr, 16), expected[i]) << "byte " << i;
        EXPECT_EQ(rig.link.SettingsBytes, expected) << "the patch stays for the next write";
        EXPECT_EQ(rig.device().current(), emulator::Bytes(expected.begin(), expected.end()));
        // The pause after the dump runs on the rig's clock and lasts exactly kPeqBlockPauseMs.
        EXPECT_EQ(rig.clock.now() - start, kPeqBlockPauseMs);
    }
}

TEST(PeqWrite, BandOrValueOutOfRangeIsRefusedWhole) {
    struct Bad {
        int band;
        PeqBand values;
    };
    // Together with the accepted cases above, these bracket the limits: band 0..9, first value
    // 0..30, frequency 0..600, third value 0..105, last value 0..3. 16383, the largest value two
    // seven-bit bytes hold, is still refused.
    const Bad cases[] = {
        {10, {0, 0, 0, 0}},  // band 11: would reach the right channel's first band
        {-1, {0, 0, 0, 0}},  {0, {31, 0, 0, 0}}, {0, {0, 601, 0, 0}},
        {0, {0, 0, 106, 0}}, {0, {0, 0, 0, 4}},  {0, {-1, 0, 0, 0}},
        {9, {0, 16383, 0, 0}},
    };
    Rig rig;
    lookup(rig, true);
    const std::array<std::uint8_t, 378> before = rig.link.SettingsBytes;
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.band);
        EXPECT_FALSE(peqBandValid(c.band, c.values));
        EXPECT_FALSE(writeBandParams(rig.link, c.band, c.values, {true, true}));
        EXPECT_FALSE(writeBandBlock(rig.link, c.band, c.values, {true, true}));
        PresetDump dump = *rig.link.settingsDump();
        EXPECT_FALSE(patchPeqBand(dump, Side::Left, c.band, c.values));
        // A refused patch leaves every byte of the dump as it was.
        EXPECT_EQ(dump.bytes(), before);
    }
    // No case sent anything, so a refusal comes before the first message and never after part of a
    // band.
    EXPECT_TRUE(rig.sent().isEmpty());
    EXPECT_EQ(rig.link.SettingsBytes, before);
}

TEST(PeqWrite, PeqModeChoosesTheBlockWriteUnlessZero) {
    Rig rig;
    const struct {
        const char* stored;  // nullptr: absent
        bool block;
    } cases[] = {{nullptr, true}, {"1", true}, {"0", false}, {"2", true}, {"x", true}};
    // The saved setting carries over from one case to the next, so the absent case works only
    // because it runs first. Only the exact text "0" turns the block write off.
    for (const auto& c : cases) {
        if (c.stored) rig.settings.SaveSetting("IO", "PEQMode", c.stored);
        EXPECT_EQ(peqBlockWriteChosen(rig.settings), c.block) << (c.stored ? c.stored : "absent");
    }
}

}  // namespace
