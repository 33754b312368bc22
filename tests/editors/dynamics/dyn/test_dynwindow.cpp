// The dynamics and limiter window on the emulated device.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <functional>
#include <optional>

#include "editors/dynamics/dynwindow.h"
#include "editors/eq/localescope.h"
#include "monitor/screenloader.h"
#include "platform/ui.h"
#include "support/editorfixture.h"
#include "support/mouse.h"
#include "support/offbutton.h"

using namespace veltrana;
using veltrana::test::Rig;
using W = Rig::Write;
using Bytes = emulator::Bytes;

namespace {

// Side values also index the two-element arrays below, left first.
enum Side { L = 0, R = 1 };
// The module number that every write of this window carries, and the value of its screen switch.
constexpr int kModule = 4;

// Where the device keeps bar k of each side, and where a write of it goes.
struct BarAddress {
    int byte[2];    // first dump byte, left and right
    int width;      // 1, or 2 (high 7 bits first)
    int offset[2];  // SettingWrite offset, left and right
};
// clang-format off
constexpr BarAddress kAddress[9] = {
    {{276, 285}, 1, {5, 6}},    // gain
    {{277, 286}, 1, {7, 8}},    // threshold
    {{278, 287}, 1, {9, 10}},   // ratio
    {{279, 288}, 2, {11, 13}},  // attack
    {{281, 290}, 2, {15, 17}},  // release
    {{283, 292}, 1, {19, 20}},  // knee
    {{293, 299}, 2, {21, 23}},  // limiter hold
    {{295, 301}, 2, {25, 27}},  // limiter threshold
    {{297, 303}, 2, {29, 31}},  // limiter release
};
// clang-format on
constexpr int kModeByte[2] = {275, 284};
// Mode bytes and write offsets for each side. Mode 0 is the expander, which has no knee, and mode
// 1 the compressor, as the knee tests show.
constexpr int kModeOffset[2] = {3, 4};

// Writes a value at bar k's bytes for one side. A two-byte field splits as value >> 7, then value
// & 0x7F, so 150 becomes 1 and 22, and 255 becomes 1 and 127.
void put(Bytes& dump, Side side, int k, int value) {
    const BarAddress& a = kAddress[k];
    if (a.width == 2) {
        dump[a.byte[side]] = std::uint8_t(value >> 7);
        dump[a.byte[side] + 1] = std::uint8_t(value & 0x7F);
    } else {
        dump[a.byte[side]] = std::uint8_t(value);
    }
}
// Reverses put. A two-byte field joins as high * 128 + low, for example 1 * 128 + 22 = 150.
int get(const Bytes& dump, Side side, int k) {
    const BarAddress& a = kAddress[k];
    const int at = a.byte[side];
    return a.width == 2 ? dump[at] * 128 + dump[at + 1] : dump[at];
}

// Fixture for Form_DYN2. Its helpers build object names from side and index, so k here matches the
// rows of kAddress.
class DynWindowTest : public veltrana::test::EditorWindowTest<Form_DYN2> {
  protected:
    VbScrollBar* bar(Side side, int k) const {
        return child<VbScrollBar>(QStringLiteral("%1_%2").arg(side == L ? "FSBLeft" : "FSBRight").arg(k));
    }
    QLabel* valueLabel(Side side, int k) const {
        return child(QStringLiteral("Label_DYN%1_%2").arg(side == L ? "L" : "R").arg(k));
    }
    QRadioButton* option(Side side, int m) const {
        return child<QRadioButton>(QStringLiteral("Option%1_%2").arg(side == L ? "L" : "R").arg(m));
    }
    // Frame 0 holds a side's DYN controls and frame 1 its limiter controls, and that side's tab
    // bar chooses between them.
    QGroupBox* frame(Side side, int f) const {
        return child<QGroupBox>(QStringLiteral("FrameDYN%1_%2").arg(side == L ? "L" : "R").arg(f));
    }
    QTabBar* tabs(Side side) const {
        return child<QTabBar>(side == L ? QStringLiteral("TabStripL") : QStringLiteral("TabStripR"));
    }
    // The knee bar's own state (the locked right frame disables it too in stereo link).
    bool kneeOn(Side side) const { return bar(side, 5)->isEnabledTo(frame(side, 0)); }

};

// ---- opening ------------------------------------------------------------------------------

TEST_F(DynWindowTest, OpeningStopsStreamsReadsFillsSilentlyThenSwitchesTheScreen) {
    prepare(false);
    test::OffButton vuOff;
    int sentAtStop = -1;
    // The handler counts the messages sent when the window presses VU off. Zero means the stream
    // stopped before the read request.
    QObject::connect(&vuOff, &QPushButton::clicked, [&] { sentAtStop = int(rig.sent().size()); });
    rig.link.VuOffButtonHandle = &vuOff;

    openWindow();

    EXPECT_EQ(sentAtStop, 0) << "the stream stops before the dump request";
    ASSERT_FALSE(rig.sent().isEmpty());
    EXPECT_TRUE(rig.sent().first().startsWith(QLatin1String("F0 00 20 32 7F 12 60 00")));
    // The fill moved nearly every control, yet the screen switch is the only write.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{127, 1, 0, kModule}}));
    EXPECT_EQ(rig.device().screenModule(), kModule);
    EXPECT_TRUE(rig.link.DynSendEnabled);
    EXPECT_FALSE(rig.view.mainButtonsEnabled);
    EXPECT_TRUE(rig.view.holders.contains(window.data()));
    EXPECT_EQ(window->windowTitle(), "DYN-Settings");

    // The start state: compressor, gain 30, threshold 18, ratio 9, attack 35, release 140,
    // knee 10; limiter hold 60, threshold 100, release 120; both sides alike.
    const int expected[9] = {30, 18, 9, 35, 140, 10, 60, 100, 120};
    for (Side side : {L, R}) {
        for (int k = 0; k < 9; ++k) EXPECT_EQ(bar(side, k)->value(), expected[k]) << k;
        EXPECT_TRUE(option(side, 1)->isChecked());
        EXPECT_TRUE(kneeOn(side));
    }
    // At the start values, gain 30 reads 0 dB, threshold 18 reads -18 dB and ratio 9 reads 1:4.0.
    // Release 140 reads 366,7, with ms only in the tooltip. Limiter threshold 100 reads -10.0 on
    // the label and -10.00 in the bar's tooltip.
    EXPECT_EQ(valueLabel(L, 0)->text(), "0 dB");
    EXPECT_EQ(valueLabel(R, 1)->text(), "-18 dB");
    EXPECT_EQ(valueLabel(L, 2)->text(), "1:4.0");
    EXPECT_EQ(valueLabel(R, 4)->text(), "366,7");
    EXPECT_EQ(valueLabel(R, 4)->toolTip(), "366,7 ms");
    EXPECT_EQ(valueLabel(L, 7)->text(), "-10.0");
    EXPECT_EQ(bar(L, 7)->toolTip(), "-10.00");
    // Each side shows its DYN frame; the limiter frames lie hidden beneath.
    for (Side side : {L, R}) {
        EXPECT_TRUE(frame(side, 0)->isVisible());
        EXPECT_FALSE(frame(side, 1)->isVisible());
        // The limiter frame sits in the DYN frame's place, so switching tabs only toggles which of
        // the two is visible.
        EXPECT_EQ(frame(side, 1)->geometry(), frame(side, 0)->geometry());
        EXPECT_EQ(tabs(side)->currentIndex(), 0);
    }

    window->close();
    EXPECT_TRUE(rig.view.mainButtonsEnabled);
}

// The sides differ in every field, and the two-byte fields carry values above 127, so both bytes
// of each must be read.
TEST_F(DynWindowTest, FillReadsEveryFieldOfEachChannel) {
    // Values above 127 in every two-byte field, different on each side.
    const int left[9] = {10, 40, 15, 150, 200, 25, 190, 240, 255};
    const int right[9] = {55, 3, 1, 130, 129, 0, 128, 131, 254};
    open(true, [&](Bytes& dump) {
        for (int k = 0; k < 9; ++k) {
            put(dump, L, k, left[k]);
            put(dump, R, k, right[k]);
        }
        // The left side gets the expander and the right the compressor.
        dump[kModeByte[L]] = 0;
        dump[kModeByte[R]] = 1;
    });
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(bar(L, k)->value(), left[k]) << k;
        EXPECT_EQ(bar(R, k)->value(), right[k]) << k;
    }
    EXPECT_TRUE(option(L, 0)->isChecked());
    EXPECT_TRUE(option(R, 1)->isChecked());
    // The knee follows the loaded mode: the expander has none.
    EXPECT_FALSE(kneeOn(L));
    EXPECT_TRUE(kneeOn(R));
}

