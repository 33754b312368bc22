#include "emulator/addressmap.h"

#include <array>

namespace veltrana::emulator {

namespace {

using Kind = DumpAddress::Kind;

// A run of parameters of one module: `count` parameters whose write offsets step by
// `offsetStep` and whose first dump bytes step by `byteStep`.
struct Run {
    int module;
    int offset;
    int count;
    int offsetStep;
    int byte;
    int byteStep;
    int width;
    Kind kind = Kind::Value;
};

// The device's write addresses are grouped by parameter and side, the dump by band and
// side, so most runs stride through a record: e.g. the PEQ gain of left band i is written at
// 63 + i and kept at 85 + 5i.
constexpr std::array kRuns{
    // GEQ (0): true response, bands left 3.., right 34.. (interleaved in the dump), gains
    Run{0, 1, 1, 1, 11, 1, 1},
    Run{0, 3, 31, 1, 13, 2, 1},
    Run{0, 34, 31, 1, 14, 2, 1},
    Run{0, 65, 2, 1, 75, 1, 1},
    // PEQ (1): band records of 5 bytes (bandwidth, frequency high/low, gain, mode)
    Run{1, 3, 10, 1, 82, 5, 1},  // bandwidth / type, left
    Run{1, 13, 10, 1, 132, 5, 1},
    Run{1, 23, 10, 2, 83, 5, 2},  // frequency
    Run{1, 43, 10, 2, 133, 5, 2},
    Run{1, 63, 10, 1, 85, 5, 1},  // gain
    Run{1, 73, 10, 1, 135, 5, 1},
    Run{1, 83, 10, 1, 86, 5, 1},  // mode
    Run{1, 93, 10, 1, 136, 5, 1},
    // DEQ (2): band records of 11 bytes, left at 189, right at 222
    Run{2, 3, 3, 1, 189, 11, 1},  // gain
    Run{2, 6, 3, 1, 222, 11, 1},
    Run{2, 9, 3, 1, 190, 11, 1},  // threshold
    Run{2, 12, 3, 1, 223, 11, 1},
    Run{2, 15, 3, 1, 191, 11, 1},  // ratio
    Run{2, 18, 3, 1, 224, 11, 1},
    Run{2, 21, 3, 2, 192, 11, 2},  // attack
    Run{2, 27, 3, 2, 225, 11, 2},
    Run{2, 33, 3, 2, 194, 11, 2},  // release
    Run{2, 39, 3, 2, 227, 11, 2},
    Run{2, 45, 3, 1, 196, 11, 1},  // filter mode
    Run{2, 48, 3, 1, 229, 11, 1},
    Run{2, 51, 3, 2, 197, 11, 2},  // frequency
    Run{2, 57, 3, 2, 230, 11, 2},
    Run{2, 63, 3, 1, 199, 11, 1},  // bandwidth
    Run{2, 66, 3, 1, 232, 11, 1},
    // WIDTH (3): the asymmetry runs to 180, so its high 7 bits go to 261 and the low to 262
    Run{3, 2, 1, 1, 261, 1, 2},
    Run{3, 4, 5, 1, 263, 1, 1},
    // DYN (4): left/right pairs of offsets; channel records at 275/284, limiters at 293/299
    Run{4, 3, 2, 1, 275, 9, 1},  // mode
    Run{4, 5, 2, 1, 276, 9, 1},  // gain
    Run{4, 7, 2, 1, 277, 9, 1},  // threshold
    Run{4, 9, 2, 1, 278, 9, 1},  // ratio
    Run{4, 11, 2, 2, 279, 9, 2},  // attack
    Run{4, 15, 2, 2, 281, 9, 2},  // release
    Run{4, 19, 2, 1, 283, 9, 1},  // knee
    Run{4, 21, 2, 2, 293, 6, 2},  // limiter hold
    Run{4, 25, 2, 2, 295, 6, 2},  // limiter threshold
    Run{4, 29, 2, 2, 297, 6, 2},  // limiter release
    // I/O (5): byte = offset + 309; the delays and the temperature take two bytes
    Run{5, 1, 10, 1, 310, 1, 1},
    Run{5, 11, 3, 2, 320, 2, 2},
    // FBD (6): depth, sensitivity, threshold
    Run{6, 2, 3, 1, 333, 1, 1},
    // BYPASS (7): left flags at offsets 1..6, right at 7..12, interleaved in the dump
    Run{7, 1, 6, 1, 343, 2, 1},
    Run{7, 7, 6, 1, 344, 2, 1},
    // MEMORY (11): channel mode
    Run{11, 1, 1, 1, 359, 1, 1, Kind::ChannelMode},
};

}  // namespace

std::optional<DumpAddress> dumpAddress(int module, int offset) {
    for (const Run& run : kRuns) {
        if (run.module != module || offset < run.offset) continue;
        const int step = offset - run.offset;
        if (step % run.offsetStep != 0 || step / run.offsetStep >= run.count) continue;
        return DumpAddress{run.byte + step / run.offsetStep * run.byteStep, run.width, run.kind};
    }
    return std::nullopt;
}

}  // namespace veltrana::emulator
