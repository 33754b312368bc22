// The dynamic equaliser window on the emulated device.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <functional>
#include <vector>

#include "editors/eq/deqwindow.h"
#include "platform/ui.h"
#include "support/editorfixture.h"
#include "support/mouse.h"
#include "support/offbutton.h"
#include "support/rig.h"

using namespace veltrana;
using veltrana::test::Rig;
using W = Rig::Write;

namespace {

enum Side { L = 0, R = 1 };

// The fields of a band record in the dump: byte within the record and width.
struct Field {
    int at, width;
};
constexpr Field kGain{0, 1}, kThreshold{1, 1}, kRatio{2, 1}, kAttack{3, 2}, kRelease{5, 2},
    kMode{7, 1}, kFrequency{8, 2}, kBandwidth{10, 1};
// By bar index 0..6, then the mode.
constexpr Field kBarFields[] = {kGain,    kThreshold,  kRatio,    kAttack,
                                kRelease, kFrequency, kBandwidth};
constexpr int kModeIndex = Form_DEQ::kModeIndex;
constexpr Field fieldOf(int index) {
    return index == kModeIndex ? kMode : kBarFields[index];
}

// Band b is 1..3.
int recordByte(Side side, int band, Field f) {
    return (side == L ? 189 : 222) + 11 * (band - 1) + f.at;
}
template <class Bytes>
int field(const Bytes& dump, Side side, int band, Field f) {
    const int at = recordByte(side, band, f);
    return f.width == 2 ? dump[at] * 128 + dump[at + 1] : dump[at];
}
void setField(emulator::Bytes& dump, Side side, int band, Field f, int value) {
    const int at = recordByte(side, band, f);
    if (f.width == 2) {
        dump[at] = std::uint8_t(value >> 7);
        dump[at + 1] = std::uint8_t(value & 0x7F);
    } else {
        dump[at] = std::uint8_t(value);
    }
}
void setBoth(emulator::Bytes& dump, int band, Field f, int value) {
    setField(dump, L, band, f, value);
    setField(dump, R, band, f, value);
}

int dumpRequests(const QStringList& sent) {
    return int(std::count_if(sent.begin(), sent.end(), [](const QString& s) {
        return s.startsWith(QLatin1String("F0 00 20 32 7F 12 60 00"));
    }));
}

class DeqWindowTest : public test::EditorWindowTest<Form_DEQ> {
  protected:
    // The cases of a test run on from one another on the same device.
    DeqWindowTest() { startAfresh = false; }

    VbScrollBar* bar(Side side, int k) const {
        return child<VbScrollBar>(QStringLiteral("%1_%2").arg(side == L ? "FSBLeft" : "FSBRight").arg(k));
    }
    QLabel* label(Side side, int k) const {
        return child(QStringLiteral("%1_%2").arg(side == L ? "Label_DYNL" : "Label_DYNR").arg(k));
    }
    QRadioButton* option(Side side, int m) const {
        return child<QRadioButton>(
            QStringLiteral("%1_%2").arg(side == L ? "OptionL" : "OptionR").arg(m));
    }
    QGroupBox* frame(Side side) const {
        return child<QGroupBox>(side == L ? QStringLiteral("FrameDYNL_0") : QStringLiteral("FrameDYNR_0"));
    }
    QString page(int i) const { return child<QLineEdit>(QStringLiteral("DEQPage_%1").arg(i))->text(); }
    int checkedMode(Side side) const {
        for (int m = 0; m < Form_DEQ::kModes; ++m)
            if (option(side, m)->isChecked()) return m;
        return -1;
    }

    // Clicks a band's tab with the mouse, as a user does.
    void clickTab(int band) {
        QTabBar* tabs = child<QTabWidget>(QStringLiteral("TabStripL"))->tabBar();
        const QPoint p = tabs->tabRect(band - 1).center();
        QMouseEvent down(QEvent::MouseButtonPress, p, tabs->mapToGlobal(p), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, p, tabs->mapToGlobal(p), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tabs, &down);
        if (window) QApplication::sendEvent(tabs, &up);
    }
    int shownTab() const { return child<QTabWidget>(QStringLiteral("TabStripL"))->currentIndex() + 1; }

