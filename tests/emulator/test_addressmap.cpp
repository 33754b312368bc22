// One-parameter writes land on the dump bytes of each module's address map.

#include "emulatortest.h"
#include "link/protocol/sysextext.h"

#include <gtest/gtest.h>

#include <map>

using namespace emutest;

namespace {

// One table row: a single write and the exact dump bytes it must leave changed. The test builds
// the write with write1 when count is 1 and with write2 otherwise.
struct WriteCase {
    const char* what;
    int module;
    int offset;
    int count;  // 1 or 2 value bytes
    int value;
    // A two-byte value is split into its high 7 bits and then its low 7 bits. For example, 340 =
    // 2*128 + 84, so the PEQ left band 4 frequency sets byte 98 to 2 and byte 99 to 84.
    std::map<int, int> bytes;  // dump byte -> value after the write; empty: nothing changes
};

// More worked splits: 15000 = 0x75*128 + 0x18, 255 = 1*128 + 127 and 400 = 3*128 + 16. On the GEQ,
// left band n sits at offset 3+n and dump byte 13+2n, and right band n sits at offset 34+n and
// byte 14+2n. A two-value write of 20 fits into a one-byte parameter; 200 would need a high byte
// of 1, and the test expects that write to leave the dump untouched.
const WriteCase kWrites[] = {
    // GEQ: bands grouped by side in the writes, interleaved in the dump
    {"GEQ true response", 0, 1, 1, 1, {{11, 1}}},
    {"GEQ left band 0", 0, 3, 1, 40, {{13, 40}}},
    {"GEQ left band 5", 0, 8, 1, 27, {{23, 27}}},
    {"GEQ left band 30", 0, 33, 1, 5, {{73, 5}}},
    {"GEQ right band 0", 0, 34, 1, 12, {{14, 12}}},
    {"GEQ right band 30", 0, 64, 1, 50, {{74, 50}}},
    {"GEQ left gain", 0, 65, 1, 10, {{75, 10}}},
    {"GEQ right gain", 0, 66, 1, 11, {{76, 11}}},
    // PEQ: parameter-major addresses, band records in the dump
    {"PEQ left band 4 mode", 1, 86, 1, 3, {{101, 3}}},
    {"PEQ left band 4 bandwidth", 1, 6, 1, 15, {{97, 15}}},
    {"PEQ left band 4 gain", 1, 66, 1, 24, {{100, 24}}},
    {"PEQ left band 4 frequency", 1, 29, 2, 340, {{98, 2}, {99, 84}}},
    {"PEQ left band 1 frequency", 1, 23, 2, 600, {{83, 4}, {84, 88}}},
    {"PEQ right band 10 mode", 1, 102, 1, 3, {{181, 3}}},
    {"PEQ right band 10 bandwidth", 1, 22, 1, 30, {{177, 30}}},
    {"PEQ right band 10 gain", 1, 82, 1, 105, {{180, 105}}},
    {"PEQ right band 10 frequency", 1, 61, 2, 600, {{178, 4}, {179, 88}}},
    // DEQ: parameter-major addresses, 11-byte band records
    {"DEQ left band 1 gain", 2, 3, 1, 45, {{189, 45}}},
    {"DEQ right band 2 threshold", 2, 13, 1, 60, {{234, 60}}},
    {"DEQ right band 3 ratio", 2, 20, 1, 8, {{246, 8}}},
    {"DEQ left band 2 attack", 2, 23, 2, 100, {{203, 0}, {204, 100}}},
    {"DEQ left band 2 release", 2, 35, 2, 255, {{205, 1}, {206, 127}}},
    {"DEQ left band 3 mode", 2, 47, 1, 3, {{218, 3}}},
    {"DEQ right band 3 frequency", 2, 61, 2, 600, {{252, 4}, {253, 88}}},
    {"DEQ right band 1 bandwidth", 2, 66, 1, 19, {{232, 19}}},
    // WIDTH: the asymmetry's high 7 bits at 261, low at 262
    {"WIDTH asymmetry", 3, 2, 2, 180, {{261, 1}, {262, 52}}},
    {"WIDTH stereo width", 3, 4, 1, 30, {{263, 30}}},
    {"WIDTH bass trim", 3, 6, 1, 36, {{265, 36}}},
    {"WIDTH shuffle", 3, 8, 1, 30, {{267, 30}}},
    // DYN: left/right offset pairs, channel and limiter records
    {"DYN left mode", 4, 3, 1, 0, {{275, 0}}},
    {"DYN right mode", 4, 4, 1, 0, {{284, 0}}},
    {"DYN right attack", 4, 13, 2, 200, {{288, 1}, {289, 72}}},
    {"DYN right knee", 4, 20, 1, 30, {{292, 30}}},
    {"DYN left limiter hold", 4, 21, 2, 200, {{293, 1}, {294, 72}}},
    {"DYN right limiter threshold", 4, 27, 2, 240, {{301, 1}, {302, 112}}},
    {"DYN right limiter release", 4, 31, 2, 255, {{303, 1}, {304, 127}}},
    // I/O: byte = offset + 309
    {"I/O main input", 5, 1, 1, 3, {{310, 3}}},
    {"I/O analyser input", 5, 3, 1, 2, {{312, 2}}},
    {"I/O dither", 5, 8, 1, 3, {{317, 3}}},
    {"I/O display unit", 5, 10, 1, 2, {{319, 2}}},
    {"I/O left delay", 5, 11, 2, 15000, {{320, 0x75}, {321, 0x18}}},
    {"I/O right delay", 5, 13, 2, 1, {{322, 0}, {323, 1}}},
    {"I/O temperature", 5, 15, 2, 400, {{324, 3}, {325, 16}}},
    // FBD
    {"FBD depth", 6, 2, 1, 105, {{333, 105}}},
    {"FBD threshold", 6, 4, 1, 85, {{335, 85}}},
    // BYPASS: grouped by side in the writes, interleaved in the dump
    {"bypass left GEQ", 7, 1, 1, 1, {{343, 1}}},
    {"bypass left PEQ", 7, 2, 1, 1, {{345, 1}}},
    {"bypass left DEQ", 7, 3, 1, 0, {{347, 0}}},
    {"bypass right GEQ", 7, 7, 1, 1, {{344, 1}}},
    {"bypass right DEQ", 7, 9, 1, 0, {{348, 0}}},
    {"bypass right LIMIT", 7, 12, 1, 1, {{354, 1}}},
    // MEMORY: channel mode
    {"leave stereo link", 11, 1, 1, 2, {{359, 0}}},
    // a value in the other form than the parameter's width
    {"one value into a two-byte parameter", 5, 11, 1, 100, {{320, 0}, {321, 100}}},
    {"small two-value write into a one-byte parameter", 0, 3, 2, 20, {{13, 20}}},
    {"large two-value write into a one-byte parameter", 0, 3, 2, 200, {}},
    // writes the dump does not keep, and addresses no parameter has
    {"GEQ display page", 0, 0, 1, 2, {}},
    {"PEQ displayed side", 1, 1, 1, 1, {}},
    {"PEQ frequency's second byte", 1, 24, 1, 5, {}},
    {"DEQ attack's second byte", 2, 22, 1, 5, {}},
    {"asymmetry's second byte", 3, 3, 1, 5, {}},
    {"pink-noise gain", 5, 17, 1, 20, {}},
    {"FBD run left", 6, 5, 1, 0, {}},
    {"FBD run right", 6, 6, 1, 0, {}},
    {"left relay", 7, 17, 1, 1, {}},
    {"right relay", 7, 18, 1, 1, {}},
    {"display contrast", 8, 1, 1, 30, {}},
    {"analyser option", 9, 2, 1, 1, {}},
    {"meter option", 12, 1, 1, 2, {}},
    {"level stream switch", 12, 127, 1, 1, {}},
    {"screen switch", 127, 0, 1, 4, {}},
    {"module 10", 10, 5, 1, 1, {}},
    {"module 13", 13, 1, 1, 1, {}},
    {"GEQ beyond the right gain", 0, 67, 1, 1, {}},
    {"MEMORY offset 2", 11, 2, 1, 1, {}},
};

// gtest uses this overload when it prints the parameter, so failure messages show only the case's
// description.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.what; }

class AddressMap : public testing::TestWithParam<WriteCase> {};

// The dump is compared whole, so a write that also touches a byte missing from the case's map
// fails the test.
TEST_P(AddressMap, WriteChangesExactlyItsDumpBytesWhateverTheSelector) {
    const WriteCase& c = GetParam();
    // Each selector gets a fresh Device, so the write made with selector 0 cannot hide or fake the
    // result for selector 1.
    for (int selector : {0, 1}) {
        Device device;
        Bytes expected = device.current();
        for (const auto& [byte, value] : c.bytes) expected[byte] = std::uint8_t(value);
        device.receive(c.count == 1 ? write1(c.module, selector, c.offset, c.value)
                                    : write2(c.module, selector, c.offset, c.value),
                       0);
        EXPECT_EQ(device.current(), expected) << c.what << ", selector " << selector;
        // Offset 127 is where streamSwitch writes, so the level stream switch case is left out of
        // the no-reply check.
        if (c.offset != 127) {
            // Nothing may be due even 10000 ms after the write.
            EXPECT_TRUE(device.takeDue(10'000).empty()) << "writes get no reply";
        }
    }
}

// gtest needs test names made of letters, digits and underscores. Every other character becomes
// '_', so "I/O left delay" turns into "I_O_left_delay".
INSTANTIATE_TEST_SUITE_P(Cases, AddressMap, testing::ValuesIn(kWrites),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                             std::string name = info.param.what;
                             // The cast to unsigned char keeps std::isalnum defined for bytes
                             // above 127.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The two texts are written out byte by byte. In the first, module 00, selector 01 and offset 41
// hex (65, the left gain) carry one value, 28 hex = 40, which goes to byte 75. In the second,
// module 05, offset 0B (11) and count 02 carry 75 18, that is 15000, which goes to bytes 320 and
// 321.
TEST(AddressMapMessages, TheProgramsOwnBytesLandWhereExpected) {
    Device device;
    // left GEQ gain 40 in stereo link; left delay 15000 in dual mono (device byte 00)
    for (const char* text : {"F0 00 20 32 7F 12 22 00 01 41 01 28 F7",
                             "F0 00 20 32 00 12 22 05 00 0B 02 75 18 F7"})
        device.receive(*veltrana::fromSysExText(QString::fromLatin1(text)), 0);
    EXPECT_EQ(device.current()[75], 40);
    EXPECT_EQ(device.current()[320], 0x75);
    EXPECT_EQ(device.current()[321], 0x18);
}

// Writes of value 1 or 3 keep the starting mode, and so does a 0 sent in dual mono or a 2 sent in
// stereo link.
TEST(AddressMapMessages, ChannelModeWriteSwitchesOnlyOnItsTwoValues) {
    // 2 leaves stereo link, 0 leaves dual mono; the byte then reads 0 or 1
    const struct {
        int before, value, after;
    } steps[] = {{1, 2, 0}, {0, 0, 1}, {1, 0, 1}, {0, 2, 0}, {1, 1, 1}, {0, 1, 0}, {1, 3, 1}};
    for (const auto& s : steps) {
        Device device;
        Bytes dump = device.current();
        dump[359] = std::uint8_t(s.before);
        // The starting mode is put into memory 0, which the other tests treat as the current
        // settings. The write's selector is that same starting mode.
        device.setMemory(0, dump);
        device.receive(write1(11, s.before, 1, s.value), 0);
        EXPECT_EQ(device.current()[359], s.after) << "from " << s.before << " with " << s.value;
    }
}

}  // namespace
