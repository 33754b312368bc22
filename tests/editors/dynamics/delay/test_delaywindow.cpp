// The delay window on the emulated device.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "editors/dynamics/delaywindow.h"
#include "editors/eq/localescope.h"
#include "platform/savedsettings.h"
#include "platform/ui.h"
#include "support/editorfixture.h"
#include "support/offbutton.h"
#include "support/rig.h"

using namespace veltrana;
using veltrana::test::Rig;
using W = Rig::Write;

namespace {

// The delay values as the dump holds them.
struct DelayDump {
    // Path 1 is main and 0 aux, unit is the unit list's index, the delays count steps of 0.02 ms
    // (15000 reads 300.00 ms) and the temperature counts tenths of a degree Celsius (200 reads
    // 20.0 °C), as the text cases below bear out. The defaults give main path, the first unit,
    // zero delays and 20.0 °C.
    int path = 1, unit = 0, left = 0, right = 0, temperature = 200;
};
// Writes the five values into a dump at their device bytes. Path and unit take one byte each, at
// 318 and 319. Each of the other three takes a pair of bytes from 320 on, high seven bits first.
// The values must stay below 16384 so that each half fits seven bits.
void putDelays(emulator::Bytes& dump, const DelayDump& d) {
    dump[318] = std::uint8_t(d.path);
    dump[319] = std::uint8_t(d.unit);
    // Splits a value into two 7-bit bytes: 15000 gives 117 (15000 / 128) and 24 (15000 % 128), and
    // deviceDelays joins them back as 117 * 128 + 24.
    auto pair = [&](int at, int value) {
        dump[std::size_t(at)] = std::uint8_t(value / 128);
        dump[std::size_t(at + 1)] = std::uint8_t(value % 128);
    };
    pair(320, d.left);
    pair(322, d.right);
    pair(324, d.temperature);
}
// Reverses putDelays, so a test can compare what the device holds after a write against an
// expected DelayDump through the operator== below.
DelayDump deviceDelays(const emulator::Bytes& dump) {
    return {dump[318], dump[319], dump[320] * 128 + dump[321], dump[322] * 128 + dump[323],
            dump[324] * 128 + dump[325]};
}

// Fixture for Form_DELAY on the shared editor fixture. It reads the window's state back in
// DelayDump terms, so one case table can compare shown, written and stored values alike.
class DelayWindowTest : public test::EditorWindowTest<Form_DELAY> {
  protected:
    // The cases of a test run on from one another on the same device.
    DelayWindowTest() { startAfresh = false; }

  public:  // the case tables act through these
    // Loads the given values into the device dump and opens the window, which reads them. It then
    // clears the sent log, so each test sees only the messages its own actions cause and not the
    // opening's read request and screen writes.
    void open(bool dualMono, const DelayDump& d) {
        prepare(dualMono, [&](emulator::Bytes& dump) { putDelays(dump, d); });
        openWindow();
        rig.clearSent();
    }

