/*
 * Tests PresetDump, the parsed 378-byte preset reply, against the pattern dump, whose byte i holds
 * i mod 128, so each field read returns a number naming its position. A fixture keeps one parsed
 * dump and compares it with a fresh pattern to list the bytes a write changed. This shows that
 * each setter and group writer touches only its own bytes, that pairs are stored high 7 bits
 * first, and that refused writes throw and leave every byte alone. Free functions that read and
 * patch a bare byte array through the same table are also tested, along with the parsing rules and
 * the text round trip.
 */
#include "link/protocol/presetdump.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "link/protocol/texthelpers.h"
#include "sampledata.h"

using namespace veltrana;

namespace {

class PresetDumpTest : public ::testing::Test {
  protected:
    // Parsed fresh for each test; changedBytes compares it with a new pattern dump.
    PresetDump dump = PresetDump::parse(testdata::patternDump()).value();

    // Positions whose byte differs from the pattern dump.
    std::vector<int> changedBytes() const {
        const Bytes pattern = testdata::patternDump();
        std::vector<int> changed;
        for (int i = 0; i < PresetDump::kSize; ++i)
            if (dump.bytes()[i] != pattern[i]) changed.push_back(i);
        return changed;
    }
};

// Value of the pattern dump at `position`: a byte, or a pair high first.
int patternValue(int position, int width) {
    // A pair at 320 reads 64 × 128 + 65 = 8257.
    return width == 1 ? position % 128 : (position % 128) * 128 + (position + 1) % 128;
}

}  // namespace