    // What the window shows for one side: the seven bars and the mode.
    std::vector<int> shown(Side side) const {
        std::vector<int> v;
        for (int k = 0; k < Form_DEQ::kBars; ++k) v.push_back(bar(side, k)->value());
        v.push_back(checkedMode(side));
        return v;
    }
    template <class Bytes>
    static std::vector<int> record(const Bytes& dump, Side side, int band) {
        std::vector<int> v;
        for (Field f : kBarFields) v.push_back(field(dump, side, band, f));
        v.push_back(field(dump, side, band, kMode));
        return v;
    }
};

// Band 1 at the bars' design values (gain 30, everything else 0) and mode L6.
void designBandOne(emulator::Bytes& dump) {
    for (Field f : kBarFields) setBoth(dump, 1, f, 0);
    setBoth(dump, 1, kGain, 30);
    setBoth(dump, 1, kMode, 0);
}

// ---- opening and filling ------------------------------------------------------------------

TEST_F(DeqWindowTest, OpeningStopsStreamsReadsFillsWithoutSendingThenSwitchesTheScreen) {
    // prepare builds the device state in stereo link (false is the dualMono flag, as
    // open(c.dualMono, ...) shows) but leaves creating and loading the window to the test, so
    // hooks can be connected first.
    prepare(false, designBandOne);
    // vuOff is handed to the link as VuOffButtonHandle; its clicked slot records how many messages
    // had gone out when the stream was stopped, which must be none for the stop to come before the
    // dump request.
    test::OffButton vuOff;
    int sentAtStop = -1;
    QObject::connect(&vuOff, &QPushButton::clicked, [&] { sentAtStop = int(rig.sent().size()); });
    rig.link.VuOffButtonHandle = &vuOff;

    window = new Form_DEQ(rig.link);
    int writesAtFill = -1;
    // The fill checks option 0 of the left side, so this slot fires during the fill. The write
    // count at that moment shows that the fill itself sent nothing.
    QObject::connect(option(L, 0), &QRadioButton::toggled,
                     [&] { writesAtFill = int(rig.writes().size()); });
    window->show();
    window->load();

    EXPECT_EQ(sentAtStop, 0) << "the stream stops before the dump request";
    EXPECT_EQ(dumpRequests(rig.sent()), 1);
    EXPECT_EQ(writesAtFill, 0);
    // The screen switch to the dynamic equaliser is the only write, after the fill.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{127, 1, 0, 2}}));
    EXPECT_EQ(rig.device().screenModule(), 2);
    EXPECT_TRUE(rig.link.DeqSendEnabled);
    EXPECT_FALSE(rig.view.mainButtonsEnabled);
    EXPECT_TRUE(rig.view.holders.contains(window.data()));
    // The width is given in design twips and converted by twips(), so the check holds whatever the
    // screen's pixel scale.
    EXPECT_EQ(window->width(), twips(12490));
    EXPECT_EQ(window->currentBand(), 1);

    // Every label shows its bar's value, also where the bar kept its design value.
    struct Shown {
        int k;
        const char* text;
        const char* tip;
    };
    // The expected texts follow designBandOne: gain code 30 reads 0 dB, threshold 0 reads -0 dB
    // and ratio 0 reads 1:2.0. The tooltip adds the unit (ms, Hz, Oc) where the label omits it.
    for (const Shown& s : {Shown{0, "0 dB", "0 dB"}, Shown{1, "-0 dB", "-0 dB"},
                           Shown{2, "1:2.0", "1:2.0"}, Shown{3, "0,00", "0,00 ms"},
                           Shown{4, "20,0", "20,0 ms"}, Shown{5, "20", "20 Hz"},
                           Shown{6, "1/10", "1/10 Oc"}}) {
        for (Side side : {L, R}) {
            SCOPED_TRACE(testing::Message() << "bar " << s.k << " side " << side);
            EXPECT_EQ(label(side, s.k)->text(), s.text);
            EXPECT_EQ(label(side, s.k)->toolTip(), s.tip);
            EXPECT_EQ(bar(side, s.k)->toolTip(), s.tip);
        }
    }
    EXPECT_EQ(checkedMode(L), 0);
    EXPECT_EQ(checkedMode(R), 0);
    // Mode 0 is not band-pass (mode 4), so the bandwidth bar stays disabled.
    EXPECT_FALSE(bar(L, 6)->isEnabled());

    EXPECT_EQ(child("ChannelMode")->text(), "Stereo Link");
    // In stereo link the right frame is disabled and the left frame's title names both channels.
    EXPECT_FALSE(frame(R)->isEnabled());
    EXPECT_EQ(frame(L)->title(), "Stereo DEQ Settings");
    EXPECT_EQ(page(1), "1");
    EXPECT_EQ(page(0), "1") << "the mode's write attempt, though nothing was sent";

    // Closing turns the main buttons on again, and enables shows that this happened exactly once.
    window->close();
    EXPECT_TRUE(rig.view.mainButtonsEnabled);
    EXPECT_EQ(rig.view.enables, 1);
}

TEST_F(DeqWindowTest, DualMonoShowsEachChannelsOwnBand) {
    // In dual mono each side's band 1 record gets its own values, so a mix-up between the sides
    // would show in the bar values.
    open(true, [](emulator::Bytes& dump) {
        const int left[] = {10, 45, 3, 120, 200, 512, 17};
        const int right[] = {55, 5, 9, 7, 1, 33, 2};
        for (int k = 0; k < Form_DEQ::kBars; ++k) {
            setField(dump, L, 1, kBarFields[k], left[k]);
            setField(dump, R, 1, kBarFields[k], right[k]);
        }
        setField(dump, L, 1, kMode, 2);
        setField(dump, R, 1, kMode, 4);
    });
    EXPECT_EQ(rig.writes(), std::vector<W>{});
    EXPECT_EQ(shown(L), (std::vector<int>{10, 45, 3, 120, 200, 512, 17, 2}));
    EXPECT_EQ(shown(R), (std::vector<int>{55, 5, 9, 7, 1, 33, 2, 4}));
    EXPECT_EQ(label(L, 0)->text(), "+10 dB");
    // Gain codes read as (30 - code) / 2 dB: code 55 gives -12.5 dB on the right and code 10 gives
    // +10 dB on the left.
    EXPECT_EQ(label(R, 0)->text(), "-12.5 dB");
    EXPECT_EQ(label(L, 1)->text(), "-45 dB");
    // Ratio code 9 reads 1:20.
    EXPECT_EQ(label(R, 2)->text(), "1:20");
    EXPECT_FALSE(bar(L, 6)->isEnabled());
    // Only the right side is in mode 4 (band-pass), so only its bandwidth bar is usable.
    EXPECT_TRUE(bar(R, 6)->isEnabled());
    EXPECT_EQ(child("ChannelMode")->text(), "Dual Mono");
    EXPECT_TRUE(frame(R)->isEnabled());
    EXPECT_EQ(frame(L)->title(), "Left DEQ Settings");
}

// ---- writes -------------------------------------------------------------------------------

// Every band of both sides away from the values the cases set; modes BP, L6, L12 for bands
// 1, 2, 3.
void writeCaseStart(emulator::Bytes& dump) {
    // The values are chosen so that no case's target equals the starting value; an equal value
    // would raise no change and send nothing.
    const int values[] = {30, 30, 1, 50, 50, 300, 5};
    const int modes[] = {4, 0, 1};
    for (int band = 1; band <= 3; ++band) {
        for (int k = 0; k < Form_DEQ::kBars; ++k) setBoth(dump, band, kBarFields[k], values[k]);
        setBoth(dump, band, kMode, modes[band - 1]);
    }
}

struct WriteCase {
    const char* name;
    bool dualMono;
    int band;
    Side side;
    // kModeIndex in index selects the mode options, and value is then the option to click.
    int index;  // bar 0..6, or the mode
    int value;
    std::vector<W> writes;
    // text is empty for the mode cases, which check the options instead of a label.
    const char* text;  // label text of a bar
    const char* tip;
};

// Each WriteCase becomes its own test, named by the instantiation's name generator.
class DeqWriteTest : public DeqWindowTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(DeqWriteTest, SendsToTheBandsAddressAndTheNextReadShowsIt) {
    const WriteCase& c = GetParam();
    open(c.dualMono, writeCaseStart);
    // The window opens on band 1, and clicking the shown tab reads nothing, so the tab is clicked
    // only for bands 2 and 3.
    if (c.band != 1) clickTab(c.band);
    ASSERT_EQ(window->currentBand(), c.band);
    // In writeCaseStart the bands differ in mode, so the tab change itself sends a mode back.
    // Clearing leaves only the edit's writes.
    rig.clearSent();
    const Side other = c.side == L ? R : L;
    // Only a left edit in stereo link is copied to the right side; the right frame is disabled
    // there.
    const bool mirrored = !c.dualMono && c.side == L;
    const std::vector<int> otherBefore = shown(other);