TEST_F(DynWindowTest, StereoLinkFillMirrorsLeftThenGivesTheRightItsOwnValues) {
    open(false, [](Bytes& dump) {
        put(dump, L, 0, 20);
        put(dump, R, 0, 40);
        put(dump, L, 3, 150);
        dump[kModeByte[L]] = 1;
        dump[kModeByte[R]] = 0;
    });
    // In stereo link the right side still shows its own stored gain (40, read as -5 dB) and attack
    // (35), not the left's. Its mode 0 turns its knee off, while the left side keeps its knee.
    EXPECT_EQ(bar(L, 0)->value(), 20);
    EXPECT_EQ(bar(R, 0)->value(), 40);
    EXPECT_EQ(valueLabel(R, 0)->text(), "-5 dB");
    EXPECT_EQ(bar(R, 3)->value(), 35);
    EXPECT_TRUE(option(R, 0)->isChecked());
    EXPECT_FALSE(kneeOn(R));
    EXPECT_TRUE(kneeOn(L));
    // Filling never writes, even where the sides differ.
    EXPECT_TRUE(rig.writes().empty());
}

TEST_F(DynWindowTest, ChannelModeLayout) {
    struct Case {
        bool dual;
        const char *mode, *dynTitle, *limiterTitle;
    };
    const Case cases[] = {
        {false, "Stereo Link", "Stereo DYN Settings", "Stereo Limiter Settings"},
        {true, "Dual Mono", "Left DYN Settings", "Left Limiter Settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        open(c.dual);
        EXPECT_EQ(child("ChannelMode")->text(), c.mode);
        EXPECT_EQ(frame(L, 0)->title(), c.dynTitle);
        EXPECT_EQ(frame(L, 1)->title(), c.limiterTitle);
        EXPECT_EQ(frame(R, 0)->title(), "Right DYN Settings");
        EXPECT_EQ(frame(R, 1)->title(), "Right Limter Settings");
        // In stereo link the right tab bar and DYN frame are disabled, so only dual mono lets a
        // user edit the right side.
        EXPECT_EQ(tabs(R)->isEnabled(), c.dual);
        EXPECT_EQ(frame(R, 0)->isEnabled(), c.dual);
        EXPECT_TRUE(tabs(L)->isEnabled());
        EXPECT_TRUE(frame(L, 0)->isEnabled());
        EXPECT_EQ(tabs(L)->tabToolTip(1), "Limiter Settings Left");
        EXPECT_EQ(tabs(R)->tabToolTip(0), "DYN Settings Right");
    }
}

// ---- value texts --------------------------------------------------------------------------

TEST_F(DynWindowTest, ValueTextsAndToolTips) {
    struct Case {
        int k, v;
        const char *text, *tip;
    };
    // clang-format off
    const Case cases[] = {
        {0, 30,  "0 dB",     "0 dB"},
        {0, 1,   "+14.5 dB", "+14.5 dB"},
        {0, 60,  "-15 dB",   "-15 dB"},
        {1, 0,   "-0 dB",    "-0 dB"},
        {1, 12,  "-12 dB",   "-12 dB"},
        {2, 0,   "1:1.1",    "1:1.1"},
        {2, 15,  "1:100",    "1:100"},
        {3, 200, "200,00",   "200,00 ms"},
        {4, 255, "4000,0",   "4000,0 ms"},
        {5, 0,   "0 dB",     "0 dB"},
        {5, 7,   "7 dB",     "7 dB"},
        {6, 1,   "0,0*",     "0,0* ms"},
        {6, 6,   "0.2*",     "0.2* ms"},
        {6, 27,  "1,5*",     "1,5* ms"},
        {6, 200, "1000,0",   "1000,0 ms"},
        {7, 0,   "-0.0",     "-0.00"},
        {7, 125, "-12.5",    "-12.50"},
        {7, 240, "-24.0",    "-24.00"},
        {8, 0,   "20,0",     "20,0 ms"},
    };
    // clang-format on
    open(true, [](Bytes& dump) {
        // Starts every right bar at 2 (bar 7 at 1) so that no case value equals the start and each
        // setValue really moves the bar.
        for (int k = 0; k < 9; ++k) put(dump, R, k, k == 7 ? 1 : 2);  // away from every case
    });
    // Gain reads (30 - v) / 2 dB, so 1 gives +14.5 and 60 gives -15. Threshold reads -v dB.
    // Limiter threshold reads v / 10, with one decimal on the label and two in the tooltips. Hold
    // shows HoldTable's row, star included.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bar " << c.k << " at " << c.v);
        bar(R, c.k)->setValue(c.v);
        EXPECT_EQ(valueLabel(R, c.k)->text(), c.text);
        EXPECT_EQ(valueLabel(R, c.k)->toolTip(), c.tip);
        EXPECT_EQ(bar(R, c.k)->toolTip(), c.tip);
    }
}

