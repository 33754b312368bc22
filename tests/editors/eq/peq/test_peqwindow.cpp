// The parametric equaliser window on the emulated device.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

#include "editors/eq/eqfileread.h"
#include "editors/eq/peqwindow.h"
#include "../localescope.h"
#include "../toolargefile.h"
#include "platform/ui.h"
#include "support/editorfixture.h"
#include "support/mouse.h"
#include "support/notafile.h"
#include "support/offbutton.h"
#include "support/rig.h"
#include "support/testfiles.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

using namespace veltrana;
using veltrana::test::Rig;
using veltrana::test::click;
using veltrana::test::readFile;
using veltrana::test::writeFile;
using W = Rig::Write;

namespace {

// Cells of a list row, by column: the band number, four display texts, then the raw mode,
// frequency, bandwidth and gain codes. That makes nine columns, matching the nine-item rows
// checked at opening.
enum Col { No, ModeText, FreqText, BwText, GainText, MO, FQ, BW, GA };

// Dump position of a band's first byte (bandwidth), left band b at 82 + 5b, right at 132 + 5b.
constexpr int bandByte(Side side, int b) {
    // b is 0-based, so band n uses b = n - 1. Each band takes five bytes: left band 1 starts at 82
    // and right band 10 at 132 + 45 = 177.
    return (side == Side::Left ? 82 : 132) + 5 * b;
}

// The five bytes are bandwidth, frequency as high and low 7-bit parts, gain and mode. For example,
// frequency 340 is stored as 2 and 84, since 2 * 128 + 84 = 340.
void setBand(emulator::Bytes& dump, Side side, int b, int bw, int fq, int ga, int mo) {
    const int at = bandByte(side, b);
    dump[at] = std::uint8_t(bw);
    dump[at + 1] = std::uint8_t(fq / 128);
    dump[at + 2] = std::uint8_t(fq % 128);
    dump[at + 3] = std::uint8_t(ga);
    dump[at + 4] = std::uint8_t(mo);
}

// A .peq file of 20 lines: left bands, then right bands, each from a rule.
QByteArray peqFile(const std::function<QByteArray(char, int)>& line) {
    // Each line ends with CRLF; line(c, n) builds the record text without the line end.
    QByteArray text;
    for (char c : {'L', 'R'})
        for (int n = 1; n <= 10; ++n) text += line(c, n) + "\r\n";
    return text;
}

class PeqWindowTest : public test::EditorWindowTest<Form_PEQ> {
  protected:
    // The cases of a test run on from one another on the same device.
    PeqWindowTest() { startAfresh = false; }

    QTreeWidget* list(Side side) const {
        return child<QTreeWidget>(side == Side::Left ? "PEQLeft" : "PEQRight");
    }
    // n counts rows from 1, like the band numbers.
    QTreeWidgetItem* row(Side side, int n) const { return list(side)->topLevelItem(n - 1); }
    QString cell(Side side, int n, Col col) const { return row(side, n)->text(col); }
    // The raw columns MO, FQ, BW, GA of a row.
    QStringList raw(Side side, int n) const {
        return {cell(side, n, MO), cell(side, n, FQ), cell(side, n, BW), cell(side, n, GA)};
    }
    VbScrollBar* frequencyBar() const { return child<VbScrollBar>("FlatScrollBar1"); }
    VbScrollBar* gainBar() const { return child<VbScrollBar>("FlatScrollBar2"); }
    QComboBox* modeList() const { return child<QComboBox>("PEQCombo1"); }
    QComboBox* bandwidthList() const { return child<QComboBox>("PEQCombo2"); }
    QString text(const char* name) const { return child(QLatin1String(name))->text(); }
    QString box(const char* name) const { return child<QLineEdit>(QLatin1String(name))->text(); }

    // The row is scrolled into view first, since visualItemRect of a row outside the viewport
    // would not give a point the click can reach.
    void chooseRow(Side side, int n) {
        QTreeWidget* view = list(side);
        view->scrollToItem(row(side, n));
        click(view->viewport(), view->visualItemRect(row(side, n)).center());
    }
    void spaceKey(Side side) {
        // The key event carries the text " " as well as Key_Space, as a real space key press
        // would.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(list(side), &key);
    }
    // Sets the edit frame as a user would.
    void edit(int mode, int bandwidth, int gain, int frequency) {
        modeList()->setCurrentIndex(mode);
        bandwidthList()->setCurrentIndex(bandwidth);
        gainBar()->setValue(gain);
        frequencyBar()->setValue(frequency);
    }
    // The frame counts as enabled only when both the edit frame and its save button are enabled.
    bool frameEnabled() const {
        return child<QGroupBox>("Frame1")->isEnabled() && child<QPushButton>("PEQSaveBut")->isEnabled();
    }
    // With PEQMode "0" a save or load sends one write per parameter. With "1", "7" or no setting,
    // the tests expect a single block dump instead.
    void setPeqMode(const char* value) { rig.settings.SaveSetting("IO", "PEQMode", value); }
    // The dump requests among the messages sent.
    int dumpRequests() const {
        // Reads are counted under two message prefixes, so the count holds whichever of the two
        // the link sends.
        return int(rig.sent().filter(QStringLiteral("F0 00 20 32 00 12 60 00")).size() +
                   rig.sent().filter(QStringLiteral("F0 00 20 32 7F 12 60 00")).size());
    }
};

// ---- opening, lists, layout ---------------------------------------------------------------

TEST_F(PeqWindowTest, OpeningStopsStreamsReadsSwitchesTheScreenAndFillsBothLists) {
    // Right band 4 (b = 3) gets bandwidth 25, frequency 600, gain 105 and mode 3, all at their
    // list's ends.
    prepare(false, [](emulator::Bytes& d) { setBand(d, Side::Right, 3, 25, 600, 105, 3); });
    test::OffButton vuOff;
    int sentAtStop = -1;
    QObject::connect(&vuOff, &QPushButton::clicked, [&] { sentAtStop = int(rig.sent().size()); });
    rig.link.VuOffButtonHandle = &vuOff;
    openWindow();

    EXPECT_EQ(sentAtStop, 0) << "the stream stops before the dump request";
    EXPECT_EQ(dumpRequests(), 1);
    // The parametric screen switch is {127, 1, 0, 1}, and the device then reports screen module 1.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{127, 1, 0, 1}}));
    EXPECT_EQ(rig.device().screenModule(), 1);
    EXPECT_FALSE(rig.view.mainButtonsEnabled);
    EXPECT_EQ(window->windowTitle(), "PEQ-Settings");

    // Start state: band i has bandwidth 10 + i, frequency 30 + 60i, gain 30 - 2(i mod 3),
    // mode 1 for bands 1..3.
    const QStringList band4 = {"4", "Off", "224 hz", "1/2  (Q 2.83)", "0 dB", "0", "210", "13", "30"};
    // Band 1 of the start state: mode 1, frequency code 30 reads 28.3 hz, bandwidth 10 reads 1/5
    // (Q 7.07), and gain 30 reads 0 dB.
    const QStringList band1 = {"1", "Parametric", "28.3 hz", "1/5  (Q 7.07)", "0 dB", "1", "30", "10", "30"};
    // Right band 4 as set above: mode 3 reads Single (FBD), bandwidth 25 reads Low Shelf 6dB, and
    // gain 105 reads -60 dB.
    const QStringList right4 = {"4", "Single (FBD)", "20000 hz", "Low Shelf 6dB", "-60 dB", "3", "600", "25", "105"};
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(cell(Side::Left, 4, Col(c)), band4[c]);
        EXPECT_EQ(cell(Side::Left, 1, Col(c)), band1[c]);
        EXPECT_EQ(cell(Side::Right, 4, Col(c)), right4[c]);
    }
    // Band 3 has gain code 30 - 2 * 2 = 26, which reads +2 dB. Near the middle two codes make one
    // dB.
    EXPECT_EQ(cell(Side::Left, 3, GainText), "+2 dB");
    for (Side side : {Side::Left, Side::Right}) {
        EXPECT_EQ(list(side)->topLevelItemCount(), 10);
        // Filling leaves the last filled row current without choosing it for editing, which is why
        // the frame stays disabled below.
        EXPECT_EQ(list(side)->currentItem(), row(side, 10)) << "row 10 ends the walk";
        // The header text is checked exactly as the window spells it.
        EXPECT_EQ(list(side)->headerItem()->text(BwText), "Bandwith");
    }
    EXPECT_FALSE(frameEnabled());
    // Until a band is chosen, the band box reads "0" and the channel box is empty.
    EXPECT_EQ(box("PeqNotext"), "0");
    EXPECT_EQ(box("PEQLRSText"), "");