    if (c.index == kModeIndex) {
        // A mode goes through an option click. A bar's setValue alone is enough to send, without
        // any drag.
        option(c.side, c.value)->click();
    } else {
        bar(c.side, c.index)->setValue(c.value);
    }

    EXPECT_EQ(rig.writes(), c.writes);
    EXPECT_EQ(page(0), QString::number(c.band));
    if (c.index == kModeIndex) {
        EXPECT_EQ(checkedMode(c.side), c.value);
        // After a mode change the bandwidth bar is enabled only for mode 4.
        EXPECT_EQ(bar(c.side, 6)->isEnabled(), c.value == 4);
        if (mirrored) {
            EXPECT_EQ(checkedMode(R), c.value);
            EXPECT_EQ(bar(R, 6)->isEnabled(), c.value == 4);
        }
    } else {
        EXPECT_EQ(label(c.side, c.index)->text(), c.text);
        EXPECT_EQ(label(c.side, c.index)->toolTip(), c.tip);
        EXPECT_EQ(bar(c.side, c.index)->toolTip(), c.tip);
        if (mirrored) {
            EXPECT_EQ(bar(R, c.index)->value(), c.value);
            EXPECT_EQ(label(R, c.index)->text(), c.text);
        }
    }
    // An edit that is not mirrored must leave the other side exactly as it was shown.
    if (!mirrored) {
        EXPECT_EQ(shown(other), otherBefore) << "the other side stays";
    }