TEST_F(DynWindowTest, GainAndLimiterTextsFollowTheLocaleTheTimeTablesDoNot) {
    // The locale is set before open because the window builds the gain texts while it opens.
    LocaleScope german{QLocale(QLocale::German)};  // before the opening builds the gain texts
    open(true, [](Bytes& dump) {
        put(dump, L, 0, 1);
        put(dump, L, 7, 125);
        put(dump, L, 3, 100);
    });
    EXPECT_EQ(valueLabel(L, 0)->text(), "+14,5 dB");
    EXPECT_EQ(valueLabel(L, 7)->text(), "-12,5");
    EXPECT_EQ(valueLabel(L, 7)->toolTip(), "-12,50");
    // Gain and limiter threshold take the German comma, while the time tables keep their fixed
    // texts. Attack 100 reads 13,18, and hold row 6 stays 0.2*.
    EXPECT_EQ(valueLabel(L, 3)->text(), "13,18");
    bar(L, 6)->setValue(6);
    EXPECT_EQ(valueLabel(L, 6)->text(), "0.2*");
}

// Each range is checked on both sides. Ratio runs from 0 to 15, one step per DynRatioList entry,
// and hold from 0 to 200, one step per HoldTable row.
TEST_F(DynWindowTest, BarRanges) {
    open(true);
    struct Case {
        int k, low, high;
    };
    const Case cases[] = {{0, 0, 60},  {1, 0, 60},  {2, 0, 15},  {3, 0, 200}, {4, 0, 255},
                          {5, 0, 30},  {6, 0, 200}, {7, 0, 240}, {8, 0, 255}};
    for (const Case& c : cases) {
        for (Side side : {L, R}) {
            SCOPED_TRACE(testing::Message() << "bar " << c.k << " side " << side);
            VbScrollBar* b = bar(side, c.k);
            EXPECT_EQ(b->minimum(), c.low);
            EXPECT_EQ(b->maximum(), c.high);
            EXPECT_EQ(b->pageStep(), 1);
            EXPECT_EQ(b->singleStep(), 1);
        }
    }
}

