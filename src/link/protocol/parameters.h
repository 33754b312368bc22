#pragma once
// The device's parameters: one table that says, for each, where a one-parameter SettingWrite
// addresses it (module, offset of each channel, one or two bytes), where the settings dump
// keeps it, and the range of values the editors use. A parameter kept once per band is one row
// with a band count and the steps from band to band.
//
// The device groups its write offsets by parameter and channel (all left GEQ bands, then all
// right ones) while the dump groups by band and channel (left and right GEQ band interleaved,
// one record per PEQ band), so neither follows from the other: both are written down here.
//
// A window names a parameter, and for one kept per channel or per band the side and band:
//
//     const WriteAddress to = *writeAddress(Param::GeqBand, side, band);
//     link.writeSetting(to.module, to.offset, to.width, code);
//     const DumpSpot at = *dumpSpot(Param::GeqBand, side, band);
//     slider->setValue(link.ImageValue(at.position));
//
// Every SettingWrite carries the channel selector of `channelSelector`: it says the channel
// mode, never the side; the side is chosen by the offset alone. How the editors carry a change
// across the two channels in stereo link is each row's `link`.

#include <QString>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>

namespace veltrana {

enum class Side { Left = 0, Right = 1 };

// The device modules a SettingWrite addresses.
namespace modules {
constexpr int kGeq = 0, kPeq = 1, kDeq = 2, kWidth = 3, kDyn = 4, kIo = 5, kFbd = 6, kBypass = 7,
              kUtil = 8, kRta = 9, kMemory = 11, kMeter = 12;
}  // namespace modules

// Every parameter, in the order of the table's rows.
enum class Param {
    // GEQ (module 0)
    GeqTrueResponse,
    GeqBand,  // 31 bands
    GeqGain,
    // PEQ (module 1), 10 bands; a band's dump record is bandwidth, frequency, gain, mode
    PeqBandwidth,  // or the filter type
    PeqFrequency,
    PeqGain,
    PeqMode,
    // DEQ (module 2), 3 bands of 11-byte records
    DeqGain,
    DeqThreshold,
    DeqRatio,
    DeqAttack,
    DeqRelease,
    DeqFilterMode,
    DeqFrequency,
    DeqBandwidth,
    // WIDTH (module 3), one set for both channels
    WidthAsymmetry,
    Width,
    Rotation,
    BassTrim,
    WidthFrequency,
    Shuffle,
    // DYN (module 4): expander/compressor, then limiter
    DynMode,
    DynGain,
    DynThreshold,
    DynRatio,
    DynAttack,
    DynRelease,
    DynKnee,
    LimiterHold,
    LimiterThreshold,
    LimiterRelease,
    // I/O (module 5)
    MainInput,
    AuxOutputSource,
    RtaInput,
    SampleRate,
    EqGainOffset,
    DigitalOutputProtocol,
    NoiseShaper,
    Dither,
    DelayPath,
    DelayUnit,
    Delay,
    Temperature,
    PinkNoiseGain,
    // FBD (module 6)
    FbdMaxDepth,
    FbdSensitivity,
    FbdThreshold,
    FbdRun,
    // BYPASS (module 7): the bands are the modules of BypassModule
    Bypass,
    Relay,
    // UTIL (module 8)
    DisplayContrast,
    // RTA (module 9): the analyser's options
    RtaChannel,
    RtaMainMaxLevel,
    RtaMicMaxLevel,
    RtaRange,
    RtaNoiseCorrection,
    RtaMicrophone,
    RtaAutoLevel,
    RtaRate,
    RtaPeakHold,
    RtaLineSensitivity,
    RtaMicSensitivity,
    RtaPhantomPower,
    // MEMORY (module 11)
    ChannelMode,
    // METER (module 12)
    MeterSource,     // of the Peak/RMS and VU pages
    MeterWeighting,  // of the SPL page
    // Kept in the dump only
    DeviceId,
    PresetNumber,    // the memory a dump sent goes to (0 = current settings)
    PresetNameChar,  // 16 characters, one "band" each
    ProtectFlag,     // 2 protected, 1 not
};

// The bands of Param::Bypass.
enum class BypassModule { Geq = 0, Peq, Deq, Dyn, Width, Limit };

// How the editors treat a parameter in stereo link (the order of the messages is the editor's).
enum class LinkRule {
    Shared,      // one parameter for both channels: one address, one dump spot
    Mirrored,    // a left change sets the right channel too: each side at its own address
    LeftOnly,    // the linked pair is written through the left address alone
    PerChannel,  // each channel on its own in either mode
};

// What a write does to the dump.
enum class Effect {
    Value,       // the dump keeps the value written
    ModeSwitch,  // the channel mode: 2 leaves stereo link (the dump then holds 0), 0 leaves
                 // dual mono (1)
};

// Where the band-0 value of each side lies, and the step from one band to the next.
struct Place {
    int left;   // kAbsent: nowhere
    int right;  // equals left for a Shared parameter
    int step;
};

struct ParamRow {
    Param param;
    const char* name;
    int module;  // kAbsent: no SettingWrite reaches it
    LinkRule link;
    int width;     // 1, or 2: 14 bits as two bytes, high 7 bits first (in the write and the dump)
    Place write;   // SettingWrite offsets
    Place dump;    // dump positions (of the first byte)
    int bands;     // 1 for a single parameter
    int min, max;  // the values the editors use
    Effect effect = Effect::Value;
};

constexpr int kAbsent = -1;

namespace paramrows {
constexpr Place one(int at) {
    return {at, at, 0};
}
constexpr Place sides(int left, int right, int step = 0) {
    return {left, right, step};
}
constexpr Place run(int at, int step) {
    return {at, at, step};
}
constexpr Place nowhere = {kAbsent, kAbsent, 0};

using enum LinkRule;
using namespace modules;

// clang-format off
inline constexpr ParamRow kParamTable[] = {
    // parameter, name, module, stereo link, width, write offsets, dump positions, bands, min, max
    {Param::GeqTrueResponse,       "GEQ true response",          kGeq,    Shared,     1, one(1),              one(11),                 1,  0,   1},
    {Param::GeqBand,               "GEQ band gain",              kGeq,    Mirrored,   1, sides(3, 34, 1),     sides(13, 14, 2),        31, 0,   60},
    {Param::GeqGain,               "GEQ gain",                   kGeq,    Mirrored,   1, sides(65, 66),       sides(75, 76),           1,  0,   60},
    {Param::PeqBandwidth,          "PEQ bandwidth or type",      kPeq,    LeftOnly,   1, sides(3, 13, 1),     sides(82, 132, 5),       10, 0,   30},
    {Param::PeqFrequency,          "PEQ frequency",              kPeq,    LeftOnly,   2, sides(23, 43, 2),    sides(83, 133, 5),       10, 0,   600},
    {Param::PeqGain,               "PEQ gain",                   kPeq,    LeftOnly,   1, sides(63, 73, 1),    sides(85, 135, 5),       10, 0,   105},
    {Param::PeqMode,               "PEQ mode",                   kPeq,    LeftOnly,   1, sides(83, 93, 1),    sides(86, 136, 5),       10, 0,   3},
    {Param::DeqGain,               "DEQ gain",                   kDeq,    Mirrored,   1, sides(3, 6, 1),      sides(189, 222, 11),     3,  0,   60},
    {Param::DeqThreshold,          "DEQ threshold",              kDeq,    Mirrored,   1, sides(9, 12, 1),     sides(190, 223, 11),     3,  0,   60},
    {Param::DeqRatio,              "DEQ ratio",                  kDeq,    Mirrored,   1, sides(15, 18, 1),    sides(191, 224, 11),     3,  0,   10},
    {Param::DeqAttack,             "DEQ attack",                 kDeq,    Mirrored,   2, sides(21, 27, 2),    sides(192, 225, 11),     3,  0,   200},
    {Param::DeqRelease,            "DEQ release",                kDeq,    Mirrored,   2, sides(33, 39, 2),    sides(194, 227, 11),     3,  0,   255},
    {Param::DeqFilterMode,         "DEQ filter mode",            kDeq,    Mirrored,   1, sides(45, 48, 1),    sides(196, 229, 11),     3,  0,   4},
    {Param::DeqFrequency,          "DEQ frequency",              kDeq,    Mirrored,   2, sides(51, 57, 2),    sides(197, 230, 11),     3,  0,   600},
    {Param::DeqBandwidth,          "DEQ bandwidth",              kDeq,    Mirrored,   1, sides(63, 66, 1),    sides(199, 232, 11),     3,  0,   19},
    {Param::WidthAsymmetry,        "asymmetry",                  kWidth,  Shared,     2, one(2),              one(261),                1,  0,   180},
    {Param::Width,                 "stereo width",               kWidth,  Shared,     1, one(4),              one(263),                1,  0,   30},
    {Param::Rotation,              "rotation",                   kWidth,  Shared,     1, one(5),              one(264),                1,  0,   90},
    {Param::BassTrim,              "bass trim",                  kWidth,  Shared,     1, one(6),              one(265),                1,  24,  36},
    {Param::WidthFrequency,        "width frequency",            kWidth,  Shared,     1, one(7),              one(266),                1,  0,   105},
    {Param::Shuffle,               "shuffle",                    kWidth,  Shared,     1, one(8),              one(267),                1,  10,  30},
    {Param::DynMode,               "DYN mode",                   kDyn,    Mirrored,   1, sides(3, 4),         sides(275, 284),         1,  0,   1},
    {Param::DynGain,               "DYN gain",                   kDyn,    Mirrored,   1, sides(5, 6),         sides(276, 285),         1,  0,   60},
    {Param::DynThreshold,          "DYN threshold",              kDyn,    Mirrored,   1, sides(7, 8),         sides(277, 286),         1,  0,   60},
    {Param::DynRatio,              "DYN ratio",                  kDyn,    Mirrored,   1, sides(9, 10),        sides(278, 287),         1,  0,   15},
    {Param::DynAttack,             "DYN attack",                 kDyn,    Mirrored,   2, sides(11, 13),       sides(279, 288),         1,  0,   200},
    {Param::DynRelease,            "DYN release",                kDyn,    Mirrored,   2, sides(15, 17),       sides(281, 290),         1,  0,   255},
    {Param::DynKnee,               "DYN knee",                   kDyn,    Mirrored,   1, sides(19, 20),       sides(283, 292),         1,  0,   30},
    {Param::LimiterHold,           "limiter hold",               kDyn,    Mirrored,   2, sides(21, 23),       sides(293, 299),         1,  0,   200},
    {Param::LimiterThreshold,      "limiter threshold",          kDyn,    Mirrored,   2, sides(25, 27),       sides(295, 301),         1,  0,   240},
    {Param::LimiterRelease,        "limiter release",            kDyn,    Mirrored,   2, sides(29, 31),       sides(297, 303),         1,  0,   255},
    {Param::MainInput,             "main input",                 kIo,     Shared,     1, one(1),              one(310),                1,  0,   3},
    {Param::AuxOutputSource,       "aux output source",          kIo,     Shared,     1, one(2),              one(311),                1,  0,   3},
    {Param::RtaInput,              "analyser input",             kIo,     Shared,     1, one(3),              one(312),                1,  0,   3},
    {Param::SampleRate,            "sample rate or clock",       kIo,     Shared,     1, one(4),              one(313),                1,  0,   6},
    {Param::EqGainOffset,          "EQ gain offset",             kIo,     Shared,     1, one(5),              one(314),                1,  0,   60},
    {Param::DigitalOutputProtocol, "digital output protocol",    kIo,     Shared,     1, one(6),              one(315),                1,  0,   1},
    {Param::NoiseShaper,           "noise shaper",               kIo,     Shared,     1, one(7),              one(316),                1,  0,   1},
    {Param::Dither,                "dither",                     kIo,     Shared,     1, one(8),              one(317),                1,  0,   3},
    {Param::DelayPath,             "delay path",                 kIo,     Shared,     1, one(9),              one(318),                1,  0,   1},
    {Param::DelayUnit,             "delay display unit",         kIo,     Shared,     1, one(10),             one(319),                1,  0,   2},
    {Param::Delay,                 "delay",                      kIo,     PerChannel, 2, sides(11, 13),       sides(320, 322),         1,  0,   15000},
    {Param::Temperature,           "temperature",                kIo,     Shared,     2, one(15),             one(324),                1,  0,   400},
    {Param::PinkNoiseGain,         "pink-noise gain",            kIo,     Shared,     1, one(17),             nowhere,                 1,  0,   60},
    {Param::FbdMaxDepth,           "FBD maximum depth",          kFbd,    Shared,     1, one(2),              one(333),                1,  63,  105},
    {Param::FbdSensitivity,        "FBD sensitivity",            kFbd,    Shared,     1, one(3),              one(334),                1,  30,  90},
    {Param::FbdThreshold,          "FBD threshold",              kFbd,    Shared,     1, one(4),              one(335),                1,  30,  85},
    {Param::FbdRun,                "FBD run",                    kFbd,    PerChannel, 1, sides(5, 6),         nowhere,                 1,  0,   1},
    {Param::Bypass,                "bypass",                     kBypass, Mirrored,   1, sides(1, 7, 1),      sides(343, 344, 2),      6,  0,   1},
    {Param::Relay,                 "relay",                      kBypass, PerChannel, 1, sides(17, 18),       nowhere,                 1,  0,   1},
    {Param::DisplayContrast,       "display contrast",           kUtil,   Shared,     1, one(1),              nowhere,                 1,  0,   60},
    {Param::RtaChannel,            "analyser channel",           kRta,    Shared,     1, one(1),              nowhere,                 1,  0,   2},
    {Param::RtaMainMaxLevel,       "analyser main max level",    kRta,    Shared,     1, one(2),              nowhere,                 1,  0,   12},
    {Param::RtaMicMaxLevel,        "analyser RTA/MIC max level", kRta,    Shared,     1, one(3),              nowhere,                 1,  0,   12},
    {Param::RtaRange,              "analyser range",             kRta,    Shared,     1, one(4),              nowhere,                 1,  0,   3},
    {Param::RtaNoiseCorrection,    "analyser noise correction",  kRta,    Shared,     1, one(6),              nowhere,                 1,  0,   1},
    {Param::RtaMicrophone,         "analyser microphone input",  kRta,    Shared,     1, one(7),              nowhere,                 1,  0,   1},
    {Param::RtaAutoLevel,          "analyser auto level",        kRta,    Shared,     1, one(8),              nowhere,                 1,  0,   1},
    {Param::RtaRate,               "analyser rate",              kRta,    Shared,     1, one(9),              nowhere,                 1,  0,   3},
    {Param::RtaPeakHold,           "analyser peak hold",         kRta,    Shared,     1, one(10),             nowhere,                 1,  0,   4},
    {Param::RtaLineSensitivity,    "line sensitivity",           kRta,    Shared,     1, one(11),             nowhere,                 1,  0,   72},
    {Param::RtaMicSensitivity,     "microphone sensitivity",     kRta,    Shared,     1, one(12),             nowhere,                 1,  0,   72},
    {Param::RtaPhantomPower,       "phantom power",              kRta,    Shared,     1, one(13),             nowhere,                 1,  0,   1},
    {Param::ChannelMode,           "channel mode",               kMemory, Shared,     1, one(1),              one(359),                1,  0,   3,   Effect::ModeSwitch},
    {Param::MeterSource,           "meter source",               kMeter,  Shared,     1, one(1),              nowhere,                 1,  0,   2},
    {Param::MeterWeighting,        "SPL weighting",              kMeter,  Shared,     1, one(2),              nowhere,                 1,  0,   2},
    {Param::DeviceId,              "device ID",                  kAbsent, Shared,     1, nowhere,             one(4),                  1,  0,   127},
    {Param::PresetNumber,          "preset number",              kAbsent, Shared,     1, nowhere,             one(7),                  1,  0,   64},
    {Param::PresetNameChar,        "preset name",                kAbsent, Shared,     1, nowhere,             run(360, 1),             16, 32,  126},
    {Param::ProtectFlag,           "write protection",           kAbsent, Shared,     1, nowhere,             one(376),                1,  1,   2},
};
// clang-format on
}  // namespace paramrows

using paramrows::kParamTable;

constexpr bool rowsInEnumOrder() {
    for (std::size_t i = 0; i < std::size(kParamTable); ++i)
        if (kParamTable[i].param != Param(i)) return false;
    return true;
}
static_assert(rowsInEnumOrder(), "one row per Param, in the order of the enum");

constexpr const ParamRow& paramRow(Param param) {
    return kParamTable[std::size_t(param)];
}
inline std::span<const ParamRow> paramTable() {
    return kParamTable;
}

// A SettingWrite's address: module, offset, and 1 or 2 value bytes.
struct WriteAddress {
    int module;
    int offset;
    int width;
    bool operator==(const WriteAddress&) const = default;
};

// Where the dump keeps a value: its first byte and 1 or 2 bytes (high 7 bits first).
struct DumpSpot {
    int position;
    int width;
    bool operator==(const DumpSpot&) const = default;
};

// The address of `param` for the side and band; nothing for a parameter no SettingWrite
// reaches. The side is ignored for a Shared parameter. A band outside 0..bands-1 throws
// std::out_of_range.
std::optional<WriteAddress> writeAddress(Param param, Side side = Side::Left, int band = 0);

// Where the dump keeps `param` for the side and band; nothing for a parameter it does not
// keep. Side and band as for writeAddress.
std::optional<DumpSpot> dumpSpot(Param param, Side side = Side::Left, int band = 0);

// The channel selector of every SettingWrite: the channel mode's number ("01" stereo link
// gives 1, "00" dual mono 0).
int channelSelector(const QString& channelModeCode);

}  // namespace veltrana