    // The next settings read holds the value; refilled from it, the window sends nothing.
    rig.clearSent();
    // The reload reads the device again. The refill finds the controls already at the read values,
    // so it writes nothing back.
    press("ReloadDEQValue");
    EXPECT_EQ(dumpRequests(rig.sent()), 1);
    EXPECT_EQ(rig.writes(), std::vector<W>{});
    const Field f = fieldOf(c.index);
    // rig.link.SettingsBytes holds the dump of the latest read, so this check shows the device
    // really took the value.
    EXPECT_EQ(field(rig.link.SettingsBytes, c.side, c.band, f), c.value);
    if (mirrored) {
        EXPECT_EQ(field(rig.link.SettingsBytes, R, c.band, f), c.value);
    }
    EXPECT_EQ(c.index == kModeIndex ? checkedMode(c.side) : bar(c.side, c.index)->value(), c.value);
}

// The third write item follows one layout per parameter: left bands 1..3, then right bands 1..3.
// For example, gain is 3, 4, 5 then 6, 7, 8, and the two-byte attack is 21, 23, 25 then from 27.
// The second item is 0 in dual mono and 1 in stereo link. Attack 100 reads "13,18" and release 255
// reads "4000,0".
INSTANTIATE_TEST_SUITE_P(
    Cases, DeqWriteTest,
    ::testing::Values(
        // Two-byte values step by two per band.
        WriteCase{"band2LeftAttack", true, 2, L, 3, 100, {{2, 0, 23, 100}}, "13,18", "13,18 ms"},
        WriteCase{"band3RightRatio", true, 3, R, 2, 8, {{2, 0, 20, 8}}, "1:10", "1:10"},
        WriteCase{"band3LeftModeBandPass", true, 3, L, kModeIndex, 4, {{2, 0, 47, 4}}, "", ""},
        WriteCase{"band1RightModeH12", true, 1, R, kModeIndex, 3, {{2, 0, 48, 3}}, "", ""},
        WriteCase{"band3RightRelease", true, 3, R, 4, 255, {{2, 0, 43, 255}}, "4000,0",
                  "4000,0 ms"},
        WriteCase{"band2RightFrequency", true, 2, R, 5, 600, {{2, 0, 59, 600}}, "20000",
                  "20000 Hz"},
        // In stereo link the right parameter goes out first, with the left value.
        WriteCase{"stereoBand1LeftGain", false, 1, L, 0, 60, {{2, 1, 6, 60}, {2, 1, 3, 60}},
                  "-15 dB", "-15 dB"},
        WriteCase{"stereoBand2LeftThreshold", false, 2, L, 1, 0, {{2, 1, 13, 0}, {2, 1, 10, 0}},
                  "-0 dB", "-0 dB"},
        WriteCase{"stereoBand3LeftAttack", false, 3, L, 3, 200, {{2, 1, 31, 200}, {2, 1, 25, 200}},
                  "200,00", "200,00 ms"},
        WriteCase{"stereoBand1LeftBandwidth", false, 1, L, 6, 19, {{2, 1, 66, 19}, {2, 1, 63, 19}},
                  "10", "10 Oc"},
        WriteCase{"stereoBand2LeftModeH6", false, 2, L, kModeIndex, 2, {{2, 1, 49, 2}, {2, 1, 46, 2}},
                  "", ""},
        WriteCase{"stereoBand3LeftFrequency", false, 3, L, 5, 0, {{2, 1, 61, 0}, {2, 1, 55, 0}},
                  "20", "20 Hz"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// In stereo link a click on a left mode option runs the right option's click, also where the
// right side already shows that mode (the two sides set apart in dual mono): the right mode
// goes out first, then the left.
TEST_F(DeqWindowTest, ALeftModeClickInStereoLinkAlwaysSendsTheRightMode) {
    struct Case {
        int left, right;  // the modes the device holds for band 1
        int clicked;
    };
    // In each case the sides start on different modes. In the first and third, the right side
    // already shows the clicked mode and must still be sent.
    const Case cases[] = {{0, 3, 3}, {4, 0, 2}, {1, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "left " << c.left << ", right " << c.right);
        // Differing modes in stereo link are a state that dual mono can leave on the device.
        open(false, [&c](emulator::Bytes& d) {
            setField(d, L, 1, kMode, c.left);
            setField(d, R, 1, kMode, c.right);
        });
        ASSERT_EQ(checkedMode(R), c.right);
        test::clickIndicator(option(L, c.clicked));
        // Band 1's right mode goes to address 48 first, then the left mode to 45, both carrying
        // the clicked mode.
        EXPECT_EQ(rig.writes(), (std::vector<W>{{2, 1, 48, c.clicked}, {2, 1, 45, c.clicked}}));
        EXPECT_EQ(field(rig.device().current(), R, 1, kMode), c.clicked);
        EXPECT_EQ(checkedMode(R), c.clicked);
        // isEnabledTo(frame(R)) looks at the bar's own state and ignores the right frame, which is
        // disabled in stereo link.
        EXPECT_EQ(bar(R, 6)->isEnabledTo(frame(R)), c.clicked == 4);  // the locked frame aside
        // The device keeps its memory between cases (startAfresh is false), so only the window is
        // replaced.
        delete window;  // the next case opens its own
    }
}

TEST_F(DeqWindowTest, OnlyTheBandPassModeMakesTheBandwidthBarUsable) {
    open(true, writeCaseStart);  // band 1 starts in BP
    // The sequence ends on 0 again, to show that leaving band-pass disables the bandwidth bar once
    // more.
    for (int m : {0, 1, 2, 3, 4, 0}) {
        for (Side side : {L, R}) {
            SCOPED_TRACE(testing::Message() << "mode " << m << " side " << side);
            option(side, m)->click();
            EXPECT_EQ(bar(side, 6)->isEnabled(), m == 4);
        }
    }
}

TEST_F(DeqWindowTest, ADragShowsItsValueAndSendsOnlyWhenItEnds) {
    open(false, writeCaseStart);
    // dragTo moves the bar without ending the drag, so the label follows but nothing is sent yet.
    bar(L, 3)->dragTo(100);
    bar(L, 3)->dragTo(150);
    // Attack code 150 reads 52,38.
    EXPECT_EQ(label(L, 3)->text(), "52,38");
    EXPECT_EQ(bar(R, 3)->value(), 50) << "nothing is mirrored during the drag";
    EXPECT_EQ(rig.writes(), std::vector<W>{});
    bar(L, 3)->finishDrag();
    // Ending the drag sends only the final value, 150, right address 27 before left 21. The
    // intermediate 100 never goes out.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{2, 1, 27, 150}, {2, 1, 21, 150}}));
    EXPECT_EQ(bar(R, 3)->value(), 150);
    EXPECT_EQ(label(R, 3)->text(), "52,38");
}

TEST_F(DeqWindowTest, TheGainAndThresholdBarsRiseToTheRight) {
    open(true, writeCaseStart);
    auto keyRight = [](QWidget* w) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(w, &key);
    };
    keyRight(bar(L, 0));
    EXPECT_EQ(label(L, 0)->text(), "+0.5 dB");
    keyRight(bar(L, 1));
    EXPECT_EQ(label(L, 1)->text(), "-29 dB");
    keyRight(bar(L, 2));
    EXPECT_EQ(label(L, 2)->text(), "1:3.0");
    // These writes are dual mono (second item 0). The right key lowers gain and threshold from 30
    // to 29, at addresses 3 and 9, but raises the ratio from 1 to 2, at address 15.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{2, 0, 3, 29}, {2, 0, 9, 29}, {2, 0, 15, 2}}));
    // The ends: code 60 stands at the left, code 0 at the right.
    bar(L, 0)->setValue(60);
    EXPECT_EQ(label(L, 0)->text(), "-15 dB");
    bar(L, 0)->setValue(0);
    EXPECT_EQ(label(L, 0)->text(), "+15 dB");
    bar(L, 1)->setValue(60);
    EXPECT_EQ(label(L, 1)->text(), "-60 dB");
}

// ---- band change and reload ---------------------------------------------------------------

// Band 2 equal to band 1 but for the ratio and the mode.
void bandTwoDiffersInRatioAndMode(emulator::Bytes& dump) {
    // After this, moving from band 1 to band 2 changes exactly the ratio and mode controls, so
    // only those may be sent.
    writeCaseStart(dump);
    setBoth(dump, 1, kMode, 0);
    setBoth(dump, 2, kRatio, 7);
    setBoth(dump, 2, kMode, 4);
}

TEST_F(DeqWindowTest, ClickingTheShownTabReadsNothing) {
    open(false, bandTwoDiffersInRatioAndMode);
    // Band 1 is already shown, so the click must neither read nor change the band.
    clickTab(1);
    EXPECT_TRUE(rig.sent().isEmpty());
    EXPECT_EQ(window->currentBand(), 1);
}

TEST_F(DeqWindowTest, AnotherTabReadsOnceWithHiddenFramesAndSendsBackWhatChanged) {
    open(false, bandTwoDiffersInRatioAndMode);
    const emulator::Bytes before = rig.device().current();
    bool framesHiddenDuringRead = false;
    // settingsRead fires when the read's result arrives. The slot records whether both frames were
    // hidden at that moment.
    QObject::connect(&rig.link, &DeviceLink::settingsRead, window.data(), [&] {
        framesHiddenDuringRead = !frame(L)->isVisible() && !frame(R)->isVisible();
    });

    clickTab(2);

    EXPECT_EQ(dumpRequests(rig.sent()), 1);
    EXPECT_TRUE(framesHiddenDuringRead);
    EXPECT_TRUE(frame(L)->isVisible() && frame(R)->isVisible());
    EXPECT_EQ(window->currentBand(), 2);
    EXPECT_EQ(page(1), "2");
    EXPECT_EQ(shown(L), record(before, L, 2));
    EXPECT_EQ(shown(R), record(before, R, 2));
    EXPECT_EQ(label(L, 2)->text(), "1:8.0");
    EXPECT_TRUE(bar(L, 6)->isEnabled());
    // The fill runs with the send flag on: each changed control sends band 2's value back,
    // right before left.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{2, 1, 19, 7}, {2, 1, 16, 7}, {2, 1, 49, 4},
                                            {2, 1, 46, 4}}));
    // The values sent back equal what the device already holds, so its memory is unchanged.
    EXPECT_EQ(rig.device().current(), before) << "what goes back is what the device holds";
}

