// The stereo width window on the emulated device.

#include <gtest/gtest.h>

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <functional>

#include "editors/dynamics/widthwindow.h"
#include "editors/eq/localescope.h"
#include "platform/ui.h"
#include "support/editorfixture.h"
#include "support/offbutton.h"

using namespace veltrana;
using veltrana::test::Rig;
using W = Rig::Write;
using Bytes = emulator::Bytes;

namespace {

// Module number that every width write and the screen switch carry; the writes below are {module,
// link flag, offset, code}, with the flag 1 in stereo link and 0 in dual mono.
constexpr int kModule = 3;
// The asymmetry code goes out in 7-bit halves, so codes up to 16383 fit in the pair.
constexpr int kAsymmetryHigh = 261, kAsymmetryLow = 262;  // the one two-byte value
// The write offset for each bar in bar order; the asymmetry's two bytes take offsets 2 and 3, so
// the next bar starts at 4.
constexpr int kOffsets[6] = {2, 4, 5, 6, 7, 8};
const W kScreenSwitch{127, 1, 0, kModule};

// The six codes as the device keeps them: the asymmetry as a pair, the others at 263..267.
void putCodes(Bytes& dump, const std::array<int, 6>& codes) {
    // Example: 150 gives 150 >> 7 = 1 in the high byte and 150 & 0x7F = 22 in the low byte.
    dump[kAsymmetryHigh] = std::uint8_t(codes[0] >> 7);
    dump[kAsymmetryLow] = std::uint8_t(codes[0] & 0x7F);
    // Index 262 is already the asymmetry's low byte, so codes[1] starts at 263 and codes[5] ends
    // at 267.
    for (int i = 1; i < 6; ++i) dump[262 + i] = std::uint8_t(codes[i]);
}
std::array<int, 6> codesOf(const Bytes& dump) {
    // The inverse of putCodes: 1 * 128 + 22 gives 150 back; the brace initializer sets codes[0]
    // and zeroes the rest until the loop fills them.
    std::array<int, 6> codes{dump[kAsymmetryHigh] * 128 + dump[kAsymmetryLow]};
    for (int i = 1; i < 6; ++i) codes[i] = dump[262 + i];
    return codes;
}

// Codes the window's fill already agrees with, so opening against them sends nothing back except
// the screen switch.
constexpr std::array<int, 6> kDesign{90, 0, 0, 24, 0, 10};
// The reload cases expect no writes when the front panel is left at these codes, so they are the
// state a plain open starts from.
constexpr std::array<int, 6> kStartState{100, 12, 50, 28, 40, 15};

class WidthWindowTest : public veltrana::test::EditorWindowTest<Form_WIDTH> {
  protected:
    VbScrollBar* bar(int i) const { return child<VbScrollBar>(QStringLiteral("WIDTHfsb1_%1").arg(i)); }
    QLabel* valueLabel(int i) const { return child(QStringLiteral("WIDTHSettings_%1").arg(i)); }
    // Bar values in bar order, so they compare directly with the code arrays above.
    std::array<int, 6> shown() const {
        std::array<int, 6> codes{};
        for (int i = 0; i < 6; ++i) codes[i] = bar(i)->value();
        return codes;
    }
    QStringList labels() const {
        QStringList texts;
        for (int i = 0; i < 6; ++i) texts << valueLabel(i)->text();
        return texts;
    }

};

// ---- opening ------------------------------------------------------------------------------

TEST_F(WidthWindowTest, OpeningSendsBackWhatTheFillChangesBeforeTheScreenSwitch) {
    struct Case {
        const char* name;
        std::array<int, 6> device;
        std::vector<W> writes;
        QStringList labels;
    };
    // clang-format off
    const Case cases[] = {
        {"the design values: nothing but the screen switch", kDesign,
         {kScreenSwitch},
         {"0", "0.0", "-45", "+3", "350", "1.0"}},
        {"the start state: all six, in bar order", kStartState,
         {{3, 1, 2, 100}, {3, 1, 4, 12}, {3, 1, 5, 50}, {3, 1, 6, 28}, {3, 1, 7, 40}, {3, 1, 8, 15}, kScreenSwitch},
         {"+10", "1.2", "+5", "+1", "750", "1.5"}},
        // The asymmetry above 127 lives in both bytes; the low byte alone would read 22
        // ("-68") and send 22 back.
        {"an asymmetry of 150", {150, 0, 0, 24, 0, 10},
         {{3, 1, 2, 150}, kScreenSwitch},
         {"+60", "0.0", "-45", "+3", "350", "1.0"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeds the emulated dump with the case's codes before the window exists; false selects
        // stereo link.
        prepare(false, [&](Bytes& dump) { putCodes(dump, c.device); });
        test::OffButton rtaOff;
        int sentAtStop = -1;
        // Records how many messages had gone out when the window pressed the analyzer's off
        // button; zero proves it stopped the stream before sending anything.
        QObject::connect(&rtaOff, &QPushButton::clicked, [&] { sentAtStop = int(rig.sent().size()); });
        rig.link.RtaOffButtonHandle = &rtaOff;
        openWindow();

        EXPECT_EQ(sentAtStop, 0) << "the stream stops before the dump request";
        EXPECT_EQ(rig.writes(), c.writes);
        EXPECT_EQ(labels(), c.labels);
        EXPECT_EQ(shown(), c.device);
        EXPECT_EQ(codesOf(rig.device().current()), c.device) << "the device keeps its values";
        EXPECT_EQ(rig.device().screenModule(), kModule);
        EXPECT_TRUE(rig.link.WidthSendEnabled);
        EXPECT_FALSE(rig.view.mainButtonsEnabled);
        // The off button lives only for this iteration, so the link must not keep pointing at it.
        rig.link.RtaOffButtonHandle = nullptr;
    }
    window->close();
    // Closing the window gives the main buttons back.
    EXPECT_TRUE(rig.view.mainButtonsEnabled);
    EXPECT_TRUE(rig.link.WidthSendEnabled) << "the flag is never turned off";
}

TEST_F(WidthWindowTest, ChannelModeLayoutKeepsTheBarsWorkingInDualMono) {
    for (bool dual : {false, true}) {
        SCOPED_TRACE(dual ? "dual mono" : "stereo link");
        // Dual mono only shows the notice; the frame and every bar stay enabled, and a move still
        // writes, just with the flag 0 instead of 1.
        open(dual);
        EXPECT_EQ(child("ChannelMode")->text(), dual ? "Dual Mono" : "Stereo Link");
        EXPECT_EQ(child("LabelNA")->isVisible(), dual);
        EXPECT_EQ(child("LabelNA")->text(), "Width is not active in Dual Modo Mode!");
        EXPECT_TRUE(child<QGroupBox>("WIDHTFrame")->isEnabled());
        for (int i = 0; i < 6; ++i) EXPECT_TRUE(bar(i)->isEnabled());
        bar(1)->setValue(10);
        EXPECT_EQ(rig.writes(), (std::vector<W>{{kModule, dual ? 0 : 1, 4, 10}}));
    }
}

TEST_F(WidthWindowTest, MessagesAsTheyGoOut) {
    open(false);
    bar(1)->setValue(10);
    bar(0)->setValue(150);
    // The value bytes are hex: 0A is 10, and the asymmetry sends a count of 02 followed by 01 16,
    // the 7-bit split of 150.
    EXPECT_EQ(rig.sent(), (QStringList{"F0 00 20 32 7F 12 22 03 01 04 01 0A F7",
                                       "F0 00 20 32 00 12 22 03 01 02 02 01 16 F7"}));
    open(true);
    bar(5)->setValue(30);
    // Offset 08 with one byte 1E, that is 30, and the flag byte 00 for dual mono.
    EXPECT_EQ(rig.sent(), QStringList{"F0 00 20 32 7F 12 22 03 00 08 01 1E F7"});
}

// ---- value texts --------------------------------------------------------------------------

TEST_F(WidthWindowTest, ValueTextsAndToolTips) {
    struct Case {
        int i, v;
        const char *text, *tip;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0,   "-90",  "-90 \u00b0"},
        {0, 90,  "0",    "0 \u00b0"},
        {0, 180, "+90",  "+90 \u00b0"},
        {1, 30,  "3.0",  "3.0"},
        {1, 5,   "0.5",  "0.5"},
        {2, 0,   "-45",  "-45 \u00b0"},
        {2, 90,  "+45",  "+45 \u00b0"},
        {3, 24,  "+3",   "+3 dB"},
        {3, 25,  "+2.5", "+2.5 dB"},
        {3, 30,  "0",    "0 dB"},
        {3, 31,  "-0.5", "-0.5 dB"},
        {3, 36,  "-3",   "-3 dB"},
        {4, 0,   "350",  "350 Hz"},
        {4, 105, "1400", "1400 Hz"},
        {5, 10,  "1.0",  "1.0"},
        {5, 30,  "3.0",  "3.0"},
    };
    // clang-format on
    open(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bar " << c.i << " at " << c.v);
        // The label shows only the number; the unit goes on the bar's tooltip, and the label's own
        // tooltip stays empty.
        bar(c.i)->setValue(c.v);
        EXPECT_EQ(valueLabel(c.i)->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(bar(c.i)->toolTip(), QString::fromUtf8(c.tip));
        EXPECT_TRUE(valueLabel(c.i)->toolTip().isEmpty());
    }
}

TEST_F(WidthWindowTest, NumbersFollowTheLocaleOfTheOpening) {
    LocaleScope german{QLocale(QLocale::German)};
    // The locale is in force before opening, so 30 reads "3,0", 25 reads "+2,5" and 11 reads
    // "1,1".
    open(false, [](Bytes& dump) { putCodes(dump, {90, 30, 45, 25, 105, 11}); });
    EXPECT_EQ(labels(), (QStringList{"0", "3,0", "0", "+2,5", "1400", "1,1"}));
}

TEST_F(WidthWindowTest, BarRanges) {
    open(false);
    struct Case {
        int low, high;
    };
    // Bars 3 and 5 do not start at zero; their minimums are 24 and 10.
    const Case cases[6] = {{0, 180}, {0, 30}, {0, 90}, {24, 36}, {0, 105}, {10, 30}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bar(i)->minimum(), cases[i].low);
        EXPECT_EQ(bar(i)->maximum(), cases[i].high);
        EXPECT_EQ(bar(i)->pageStep(), 1);
    }
}

TEST_F(WidthWindowTest, TablesHaveARowForEveryValueUpToTheBarsTop) {
    // Each table has the bar's maximum plus one rows, for example 180 + 1 = 181, so a code indexes
    // its row directly.
    const int rows[6] = {181, 31, 91, 37, 106, 31};
    // Rows below the bar's minimum hold the filler "xxx" and are never shown.
    const int fillers[6] = {0, 0, 0, 24, 0, 10};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const QStringList table = Form_WIDTH::buildWidthTables(i);
        ASSERT_EQ(table.size(), rows[i]);
        for (int v = 0; v < table.size(); ++v) EXPECT_EQ(table.at(v) == "xxx", v < fillers[i]) << v;
    }
    // An index outside 0..5 yields an empty table instead of one belonging to another bar.
    EXPECT_TRUE(Form_WIDTH::buildWidthTables(-1).isEmpty());
    EXPECT_TRUE(Form_WIDTH::buildWidthTables(6).isEmpty());
}

// ---- moves --------------------------------------------------------------------------------

TEST_F(WidthWindowTest, DragRelabelsAtEveryStepAndSendsOnceAtTheEnd) {
    open(false);
    // Trim maps (30 - code) / 2, so 27 shows "+1.5" and 26 shows "+2".
    VbScrollBar* b = bar(3);  // bass trim, 28 ("+1")
    b->dragTo(27);
    EXPECT_EQ(valueLabel(3)->text(), "+1.5");
    EXPECT_EQ(b->toolTip(), "+1.5 dB");
    b->dragTo(26);
    EXPECT_EQ(valueLabel(3)->text(), "+2");
    // Intermediate drag steps only relabel; nothing reaches the device until the drag ends.
    EXPECT_TRUE(rig.sent().isEmpty());
    b->finishDrag();
    EXPECT_EQ(rig.writes(), (std::vector<W>{{kModule, 1, 6, 26}}));
}

TEST_F(WidthWindowTest, EveryWriteShowsInTheNextRead) {
    const std::array<int, 6> target{170, 30, 0, 36, 105, 30};
    open(false);
    for (int i = 0; i < 6; ++i) bar(i)->setValue(target[i]);
    std::vector<W> expected;
    for (int i = 0; i < 6; ++i) expected.push_back({kModule, 1, kOffsets[i], target[i]});
    EXPECT_EQ(rig.writes(), expected);
    // A failed read would leave the image stale, so the checks that follow it are skipped.
    ASSERT_TRUE(rig.link.GetSettingsFromDEQ());
    EXPECT_EQ(codesOf(imageBytes()), target);
    rig.clearSent();
    openWindow();
    EXPECT_EQ(shown(), target);
    // 170 - 90 gives "+80", and a trim of 36 gives (30 - 36) / 2 = "-3".
    EXPECT_EQ(labels(), (QStringList{"+80", "3.0", "-45", "-3", "1400", "3.0"}));
}

// ---- reload -------------------------------------------------------------------------------

TEST_F(WidthWindowTest, ReloadSendsBackOnlyWhatChangedAndNoScreenSwitch) {
    struct Case {
        const char* name;
        std::array<int, 6> frontPanel;
        std::vector<W> writes;
    };
    // clang-format off
    const Case cases[] = {
        {"nothing changed",        kStartState,                {}},
        {"rotation and shuffle",   {100, 12, 60, 28, 40, 20},  {{3, 1, 5, 60}, {3, 1, 8, 20}}},
        {"asymmetry above 127",    {140, 12, 50, 28, 40, 15},  {{3, 1, 2, 140}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(false);
        // Changes the device behind the open window, as a front-panel edit would.
        editDevice([&](Bytes& dump) { putCodes(dump, c.frontPanel); });
        // Bar 4 stays at 40 in every case, so only a full relabel on reload can restore "750".
        valueLabel(4)->setText("stale");
        press("ReloadDEQValue");
        // Only codes that differ from the opening state are written, including both asymmetry
        // bytes when the code is above 127, and no screen switch is sent.
        EXPECT_EQ(rig.writes(), c.writes);
        EXPECT_EQ(shown(), c.frontPanel);
        EXPECT_EQ(codesOf(rig.device().current()), c.frontPanel);
        EXPECT_EQ(valueLabel(4)->text(), "750") << "every label shows its bar after a load";
    }
}

// ---- what users see -----------------------------------------------------------------------

// Every text fits its control with the widest values shown, in dual mono so that the notice
// shows.
TEST_F(WidthWindowTest, TextsFit) {
    // Widest texts: 180 reads "+90", 35 reads "-2.5", 105 reads "1400" and 30 reads "3.0".
    open(true, [](Bytes& dump) { putCodes(dump, {180, 25, 0, 35, 105, 30}); });
    veltrana::test::expectTextsFit(window);
}

}  // namespace