    ASSERT_EQ(modeList()->count(), 4);
    EXPECT_EQ(modeList()->currentText(), "Off");
    ASSERT_EQ(bandwidthList()->count(), 31);
    EXPECT_EQ(bandwidthList()->currentText(), "1/5  (Q 7.07)");
    const std::pair<int, const char*> telling[] = {
        {0, "1/60  (Q 83.19)"}, {1, "2/60  (Q 42.85)"}, {12, "1/3  (Q 4.25)"}, {15, "1  (Q 1.41)"},
        {16, "3/2  (Q 0.94)"},  {22, "7  (Q 0.20)"},    {24, "10  (Q 0.14)"}, {25, "Low Shelf 6dB"},
        {30, "Highcut"}};
    // The list holds Q-rated fractions up to index 24, then shelf and cut entries up to index 30.
    for (auto [k, t] : telling) EXPECT_EQ(bandwidthList()->itemText(k), t);

    window->close();
    EXPECT_TRUE(rig.view.mainButtonsEnabled);
}

TEST_F(PeqWindowTest, BandwidthQFollowsTheLocaleDecimalSeparator) {
    // The scope puts the previous default locale back when the test ends, so later tests keep
    // their own formatting.
    LocaleScope german{QLocale(QLocale::German, QLocale::Germany)};
    open(false);
    EXPECT_EQ(bandwidthList()->itemText(24), "10  (Q 0,14)");
    EXPECT_EQ(bandwidthList()->itemText(26), "Low Shelf 12db");
    // Only the Q figures follow the locale's comma; the frequency texts keep their decimal point.
    EXPECT_EQ(cell(Side::Left, 1, FreqText), "28.3 hz") << "the frequency table keeps its point";
}

TEST_F(PeqWindowTest, LayoutFollowsTheChannelMode) {
    struct Case {
        bool dual;
        bool rightEnabled, plusVisible;
        const char *mode, *left, *right;
    };
    for (const Case& c : {Case{false, false, false, "Stereo Link", "PEQ Stereo Link", ""},
                          Case{true, true, true, "Dual Mono", "PEQ Left", "PEQ Right"}}) {
        SCOPED_TRACE(c.mode);
        open(c.dual);
        EXPECT_EQ(list(Side::Right)->isEnabled(), c.rightEnabled);
        EXPECT_EQ(child("Label3")->isVisible(), c.plusVisible);
        EXPECT_EQ(text("ChannelMode"), c.mode);
        EXPECT_EQ(text("PEQLabel_0"), c.left);
        EXPECT_EQ(text("PEQLabel_1"), c.right);
        // A fresh window starts unlinked in both channel modes.
        EXPECT_FALSE(window->linkChannels());
        delete window;
    }
}

// ---- choosing a band and the frame's labels ------------------------------------------------

TEST_F(PeqWindowTest, ChoosingABandLoadsTheFrameAndSendsNothing) {
    struct Case {
        bool dual;
        Side side;
        int n;
        const char *title, *target;
    };
    for (const Case& c : {Case{false, Side::Left, 3, "PEQ 3 / STEREO", "S"},
                          Case{true, Side::Left, 5, "PEQ 5 / LEFT", "L"},
                          Case{true, Side::Right, 7, "PEQ 7 / RIGHT", "R"}}) {
        SCOPED_TRACE(c.title);
        // Band n of the case's side (b = n - 1) gets bandwidth 17, frequency 340, gain 61 and mode
        // 2.
        open(c.dual, [&](emulator::Bytes& d) { setBand(d, c.side, c.n - 1, 17, 340, 61, 2); });
        chooseRow(c.side, c.n);
        EXPECT_EQ(text("PEQFrequencyText_4"), c.title);
        EXPECT_EQ(box("PEQLRSText"), c.target);
        EXPECT_EQ(box("PeqNotext"), QString::number(c.n));
        EXPECT_EQ(modeList()->currentIndex(), 2);
        EXPECT_EQ(bandwidthList()->currentIndex(), 17);
        EXPECT_EQ(frequencyBar()->value(), 340);
        EXPECT_EQ(gainBar()->value(), 61);
        // Frequency code 340 reads 1002 hz.
        EXPECT_EQ(text("PEQFrequencyText_0"), "Frequency: 1002 hz");
        EXPECT_EQ(frequencyBar()->toolTip(), "1002 hz");
        // Gain 61 reads -16 dB with the (FBD) mark in the frame and the bar's tooltip, while the
        // list cell shows no mark.
        EXPECT_EQ(text("PEQFrequencyText_3"), "Gain: -16 dB (FBD)");
        EXPECT_EQ(gainBar()->toolTip(), "-16 dB (FBD)");
        EXPECT_EQ(cell(c.side, c.n, GainText), "-16 dB") << "no FBD mark in the list";
        EXPECT_TRUE(frameEnabled());
        // Choosing a band only loads the frame and sends nothing to the device.
        EXPECT_TRUE(rig.sent().isEmpty());
        delete window;
    }
}

