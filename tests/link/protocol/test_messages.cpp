/*
 * Checks the builders of the device's SysEx and MIDI messages against hex text of the exact bytes,
 * as toSysExText writes them. The tests cover fixed byte examples, the rule that can hold back a
 * screen switch, and the NRPN sequence. They also check that each builder throws
 * std::invalid_argument on a value its fields cannot carry, and that setting writes at every field
 * limit stay well-formed SysEx.
 */
#include "link/protocol/messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace veltrana;

namespace {

QString text(const Bytes& bytes) {
    return toSysExText(bytes);
}

}  // namespace

TEST(Messages, ByteExamples) {
    struct Case {
        const char* what;
        Bytes message;
        const char* expected;
    };
    // Two-value writes go high 7 bits first: 15000 = 117 × 128 + 24 gives 75 18, 150 gives 01 16,
    // and 20000, past 16383, goes out as 7F 7F. A recall is a program change whose channel nibble
    // is the device ID, carrying the preset number, then 00.
    const Case cases[] = {
        {"identify", IdentifyRequest(), "F0 00 20 32 7F 12 01 F7"},
        {"screen request", ScreenRequest(), "F0 00 20 32 00 12 76 F7"},
        {"current settings", PresetRequest(0), "F0 00 20 32 7F 12 60 00 F7"},
        {"preset 64", PresetRequest(64), "F0 00 20 32 7F 12 60 40 F7"},
        {"GEQ gain, one value", SettingWrite(0, 1, 65, 1, 40),
         "F0 00 20 32 7F 12 22 00 01 41 01 28 F7"},
        {"delay, two values", SettingWrite(5, 0, 11, 2, 15000),
         "F0 00 20 32 00 12 22 05 00 0B 02 75 18 F7"},
        {"two values clamp", SettingWrite(5, 0, 11, 2, 20000),
         "F0 00 20 32 00 12 22 05 00 0B 02 7F 7F F7"},
        {"width", SettingWrite(3, 1, 4, 1, 10), "F0 00 20 32 7F 12 22 03 01 04 01 0A F7"},
        {"asymmetry", SettingWrite(3, 1, 2, 2, 150), "F0 00 20 32 00 12 22 03 01 02 02 01 16 F7"},
        {"page select", PageSelect(5, 1, 3), "F0 00 20 32 7F 12 22 05 01 00 01 03 F7"},
        {"level stream on", StreamSwitch(Stream::Level, 1, true),
         "F0 00 20 32 7F 12 22 0C 01 7F 01 01 F7"},
        {"analyser stream off", StreamSwitch(Stream::Analyser, 0, false),
         "F0 00 20 32 7F 12 22 09 00 7F 01 00 F7"},
        {"recall on ID 5", PresetRecall(5, 3), "C5 03 00"},
        {"recall current settings on ID 0", PresetRecall(0, 0), "C0 00 00"},
        {"recall on ID 15", PresetRecall(15, 64), "CF 40 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(c.message), QLatin1String(c.expected));
    }
}

TEST(Messages, ScreenSwitchRule) {
    struct Case {
        int requestModule;
        bool deqSwitching;
        const char* expected;  // nullptr: nothing is sent
    };
    // Modules 127 and 128 both go out as 7F. Only 127 is held back when DEQ switching is set, and
    // then ScreenSwitch returns an empty optional.
    const Case cases[] = {
        {127, false, "F0 00 20 32 7F 12 22 7F 01 00 01 04 F7"},
        {127, true, nullptr},
        {128, false, "F0 00 20 32 7F 12 22 7F 01 00 01 04 F7"},
        {128, true, "F0 00 20 32 7F 12 22 7F 01 00 01 04 F7"},
    };
    for (const Case& c : cases) {
        // The trace key joins module and flag, e.g. 1271 for module 127 with switching on.
        SCOPED_TRACE(c.requestModule * 10 + c.deqSwitching);
        const auto message = ScreenSwitch(c.requestModule, 1, 4, c.deqSwitching);
        if (c.expected)
            EXPECT_EQ(text(message.value()), QLatin1String(c.expected));
        else
            EXPECT_EQ(message, std::nullopt);
    }
    // Any other module goes out whatever the setting says.
    EXPECT_EQ(WriteSettingMessage(0, 1, 65, 1, 40, true), SettingWrite(0, 1, 65, 1, 40));
    EXPECT_THROW(ScreenSwitch(126, 1, 4, false), std::invalid_argument);
}

TEST(Messages, NrpnSequence) {
    // Two NRPN writes on channel 1: controllers 99 and 98 pick the parameter, and 6 and 38 carry
    // the high and low parts of the value.
    const std::vector<Bytes> expected = {
        {0xB0, 99, 1}, {0xB0, 98, 29}, {0xB0, 6, 2}, {0xB0, 38, 20},
        {0xB0, 99, 1}, {0xB0, 98, 37}, {0xB0, 6, 1}, {0xB0, 38, 102},
    };
    EXPECT_EQ(NrpnSequence(), expected);
}

TEST(Messages, RefusesWhatAMessageCannotCarry) {
    const std::function<void()> refused[] = {
        [] { SettingWrite(0, 1, 65, 1, 128); },  // one value above 127
        [] { SettingWrite(0, 1, 65, 1, -1); },   // negative value
        [] { SettingWrite(0, 1, 65, 2, -1); },
        [] { SettingWrite(128, 1, 0, 1, 0); },  // module
        [] { SettingWrite(-1, 1, 0, 1, 0); },
        [] { SettingWrite(0, 128, 0, 1, 0); },  // selector
        [] { SettingWrite(0, -1, 0, 1, 0); },
        [] { SettingWrite(0, 1, 128, 1, 0); },  // offset
        [] { SettingWrite(0, 1, -1, 1, 0); },
        [] { SettingWrite(0, 1, 0, 0, 0); },  // count
        [] { SettingWrite(0, 1, 0, 3, 0); },
        [] { WriteSettingMessage(129, 1, 0, 1, 0, false); },
        [] { ScreenSwitch(128, 1, 128, false); },  // display module above 127
        [] { PageSelect(5, 1, 200); },
        [] { PresetRequest(65); },
        [] { PresetRequest(-1); },
        [] { PresetRecall(16, 1); },  // no MIDI channel for ID 16
        [] { PresetRecall(99, 1); },  // the ID before the device is known
        [] { PresetRecall(-1, 1); },
        [] { PresetRecall(0, 65); },
    };
    // Each builder call is wrapped so that one loop checks every case throws; the trace gives the
    // index of a case that does not.
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(refused[i](), std::invalid_argument);
    }
}

TEST(Messages, SettingWritesStayInsideSysEx) {
    // The limits of every field, both counts: every byte between F0 and F7 below 80 hex.
    const int edges[] = {0, 1, 63, 64, 126, 127};
    const int values[] = {0, 127, 128, 255, 16383, 16384, 32767, 1 << 30};
    for (int field : edges) {
        for (int count : {1, 2}) {
            for (int value : values) {
                // One-value writes above 127 are refused, so only two-value writes meet the large
                // values, up to 1 << 30.
                if (count == 1 && value > 127) continue;
                const Bytes message = SettingWrite(field, field, field, count, value);
                SCOPED_TRACE(text(message).toStdString());
                // Seven header and function bytes, then module, selector, offset and count, one or
                // two value bytes, and F7.
                EXPECT_EQ(message.size(), count == 1 ? 13u : 14u);
                EXPECT_TRUE(isWellFormedSysEx(message));
            }
        }
    }
}