TEST_F(DeqWindowTest, DualMonoBandChangeSendsEachSidesOwnValues) {
    // Bands 1 and 3 share mode 0. Band 3 differs from band 1 only in the right gain and the left
    // release, so exactly two controls change.
    open(true, [](emulator::Bytes& dump) {
        writeCaseStart(dump);
        setBoth(dump, 1, kMode, 0);
        setBoth(dump, 3, kMode, 0);
        setField(dump, R, 3, kGain, 12);
        setField(dump, L, 3, kRelease, 222);
    });
    const emulator::Bytes before = rig.device().current();
    clickTab(3);
    // In dual mono each change goes only to its own side: right gain of band 3 at 8, then left
    // release of band 3 at 37.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{2, 0, 8, 12}, {2, 0, 37, 222}}));
    EXPECT_EQ(shown(L), record(before, L, 3));
    EXPECT_EQ(shown(R), record(before, R, 3));
    EXPECT_EQ(rig.device().current(), before);
}

TEST_F(DeqWindowTest, ReloadShowsTheDevicesValuesAndSendsBackWhatChangedForTheShownBand) {
    open(false, writeCaseStart);
    clickTab(2);
    rig.clearSent();
    // editDevice changes the device's memory without the window knowing, as another editor would.
    editDevice([](emulator::Bytes& dump) { setBoth(dump, 2, kGain, 40); });
    const emulator::Bytes before = rig.device().current();

    press("ReloadDEQValue");

    EXPECT_EQ(dumpRequests(rig.sent()), 1);
    EXPECT_EQ(bar(L, 0)->value(), 40);
    // Gain 40 reads (30 - 40) / 2 = -5 dB, and the right side shows it too because both sides hold
    // 40.
    EXPECT_EQ(label(R, 0)->text(), "-5 dB");
    // Band 2's gain goes to right address 7 first, then left 4.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{2, 1, 7, 40}, {2, 1, 4, 40}}));
    EXPECT_EQ(rig.device().current(), before);
    EXPECT_EQ(page(1), "2");
}