TEST_F(PeqWindowTest, StereoLinkRightListTakesNoClicksOrKeys) {
    // In stereo link the right list is disabled. Neither the click nor the space key reaches it,
    // and the row's raw mode stays at its start value 1.
    open(false);
    chooseRow(Side::Right, 2);
    spaceKey(Side::Right);
    EXPECT_FALSE(frameEnabled());
    EXPECT_EQ(cell(Side::Right, 2, MO), "1");
    EXPECT_TRUE(rig.sent().isEmpty());
}

TEST_F(PeqWindowTest, GainLabelMarksOnlyGainsBelowMinus15) {
    open(false);
    // At 60 the gain reads -15 dB with no mark. One code more, 61, gets the (FBD) mark.
    gainBar()->setValue(60);
    EXPECT_EQ(text("PEQFrequencyText_3"), "Gain: -15 dB");
    // The drag is finished before the frequency bar is dragged, so only one drag is open at a
    // time.
    gainBar()->dragTo(61);  // a drag step shows it too
    EXPECT_EQ(text("PEQFrequencyText_3"), "Gain: -16 dB (FBD)");
    gainBar()->finishDrag();
    frequencyBar()->dragTo(600);
    // Frequency code 600 reads 20000 hz in the frame's label.
    EXPECT_EQ(text("PEQFrequencyText_0"), "Frequency: 20000 hz");
}

// The bars start at their design values (frequency 1, gain 0): a band at those values
// raises no change, yet its labels must show it rather than the design texts.
TEST_F(PeqWindowTest, FirstChosenBandAtTheBarsDesignValuesStillShowsItsLabels) {
    // Band 1 sits at frequency 1 and gain 0, the bars' design values. Before any band is chosen,
    // the labels show the design texts "20 hz" and "0 db".
    open(false, [](emulator::Bytes& d) { setBand(d, Side::Left, 0, 10, 1, 0, 1); });
    EXPECT_EQ(text("PEQFrequencyText_0"), "Frequency: 20 hz");
    EXPECT_EQ(text("PEQFrequencyText_3"), "Gain: 0 db");
    chooseRow(Side::Left, 1);
    // After choosing, the band's own texts appear: frequency 1 reads 20.2 hz and gain 0 reads +15
    // dB, although neither bar value changed.
    EXPECT_EQ(text("PEQFrequencyText_0"), "Frequency: 20.2 hz");
    EXPECT_EQ(text("PEQFrequencyText_3"), "Gain: +15 dB");
}

TEST_F(PeqWindowTest, BandOutsideTheTablesShowsNoTextAndIsEditedWithinRange) {
    // Band 2 gets codes outside every table: bandwidth 99, frequency 5000, gain 120 and mode 9.
    open(true, [](emulator::Bytes& d) { setBand(d, Side::Left, 1, 99, 5000, 120, 9); });
    EXPECT_EQ(raw(Side::Left, 2), (QStringList{"9", "5000", "99", "120"}));
    for (Col c : {ModeText, FreqText, BwText, GainText}) EXPECT_EQ(cell(Side::Left, 2, c), "");
    chooseRow(Side::Left, 2);
    setPeqMode("0");
    press("PEQSaveBut");
    // Saved from the frame, each value is held to its control's top: mode 3, bandwidth 30, gain
    // 105 and frequency 600. They go to band 2's addresses 84, 4, 64 and 25.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{1, 0, 84, 3}, {1, 0, 4, 30}, {1, 0, 64, 105}, {1, 0, 25, 600}}));
}

// ---- save -----------------------------------------------------------------------------------

struct SaveCase {
    const char* name;
    bool dual, link;
    Side side;
    int n;
    // These are the values set in the frame before saving, given as list indices for mode and
    // bandwidth and bar values for gain and frequency.
    int mode, bw, ga, fq;  // edited in the frame
    std::vector<W> writes;
    bool leftRow, rightRow;  // rows that take the values
    // savedGa is the gain the rows and the bar show after the save, which is 60 where the limit
    // applies.
    const char* savedGa;
};

// Lets gtest name a failing case by its name field.
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class PeqSave : public PeqWindowTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(PeqSave, ParameterWriteSendsTheTargetBandsAndUpdatesTheirRows) {
    const SaveCase& c = GetParam();
    open(c.dual);
    setPeqMode("0");
    // A click on Label3 toggles the channel link; link is only used in dual mono, where the label
    // is visible.
    if (c.link) click(child("Label3"), QPoint(3, 3));
    ASSERT_EQ(window->linkChannels(), c.link);
    // The rows are taken before the edit, so a row that must not take the values can be compared
    // with its old state.
    const QStringList leftBefore = raw(Side::Left, c.n), rightBefore = raw(Side::Right, c.n);
    chooseRow(c.side, c.n);
    edit(c.mode, c.bw, c.ga, c.fq);
    press("PEQSaveBut");

    EXPECT_EQ(rig.writes(), c.writes);
    // The sent count matches the writes, so the save sent no read or other message.
    EXPECT_EQ(rig.sent().size(), c.writes.size());
    const QStringList saved = {QString::number(c.mode), QString::number(c.fq),
                               QString::number(c.bw), QLatin1String(c.savedGa)};
    EXPECT_EQ(raw(Side::Left, c.n), c.leftRow ? saved : leftBefore);
    EXPECT_EQ(raw(Side::Right, c.n), c.rightRow ? saved : rightBefore);
    // The gain bar itself shows the value after the limit.
    EXPECT_EQ(gainBar()->value(), QString(c.savedGa).toInt());
    EXPECT_TRUE(frameEnabled()) << "the band stays in the frame";
}