// ---- what each move sends -----------------------------------------------------------------

TEST_F(DynWindowTest, EachParameterGoesToItsOffsetAndShowsInTheNextRead) {
    // Values away from the start state, several above 127.
    const int values[9] = {31, 12, 14, 150, 200, 25, 190, 230, 255};
    for (bool dual : {true, false}) {
        SCOPED_TRACE(dual ? "dual mono" : "stereo link");
        for (Side side : {L, R}) {
            open(dual);
            for (int k = 0; k < 9; ++k) {
                rig.clearSent();
                bar(side, k)->setValue(values[k]);
                const int selector = dual ? 0 : 1;
                std::vector<W> expected;
                // In stereo link a left move is mirrored: the right offset goes out first, then
                // the left one. Right moves, and all moves in dual mono, write only their own
                // offset.
                if (side == L && !dual) expected.push_back({kModule, selector, kAddress[k].offset[R], values[k]});
                expected.push_back({kModule, selector, kAddress[k].offset[side], values[k]});
                EXPECT_EQ(rig.writes(), expected) << "bar " << k << " side " << side;
            }
            // A fresh read of the device and a fresh window show what was sent.
            ASSERT_TRUE(rig.link.GetSettingsFromDEQ());
            for (int k = 0; k < 9; ++k)
                EXPECT_EQ(get(imageBytes(), side, k), values[k]);
            openWindow();
            for (int k = 0; k < 9; ++k) EXPECT_EQ(bar(side, k)->value(), values[k]) << k;
        }
    }
}

