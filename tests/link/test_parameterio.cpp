// A parameter named by a window reaches the emulated device at its own address and comes back
// from the settings image at its own dump position.

#include "link/parameterio.h"
#include "support/rig.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace veltrana::test {
namespace {

TEST(ParameterIo, AWrittenParameterComesBackFromTheNextRead) {
    struct Case {
        Param param;
        Side side;
        int band;
        int value;
        Rig::Write write;  // what the device receives (module, selector, offset, value)
    };
    const Case cases[] = {
        {Param::GeqBand, Side::Right, 30, 7, {0, 1, 64, 7}},
        {Param::Delay, Side::Right, 0, 12345, {5, 1, 13, 12345}},     // a pair, high 7 bits first
        {Param::WidthAsymmetry, Side::Left, 0, 170, {3, 1, 2, 170}},  // a pair above 127
        {Param::Bypass, Side::Right, int(BypassModule::Limit), 1, {7, 1, 12, 1}},
    };
    Rig rig;
    rig.lookup();
    for (const Case& c : cases) {
        SCOPED_TRACE(paramRow(c.param).name);
        rig.clearSent();
        writeParam(rig.link, c.param, c.side, c.band, c.value);
        EXPECT_EQ(rig.writes(), std::vector<Rig::Write>{c.write});
        ASSERT_TRUE(rig.link.GetSettingsFromDEQ());
        EXPECT_EQ(imageValue(rig.link, c.param, c.side, c.band), c.value);
    }
}

TEST(ParameterIo, RefusesWhatTheParameterDoesNotHave) {
    Rig rig;
    rig.lookup();
    rig.clearSent();
    // Kept only in the dump, or only written: nothing goes out and nothing is read.
    EXPECT_THROW(writeParam(rig.link, Param::DeviceId, 1), std::invalid_argument);
    EXPECT_THROW(imageValue(rig.link, Param::PinkNoiseGain), std::invalid_argument);
    EXPECT_THROW(writeParam(rig.link, Param::GeqBand, Side::Left, 31, 1), std::out_of_range);
    EXPECT_THROW(imageValue(rig.link, Param::DeqGain, Side::Right, 3), std::out_of_range);
    EXPECT_TRUE(rig.sent().isEmpty());
}

}  // namespace
}  // namespace veltrana::test