// The write address layout is: left band n gets mode 82 + n, bandwidth 2 + n, gain 62 + n and
// frequency 21 + 2n; right band n gets 92 + n, 12 + n, 72 + n and 41 + 2n. Stereo link sends one
// set with second item 1 and updates both rows. Linked dual mono sends left, then right, even when
// editing from the right list. Modes 0 and 1 cap the gain at 60, while mode 2 keeps 70.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeqSave,
    ::testing::Values(
        SaveCase{"StereoLinkBand4", false, false, Side::Left, 4, 1, 15, 24, 340,
                 {{1, 1, 86, 1}, {1, 1, 6, 15}, {1, 1, 66, 24}, {1, 1, 29, 340}}, true, true, "24"},
        SaveCase{"DualMonoLinkedBand10", true, true, Side::Left, 10, 0, 30, 0, 600,
                 {{1, 0, 92, 0}, {1, 0, 12, 30}, {1, 0, 72, 0}, {1, 0, 41, 600},
                  {1, 0, 102, 0}, {1, 0, 22, 30}, {1, 0, 82, 0}, {1, 0, 61, 600}},
                 true, true, "0"},
        SaveCase{"DualMonoLinkedFromTheRightList", true, true, Side::Right, 7, 1, 3, 40, 100,
                 {{1, 0, 89, 1}, {1, 0, 9, 3}, {1, 0, 69, 40}, {1, 0, 35, 100},
                  {1, 0, 99, 1}, {1, 0, 19, 3}, {1, 0, 79, 40}, {1, 0, 55, 100}},
                 true, true, "40"},
        SaveCase{"DualMonoRightBand7", true, false, Side::Right, 7, 1, 3, 40, 100,
                 {{1, 0, 99, 1}, {1, 0, 19, 3}, {1, 0, 79, 40}, {1, 0, 55, 100}}, false, true, "40"},
        SaveCase{"DualMonoLeftBand1", true, false, Side::Left, 1, 3, 0, 80, 0,
                 {{1, 0, 83, 3}, {1, 0, 3, 0}, {1, 0, 63, 80}, {1, 0, 23, 0}}, true, false, "80"},
        SaveCase{"ParametricGainLimitedTo60", false, false, Side::Left, 2, 1, 15, 70, 340,
                 {{1, 1, 84, 1}, {1, 1, 4, 15}, {1, 1, 64, 60}, {1, 1, 25, 340}}, true, true, "60"},
        SaveCase{"OffGainLimitedTo60", false, false, Side::Left, 2, 0, 15, 105, 340,
                 {{1, 1, 84, 0}, {1, 1, 4, 15}, {1, 1, 64, 60}, {1, 1, 25, 340}}, true, true, "60"},
        SaveCase{"AutoFbdKeepsGain70", false, false, Side::Left, 2, 2, 15, 70, 340,
                 {{1, 1, 84, 2}, {1, 1, 4, 15}, {1, 1, 64, 70}, {1, 1, 25, 340}}, true, true, "70"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PeqWindowTest, GainLimitShowsMinus15BeforeTheWrite) {
    open(false);
    setPeqMode("0");
    chooseRow(Side::Left, 2);
    edit(1, 15, 70, 340);
    // Before the save, gain 70 reads -25 dB (FBD).
    EXPECT_EQ(text("PEQFrequencyText_3"), "Gain: -25 dB (FBD)");
    press("PEQSaveBut");
    // After the save, the gain is cut to 60 and reads -15 dB without the mark.
    EXPECT_EQ(text("PEQFrequencyText_3"), "Gain: -15 dB");
    EXPECT_EQ(cell(Side::Left, 2, GainText), "-15 dB");
}

TEST_F(PeqWindowTest, BlockWriteSendsOneDumpWithOnlyTheBandChangedThenPauses) {
    // nullptr stands for an absent PEQMode setting. All three values lead to a block write.
    for (const char* peqMode : {static_cast<const char*>(nullptr), "1", "7"}) {
        SCOPED_TRACE(peqMode ? peqMode : "absent");
        open(false, [](emulator::Bytes& d) {
            // Bytes 8..81 get varying values so the dump shows that bytes outside the bands go out
            // unchanged.
            for (int i = 8; i < 82; ++i) d[i] = std::uint8_t(i % 100);  // uninterpreted bytes
        });
        if (peqMode) setPeqMode(peqMode);
        const auto before = rig.link.SettingsBytes;
        chooseRow(Side::Left, 5);
        edit(1, 20, 12, 431);
        const qint64 start = rig.clock.now();
        press("PEQSaveBut");
        // The save press takes exactly 200 clock units, which is the pause after the dump.
        EXPECT_EQ(rig.clock.now() - start, 200);

        ASSERT_EQ(rig.sent().size(), 1);
        auto expected = before;
        // Left band 5 (b = 4) as edited: bandwidth 20, frequency 431 = 3 * 128 + 47, gain 12 and
        // mode 1.
        const std::uint8_t band[5] = {20, 3, 47, 12, 1};
        std::copy(band, band + 5, expected.begin() + bandByte(Side::Left, 4));
        EXPECT_EQ(rig.sent().first(), DeviceLink::aBuildSysex(expected));
        EXPECT_EQ(rig.link.SettingsBytes, expected);
        // The device, the link's copy and the sent dump all hold the same bytes.
        EXPECT_EQ(rig.device().current(), emulator::Bytes(expected.begin(), expected.end()));
        EXPECT_EQ(raw(Side::Right, 5), (QStringList{"1", "431", "20", "12"}))
            << "in stereo link the right row shows the saved band too";
        delete window;
    }
}

// ---- space key and link toggle --------------------------------------------------------------

TEST_F(PeqWindowTest, SpaceKeyTogglesOffAndParametricWithOneMessageToTheListsChannel) {
    struct Case {
        const char* name;
        bool dual, link;
        Side side;
        int n, mode;
        std::vector<W> writes;
        const char *rawAfter, *textAfter;
    };
    // The toggle swaps modes 1 and 0 and writes the raw cell as two digits ("00", "01"). Modes 2
    // and 3 are left alone and send nothing. The addresses match the band's mode: 85 for left band
    // 3 and 98 for right band 6. Even with link on, only the list's own channel is written.
    const Case cases[] = {
        {"stereo left mode 1", false, false, Side::Left, 3, 1, {{1, 1, 85, 0}}, "00", "Off"},
        {"dual right mode 0", true, false, Side::Right, 6, 0, {{1, 0, 98, 1}}, "01", "Parametric"},
        {"dual left, link on", true, true, Side::Left, 2, 1, {{1, 0, 84, 0}}, "00", "Off"},
        {"mode 2 left alone", true, false, Side::Left, 4, 2, {}, "2", "Auto (FBD)"},
        {"mode 3 left alone", true, false, Side::Right, 4, 3, {}, "3", "Single (FBD)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is the fifth byte of the band.
        open(c.dual, [&](emulator::Bytes& d) { d[bandByte(c.side, c.n - 1) + 4] = std::uint8_t(c.mode); });
        if (c.link) click(child("Label3"), QPoint(3, 3));
        const auto bytes = rig.link.SettingsBytes;
        chooseRow(c.side, c.n);
        const int frameMode = modeList()->currentIndex();
        spaceKey(c.side);
        EXPECT_EQ(rig.writes(), c.writes);
        EXPECT_EQ(cell(c.side, c.n, MO), c.rawAfter);
        EXPECT_EQ(cell(c.side, c.n, ModeText), c.textAfter);
        EXPECT_EQ(list(c.side)->currentItem(), row(c.side, c.n));
        EXPECT_EQ(modeList()->currentIndex(), frameMode) << "the frame keeps its values";
        // The toggle leaves the link's dump copy unchanged.
        EXPECT_EQ(rig.link.SettingsBytes, bytes);
        delete window;
    }
}

TEST_F(PeqWindowTest, SpaceKeyRightAfterOpeningActsOnBand10AndOtherKeysDoNothing) {
    // Left band 10 starts in mode 1. Since filling leaves row 10 current, the space key acts on it
    // without any row being chosen.
    open(true, [](emulator::Bytes& d) { d[bandByte(Side::Left, 9) + 4] = 1; });
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(list(Side::Left), &other);
    EXPECT_TRUE(rig.sent().isEmpty());
    spaceKey(Side::Left);
    // Band 10's left mode goes to address 92, switched to 0.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{1, 0, 92, 0}}));
}

TEST_F(PeqWindowTest, ToggleThenSaveWritesTheModeTheFrameStillShows) {
    open(false);  // band 1 in mode 1
    setPeqMode("0");
    chooseRow(Side::Left, 1);
    spaceKey(Side::Left);
    press("PEQSaveBut");
    const std::vector<W> writes = rig.writes();
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_EQ(writes[0], (W{1, 1, 83, 0}));
    // The save then writes the frame's mode 1 to the same address 83, so the row shows "1" again.
    EXPECT_EQ(writes[1], (W{1, 1, 83, 1}));
    EXPECT_EQ(cell(Side::Left, 1, MO), "1");
}

TEST_F(PeqWindowTest, PlusLabelLinksTheChannelsAndReloadUnlinksThem) {
    open(true);
    QLabel* plus = child("Label3");
    // Unlinked, the plus label's background is kRed; linked, it turns kGreen.
    EXPECT_EQ(plus->palette().color(QPalette::Window), kRed);
    click(plus, QPoint(3, 3));
    EXPECT_TRUE(window->linkChannels());
    EXPECT_EQ(plus->palette().color(QPalette::Window), kGreen);
    click(plus, QPoint(3, 3));
    EXPECT_FALSE(window->linkChannels());
    click(plus, QPoint(3, 3));
    // The link is turned on once more before the reload, so its reset to off is visible.
    press("ReloadDEQValue");
    EXPECT_FALSE(window->linkChannels());
    EXPECT_EQ(plus->palette().color(QPalette::Window), kRed);
}

// ---- reload and screen loader ----------------------------------------------------------------

TEST_F(PeqWindowTest, ReloadFollowsAChannelModeSwitchedOnTheDeviceWithoutScreenSwitch) {
    open(false);
    chooseRow(Side::Left, 3);
    emulator::Bytes dump = rig.device().current();
    // Byte 0 at kChannelModeByte switches the device to dual mono, and right band 3 (b = 2) gets
    // new values.
    dump[kChannelModeByte] = 0;
    setBand(dump, Side::Right, 2, 5, 77, 44, 3);
    rig.device().setMemory(0, dump);
    test::OffButton vuOff;
    int stops = 0;
    QObject::connect(&vuOff, &QPushButton::clicked, [&] { ++stops; });
    rig.link.VuOffButtonHandle = &vuOff;

    press("ReloadDEQValue");
    EXPECT_EQ(rig.writes(), std::vector<W>{}) << "no screen switch";
    EXPECT_EQ(dumpRequests(), 1);
    // One stop for the dump read; a reopening would add a screen switch and another stop.
    EXPECT_EQ(stops, 1) << "only the dump read itself stops the stream";
    EXPECT_TRUE(list(Side::Right)->isEnabled());
    EXPECT_TRUE(child("Label3")->isVisible());
    EXPECT_EQ(text("PEQLabel_1"), "PEQ Right");
    EXPECT_EQ(raw(Side::Right, 3), (QStringList{"3", "77", "5", "44"}));
    // The refill leaves row 10 current and the frame disabled, while the frame's title still names
    // the band chosen before.
    EXPECT_EQ(list(Side::Right)->currentItem(), row(Side::Right, 10));
    EXPECT_FALSE(frameEnabled());
    EXPECT_EQ(text("PEQFrequencyText_4"), "PEQ 3 / STEREO") << "the frame keeps what it showed";

    // Byte 1 switches the device back to stereo link, so the right list and the plus label go away
    // again.
    dump[kChannelModeByte] = 1;
    rig.device().setMemory(0, dump);
    press("ReloadDEQValue");
    EXPECT_FALSE(list(Side::Right)->isEnabled());
    EXPECT_FALSE(child("Label3")->isVisible());
}

TEST_F(PeqWindowTest, ScreenLoaderOpensBesideTheWindow) {
    open(false);
    press("Command3");
    QWidget* loader = nullptr;
    // Only a visible Form_SCREEN counts, so a hidden one left from before does not match.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("veltrana::Form_SCREEN") && w->isVisible()) loader = w;
    ASSERT_NE(loader, nullptr);
    EXPECT_TRUE(window->isVisible());
    delete loader;
}

// ---- .peq files -------------------------------------------------------------------------------

TEST_F(PeqWindowTest, SaveSettingWritesBothListsAsShownAfterThePathBox) {
    open(true);
    chooseRow(Side::Left, 2);
    // The toggle turns band 2's mode 1 into "00", which the file must show as the list does.
    spaceKey(Side::Left);  // band 2 was in mode 1
    const QString path = rig.path("bands.peq");
    rig.dialogs.files.push_back(path);
    press("StoreLocal");

    ASSERT_EQ(rig.dialogs.fileRequests.size(), 1u);
    // The filter has the form description|pattern.
    EXPECT_EQ(rig.dialogs.fileRequests[0].filter, "PEQ Settings (*.peq)|*.peq");
    EXPECT_EQ(rig.dialogs.texts(), QStringList{path});
    // Each line is "channel","band","mode","frequency","bandwidth","gain" from the start state,
    // with i = n - 1. Bands 1..3 have mode "1" and the rest "0", except the toggled left band 2.
    const QByteArray expected = peqFile([](char c, int n) {
        const int i = n - 1;
        const QByteArray mode = c == 'L' && n == 2 ? "00" : i < 3 ? "1" : "0";
        return QByteArray("\"") + c + "\",\"" + QByteArray::number(n) + "\",\"" + mode + "\",\"" +
               QByteArray::number(30 + 60 * i) + "\",\"" + QByteArray::number(10 + i) + "\",\"" +
               QByteArray::number(30 - 2 * (i % 3)) + "\"";
    });
    EXPECT_EQ(readFile(path), expected);
    // Left band 2 is written as mode "00", frequency 30 + 60 = 90, bandwidth 11 and gain 28.
    EXPECT_TRUE(readFile(path).contains("\"L\",\"2\",\"00\",\"90\",\"11\",\"28\"\r\n"));
    for (Side side : {Side::Left, Side::Right})
        EXPECT_EQ(list(side)->currentItem(), row(side, 10));
    EXPECT_TRUE(child<QPushButton>("LoadLocal")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("StoreLocal")->isEnabled());
    // The one write is the space key's toggle; saving the file adds none.
    EXPECT_TRUE(rig.writes().size() == 1) << "saving sends nothing";
}

TEST_F(PeqWindowTest, SaveOverAnExistingFileAsksAfterThePathAndNoKeepsIt) {
    open(false);
    const QString path = rig.path("old.peq");
    writeFile(path, "old");
    // The first answer, Ok, is for the box showing the path; the second answers the overwrite
    // question. No keeps the old text, and Yes replaces it.
    for (MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        rig.dialogs.messages.clear();
        rig.dialogs.files.push_back(path);
        rig.dialogs.answers = {MsgResult::Ok, answer};
        press("StoreLocal");
        test::expectSaveDialogAsksNothing(rig.dialogs.fileRequests.back());
        ASSERT_EQ(rig.dialogs.messages.size(), 2u);
        EXPECT_EQ(rig.dialogs.messages[0].text, path);
        EXPECT_EQ(rig.dialogs.messages[1].text, "File already exists. Overwrite ?");
        EXPECT_EQ(rig.dialogs.messages[1].title, "Write PEQ-Settings");
        EXPECT_EQ(rig.dialogs.messages[1].buttons, MsgButtons::YesNo);
        EXPECT_EQ(readFile(path) == "old", answer == MsgResult::No);
        EXPECT_TRUE(child<QPushButton>("StoreLocal")->isEnabled());
    }
    // After the Yes, the file holds the 20 records, one per line.
    EXPECT_EQ(readFile(path).count("\r\n"), 20);
}

TEST_F(PeqWindowTest, SaveIntoAMissingFolderReportsAndLeavesNothing) {
    open(false);
    const QString path = rig.path("no/such/folder/x.peq");
    rig.dialogs.files.push_back(path);
    press("StoreLocal");
    ASSERT_EQ(rig.dialogs.messages.size(), 2u);
    // The write failure is reported in the second message, with the critical icon.
    EXPECT_EQ(rig.dialogs.messages[1].icon, MsgIcon::Critical);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(child<QPushButton>("LoadLocal")->isEnabled());
}

TEST_F(PeqWindowTest, RoundTripRestoresEveryBandInBothWriteModes) {
    for (const char* peqMode : {"0", "1"}) {
        SCOPED_TRACE(peqMode);
        // Every band gets distinct values. Left: bandwidth 3b, frequency 60b + 7, gain 10b + 5,
        // mode b % 4. Right: 30 - b, 600 - 13b, 105 - b, (b + 1) % 4.
        open(true, [](emulator::Bytes& d) {
            for (int b = 0; b < 10; ++b) {
                setBand(d, Side::Left, b, 3 * b, 60 * b + 7, 10 * b + 5, b % 4);
                setBand(d, Side::Right, b, 30 - b, 600 - 13 * b, 105 - b, (b + 1) % 4);
            }
        });
        setPeqMode(peqMode);
        const QString path = rig.path(QStringLiteral("round%1.peq").arg(peqMode));
        rig.dialogs.files.push_back(path);
        press("StoreLocal");
        // The device memory at save time is the state the load must bring back.
        const emulator::Bytes saved = rig.device().current();

        // The device drifts away, then the file is loaded back.
        emulator::Bytes drifted = saved;
        for (int b = 0; b < 10; ++b)
            for (Side s : {Side::Left, Side::Right}) setBand(drifted, s, b, 15, 340, 30, 0);
        // The load reads the device before writing, so a byte changed outside the bands survives
        // and only the bands are restored.
        drifted[20] = 99;  // a byte outside the bands changed on the device meanwhile
        rig.device().setMemory(0, drifted);
        rig.clearSent();
        rig.dialogs.messages.clear();
        rig.dialogs.files.push_back(path);
        press("LoadLocal");

        emulator::Bytes expected = saved;
        expected[20] = 99;
        EXPECT_EQ(rig.device().current(), expected);
        EXPECT_EQ(rig.dialogs.texts(),
                  (QStringList{"This overwrites to current PEQ Settings. Continue?", "Ready!"}));
        EXPECT_EQ(rig.dialogs.messages[0].title, "Read local PEQ-Settings");
        EXPECT_EQ(dumpRequests(), 2) << "read before writing and after";
        // PEQMode "0" sends 20 records times 4 parameters = 80 writes. Mode "1" sends one block
        // dump and no parameter writes.
        EXPECT_EQ(rig.writes().size(), peqMode[0] == '0' ? 80u : 0u);
        // Right band 10 (b = 9) gets mode 10 % 4 = 2, frequency 600 - 117 = 483, bandwidth 21 and
        // gain 96.
        EXPECT_EQ(raw(Side::Right, 10), (QStringList{"2", "483", "21", "96"}));
        EXPECT_EQ(list(Side::Left)->currentItem(), row(Side::Left, 10));
        for (const char* b : {"LoadLocal", "StoreLocal", "ReloadDEQValue"})
            EXPECT_TRUE(child<QPushButton>(b)->isEnabled()) << b;
        delete window;
    }
}

TEST_F(PeqWindowTest, BlockLoadSendsOneDumpWithAllRecordsThenWaits500) {
    open(false);
    const QString path = rig.path("two.peq");
    // Left band 3 gets mode 2, frequency 340, bandwidth 15 and gain 80. Right band 10 gets mode
    // "01", frequency 600, bandwidth 30 and gain 0.
    writeFile(path, "\"L\",\"3\",\"2\",\"340\",\"15\",\"80\"\r\n\"R\",\"10\",\"01\",\"600\",\"30\",\"0\"\r\n");
    rig.dialogs.files.push_back(path);
    const auto before = rig.link.SettingsBytes;
    press("LoadLocal");
    // Only messages with the block dump's prefix are taken, so reads are not counted here.
    const QStringList dumps = rig.sent().filter(QRegularExpression("^F0 00 20 32 .. 12 20 "));
    ASSERT_EQ(dumps.size(), 1);
    auto expected = before;
    // The expected bytes are bandwidth, frequency split into 128s, gain and mode: 340 becomes 2,
    // 84 and 600 becomes 4, 88.
    const std::uint8_t left[5] = {15, 2, 84, 80, 2}, right[5] = {30, 4, 88, 0, 1};
    std::copy(left, left + 5, expected.begin() + bandByte(Side::Left, 2));
    std::copy(right, right + 5, expected.begin() + bandByte(Side::Right, 9));
    EXPECT_EQ(dumps[0], DeviceLink::aBuildSysex(expected));
    const int at = int(rig.sent().indexOf(dumps[0]));
    const QList<qint64>& times = rig.host.sentTimes();
    // sentTimes may hold more entries than the sent list after a clear, so indices are aligned
    // from the end of both lists.
    const qint64 sentAt = times[times.size() - rig.sent().size() + at];
    EXPECT_GE(times[times.size() - rig.sent().size() + at + 1] - sentAt, 500)
        << "the read after the dump waits 500 ms";
    EXPECT_EQ(raw(Side::Left, 3), (QStringList{"2", "340", "15", "80"}))
        << "gain 80 is kept in any mode";
}

TEST_F(PeqWindowTest, ParameterLoadSendsEachRecordInFileOrderRightRecordsToTheRightInStereoLink) {
    open(false);
    setPeqMode("0");
    const QString path = rig.path("params.peq");
    writeFile(path,
              "\"R\",\"1\",\"1\",\"2\",\"3\",\"4\"\r\n"
              "\"L\",\"10\",\"0\",\"600\",\"30\",\"105\"\r\n");
    rig.dialogs.files.push_back(path);
    press("LoadLocal");
    // In stereo link the right band 1 record goes to right addresses 93, 13, 73 and 43, and left
    // band 10 to 92, 12, 72 and 41. Both are sent in file order, with second item 1.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{1, 1, 93, 1}, {1, 1, 13, 3}, {1, 1, 73, 4}, {1, 1, 43, 2},
                                            {1, 1, 92, 0}, {1, 1, 12, 30}, {1, 1, 72, 105}, {1, 1, 41, 600}}));
    EXPECT_EQ(rig.dialogs.texts().last(), "Ready!");
}