TEST_F(DeqWindowTest, ReloadTakesUpAChannelModeChange) {
    open(false, writeCaseStart);
    editDevice([](emulator::Bytes& dump) {
        // Channel mode byte 0 is dual mono, as the checks below show. The right threshold also
        // gets a value of its own.
        dump[kChannelModeByte] = 0;
        setField(dump, R, 1, kThreshold, 44);
    });
    press("ReloadDEQValue");
    EXPECT_EQ(child("ChannelMode")->text(), "Dual Mono");
    EXPECT_TRUE(frame(R)->isEnabled());
    EXPECT_EQ(frame(L)->title(), "Left DEQ Settings");
    EXPECT_EQ(bar(L, 1)->value(), 30);
    EXPECT_EQ(bar(R, 1)->value(), 44);
    // Only the right threshold differs from what the controls showed. It goes back to band 1's
    // right threshold address 12 with second item 0, since dual mono is now shown.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{2, 0, 12, 44}}));
}

// Runs `action` once, the first time a read is waiting for the device.
Clock::TimerId duringTheWait(Rig& rig, std::function<void()> action) {
    // The id lives in a shared_ptr so the timer's lambda can stop its own timer with an id that is
    // assigned only after startTimer returns.
    auto id = std::make_shared<Clock::TimerId>(0);
    *id = rig.clock.startTimer(10, [&rig, id, action] {
        // The timer polls every 10 clock units and acts only once the link is waiting for a reply.
        // After that it stops itself, so the action runs at most once.
        if (!rig.link.waiting()) return;
        rig.clock.stopTimer(*id);
        action();
    });
    // The caller gets the id so it can stop the timer if the wait never came.
    return *id;
}