    // Side 0 is the left delay bar and 1 the right one, found by the object names FSDelay_0 and
    // FSDelay_1.
    VbScrollBar* delayBar(int side) const {
        return child<VbScrollBar>(QStringLiteral("FSDelay_%1").arg(side));
    }
    VbScrollBar* tempBar() const { return child<VbScrollBar>(QStringLiteral("FSTemp")); }
    // Builds names such as textms_0 from a base and an index. The same pattern serves the
    // temperature texts (Text1_0 for °C, Text1_1 for °F) and the three delay texts of each side.
    QLineEdit* text(const char* name, int i) const {
        return child<QLineEdit>(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
    }
    QRadioButton* path(int i) const { return child<QRadioButton>(QStringLiteral("dPath_%1").arg(i)); }
    QComboBox* unitList() const { return child<QComboBox>(QStringLiteral("CBUnit")); }
    QCheckBox* linkBox() const { return child<QCheckBox>(QStringLiteral("DLink")); }

    // What the window shows, in the dump's terms (path: 1 main, 0 aux, -1 neither).
    DelayDump shown() const {
        // Main checked gives 1, otherwise aux checked gives 0, otherwise -1. This lets a case
        // expect that an unknown path left both options clear.
        const int p = path(0)->isChecked() ? 1 : path(1)->isChecked() ? 0 : -1;
        return {p, unitList()->currentIndex(), delayBar(0)->value(), delayBar(1)->value(),
                tempBar()->value()};
    }
    // The eight texts: °C, °F, then ms, m, ft of the left and of the right delay.
    QStringList texts() const {
        // The order matters to the tests. Indexes 0 and 1 are the temperatures, 2 to 4 the left
        // delay's ms, m and ft, and 5 to 7 the right delay's.
        QStringList t{text("Text1", 0)->text(), text("Text1", 1)->text()};
        for (int side : {0, 1})
            t << text("textms", side)->text() << text("textm", side)->text()
              << text("Textft", side)->text();
        return t;
    }
};

// Lets EXPECT_EQ compare DelayDump values, while PrintTo gives GoogleTest a readable form when a
// comparison fails.
bool operator==(const DelayDump& a, const DelayDump& b) {
    return a.path == b.path && a.unit == b.unit && a.left == b.left && a.right == b.right &&
           a.temperature == b.temperature;
}
void PrintTo(const DelayDump& d, std::ostream* os) {
    *os << "(path " << d.path << ", unit " << d.unit << ", left " << d.left << ", right "
        << d.right << ", temperature " << d.temperature << ")";
}

// ---- opening ----------------------------------------------------------------------------

TEST_F(DelayWindowTest, OpeningHoldsTheMainButtonsReadsThenSwitchesScreenAndPage) {
    struct Case {
        const char* name;
        bool dual, noSwitching;
        std::vector<W> writes;
    };
    // Selector 1 is stereo link and 0 dual mono. The write to module 127 switches the screen to
    // module 5, and the write to offset 0 of module 5 sets page 4. Only the page write remains
    // when switching is off.
    const Case cases[] = {
        {"stereo link", false, false, {{127, 1, 0, 5}, {5, 1, 0, 4}}},
        {"dual mono", true, false, {{127, 0, 0, 5}, {5, 0, 0, 4}}},
        {"screen switching off", false, true, {{5, 1, 0, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A DEQSwitching value of "1" turns screen switching off.
        rig.settings.SaveSetting(QStringLiteral("IO"), QStringLiteral("DEQSwitching"),
                                 c.noSwitching ? QStringLiteral("1") : QStringLiteral("0"));
        prepare(c.dual);
        test::OffButton vuOff;
        // The click handler records how many messages had gone out when the window pressed VU off.
        // Zero proves the stream stops before the dump request.
        int sentAtStop = -1;
        QObject::connect(&vuOff, &QPushButton::clicked,
                         [&] { sentAtStop = int(rig.sent().size()); });
        rig.link.VuOffButtonHandle = &vuOff;
        // Captures the view's disable count at the moment the settings read ends, which proves the
        // main buttons were held exactly once before it.
        int disablesAtRead = -1;
        const auto conn = QObject::connect(&rig.link, &DeviceLink::settingsRead,
                                           [&] { disablesAtRead = rig.view.disables; });
        const int disablesBefore = rig.view.disables;

        openWindow();
        // Disconnects and unhooks the button before the next case, since both refer to locals of
        // this loop pass.
        QObject::disconnect(conn);
        rig.link.VuOffButtonHandle = nullptr;

        EXPECT_EQ(sentAtStop, 0) << "the stream stops before the dump request";
        EXPECT_EQ(disablesAtRead, disablesBefore + 1) << "main buttons held before the read";
        ASSERT_FALSE(rig.sent().isEmpty());
        EXPECT_TRUE(rig.sent().first().startsWith(QLatin1String("F0 00 20 32 7F 12 60 00")));
        // Loading sets every control, so this proves the change handlers send nothing while the
        // window fills them.
        EXPECT_EQ(rig.writes(), c.writes) << "the values set while loading write nothing";
        EXPECT_EQ(rig.device().screenPage(), 4);
        EXPECT_TRUE(rig.link.DelaySendEnabled);
        EXPECT_FALSE(rig.view.mainButtonsEnabled);
        EXPECT_TRUE(rig.view.holders.contains(window.data()));
        EXPECT_EQ(child<QLabel>(QStringLiteral("ChannelMode"))->text(),
                  c.dual ? "Dual Mono" : "Stereo Link");

        // The start state: main path, msec, delays 250 and 500, 21.5 °C.
        EXPECT_EQ(shown(), (DelayDump{1, 0, 250, 500, 215}));
        // At the start state, 250 steps read 5.00 ms and 500 read 10.00 ms. The temperature 215
        // reads 21.5 °C, and 21.5 * 9 / 5 + 32 = 70.7 °F.
        EXPECT_EQ(texts(), (QStringList{"21.5°C", "70.7°F", "5.00 ms", "1.72 m", "5.65 ft",
                                        "10.00 ms", "3.44 m", "11.30 ft"}));
        EXPECT_FALSE(linkBox()->isChecked());
        EXPECT_EQ(unitList()->count(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(unitList()->itemText(i), (QStringList{"msec", "feet", "meter"})[i]);

        // Closing must give the main buttons back before the window is deleted for the next case.
        window->close();
        EXPECT_TRUE(rig.view.mainButtonsEnabled);
        delete window;
        rig.clearSent();
    }
}

// Empty braces load the DelayDump defaults, so this opens with zero delays at 20.0 °C.
TEST_F(DelayWindowTest, ControlsCarryTheirRangesAndTitles) {
    open(false, {});
    EXPECT_EQ(window->windowTitle(), "DELAY-Setting");
    struct Range {
        VbScrollBar* bar;
        int max;
    };
    // Both delay bars run from 0 to 15000 and the temperature bar from 0 to 400, which is 0.0 to
    // 40.0 °C. A step of 1 moves each bar by a single unit.
    for (const Range& r : {Range{delayBar(0), 15000}, Range{delayBar(1), 15000}, Range{tempBar(), 400}}) {
        EXPECT_EQ(r.bar->minimum(), 0);
        EXPECT_EQ(r.bar->maximum(), r.max);
        EXPECT_EQ(r.bar->singleStep(), 1);
        EXPECT_EQ(r.bar->pageStep(), 1);
        EXPECT_EQ(r.bar->orientation(), Qt::Horizontal);
    }
    EXPECT_EQ(path(0)->text(), "Main");
    EXPECT_EQ(path(1)->text(), "Aux");
    EXPECT_FALSE(unitList()->isEditable());
    EXPECT_TRUE(text("textms", 0)->isReadOnly());
    // Masks off the vertical flags, so only the horizontal alignment is compared.
    EXPECT_EQ(text("Textft", 1)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

// ---- texts ----------------------------------------------------------------------------------

TEST_F(DelayWindowTest, TextsShowDelaysAsTimesAndDistancesAtTheTemperature) {
    struct Case {
        int temperature, delay;
        QStringList point;  // °C, °F, ms, m, ft
    };
    // clang-format off
    const Case cases[] = {
        {200, 15000, {"20.0°C", "68.0°F", "300.00 ms", "103.08 m", "338.10 ft"}},
        {200, 1,     {"20.0°C", "68.0°F", "0.02 ms", "0.01 m", "0.02 ft"}},
        {200, 0,     {"20.0°C", "68.0°F", "0.00 ms", "0.00 m", "0.00 ft"}},
        {0,   15000, {"00.0°C", "32.0°F", "300.00 ms", "99.48 m", "326.29 ft"}},
        {400, 15000, {"40.0°C", "104.0°F", "300.00 ms", "106.68 m", "349.91 ft"}},
        {5,   1234,  {"00.5°C", "32.9°F", "24.68 ms", "8.19 m", "26.87 ft"}},
        {95,  7000,  {"09.5°C", "49.1°F", "140.00 ms", "47.22 m", "154.89 ft"}},
    };
    // clang-format on
    open(true, {});
    // Every case runs under the C locale and again under German, where only the decimal point
    // becomes a comma.
    for (bool german : {false, true}) {
        LocaleScope scope(german ? QLocale(QLocale::German) : QLocale::c());
        // The distances fit a sound speed of 331.6 + 0.6 × °C metres per second. 15000 steps are
        // 0.3 s, so they read 0.3 × 343.6 = 103.08 m at 20.0 °C and 0.3 × 331.6 = 99.48 m at 0 °C.
        // Temperatures keep two integer digits, so 5 reads 00.5 °C.
        for (const Case& c : cases) {
            QStringList expected = c.point;
            // replaceInStrings swaps every point in the expected texts, so a case text may hold no
            // point other than its decimal one.
            if (german) expected.replaceInStrings(QStringLiteral("."), QStringLiteral(","));
            SCOPED_TRACE(expected.join(' ').toStdString());
            tempBar()->setValue(c.temperature);
            delayBar(0)->setValue(c.delay);
            // Both bars get the same delay, so the right side's three texts must equal the left
            // side's.
            delayBar(1)->setValue(c.delay);
            const QStringList t = texts();
            EXPECT_EQ(t.mid(0, 5), expected);
            EXPECT_EQ(t.mid(5), expected.mid(2)) << "the right delay the same way";
        }
    }
}

// The right delay of 1 step reads 0.01 m and 0.02 ft at both 20 °C and 40 °C. For that reason only
// the left delay's distances are expected to change.
TEST_F(DelayWindowTest, TheTemperatureMovesTheDistancesOfBothDelaysButNotTheirTimes) {
    open(true, {1, 0, 15000, 1, 200});
    const QStringList before = texts();
    tempBar()->setValue(400);
    const QStringList after = texts();
    EXPECT_EQ(after, (QStringList{"40.0°C", "104.0°F", "300.00 ms", "106.68 m", "349.91 ft",
                                  "0.02 ms", "0.01 m", "0.02 ft"}));
    // Indexes 2 and 5 hold the left and right ms texts, which depend on the delay alone.
    for (int ms : {2, 5}) EXPECT_EQ(after[ms], before[ms]);
    EXPECT_NE(after[3], before[3]);
    EXPECT_NE(after[4], before[4]);
}

// During a drag the tooltip and the °C text follow each position, but nothing is written.
// finishDrag sends the final value once, to offset 15 of module 5.
TEST_F(DelayWindowTest, DraggingTheTemperatureShowsItInTheTooltipAndWritesAtTheEnd) {
    open(false, {1, 0, 100, 100, 200});
    tempBar()->dragTo(215);
    EXPECT_EQ(tempBar()->toolTip(), "21.5°C / 70.7°F");
    EXPECT_EQ(text("Text1", 0)->text(), "21.5°C");
    tempBar()->dragTo(300);
    EXPECT_EQ(tempBar()->toolTip(), "30.0°C / 86.0°F");
    EXPECT_TRUE(rig.writes().empty());
    tempBar()->finishDrag();
    EXPECT_EQ(rig.writes(), (std::vector<W>{{5, 1, 15, 300}}));
}

// ---- writes -----------------------------------------------------------------------------------

TEST_F(DelayWindowTest, EachControlWritesItsValueAndTheNextReadShowsIt) {
    struct Case {
        const char* name;
        std::function<void(DelayWindowTest&)> act;
        std::vector<W> writes;  // in stereo link
        DelayDump after;
    };
    // The offsets in the cases are 9 for path, 10 for unit, 11 for the left delay, 13 for the
    // right delay and 15 for temperature. Each case's writes are listed with the stereo selector
    // and rewritten below for dual mono.
    const DelayDump start{1, 0, 100, 200, 200};
    // clang-format off
    const Case cases[] = {
        {"left arrow", [](DelayWindowTest& t) { t.delayBar(0)->triggerAction(QAbstractSlider::SliderSingleStepAdd); },
         {{5, 1, 11, 101}}, {1, 0, 101, 200, 200}},
        {"right bar to the end", [](DelayWindowTest& t) { t.delayBar(1)->triggerAction(QAbstractSlider::SliderToMaximum); },
         {{5, 1, 13, 15000}}, {1, 0, 100, 15000, 200}},
        {"left drag", [](DelayWindowTest& t) { t.delayBar(0)->dragTo(140); t.delayBar(0)->dragTo(150); t.delayBar(0)->finishDrag(); },
         {{5, 1, 11, 150}}, {1, 0, 150, 200, 200}},
        {"temperature to 40 °C", [](DelayWindowTest& t) { t.tempBar()->setValue(400); },
         {{5, 1, 15, 400}}, {1, 0, 100, 200, 400}},
        {"Aux", [](DelayWindowTest& t) { t.path(1)->click(); },
         {{5, 1, 9, 0}}, {0, 0, 100, 200, 200}},
        {"feet", [](DelayWindowTest& t) { t.unitList()->setCurrentIndex(1); },
         {{5, 1, 10, 1}}, {1, 1, 100, 200, 200}},
        {"meter", [](DelayWindowTest& t) { t.unitList()->setCurrentIndex(2); },
         {{5, 1, 10, 2}}, {1, 2, 100, 200, 200}},
        {"Main again writes nothing", [](DelayWindowTest& t) { t.path(0)->click(); },
         {}, start},
    };
    // clang-format on
    for (bool dual : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (dual ? ", dual mono" : ", stereo link"));
            // Reopens on the start values for each case, since the fixture keeps one device across
            // cases and the previous act changed it.
            open(dual, start);
            std::vector<W> writes = c.writes;
            for (W& w : writes) w.selector = dual ? 0 : 1;
            c.act(*this);
            EXPECT_EQ(rig.writes(), writes);
            // Checks the emulated device's memory, so a write sent to the wrong offset fails here
            // even if the message list matched.
            EXPECT_EQ(deviceDelays(rig.device().current()), c.after);
            rig.clearSent();
            // The reload reads the device again. The window must then show the stored values and
            // send nothing back.
            child<QPushButton>(QStringLiteral("ReloadDEQValue"))->click();
            EXPECT_EQ(shown(), c.after);
            EXPECT_TRUE(rig.writes().empty()) << "the reload writes nothing back";
            delete window;
        }
    }
}

// The unit choice leaves the ms, m and ft texts alone, since all three stay shown whatever the
// unit.
TEST_F(DelayWindowTest, ChoosingAUnitLeavesTheTextsAsTheyAre) {
    open(false, {1, 0, 1234, 15000, 200});
    const QStringList before = texts();
    unitList()->setCurrentIndex(1);
    EXPECT_EQ(texts(), before);
}

TEST_F(DelayWindowTest, WriterRefusesUnknownIdsAndWritesNothingWhileTheFlagIsOff) {
    open(false, {});
    // None of the ids -1, 0, 6 and 99 may produce a message.
    for (int id : {-1, 0, 6, 99}) window->writeDelaySetting(id, 1);
    EXPECT_TRUE(rig.writes().empty());
    // With the send flag off, moving a bar and clicking Aux write nothing, yet the texts still
    // update: 777 steps × 0.02 ms = 15.54 ms.
    rig.link.DelaySendEnabled = false;
    delayBar(0)->setValue(777);
    path(1)->click();
    EXPECT_TRUE(rig.writes().empty());
    EXPECT_EQ(text("textms", 0)->text(), "15.54 ms") << "the texts follow all the same";
}

// ---- Link L+R -------------------------------------------------------------------------------

TEST_F(DelayWindowTest, LinkedDelaysWriteTheOtherChannelFirst) {
    enum class Move { Arrow, Drag };
    struct Case {
        const char* name;
        bool link;
        Move move;
        int side;
        std::vector<W> duringDrag;  // after the steps to 110 and 120
        std::vector<W> all;
    };
    // Both delays start at 100.
    // clang-format off
    const Case cases[] = {
        {"linked, left arrow",    true,  Move::Arrow, 0, {}, {{5, 1, 13, 101}, {5, 1, 11, 101}}},
        {"linked, right arrow",   true,  Move::Arrow, 1, {}, {{5, 1, 11, 101}, {5, 1, 13, 101}}},
        {"linked, left drag",     true,  Move::Drag,  0, {{5, 1, 13, 110}, {5, 1, 13, 120}},
                                                         {{5, 1, 13, 110}, {5, 1, 13, 120}, {5, 1, 11, 120}}},
        {"linked, right drag",    true,  Move::Drag,  1, {{5, 1, 11, 110}, {5, 1, 11, 120}},
                                                         {{5, 1, 11, 110}, {5, 1, 11, 120}, {5, 1, 13, 120}}},
        {"unlinked, left arrow",  false, Move::Arrow, 0, {}, {{5, 1, 11, 101}}},
        {"unlinked, right drag",  false, Move::Drag,  1, {}, {{5, 1, 13, 120}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(false, {1, 0, 100, 100, 200});
        // Ticking the link box by itself must send nothing.
        linkBox()->setChecked(c.link);
        EXPECT_TRUE(rig.writes().empty()) << "ticking the link writes nothing";
        VbScrollBar* bar = delayBar(c.side);
        VbScrollBar* other = delayBar(1 - c.side);
        // An arrow step moves a bar from 100 to 101, while a drag ends at 120.
        int target = 101;
        if (c.move == Move::Arrow) {
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        } else {
            target = 120;
            bar->dragTo(110);
            bar->dragTo(120);
            // Mid-drag, only the linked partner has been written, once for each step. The moved
            // bar's own write waits for finishDrag.
            EXPECT_EQ(rig.writes(), c.duringDrag);
            bar->finishDrag();
        }
        EXPECT_EQ(rig.writes(), c.all);
        EXPECT_EQ(bar->value(), target);
        // When linked, the other bar copies the target. When unlinked, it keeps 100, which reads
        // 2.00 ms.
        EXPECT_EQ(other->value(), c.link ? target : 100);
        EXPECT_EQ(text("textms", 1 - c.side)->text(), c.link ? text("textms", c.side)->text()
                                                              : QStringLiteral("2.00 ms"));
        delete window;
    }
}

// The link copies only on the next move. 100 and 300 stay apart until the right bar reaches 301.
// Then the left bar follows and is written first (offset 11), then the right (offset 13).
TEST_F(DelayWindowTest, TickingTheLinkCopiesNothingUntilABarMoves) {
    open(false, {1, 0, 100, 300, 200});
    linkBox()->setChecked(true);
    EXPECT_EQ(delayBar(0)->value(), 100);
    EXPECT_EQ(delayBar(1)->value(), 300);
    EXPECT_TRUE(rig.writes().empty());
    delayBar(1)->setValue(301);
    EXPECT_EQ(delayBar(0)->value(), 301);
    EXPECT_EQ(rig.writes(), (std::vector<W>{{5, 1, 11, 301}, {5, 1, 13, 301}}));
}

TEST_F(DelayWindowTest, ReloadShowsEachChannelsDelayEvenWhenLinked) {
    open(false, {1, 0, 100, 100, 200});
    linkBox()->setChecked(true);
    // The device changes behind the window.
    emulator::Bytes dump = rig.device().current();
    // The device changes behind the window, so the reload must show each side's stored delay even
    // though the link is ticked.
    putDelays(dump, {0, 2, 1234, 4321, 95});
    rig.device().setMemory(0, dump);

    child<QPushButton>(QStringLiteral("ReloadDEQValue"))->click();
    EXPECT_EQ(shown(), (DelayDump{0, 2, 1234, 4321, 95}));
    EXPECT_TRUE(rig.writes().empty()) << "no screen switch, nothing written back";
    EXPECT_TRUE(linkBox()->isChecked());
    EXPECT_TRUE(rig.link.DelaySendEnabled);
    // At 9.5 °C the right delay's 4321 steps read 86.42 ms. The left delay's 1234 steps read 8.32
    // m here, against 8.19 m at 0.5 °C.
    EXPECT_EQ(texts(), (QStringList{"09.5°C", "49.1°F", "24.68 ms", "8.32 m", "27.30 ft",
                                    "86.42 ms", "29.15 m", "95.61 ft"}));

    // The link still works for the next move.
    delayBar(0)->setValue(1235);
    // After the reload the left bar still carries the right one along, and the right channel's
    // write goes out first.
    EXPECT_EQ(delayBar(1)->value(), 1235);
    EXPECT_EQ(rig.writes(), (std::vector<W>{{5, 1, 13, 1235}, {5, 1, 11, 1235}}));
}

// ---- values the controls cannot show ----------------------------------------------------------

TEST_F(DelayWindowTest, DumpValuesOutsideTheControlsRangesAreNotPutIntoThem) {
    struct Case {
        const char* name;
        DelayDump dump;
        DelayDump shown;
    };
    // clang-format off
    const Case cases[] = {
        {"in range, aux",               {0, 2, 15000, 0, 400},       {0, 2, 15000, 0, 400}},
        {"delays and temperature above", {1, 1, 15001, 16383, 401},  {1, 1, 15000, 15000, 400}},
        {"unit 3 selects no unit",      {1, 3, 100, 100, 200},       {1, -1, 100, 100, 200}},
        {"path 2 selects neither",      {2, 0, 100, 100, 200},       {-1, 0, 100, 100, 200}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(false, c.dump);
        // Delays above 15000 and a temperature above 400 show as the bars' maxima. Unit 3 leaves
        // the list with no selection (-1), and path 2 leaves both options clear.
        EXPECT_EQ(shown(), c.shown);
        // Showing a clipped value must not write anything back to the device.
        EXPECT_TRUE(rig.writes().empty());
        delete window;
    }
}

TEST_F(DelayWindowTest, AReloadWithAnUnknownPathClearsBothOptions) {
    // Starts on Aux so the reload has a checked option to clear.
    open(false, {0, 0, 100, 100, 200});
    ASSERT_TRUE(path(1)->isChecked());
    emulator::Bytes dump = rig.device().current();
    // Byte 318 holds the path, and 5 is neither main (1) nor aux (0).
    dump[318] = 5;
    rig.device().setMemory(0, dump);
    child<QPushButton>(QStringLiteral("ReloadDEQValue"))->click();
    EXPECT_FALSE(path(0)->isChecked());
    EXPECT_FALSE(path(1)->isChecked());
    // Either option can be chosen afterwards.
    path(1)->click();
    EXPECT_EQ(rig.writes(), (std::vector<W>{{5, 1, 9, 0}}));
}

// Every text fits its control with long delays shown.
TEST_F(DelayWindowTest, TextsFit) {
    // Four-digit delays and 21.5 °C give the long texts this check needs.
    open(false, {1, 0, 1234, 4321, 215});
    veltrana::test::expectTextsFit(window);
}

}  // namespace