TEST_F(PeqWindowTest, RecordsWithAnotherChannelItemAreSkippedTheOthersApplied) {
    open(true);
    setPeqMode("0");
    const QString path = rig.path("skip.peq");
    // Six items a record whatever the line breaks: the third record spans two lines.
    writeFile(path,
              "\"l\",\"1\",\"1\",\"2\",\"3\",\"4\"\r\n"
              "\"\",\"2\",\"1\",\"2\",\"3\",\"4\"\r\n"
              "\"L\",\"3\",\"1\"\r\n\"5\",\"6\",\"7\"\r\n"
              "\"X\",\"99\",\"9\",\"9999\",\"99\",\"999\"\r\n");
    rig.dialogs.files.push_back(path);
    press("LoadLocal");
    // Only the "L" record for band 3 is applied: mode 1, frequency 5, bandwidth 6, gain 7, at
    // addresses 85, 5, 65 and 27. "l", "" and "X" are skipped.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{1, 0, 85, 1}, {1, 0, 5, 6}, {1, 0, 65, 7}, {1, 0, 27, 5}}));
    EXPECT_EQ(rig.dialogs.texts().last(), "Ready!");
}

TEST_F(PeqWindowTest, ItemsAreReadByTheirLeadingNumberRoundedHalfToEven) {
    open(true);
    setPeqMode("0");
    const QString path = rig.path("numbers.peq");
    // Unquoted and quoted items are both read. " 4.5" gives band 4, 2.5 gives mode 2, 340abc gives
    // 340, 0.4 gives 0, and 1e1 gives 10.
    writeFile(path, "L,\" 4.5\",2.5,340abc,\"0.4\",1e1\r\n");
    rig.dialogs.files.push_back(path);
    press("LoadLocal");
    // Band 4 left receives mode 2, bandwidth 0, gain 10 and frequency 340, at 86, 6, 66 and 29.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{1, 0, 86, 2}, {1, 0, 6, 0}, {1, 0, 66, 10}, {1, 0, 29, 340}}));
}