TEST_F(DynWindowTest, MessagesAsTheyGoOut) {
    open(false);
    bar(L, 0)->setValue(31);
    // Moving the left gain in stereo link sends two messages, the right offset first. In dual mono
    // the attack value goes out in a single message. Both lists are compared byte for byte.
    EXPECT_EQ(rig.sent(), (QStringList{"F0 00 20 32 7F 12 22 04 01 06 01 1F F7",
                                       "F0 00 20 32 7F 12 22 04 01 05 01 1F F7"}));
    open(true);
    bar(L, 3)->setValue(150);
    EXPECT_EQ(rig.sent(), QStringList{"F0 00 20 32 00 12 22 04 00 0B 02 01 16 F7"});
}

TEST_F(DynWindowTest, DragsSendTheMirrorAtEveryStepAndTheirOwnBarAtTheEnd) {
    struct Case {
        const char* name;
        bool dual;
        Side side;
        std::vector<W> duringDrag;
        std::vector<W> all;
        bool otherFollows;
    };
    // Attack from 35 to 36, then 37.
    // clang-format off
    const Case cases[] = {
        {"stereo, left",  false, L, {{4, 1, 13, 36}, {4, 1, 13, 37}}, {{4, 1, 13, 36}, {4, 1, 13, 37}, {4, 1, 11, 37}}, true},
        {"stereo, right", false, R, {},                               {{4, 1, 13, 37}},                                 false},
        {"dual, left",    true,  L, {},                               {{4, 0, 11, 37}},                                 false},
        {"dual, right",   true,  R, {},                               {{4, 0, 13, 37}},                                 false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.dual);
        const Side other = c.side == L ? R : L;
        // Attack 35 reads 1,53, 36 reads 1,60 and 37 reads 1,67.
        VbScrollBar* b = bar(c.side, 3);
        b->dragTo(36);
        EXPECT_EQ(valueLabel(c.side, 3)->text(), "1,60") << "the label follows each step";
        b->dragTo(37);
        // Only a left drag in stereo link writes during the drag, mirroring each step to the right
        // offset 13. The moved bar's own offset is written once, at finishDrag.
        EXPECT_EQ(rig.writes(), c.duringDrag);
        b->finishDrag();
        EXPECT_EQ(rig.writes(), c.all);
        EXPECT_EQ(bar(other, 3)->value(), c.otherFollows ? 37 : 35);
        EXPECT_EQ(valueLabel(c.side, 3)->text(), "1,67");
        EXPECT_EQ(valueLabel(other, 3)->text(), c.otherFollows ? "1,67" : "1,53");
    }
}

TEST_F(DynWindowTest, ModeOptionsSendTheModeAndSetTheKnee) {
    struct Case {
        const char* name;
        bool dual;
        Side side;
        int m;
        std::vector<W> writes;
        bool leftKnee, rightKnee;
        int rightMode;  // the right option checked afterwards
        int leftMode;
    };
    // The start state is Compressor on both sides.
    // clang-format off
    const Case cases[] = {
        {"stereo, left expander",  false, L, 0, {{4, 1, 4, 0}, {4, 1, 3, 0}}, false, false, 0, 0},
        {"stereo, right expander", false, R, 0, {{4, 1, 4, 0}},               true,  false, 0, 1},
        {"dual, left expander",    true,  L, 0, {{4, 0, 3, 0}},               false, true,  1, 0},
        {"dual, right expander",   true,  R, 0, {{4, 0, 4, 0}},               true,  false, 0, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Choosing the expander on the left in stereo link also switches the right side, writes
        // offset 4 before 3 and turns both knees off. A right choice, or any choice in dual mono,
        // touches only its own side.
        SCOPED_TRACE(c.name);
        open(c.dual);
        // Uses setChecked because the right side is disabled in stereo link.
        option(c.side, c.m)->setChecked(true);  // the locked right side is reached by code only
        EXPECT_EQ(rig.writes(), c.writes);
        EXPECT_EQ(kneeOn(L), c.leftKnee);
        EXPECT_EQ(kneeOn(R), c.rightKnee);
        EXPECT_TRUE(option(L, c.leftMode)->isChecked());
        EXPECT_TRUE(option(R, c.rightMode)->isChecked());
        // And back to Compressor: the knee returns.
        rig.clearSent();
        option(c.side, 1)->setChecked(true);
        EXPECT_TRUE(kneeOn(c.side));
        // Only the last write is checked, because in stereo link a left choice writes the right
        // mode first.
        EXPECT_EQ(rig.writes().back(), (W{kModule, c.dual ? 0 : 1, kModeOffset[c.side], 1}));
    }
}

// In stereo link a click on a left mode option runs the right option's click, also where the
// right side already shows that mode (the two sides set apart in dual mono): the right mode
// goes out first, then the left.
TEST_F(DynWindowTest, ALeftModeClickInStereoLinkAlwaysSendsTheRightMode) {
    struct Case {
        int left, right;  // the modes the device holds
        int clicked;
    };
    const Case cases[] = {{0, 1, 1}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "left " << c.left << ", right " << c.right);
        open(false, [&c](Bytes& d) {
            d[kModeByte[L]] = std::uint8_t(c.left);
            d[kModeByte[R]] = std::uint8_t(c.right);
        });
        ASSERT_TRUE(option(R, c.right)->isChecked());
        veltrana::test::clickIndicator(option(L, c.clicked));
        // In cases {0, 1, 1} and {1, 0, 0} the right side already holds the clicked mode, yet its
        // write is still sent before the left one.
        EXPECT_EQ(rig.writes(), (std::vector<W>{{kModule, 1, kModeOffset[R], c.clicked},
                                                {kModule, 1, kModeOffset[L], c.clicked}}));
        EXPECT_EQ(rig.device().current()[kModeByte[R]], c.clicked);
        EXPECT_TRUE(option(R, c.clicked)->isChecked());
        // The device byte and the right option follow the click, and the right knee is on only for
        // mode 1.
        EXPECT_EQ(kneeOn(R), c.clicked == 1);
    }
}