TEST_F(DeqWindowTest, ATabOrReloadClickedWhileABandIsReadIsDropped) {
    open(false, bandTwoDiffersInRatioAndMode);
    // The 100-unit reply delay keeps the read waiting long enough for the 10-unit timer to fire
    // during it.
    rig.device().setReplyDelay(100);
    const emulator::Bytes before = rig.device().current();
    bool clicked = false;
    const auto timer = duringTheWait(rig, [&] {
        clickTab(3);
        press("ReloadDEQValue");
        clicked = true;
    });
    clickTab(2);
    // The timer is stopped whether or not it fired; ASSERT_TRUE(clicked) then shows that the
    // clicks really happened during the wait.
    rig.clock.stopTimer(timer);
    ASSERT_TRUE(clicked);

    // A single dump request shows that the dropped tab and reload clicks sent no read of their
    // own.
    EXPECT_EQ(dumpRequests(rig.sent()), 1);
    EXPECT_EQ(window->currentBand(), 2);
    EXPECT_EQ(shownTab(), 2);
    EXPECT_EQ(shown(L), record(before, L, 2));
    EXPECT_EQ(rig.writes(), (std::vector<W>{{2, 1, 19, 7}, {2, 1, 16, 7}, {2, 1, 49, 4},
                                            {2, 1, 46, 4}}));
}

// Refilling from the settings read before would move an edited bar back and send the old
// value over the user's edit.
TEST_F(DeqWindowTest, AReloadWhileAnotherReadWaitsKeepsTheUsersEdit) {
    open(false, writeCaseStart);
    // The edit is sent at once in stereo link, so the device holds 50 before the other read
    // starts.
    bar(L, 0)->setValue(50);
    rig.clearSent();
    rig.device().setReplyDelay(100);
    bool clicked = false;
    const auto timer = duringTheWait(rig, [&] {
        press("ReloadDEQValue");
        clicked = true;
    });
    // GetSettingsFromDEQ starts a read the way another window would. The reload is pressed while
    // that read waits.
    ASSERT_TRUE(rig.link.GetSettingsFromDEQ());  // another window's read
    rig.clock.stopTimer(timer);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(dumpRequests(rig.sent()), 1);
    EXPECT_EQ(rig.writes(), std::vector<W>{});
    // The bar keeps the user's 50 and the device still holds 50, so no old value was sent over the
    // edit.
    EXPECT_EQ(bar(L, 0)->value(), 50);
    EXPECT_EQ(field(rig.device().current(), L, 1, kGain), 50);
}

// The opening read would otherwise leave the strip on band 2 while the controls show band 1.
TEST_F(DeqWindowTest, ATabClickedWhileTheWindowOpensIsDropped) {
    // The window is built and loaded by hand so the timer can be set up before the opening read
    // starts.
    prepare(false, bandTwoDiffersInRatioAndMode);
    rig.device().setReplyDelay(100);
    window = new Form_DEQ(rig.link);
    window->show();
    bool clicked = false;
    const auto timer = duringTheWait(rig, [&] {
        clickTab(2);
        clicked = true;
    });
    window->load();
    rig.clock.stopTimer(timer);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(dumpRequests(rig.sent()), 1);
    EXPECT_EQ(shownTab(), 1);
    EXPECT_EQ(window->currentBand(), 1);
    EXPECT_EQ(shown(L), record(rig.device().current(), L, 1));
    // The only write is the opening's screen switch; the dropped click added nothing.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{127, 1, 0, 2}}));
}