// A UTF-8 byte-order mark, which some editors put before a text they save, is no part of the
// first record's channel item: the record is written as without it.
TEST_F(PeqWindowTest, AFileWithAByteOrderMarkLoadsAsWithout) {
    open(true);
    setPeqMode("0");
    const QString path = rig.path("marked.peq");
    writeFile(path, "\xEF\xBB\xBF\"L\",\"4\",\"1\",\"340\",\"15\",\"24\"\r\n");
    rig.dialogs.files.push_back(path);
    press("LoadLocal");
    EXPECT_EQ(rig.writes(), (std::vector<W>{{1, 0, 86, 1}, {1, 0, 6, 15}, {1, 0, 66, 24}, {1, 0, 29, 340}}));
    EXPECT_EQ(rig.dialogs.texts().last(), "Ready!");
}

TEST_F(PeqWindowTest, RefusedFilesSendAndPatchNothing) {
    // A valid record, placed before each faulty one to show that no earlier record is applied when
    // a later one fails.
    const QByteArray good = "\"L\",\"1\",\"1\",\"340\",\"15\",\"24\"\r\n";
    // Nineteen whole records and a twentieth of four items.
    QByteArray cutShort = peqFile([](char c, int n) {
        return QByteArray("\"") + c + "\",\"" + QByteArray::number(n) + "\",\"1\",\"340\",\"15\",\"24\"";
    });
    // Chopping the last two items and the line end leaves the twentieth record with four items.
    cutShort.chop(QByteArray(",\"15\",\"24\"\r\n").size());
    // The largest file under the size limit: records of 8 bytes, each item but the channel and
    // the band empty. Its records are counted before any item is read.
    const QByteArray mostRecords = QByteArray("L,1,,,,\n").repeated(131071);
    ASSERT_LE(mostRecords.size(), kEqFileMaxBytes);
    const struct {
        const char* name;
        QByteArray text;
        const char* reason;
    } cases[] = {
        {"cut short", cutShort, "its last record holds 4 of 6 items"},
        {"21 records", peqFile([&](char, int) { return good.chopped(2); }) + good,
         "it holds 21 records, more than the 20 of a PEQ settings file"},
        {"131071 records", mostRecords, "it holds 131071 records, more than the 20"},
        {"an empty gain", good + "\"L\",\"1\",\"1\",\"340\",\"15\",\"\"\r\n", "gain index \"\""},
        {"a word for a bandwidth", good + "\"R\",\"2\",\"1\",\"340\",\"wide\",\"24\"\r\n",
         "bandwidth index \"wide\""},
        {"an empty band", good + "\"R\",\"\",\"1\",\"340\",\"15\",\"24\"\r\n", "names band \"\""},
        {"band 11", good + "\"L\",\"11\",\"1\",\"340\",\"15\",\"24\"\r\n", "names band \"11\""},
        {"band 0", good + "\"R\",\"0\",\"1\",\"340\",\"15\",\"24\"\r\n", "names band \"0\""},
        {"band 10.6", good + "\"R\",\"10.6\",\"1\",\"340\",\"15\",\"24\"\r\n", "names band \"10.6\""},
        {"mode 4", good + "\"L\",\"2\",\"4\",\"340\",\"15\",\"24\"\r\n", "mode \"4\""},
        {"frequency 601", good + "\"L\",\"2\",\"1\",\"601\",\"15\",\"24\"\r\n", "frequency index \"601\""},
        {"bandwidth 31", good + "\"L\",\"2\",\"1\",\"340\",\"31\",\"24\"\r\n", "bandwidth index \"31\""},
        {"gain 200", good + "\"R\",\"2\",\"1\",\"340\",\"15\",\"200\"\r\n", "gain index \"200\""},
        {"negative gain", good + "\"R\",\"2\",\"1\",\"340\",\"15\",\"-1\"\r\n", "gain index \"-1\""},
        {"huge", good + "\"R\",\"2\",\"1\",\"1e999\",\"15\",\"1\"\r\n", "frequency index \"1e999\""},
        {"empty", "", "it holds no record to write"},
        {"blank lines only", "\r\n\r\n", "it holds no record to write"},
        {"only records of other channels",
         "\"l\",\"1\",\"1\",\"340\",\"15\",\"24\"\r\n\"X\",\"2\",\"1\",\"340\",\"15\",\"24\"\r\n",
         "no record to write; the channel of its 2 record(s) is neither \"L\" nor \"R\""},
    };
    // Every case is run in both write modes, so neither the per-parameter nor the block path may
    // send anything.
    for (const char* peqMode : {"0", "1"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", PEQMode " + peqMode);
            open(true);
            setPeqMode(peqMode);
            const QString path = rig.path("bad.peq");
            writeFile(path, c.text);
            const emulator::Bytes device = rig.device().current();
            const QStringList shownBefore = raw(Side::Left, 1);
            rig.dialogs.files.push_back(path);
            press("LoadLocal");

            EXPECT_EQ(rig.writes(), std::vector<W>{});
            // The one message sent is the dump request made before the file dialog.
            EXPECT_EQ(rig.sent().size(), 1) << "the dump request before the file, nothing after";
            EXPECT_EQ(rig.device().current(), device);
            // Only the device's length is compared, and the link's copy must match it there.
            EXPECT_TRUE(std::equal(device.begin(), device.end(), rig.link.SettingsBytes.begin()))
                << "no record patched in for a later block write";
            EXPECT_EQ(raw(Side::Left, 1), shownBefore);
            ASSERT_EQ(rig.dialogs.messages.size(), 2u);
            const MessageRequest& box = rig.dialogs.messages[1];
            EXPECT_EQ(box.icon, MsgIcon::Critical);
            EXPECT_EQ(box.title, "Read local PEQ-Settings");
            // The message names the file first, then the reason.
            EXPECT_TRUE(box.text.startsWith(path));
            EXPECT_TRUE(box.text.contains(QLatin1String(c.reason))) << box.text.toStdString();
            EXPECT_TRUE(child<QPushButton>("LoadLocal")->isEnabled());
            rig.dialogs.messages.clear();
            delete window;
        }
    }
}