TEST_F(DynWindowTest, RightControlsNeverMoveTheLeftSide) {
    std::vector<int> rightOffsets;
    for (int k = 0; k < 9; ++k) rightOffsets.push_back(kAddress[k].offset[R]);
    rightOffsets.push_back(kModeOffset[R]);
    for (bool dual : {false, true}) {
        SCOPED_TRACE(dual ? "dual mono" : "stereo link");
        open(dual);
        // Steps each right bar up by one and sets the right side to the expander.
        for (int k = 0; k < 9; ++k) bar(R, k)->setValue(bar(R, k)->value() + 1);
        option(R, 0)->setChecked(true);
        // Both sides start alike, so each left bar must stay one below its right partner, and the
        // left side must stay on the compressor.
        for (int k = 0; k < 9; ++k) EXPECT_EQ(bar(L, k)->value(), bar(R, k)->value() - 1) << k;
        EXPECT_TRUE(option(L, 1)->isChecked());
        std::vector<int> offsets;
        for (const W& w : rig.writes()) offsets.push_back(w.offset);
        // The writes must be exactly the right offsets, bars in order, then the mode, in both
        // channel modes. So no right control may mirror to the left.
        EXPECT_EQ(offsets, rightOffsets);
    }
}

// ---- tabs ---------------------------------------------------------------------------------

TEST_F(DynWindowTest, TabsSwitchFramesAndSendNothing) {
    open(true);
    for (Side side : {L, R}) {
        // Setting the index that is already current changes nothing, so frame 0 stays shown.
        tabs(side)->setCurrentIndex(0);  // the tab already shown
        EXPECT_TRUE(frame(side, 0)->isVisible());
        EXPECT_FALSE(frame(side, 1)->isVisible());
        tabs(side)->setCurrentIndex(1);
        EXPECT_FALSE(frame(side, 0)->isVisible());
        EXPECT_TRUE(frame(side, 1)->isVisible());
    }
    tabs(L)->setCurrentIndex(0);
    EXPECT_TRUE(frame(L, 0)->isVisible());
    EXPECT_FALSE(frame(L, 1)->isVisible());
    EXPECT_TRUE(frame(R, 1)->isVisible()) << "each side has its own tab";
    // Tab changes stay inside the window and send no message.
    EXPECT_TRUE(rig.sent().isEmpty());

    press("ReloadDEQValue");  // keeps the tabs as they are
    EXPECT_TRUE(frame(L, 0)->isVisible());
    EXPECT_TRUE(frame(R, 1)->isVisible());
    EXPECT_FALSE(frame(R, 0)->isVisible());
}

// ---- reload -------------------------------------------------------------------------------

