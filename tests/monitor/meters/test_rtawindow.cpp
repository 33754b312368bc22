// The analyser window on the in-process emulated device: its opening sequence, the options it
// sends and saves, the stream feeding its bars, and the band read-out.

#include "meters_support.h"

#include "monitor/meter_bars.h"
#include "platform/ui.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <functional>
#include <memory>

namespace veltrana::test {
namespace {

class RtaWindowTest : public MeterWindowTest {
protected:
    void TearDown() override {
        closeWindow(rta);
        program.reset();
    }

    void open() { rta = openWindow<Form_RTA>(rig); }
    // Opens the analyser from the main window, where the streams come in.
    void openFromMainWindow() {
        program = std::make_unique<MainWindowOnRig>(rig);
        rta = program->open<Form_RTA>("RTAButton");
        rig.clearSent();
    }
    std::vector<int> barValues() const {
        std::vector<int> v;
        for (int i = 0; i < Form_RTA::kBands; ++i) v.push_back(bars()->value(i));
        return v;
    }
    template <class T = QWidget>
    T* child(const QString& name) const { return named<T>(rta, name); }
    MeterBars* bars() const { return child<MeterBars>("RTABar"); }
    QString text(const QString& label) const { return child<QLabel>(label)->text(); }
    QColor light() const { return child<QLabel>("ChannelMode")->palette().color(QPalette::Window); }
    bool checked(const QString& name) const { return child<QAbstractButton>(name)->isChecked(); }
    void click(const QString& name) { child<QAbstractButton>(name)->click(); }
    // The user's click on "RTA Display ON" (MidiON) or "OFF" (MidiOff).
    void press(const char* name) { clickCentre(child<QAbstractButton>(QLatin1String(name))); }

    // The three messages of one setting: display, page, parameter (the display switch is
    // dropped while "DEQSwitching" is on).
    void expectSetting(std::vector<Write>& out, int screenData, int pageModule, int pageNo,
                       int module, int offset, int value, bool switching = true) const {
        if (switching) out.push_back(screen(screenData));
        out.push_back(page(pageModule, pageNo));
        out.push_back(param(module, offset, value));
    }

    // The analyser input the device reports in its settings dump.
    void setDeviceInput(int input) {
        emulator::Bytes dump = rig.device().current();
        dump[312] = std::uint8_t(input);
        rig.device().setMemory(0, dump);
        ASSERT_TRUE(rig.link.GetSettingsFromDEQ());
        rig.clearSent();
    }

    QPointer<Form_RTA> rta;
    std::unique_ptr<MainWindowOnRig> program;
};

// First opening with an empty settings store: the stream is switched off, then every option
// but "Noisecorrection" is restored and sent, display switch and page first; nothing is saved.
class RtaFirstOpening : public RtaWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RtaFirstOpening, SendsEveryRestoredOptionInOrderAndSavesNothing) {
    const bool noSwitching = GetParam();
    if (noSwitching) switchingOff();
    ASSERT_NO_FATAL_FAILURE(setDeviceInput(2));
    open();

    const bool sw = !noSwitching;
    std::vector<Write> want{stream(9, false)};
    expectSetting(want, 5, 5, 3, 5, 3, 2, sw);    // input from the dump
    expectSetting(want, 5, 5, 3, 9, 7, 1, sw);    // microphone ...
    expectSetting(want, 5, 5, 3, 9, 13, 1, sw);   // ... then phantom power
    expectSetting(want, 9, 9, 2, 9, 9, 0, sw);    // rate "Fast"
    expectSetting(want, 9, 9, 2, 9, 10, 0, sw);   // peak hold "Off"
    expectSetting(want, 9, 9, 1, 9, 1, 2, sw);    // channel "L + R"
    expectSetting(want, 9, 9, 2, 9, 4, 1, sw);    // range "30 dB"
    expectSetting(want, 9, 9, 2, 9, 2, 12, sw);   // main max level
    expectSetting(want, 9, 9, 2, 9, 3, 12, sw);   // RTA/MIC max level
    expectSetting(want, 9, 9, 2, 9, 8, 1, sw);    // auto level
    expectSetting(want, 8, 8, 1, 9, 11, 4, sw);   // line sensitivity
    expectSetting(want, 8, 8, 1, 9, 12, 10, sw);  // microphone sensitivity
    EXPECT_EQ(rig.writes(), want);
    EXPECT_EQ(rig.sent().size(), want.size());