// A file far larger than a settings file (a real one padded to 300 MB) is refused before it is
// read: memory stays small and nothing but the first dump request goes out.
TEST_F(PeqWindowTest, FileTooLargeIsRefusedWithoutBeingRead) {
    open(true);
    const QString path = rig.path("padded.peq");
    test::writePaddedFile(path, "\"L\",\"1\",\"1\",\"340\",\"15\",\"24\"\r\n");
    const emulator::Bytes device = rig.device().current();
    // The helper presses LoadLocal and checks the refusal with the given file kind and message
    // title.
    test::expectLoadRefusesAsTooLarge(rig, [&] { press("LoadLocal"); }, path, "PEQ settings file",
                                      "Read local PEQ-Settings");
    EXPECT_EQ(rig.writes(), std::vector<W>{});
    EXPECT_EQ(rig.sent().size(), 1) << "the dump request before the file, nothing after";
    EXPECT_EQ(rig.device().current(), device);
    EXPECT_TRUE(child<QPushButton>("LoadLocal")->isEnabled());
}

// A pipe, a device or a folder picked in the dialog is refused before it is opened (opening a
// pipe would wait for a writer for good): a message, and nothing after the dump request that
// comes before the dialog. The window then takes the next click and loads a file.
TEST_F(PeqWindowTest, WhatIsNoFileIsRefusedAtOnceAndTheWindowGoesOn) {
    for (const char* peqMode : {"0", "1"}) {
        SCOPED_TRACE(std::string("PEQMode ") + peqMode);
        open(true);
        setPeqMode(peqMode);
        const emulator::Bytes device = rig.device().current();
        QPushButton* load = child<QPushButton>("LoadLocal");
        test::expectEachRefused(
            rig.dialogs, test::notFilesIn(rig.path("chosen")),
            [&] {
                // Sent messages are cleared before each attempt, so each refusal's count starts
                // from zero.
                rig.clearSent();
                test::clickCentre(load);
            },
            2, "Read local PEQ-Settings", "\nNothing was changed.", [&] {
                EXPECT_EQ(rig.sent().size(), 1) << "the dump request before the file, nothing after";
                EXPECT_EQ(rig.device().current(), device);
                EXPECT_TRUE(std::equal(device.begin(), device.end(), rig.link.SettingsBytes.begin()));
                EXPECT_TRUE(load->isEnabled());
            });
        const QString path = rig.path("one.peq");
        writeFile(path, "\"L\",\"4\",\"1\",\"340\",\"15\",\"24\"\r\n");
        rig.dialogs.files.push_back(path);
        test::clickCentre(load);
        // After the refusals a real file loads normally, and left band 4 takes its values.
        EXPECT_EQ(raw(Side::Left, 4), (QStringList{"1", "340", "15", "24"}));
        EXPECT_EQ(rig.dialogs.texts().last(), "Ready!");
        delete window;
    }
}