TEST_F(DynWindowTest, ReloadSendsBackOnlyWhatChangedAtTheDevice) {
    struct Case {
        const char* name;
        bool dual;
        std::function<void(Bytes&)> frontPanel;
        std::vector<W> writes;
    };
    // clang-format off
    const Case cases[] = {
        {"nothing changed",          false, {},                                                     {}},
        {"stereo, left gain",        false, [](Bytes& d) { put(d, L, 0, 40); put(d, R, 0, 40); },   {{4, 1, 6, 40}, {4, 1, 5, 40}}},
        {"stereo, limiter release",  false, [](Bytes& d) { put(d, L, 8, 200); put(d, R, 8, 200); }, {{4, 1, 31, 200}, {4, 1, 29, 200}}},
        {"dual, right attack",       true,  [](Bytes& d) { put(d, R, 3, 150); },                    {{4, 0, 13, 150}}},
        {"dual, left mode",          true,  [](Bytes& d) { d[kModeByte[L]] = 0; },                  {{4, 0, 3, 0}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.dual);
        // editDevice changes the device behind the window, as an edit on the device would.
        if (c.frontPanel) editDevice(c.frontPanel);
        const Bytes device = rig.device().current();
        // The reload writes back only the values that differ from what the window showed, right
        // before left in stereo link. An unchanged device therefore gives no writes, and the
        // device bytes must stay as they were.
        press("ReloadDEQValue");
        EXPECT_EQ(rig.writes(), c.writes) << "no screen switch, only the changed values";
        EXPECT_EQ(rig.device().current(), device) << "what goes back is what the device holds";
        EXPECT_TRUE(rig.link.DynSendEnabled);
        for (Side side : {L, R})
            for (int k = 0; k < 9; ++k) EXPECT_EQ(bar(side, k)->value(), get(device, side, k));
    }
}

TEST_F(DynWindowTest, ReloadIntoStereoLinkKeepsTheRightLimiterFrameShownAndUsable) {
    open(true);
    tabs(R)->setCurrentIndex(1);
    // Setting kChannelModeByte to 1 puts the device into stereo link while the right limiter tab
    // is open.
    editDevice([](Bytes& d) { d[kChannelModeByte] = 1; });
    press("ReloadDEQValue");
    EXPECT_EQ(child("ChannelMode")->text(), "Stereo Link");
    EXPECT_FALSE(tabs(R)->isEnabled());
    EXPECT_FALSE(frame(R, 0)->isEnabled());
    EXPECT_TRUE(frame(R, 1)->isVisible());
    // The right DYN frame is locked, but the shown limiter frame must stay visible and enabled.
    EXPECT_TRUE(frame(R, 1)->isEnabled());
    EXPECT_EQ(frame(L, 0)->title(), "Stereo DYN Settings");
}

TEST_F(DynWindowTest, ReloadRelabelsEveryBarEvenWhereNothingMoved) {
    open(true);
    valueLabel(L, 4)->setText("stale");
    bar(R, 8)->setToolTip("stale");
    // Neither bar moves here, so the reload must rewrite every label and tooltip from the bar
    // values. Left release 140 reads 366,7, and right limiter release 120 reads 242,0 ms.
    press("ReloadDEQValue");
    EXPECT_EQ(valueLabel(L, 4)->text(), "366,7");
    EXPECT_EQ(bar(R, 8)->toolTip(), "242,0 ms");
}

// ---- screen loader ------------------------------------------------------------------------

TEST_F(DynWindowTest, ScreenLoaderOpensBesideTheWindow) {
    open(false);
    press("Command3");
    QPointer<QWidget> loader;
    // The loader opens as its own top-level window, so the loop finds it as the visible
    // Form_SCREEN among them.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<Form_SCREEN*>(w) && w->isVisible()) loader = w;
    ASSERT_TRUE(loader);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(rig.sent().isEmpty()) << "opening the loader sends nothing by itself";
    // The QPointer turns null if the widget is destroyed elsewhere, so delete acts on a live
    // widget or on null.
    delete loader.data();
}

// ---- what users see -----------------------------------------------------------------------

// Every text fits its control with the widest values shown, in both channel modes.
TEST_F(DynWindowTest, TextsFit) {
    for (bool dual : {false, true}) {
        SCOPED_TRACE(dual ? "dual mono" : "stereo link");
        open(dual, [](Bytes& dump) {
            // The left side gets the values this test takes as the widest. In dual mono the right
            // tab switches to the limiter, so that frame's texts are checked as well.
            const int widest[9] = {1, 60, 15, 200, 255, 30, 200, 240, 255};
            for (int k = 0; k < 9; ++k) put(dump, L, k, widest[k]);
        });
        if (dual) tabs(R)->setCurrentIndex(1);
        veltrana::test::expectTextsFit(window);
    }
}

}  // namespace