    for (const char* on : {"OptionInput_2", "OptionSens_2", "OptionRate_0", "OptionPeak_0",
                           "OptionChan_2", "OptionRange_1", "CheckAL"})
        EXPECT_TRUE(checked(on)) << on;
    EXPECT_FALSE(checked("CHNoise"));
    EXPECT_EQ(text("GAINSettings_0"), "-60");
    EXPECT_EQ(text("GAINSettings_1"), "-60");
    EXPECT_EQ(text("SEsettings_0"), "-12");
    EXPECT_EQ(text("SEsettings_1"), "-37");
    EXPECT_EQ(text("ChannelMode"), "Stereo Link");
    EXPECT_EQ(light(), kRed);
    for (int i = 0; i < Form_RTA::kBands; ++i) ASSERT_EQ(bars()->value(i), 10) << i;
    for (int id = 1; id <= 13; ++id)
        EXPECT_EQ(rig.settings.GetSetting("RTA", QStringLiteral("CASE%1").arg(id), "<none>"),
                  "<none>")
            << id;
    // Every later change is saved.
    EXPECT_TRUE(rig.link.RtaSaveEnabled);
}

INSTANTIATE_TEST_SUITE_P(DeqSwitching, RtaFirstOpening, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Off" : "On"; });

// Saved values are restored when they lie in their lists; anything else restores the default.
// A value equal to the control's design value changes nothing and sends nothing.
struct RestoreCase {
    std::vector<std::pair<const char*, const char*>> saved;
    int offset;               // the parameter (module 9) to look at
    std::vector<int> values;  // what is sent to it at opening
};

class RtaRestore : public RtaWindowTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RtaRestore, KeepsSavedValuesWithinTheirLists) {
    const RestoreCase& c = GetParam();
    for (const auto& [key, value] : c.saved) rig.settings.SaveSetting("RTA", key, value);
    open();
    std::vector<int> sent;
    for (const Write& w : rig.writes())
        if (w.module == 9 && w.offset == c.offset) sent.push_back(w.value);
    EXPECT_EQ(sent, c.values);
    for (const auto& [key, value] : c.saved) EXPECT_EQ(saved("RTA", key), value) << key;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtaRestore,
    ::testing::Values(
        RestoreCase{{{"CASE4", "3"}}, 9, {3}}, RestoreCase{{{"CASE4", "4"}}, 9, {0}},
        RestoreCase{{{"CASE5", "4"}}, 10, {4}}, RestoreCase{{{"CASE5", "-1"}}, 10, {0}},
        RestoreCase{{{"CASE6", "0"}}, 1, {0}}, RestoreCase{{{"CASE6", "abc"}}, 1, {2}},
        RestoreCase{{{"CASE7", "3"}}, 4, {3}}, RestoreCase{{{"CASE7", "9"}}, 4, {1}},
        RestoreCase{{{"CASE8", "0"}}, 2, {}}, RestoreCase{{{"CASE8", "13"}}, 2, {12}},
        RestoreCase{{{"CASE9", "5"}}, 3, {5}}, RestoreCase{{{"CASE10", "0"}}, 8, {}},
        RestoreCase{{{"CASE10", "2"}}, 8, {1}}, RestoreCase{{{"CASE11", "72"}}, 11, {72}},
        RestoreCase{{{"CASE11", "0"}}, 11, {}}, RestoreCase{{{"CASE11", "73"}}, 11, {4}},
        RestoreCase{{{"CASE12", "1.5"}}, 12, {10}}, RestoreCase{{{"CASE13", "1"}}, 6, {1}},
        RestoreCase{{{"CASE13", "7"}}, 6, {}},
        RestoreCase{{{"CASE2", "0"}, {"CASE3", "0"}}, 7, {0}},     // line level
        RestoreCase{{{"CASE2", "0"}}, 13, {0}},                    // microphone, no phantom
        RestoreCase{{{"CASE2", "3"}, {"CASE3", "1"}}, 13, {1}}),  // back to +15V
    [](const auto& info) {
        QString name;
        for (const auto& [key, value] : info.param.saved)
            name += QStringLiteral("%1_%2_").arg(key, value);
        return caseName(name + QString::number(info.index));
    });

TEST_F(RtaWindowTest, InputOutsideItsListSelectsNothingAndSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(setDeviceInput(9));
    open();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(checked(QStringLiteral("OptionInput_%1").arg(i)));
    for (const Write& w : rig.writes()) EXPECT_FALSE(w.module == 5 && w.offset == 3);
}

// The user's changes are sent and saved; the sensitivity options make two settings each.
struct ActionCase {
    const char* name;
    std::function<void(QWidget*)> act;
    std::vector<int> sent;  // (screen, page module, page, module, offset, value) per setting
    std::vector<std::pair<const char*, const char*>> saved;
};

class RtaUserAction : public RtaWindowTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(RtaUserAction, SendsAndSaves) {
    const ActionCase& c = GetParam();
    open();
    rig.clearSent();
    c.act(rta);
    std::vector<Write> want;
    for (std::size_t i = 0; i + 6 <= c.sent.size(); i += 6)
        expectSetting(want, c.sent[i], c.sent[i + 1], c.sent[i + 2], c.sent[i + 3], c.sent[i + 4],
                      c.sent[i + 5]);
    EXPECT_EQ(rig.writes(), want);
    for (const auto& [key, value] : c.saved) EXPECT_EQ(saved("RTA", key), value) << key;
}

auto clicks(const char* name) {
    return [name](QWidget* w) { w->findChild<QAbstractButton*>(name)->click(); };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtaUserAction,
    ::testing::Values(
        ActionCase{"LineLevel", clicks("OptionSens_0"),
                   {5, 5, 3, 9, 13, 0, 5, 5, 3, 9, 7, 0},  // phantom off before line
                   {{"CASE2", "0"}, {"CASE3", "0"}}},
        ActionCase{"MicLevel", clicks("OptionSens_1"),
                   {5, 5, 3, 9, 7, 1, 5, 5, 3, 9, 13, 0},  // microphone before phantom
                   {{"CASE2", "0"}, {"CASE3", "1"}}},
        ActionCase{"Input", clicks("OptionInput_3"), {5, 5, 3, 5, 3, 3}, {{"CASE1", "3"}}},
        ActionCase{"PeakHold", clicks("OptionPeak_4"), {9, 9, 2, 9, 10, 4}, {{"CASE5", "4"}}},
        ActionCase{"Channel", clicks("OptionChan_0"), {9, 9, 1, 9, 1, 0}, {{"CASE6", "0"}}},
        ActionCase{"AutoLevel", clicks("CheckAL"), {9, 9, 2, 9, 8, 0}, {{"CASE10", "0"}}},
        ActionCase{"Noise", clicks("CHNoise"), {8, 8, 1, 9, 6, 1}, {{"CASE13", "1"}}}),
    [](const auto& info) { return info.param.name; });

// A max-level bar's label follows the drag and the bar sends once, at the end; a sensitivity
// bar's label waits for the end of the drag.
TEST_F(RtaWindowTest, DraggingSendsOnRelease) {
    open();
    rig.clearSent();
    auto* maxBar = child<VbScrollBar>("FBMain_0");
    maxBar->dragTo(5);
    maxBar->dragTo(6);
    EXPECT_EQ(text("GAINSettings_0"), "-30");
    EXPECT_TRUE(rig.writes().empty());
    maxBar->finishDrag();
    EXPECT_EQ(rig.writes(), (std::vector<Write>{screen(9), page(9, 2), param(9, 2, 6)}));
    EXPECT_EQ(saved("RTA", "CASE8"), "6");

    rig.clearSent();
    auto* sensBar = child<VbScrollBar>("FSBs_1");
    sensBar->dragTo(20);
    EXPECT_EQ(text("SEsettings_1"), "-37");
    EXPECT_TRUE(rig.writes().empty());
    sensBar->finishDrag();
    EXPECT_EQ(text("SEsettings_1"), "-32");
    EXPECT_EQ(child<QLabel>("SEsettings_1")->toolTip(), "-32 dB");
    EXPECT_EQ(rig.writes(), (std::vector<Write>{screen(8), page(8, 1), param(9, 12, 20)}));
}

// "RTA Display ON" starts the device's analyser stream; its frames, taken in at the MIDI
// host's input, move the bars. "OFF" stops it and freezes the bars at what they show at the
// click, whatever frames still come (those the device sent during the stream-off message's
// pause arrive after it), until "ON".
TEST_F(RtaWindowTest, StreamFillsTheBarsFromOnToOff) {
    openFromMainWindow();
    const std::vector<int> design = barValues();
    ASSERT_EQ(design, std::vector<int>(Form_RTA::kBands, 10));

    press("MidiON");
    EXPECT_EQ(rig.writes(), std::vector<Write>{stream(9, true)});
    EXPECT_TRUE(rig.device().rtaStreamOn());
    EXPECT_EQ(light(), kGreen);
    rig.clock.advance(500);
    const std::vector<int> first = barValues();
    EXPECT_NE(first, design) << "the frames reach the bars";
    rig.clock.advance(500);
    EXPECT_NE(barValues(), first) << "and keep coming";

    rig.clearSent();
    int frames = 0;
    QObject::connect(&rig.host, &MidiHost::SysExInput, rta, [&] { ++frames; });
    press("MidiOff");
    const std::vector<int> frozen = barValues();
    EXPECT_EQ(rig.writes(), std::vector<Write>{stream(9, false)});
    EXPECT_FALSE(rig.device().rtaStreamOn());
    EXPECT_EQ(light(), kRed);
    rig.clock.advance(1000);
    ASSERT_GE(frames, 1) << "frames sent before the stream-off arrive after the click";
    EXPECT_EQ(barValues(), frozen) << "after the frames still on the line";
    std::vector<int> late(Form_RTA::kBands, 0);
    late[0] = late[1] = late[2] = 61;
    ASSERT_NE(late, frozen);
    program->inject(rtaFrame(late));
    EXPECT_EQ(barValues(), frozen) << "after a late frame";

    press("MidiON");
    program->inject(rtaFrame(late));
    EXPECT_EQ(barValues(), late) << "ON shows the frames again";
    rig.clock.advance(500);
    EXPECT_NE(barValues(), late) << "and the device's stream";
}

// Frames at the MIDI host's input: one a byte short is no analyser frame; band values beyond
// the bars' range show as full bars, and the read-out works from the bar.
TEST_F(RtaWindowTest, ShortFramesAreIgnoredAndValuesClampedToTheBars) {
    openFromMainWindow();
    click("OptionRange_3");
    press("MidiON");
    const std::vector<int> before = barValues();
    const std::vector<int> bands{0, 61, 62, 127, 30};
    program->inject(rtaFrame(bands, 72));
    EXPECT_EQ(barValues(), before);

    program->inject(rtaFrame(bands));
    std::vector<int> want(Form_RTA::kBands, 0);
    for (int i = 0; i < 5; ++i) want[std::size_t(i)] = std::min(bands[std::size_t(i)], 61);
    EXPECT_EQ(barValues(), want);
    EXPECT_EQ(rta->bandReadout(3), "Band : 4 / 28 Hz / 90.0 dB");
    EXPECT_EQ(rta->bandReadout(60), "Band : 61 / 20000 Hz / 0.0 dB");
}

// Moving the mouse over a bar shows its band, frequency and level (bar value x range / 61).
TEST_F(RtaWindowTest, BandReadoutFollowsTheMouse) {
    auto hover = [this](int band) {
        MeterBars* b = bars();
        const QPointF at = b->barRect(band).center();
        QMouseEvent move(QEvent::MouseMove, at, b->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(b, &move);
    };
    // Before any range is selected the level reads 0.
    rta = new Form_RTA(rig.link);
    rta->show();
    press("MidiON");
    std::array<std::uint8_t, Form_RTA::kBands> tens;
    tens.fill(10);
    rta->setBands(tens.data());
    hover(0);
    EXPECT_EQ(text("labelfreq"), "Band : 1 / 20 Hz / 0.0 dB");
    closeWindow(rta);

    open();  // 30 dB range
    hover(0);
    EXPECT_EQ(text("labelfreq"), "Band : 1 / 20 Hz / 4.9 dB");
    EXPECT_EQ(bars()->toolTip(), "Band : 1 / 20 Hz / 4.9 dB");
    hover(34);
    EXPECT_EQ(text("labelfreq"), "Band : 35 / 1000 Hz / 4.9 dB");
}

// The main buttons stay enabled with "/RTATW"; closing enables them unless another window
// still holds them.
struct MainButtonsCase {
    bool keeps;        // "/RTATW"
    bool editorOpen;   // another window holds the buttons
    bool whileOpen;    // enabled while the analyser is open
    bool afterClose;
};

class RtaMainButtons : public RtaWindowTest,
                       public ::testing::WithParamInterface<MainButtonsCase> {};

TEST_P(RtaMainButtons, ComeBackOnlyWhenNoWindowHoldsThem) {
    const MainButtonsCase& c = GetParam();
    QObject editor;
    rig.view.mainButtonsEnabled = true;
    if (c.editorOpen) rig.view.DisableMainButtons(&editor);
    rig.link.RtaKeepsMainButtons = c.keeps;
    open();
    EXPECT_EQ(rig.view.mainButtonsEnabled, c.whileOpen);
    // The link stops the stream with the window's own off button.
    int offClicks = 0;
    QObject::connect(child<QAbstractButton>("MidiOff"), &QAbstractButton::clicked, [&] { ++offClicks; });
    rig.link.RtaOffButtonHandle.clickOff();
    EXPECT_EQ(offClicks, 1);
    rig.clearSent();
    closeWindow(rta);
    EXPECT_TRUE(rta.isNull());
    EXPECT_EQ(rig.view.mainButtonsEnabled, c.afterClose);
    EXPECT_TRUE(rig.link.RtaOffButtonHandle.isNull());
    // Closing always switches the stream off.
    EXPECT_EQ(rig.writes(), std::vector<Write>{stream(9, false)});
}

INSTANTIATE_TEST_SUITE_P(Cases, RtaMainButtons,
                         ::testing::Values(MainButtonsCase{false, false, false, true},
                                           MainButtonsCase{true, false, true, true},
                                           MainButtonsCase{true, true, false, false}),
                         [](const auto& info) {
                             return std::string(info.param.keeps ? "Keeps" : "Disables") +
                                    (info.param.editorOpen ? "WithEditor" : "Alone");
                         });

}  // namespace
}  // namespace veltrana::test