TEST_F(PeqWindowTest, CancelAtTheQuestionReadsNothingAndInTheDialogWritesNothing) {
    open(false);
    // Cancel at the first question stops before any read or file dialog.
    rig.dialogs.answers = {MsgResult::Cancel};
    press("LoadLocal");
    EXPECT_TRUE(rig.sent().isEmpty());
    EXPECT_TRUE(rig.dialogs.fileRequests.empty());

    // No file is queued for the dialog, so the dialog returns without a path.
    press("LoadLocal");  // OK, then the file dialog is cancelled
    ASSERT_EQ(rig.dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(rig.dialogs.fileRequests[0].filter, "PEQ Settings (*.peq)|*.peq");
    EXPECT_EQ(dumpRequests(), 1);
    EXPECT_EQ(rig.writes(), std::vector<W>{});
    EXPECT_EQ(rig.dialogs.texts().size(), 2) << "no Ready!";
    EXPECT_TRUE(child<QPushButton>("ReloadDEQValue")->isEnabled());
}

TEST_F(PeqWindowTest, LoadLeavesTheEditFrameAndTheLinkAsTheyWere) {
    open(true);
    // Linking and choosing a right band set up the state the load must not disturb.
    click(child("Label3"), QPoint(3, 3));
    chooseRow(Side::Right, 4);
    const QString path = rig.path("one.peq");
    writeFile(path, "\"R\",\"4\",\"1\",\"340\",\"15\",\"24\"\r\n");
    rig.dialogs.files.push_back(path);
    press("LoadLocal");
    EXPECT_TRUE(frameEnabled());
    EXPECT_TRUE(window->linkChannels());
    EXPECT_EQ(text("PEQFrequencyText_4"), "PEQ 4 / RIGHT");
}

// ---- what users see ---------------------------------------------------------------------------

// Every text fits its control, in both channel modes and with a band chosen for editing.
TEST_F(PeqWindowTest, TextsFit) {
    // Stereo link with no band chosen, then dual mono with band 2 in the frame, cover both layouts
    // and the frame's texts.
    open(false);
    test::expectTextsFit(window);
    delete window;
    open(true);
    chooseRow(Side::Left, 2);
    test::expectTextsFit(window);
}

}  // namespace