TEST_F(PresetDumpTest, SingleFieldsReadAndWriteTheirOwnBytes) {
    struct Case {
        Param param;
        Side side;
        int position;
        int width;
    };
    const Case cases[] = {
        {Param::DeviceId, Side::Left, 4, 1},
        {Param::PresetNumber, Side::Left, 7, 1},
        {Param::GeqTrueResponse, Side::Left, 11, 1},
        {Param::GeqGain, Side::Left, 75, 1},
        {Param::GeqGain, Side::Right, 76, 1},
        {Param::WidthAsymmetry, Side::Left, 261, 2},
        {Param::Width, Side::Left, 263, 1},
        {Param::Rotation, Side::Left, 264, 1},
        {Param::BassTrim, Side::Left, 265, 1},
        {Param::WidthFrequency, Side::Left, 266, 1},
        {Param::Shuffle, Side::Left, 267, 1},
        {Param::MainInput, Side::Left, 310, 1},
        {Param::AuxOutputSource, Side::Left, 311, 1},
        {Param::RtaInput, Side::Left, 312, 1},
        {Param::SampleRate, Side::Left, 313, 1},
        {Param::EqGainOffset, Side::Left, 314, 1},
        {Param::DigitalOutputProtocol, Side::Left, 315, 1},
        {Param::NoiseShaper, Side::Left, 316, 1},
        {Param::Dither, Side::Left, 317, 1},
        {Param::DelayPath, Side::Left, 318, 1},
        {Param::DelayUnit, Side::Left, 319, 1},
        {Param::Delay, Side::Left, 320, 2},
        {Param::Delay, Side::Right, 322, 2},
        {Param::Temperature, Side::Left, 324, 2},
        {Param::FbdMaxDepth, Side::Left, 333, 1},
        {Param::FbdSensitivity, Side::Left, 334, 1},
        {Param::FbdThreshold, Side::Left, 335, 1},
        {Param::ChannelMode, Side::Left, 359, 1},
        {Param::ProtectFlag, Side::Left, 376, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // Re-parsed for each case, so changedBytes shows only this case's write.
        dump = PresetDump::parse(testdata::patternDump()).value();
        EXPECT_EQ(dump.value(c.param, c.side), patternValue(c.position, c.width));
        // 100 fits one byte; 12345 = 96 × 128 + 57 needs both bytes of a pair and differs from the
        // pattern in each.
        const int written = c.width == 1 ? 100 : 12345;
        dump.setValue(c.param, c.side, 0, written);
        EXPECT_EQ(dump.value(c.param, c.side), written);
        std::vector<int> expected{c.position};
        if (c.width == 2) expected.push_back(c.position + 1);
        EXPECT_EQ(changedBytes(), expected);
    }
}

TEST_F(PresetDumpTest, PairsAreHighThenLow) {
    struct Case {
        Param param;
        Side side;
        int value;
        int position;
        std::uint8_t high, low;
    };
    // 400 = 3 × 128 + 16 gives 03 10; 16383, the largest pair value, fills both bytes with 7F.
    const Case cases[] = {
        {Param::Delay, Side::Left, 15000, 320, 0x75, 0x18},
        {Param::Delay, Side::Right, 0, 322, 0x00, 0x00},
        {Param::Delay, Side::Right, 128, 322, 0x01, 0x00},
        {Param::Temperature, Side::Left, 400, 324, 0x03, 0x10},
        {Param::Temperature, Side::Left, 16383, 324, 0x7F, 0x7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        dump.setValue(c.param, c.side, 0, c.value);
        EXPECT_EQ(dump.byte(c.position), c.high);
        EXPECT_EQ(dump.byte(c.position + 1), c.low);
    }
    // The typed getters read the last writes: the right delay was set to 128 last.
    EXPECT_EQ(dump.delay(Side::Left), 15000);
    EXPECT_EQ(dump.delay(Side::Right), 128);
}

TEST_F(PresetDumpTest, Groups) {
    // The pattern dump makes each member read the position it comes from.
    EXPECT_EQ(dump.peqBand(Side::Left, 0), (PeqBand{82, 83 * 128 + 84, 85, 86}));
    EXPECT_EQ(dump.peqBand(Side::Left, 9), (PeqBand{127, 0 * 128 + 1, 2, 3}));
    EXPECT_EQ(dump.peqBand(Side::Right, 0), (PeqBand{4, 5 * 128 + 6, 7, 8}));
    EXPECT_EQ(dump.peqBand(Side::Right, 9), (PeqBand{49, 50 * 128 + 51, 52, 53}));
    // A DEQ band takes 11 bytes. The right bands start at 222, so band 2 runs from 244, with gain
    // first and bandwidth last at 254.
    EXPECT_EQ(dump.deqBand(Side::Left, 0),
              (DeqBand{61, 62, 63, 64 * 128 + 65, 66 * 128 + 67, 68, 69 * 128 + 70, 71}));
    EXPECT_EQ(dump.deqBand(Side::Right, 2).gain, 244 % 128);
    EXPECT_EQ(dump.deqBand(Side::Right, 2).bandwidth, 254 % 128);
    // The right dynamics channel starts at 284, so its knee, the ninth byte, sits at 292.
    EXPECT_EQ(dump.dynChannel(Side::Left),
              (DynChannel{19, 20, 21, 22, 23 * 128 + 24, 25 * 128 + 26, 27}));
    EXPECT_EQ(dump.dynChannel(Side::Right).knee, 292 % 128);
    EXPECT_EQ(dump.limiterChannel(Side::Left),
              (LimiterChannel{37 * 128 + 38, 39 * 128 + 40, 41 * 128 + 42}));
    EXPECT_EQ(dump.limiterChannel(Side::Right),
              (LimiterChannel{43 * 128 + 44, 45 * 128 + 46, 47 * 128 + 48}));
    // GEQ bands interleave left and right from 13: right band 30 is 13 + 2 × 30 + 1 = 74.
    EXPECT_EQ(dump.geqBandGain(Side::Left, 0), 13);
    EXPECT_EQ(dump.geqBandGain(Side::Right, 0), 14);
    EXPECT_EQ(dump.geqBandGain(Side::Right, 30), 74);
}

TEST(PresetDumpPositions, InterleavedAndGroupedRegions) {
    // Bypass flags also interleave, two per module, from 343 to 354.
    EXPECT_EQ(bypassPosition(BypassModule::Geq, Side::Left), 343);
    EXPECT_EQ(bypassPosition(BypassModule::Geq, Side::Right), 344);
    EXPECT_EQ(bypassPosition(BypassModule::Limit, Side::Right), 354);
    EXPECT_EQ(deqBandPosition(Side::Right, 0), 222);
    EXPECT_EQ(dynChannelPosition(Side::Right), 284);
    EXPECT_EQ(limiterChannelPosition(Side::Right), 299);
    const std::function<void()> outside[] = {
        [] { geqBandPosition(Side::Left, 31); },
        [] { peqBandPosition(Side::Left, 10); },
        [] { deqBandPosition(Side::Right, 3); },
        [] { peqBandPosition(Side::Right, -1); },
    };
    for (const auto& f : outside) EXPECT_THROW(f(), std::out_of_range);
}

TEST(PresetDumpFlags, BypassFlags) {
    Bytes bytes = testdata::patternDump();
    // All bypass bytes are zeroed, then only Dyn right is set, so exactly one flag reads true.
    for (int i = 343; i <= 354; ++i) bytes[i] = 0;
    bytes[bypassPosition(BypassModule::Dyn, Side::Right)] = 1;
    const PresetDump flags = PresetDump::parse(bytes).value();
    for (int k = 0; k <= int(BypassModule::Limit); ++k)
        for (Side side : {Side::Left, Side::Right})
            EXPECT_EQ(flags.bypassed(BypassModule(k), side),
                      k == int(BypassModule::Dyn) && side == Side::Right);
}

TEST_F(PresetDumpTest, PatchesTheProgramMakes) {
    dump.setDeviceId(5);
    dump.setPresetNumber(64);
    dump.setName("abc");
    dump.setProtected(true);
    dump.setPeqBand(Side::Right, 2, PeqBand{30, 600, 105, 3});
    EXPECT_EQ(dump.deviceId(), 5);
    EXPECT_EQ(dump.presetNumber(), 64);
    // Names are padded with spaces to 16 characters and keep their case.
    EXPECT_EQ(dump.name(), "abc             ");
    // Protection is stored as 2, and as 1 once cleared below.
    EXPECT_EQ(dump.byte(376), 2);
    EXPECT_TRUE(dump.isProtected());
    EXPECT_EQ(dump.peqBand(Side::Right, 2), (PeqBand{30, 600, 105, 3}));
    // 600 = 4 × 128 + 88 lands in the pair after the band's first byte at 142.
    EXPECT_EQ(dump.byte(143), 600 / 128);
    EXPECT_EQ(dump.byte(144), 600 % 128);
    // Everything else is carried exactly as received.
    std::vector<int> expected{4, 7};
    for (int i = 142; i <= 146; ++i) expected.push_back(i);
    // Name bytes 360 to 375 and the protect byte 376; each written character differs from the
    // pattern there.
    for (int i = 360; i <= 376; ++i) expected.push_back(i);
    EXPECT_EQ(changedBytes(), expected);

    dump.setProtected(false);
    EXPECT_EQ(dump.byte(376), 1);
    EXPECT_FALSE(dump.isProtected());
    // Longer names are cut to 16 characters, and an empty one becomes 16 spaces.
    dump.setName("A NAME LONGER THAN SIXTEEN");
    EXPECT_EQ(dump.name(), "A NAME LONGER TH");
    dump.setName("");
    EXPECT_EQ(dump.name(), QString(16, ' '));
}

TEST_F(PresetDumpTest, RefusedPatchesLeaveTheDumpAlone) {
    // Out of range: ID 128, preset -1, a pair of 16384, a negative temperature, a one-byte PEQ
    // member of 200, and a name with É. The pink-noise gain has no byte in the dump.
    const std::function<void()> refused[] = {
        [this] { dump.setDeviceId(128); },
        [this] { dump.setPresetNumber(-1); },
        [this] { dump.setValue(Param::Delay, Side::Left, 0, 16384); },
        [this] { dump.setValue(Param::Temperature, -1); },
        [this] { dump.setName(QString::fromUtf8("PRÉSET")); },
        [this] {
            dump.setPeqBand(Side::Left, 0, PeqBand{1, 2, 3, 200});
        },
        [this] {
            dump.setPeqBand(Side::Left, 0, PeqBand{1, 16384, 3, 4});
        },
        // The dump does not keep the pink-noise gain.
        [this] { dump.setValue(Param::PinkNoiseGain, 1); },
    };
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(refused[i](), std::invalid_argument);
        // Each refusal leaves every byte as parsed, even for a band whose earlier members were
        // valid.
        EXPECT_EQ(changedBytes(), std::vector<int>{});
    }
    // Positions run from 0 to 377.
    EXPECT_THROW(dump.byte(378), std::out_of_range);
    EXPECT_THROW(dump.byte(-1), std::out_of_range);
    // FbdRun right is not kept in the dump, so reading it is refused; DEQ has only bands 0 to 2.
    EXPECT_THROW(dump.value(Param::FbdRun, Side::Right), std::invalid_argument);
    EXPECT_THROW(dump.value(Param::DeqGain, Side::Left, 3), std::out_of_range);
}

// The link keeps its bytes outside a PresetDump, zeros until the first read: they are read
// and patched through the same table, all or nothing.
TEST(PresetDumpBytes, BytesKeptElsewhereReadAndPatchLikeADump) {
    std::array<std::uint8_t, PresetDump::kSize> bytes{};
    setPeqBand(bytes, Side::Right, 2, PeqBand{30, 600, 105, 3});
    std::vector<int> changed;
    for (int i = 0; i < PresetDump::kSize; ++i)
        if (bytes[i] != 0) changed.push_back(i);
    // Only the patched band's five bytes may become non-zero.
    EXPECT_EQ(changed, (std::vector<int>{142, 143, 144, 145, 146}));
    EXPECT_EQ(dumpValue(bytes, Param::PeqFrequency, Side::Right, 2), 600);
    EXPECT_EQ(dumpValue(bytes, Param::PeqMode, Side::Right, 2), 3);

    const auto before = bytes;
    // The first member, 1, is valid, yet nothing is written: the band is checked whole before any
    // byte changes.
    EXPECT_THROW(setPeqBand(bytes, Side::Left, 0, PeqBand{1, 16384, 3, 4}), std::invalid_argument);
    EXPECT_THROW(setPeqBand(bytes, Side::Left, 10, PeqBand{}), std::out_of_range);
    EXPECT_EQ(bytes, before);

    // One byte short of a dump: both the reader and the patcher refuse it.
    Bytes shortDump(PresetDump::kSize - 1, 0);
    EXPECT_THROW(dumpValue(shortDump, Param::DeviceId), std::invalid_argument);
    EXPECT_THROW(setPeqBand(shortDump, Side::Left, 0, PeqBand{}), std::invalid_argument);
    // A DEQ parameter is no PEQ band member.
    EXPECT_THROW(peqBandMember(Param::DeqGain), std::invalid_argument);
}

TEST_F(PresetDumpTest, ChannelModeCode) {
    struct Case {
        int mode;
        const char* code;
    };
    // The mode byte reads as two zero-padded decimal digits.
    for (const Case& c : {Case{1, "01"}, Case{0, "00"}, Case{3, "03"}}) {
        dump.setValue(Param::ChannelMode, c.mode);
        EXPECT_EQ(dump.channelModeCode(), QLatin1String(c.code));
    }
}

TEST(PresetDumpParse, TakesOnlyAWholeWellFormedDump) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
    };
    // Only a whole dump of 378 bytes with F0 first, F7 last and every byte between below 80 hex is
    // taken.
    const Case cases[] = {
        {"377 bytes", [](Bytes& b) { b.resize(377), b.back() = 0xF7; }},
        {"379 bytes", [](Bytes& b) { b.back() = 0, b.push_back(0xF7); }},
        {"empty", [](Bytes& b) { b.clear(); }},
        {"a failed read's zeros", [](Bytes& b) { std::fill(b.begin(), b.end(), 0); }},
        {"no F0", [](Bytes& b) { b[0] = 0; }},
        {"no F7", [](Bytes& b) { b[377] = 0x7F; }},
        {"a status byte inside", [](Bytes& b) { b[200] = 0x80; }},
        {"F7 inside", [](Bytes& b) { b[376] = 0xF7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = testdata::patternDump();
        c.spoil(bytes);
        EXPECT_EQ(PresetDump::parse(bytes), std::nullopt);
    }
}

TEST(PresetDumpParse, ThroughTextAndBack) {
    const Bytes bytes = testdata::patternDump();
    const PresetDump dump = PresetDump::parse(bytes).value();
    EXPECT_EQ(dump.toBytes(), bytes);
    EXPECT_EQ(dump.toText(), toSysExText(bytes));
    for (bool trailingBlank : {false, true}) {
        const QString text = toSysExText(bytes, trailingBlank);
        // 378 hex tokens; a trailing blank leaves an empty 379th after split, and fromSysExText
        // still reads the text back.
        EXPECT_EQ(text.split(' ').size(), trailingBlank ? 379 : 378);
        const auto back = fromSysExText(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(PresetDump::parse(*back)->bytes(), dump.bytes());
    }
}