TEST_F(DeqWindowTest, ClosingWhileABandIsReadEndsQuietly) {
    open(false, bandTwoDiffersInRatioAndMode);
    rig.device().setReplyDelay(100);
    // The window is closed from within the band read's wait.
    const auto timer = duringTheWait(rig, [&] { window->close(); });
    clickTab(2);
    rig.clock.stopTimer(timer);
    // Processing the deferred deletes lets the QPointer window become null if the close scheduled
    // a deletion.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(rig.view.mainButtonsEnabled);
    // After the close no value is sent back, even though the read's reply still arrives.
    EXPECT_EQ(rig.writes(), std::vector<W>{});
}

TEST_F(DeqWindowTest, ScreenLoaderButtonOpensTheScreenLoader) {
    open(false);
    press("Command3");
    QWidget* screen = nullptr;
    // The screen loader is a separate top-level widget, found by its object name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Form_SCREEN")) screen = w;
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_TRUE(window->isVisible());
    // The loader is deleted so it does not remain among the top-level widgets for later tests.
    delete screen;
}

// ---- layout ----------------------------------------------------------------------------------

// Each row of the two frames keeps its design distance from the first row (twips), all its
// controls at one height, and the rows stand inside the frame, below its caption.
TEST_F(DeqWindowTest, RowsKeepTheirDesignDistancesInsideTheFrame) {
    struct Row {
        const char* caption;
        int k;  // the bar with its value label, or -1: the mode options
        int top;
    };
    const Row rows[] = {
        {"Gain :", 0, 240},          {"Treshold :", 1, 720},
        {"Ratio :", 2, 1200},        {"Attack Time (ms) :", 3, 1680},
        {"Release Time :", 4, 2160}, {"Mode :", -1, 2640},
        {"Frequency :", 5, 3120},    {"Bandwidth :", 6, 3600},
    };
    open(true);
    for (Side side : {L, R}) {
        QGroupBox* f = frame(side);
        // Positions are measured from the gain bar's y, so the frame's own offset and caption
        // height do not affect the distances.
        const int firstRow = bar(side, 0)->y();
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << (side == L ? "left " : "right ") << row.caption);
            std::vector<QWidget*> controls;
            // Each caption label is found by its text within the frame and must be unique there.
            // "Treshold :" is the text as the window spells it.
            for (QLabel* l : f->findChildren<QLabel*>())
                if (l->text() == QLatin1String(row.caption)) controls.push_back(l);
            ASSERT_EQ(controls.size(), 1u);
            if (row.k >= 0) {
                controls.push_back(bar(side, row.k));
                controls.push_back(label(side, row.k));
            } else {
                for (int m = 0; m < Form_DEQ::kModes; ++m) controls.push_back(option(side, m));
            }
            for (QWidget* c : controls) {
                EXPECT_EQ(c->parentWidget(), f) << c->objectName().toStdString();
                // Both tops are converted separately so rounding matches twips(). For example, the
                // attack row stands twips(1680) - twips(240) below the gain row.
                EXPECT_EQ(c->y() - firstRow, twips(row.top) - twips(240))
                    << c->objectName().toStdString();
            }
        }
    }
    // After the row checks, expectControlsClear runs on the whole window.
    test::expectControlsClear(window);
}

// ---- what users see -----------------------------------------------------------------------

// Every text fits its control, with the widest value texts shown, in both channel modes.
TEST_F(DeqWindowTest, TextsFit) {
    for (bool dual : {false, true}) {
        SCOPED_TRACE(dual ? "dual mono" : "stereo link");
        open(dual, writeCaseStart);
        // These codes give each bar its widest text. Only the left bars are set; in stereo link
        // the right side follows them.
        const int widest[] = {1, 60, 10, 200, 255, 600, 11};  // "+14.5 dB" .. "3/2"
        for (int k = 0; k < Form_DEQ::kBars; ++k) bar(L, k)->setValue(widest[k]);
        test::expectTextsFit(window);
        test::expectControlsClear(window);
        // Deleting the window lets the next mode's open build a fresh one.
        delete window;
    }
}

}  // namespace
