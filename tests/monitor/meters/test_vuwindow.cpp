// The VU meter and the meter-pages windows on the in-process emulated device, and the off
// buttons that a settings read clicks.

#include "meters_support.h"

#include "monitor/meter_bars.h"
#include "monitor/screenloader.h"
#include "platform/ui.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <memory>

namespace veltrana::test {
namespace {

class VuWindowTest : public MeterWindowTest {
protected:
    void TearDown() override {
        closeWindow(vu);
        closeWindow(rta);
        program.reset();
    }
    void open() { vu = openWindow<Form_VU>(rig); }
    // Opens the VU meter from the main window, where the streams come in.
    void openFromMainWindow() {
        program = std::make_unique<MainWindowOnRig>(rig);
        vu = program->open<Form_VU>("VUButton");
        rig.clearSent();
    }
    template <class T = QWidget>
    T* child(const QString& name) const { return named<T>(vu, name); }
    int bar(int i) const { return child<MeterBars>(QStringLiteral("PegelL_%1").arg(i))->value(0); }
    QLabel* level(int i) const { return child<QLabel>(QStringLiteral("LabelPegel_%1").arg(i)); }
    QColor colour(QLabel* l) const { return l->palette().color(QPalette::Window); }
    // The user's click on "Turn VU-Meter ON" (Command1) or "OFF" (Command2).
    void press(const char* name) { clickCentre(child<QAbstractButton>(QLatin1String(name))); }
    // Both labels, "left/right".
    QString shown() const { return level(0)->text() + QLatin1Char('/') + level(1)->text(); }
    // The VU page with its source: always switched to, whatever "DEQSwitching" says.
    std::vector<Write> vuPage(int source) const {
        return {screen(12), page(12, 3), param(12, 1, source)};
    }

    QPointer<Form_VU> vu;
    QPointer<Form_RTA> rta;
    std::unique_ptr<MainWindowOnRig> program;
};

// A level frame at the MIDI host's input: the labels show the level itself and take their
// colour from it; the bars stop at 255.
struct LevelCase {
    int level;
    QColor colour;
    int bar;
};

class VuLevels : public VuWindowTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(VuLevels, LabelColourAndBar) {
    const LevelCase& c = GetParam();
    openFromMainWindow();
    press("Command1");
    program->inject(levelFrame(c.level, 7));
    EXPECT_EQ(level(0)->text(), QString::number(c.level));
    EXPECT_EQ(colour(level(0)), c.colour);
    EXPECT_EQ(bar(0), c.bar);
    EXPECT_EQ(level(1)->text(), "7");
    EXPECT_EQ(colour(level(1)), kWhite);
}

INSTANTIATE_TEST_SUITE_P(Cases, VuLevels,
                         ::testing::Values(LevelCase{231, kRed, 231}, LevelCase{230, kYellow, 230},
                                           LevelCase{221, kYellow, 221},
                                           LevelCase{220, kWhite, 220}, LevelCase{0, kWhite, 0},
                                           LevelCase{16383, kRed, 255}),
                         [](const auto& info) { return std::to_string(info.param.level); });

TEST(VuLevelColour, EmptyCaptionCountsAsZero) { EXPECT_EQ(Form_VU::levelColour(""), kWhite); }

// Opening switches the stream off, applies "Always on Top" and sends the saved source; saved
// values outside their lists give the defaults (on top, "Input").
struct VuOpeningCase {
    const char* onTop;  // nullptr: not saved
    const char* source;
    bool topmost;
    int sourceIndex;
};

class VuOpening : public VuWindowTest, public ::testing::WithParamInterface<VuOpeningCase> {};

TEST_P(VuOpening, RestoresAndSends) {
    const VuOpeningCase& c = GetParam();
    if (c.onTop) rig.settings.SaveSetting("VU", "OnTop", c.onTop);
    if (c.source) rig.settings.SaveSetting("VU", "Meter", c.source);
    switchingOff();  // the VU page is sent all the same
    open();
    std::vector<Write> want{stream(12, false)};
    for (const Write& w : vuPage(c.sourceIndex)) want.push_back(w);
    EXPECT_EQ(rig.writes(), want);
    EXPECT_EQ(child<QCheckBox>("CheckOT")->isChecked(), c.topmost);
    EXPECT_EQ(vu->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.topmost);
    EXPECT_TRUE(child<QRadioButton>(QStringLiteral("Option3_%1").arg(c.sourceIndex))->isChecked());
    EXPECT_EQ(saved("VU", "Meter"), QString::number(c.sourceIndex));
    // The link stops the stream with the window's own off button.
    int offClicks = 0;
    QObject::connect(child<QAbstractButton>("Command2"), &QAbstractButton::clicked, [&] { ++offClicks; });
    rig.link.VuOffButtonHandle.clickOff();
    EXPECT_EQ(offClicks, 1);
    // The lights keep their design red, the labels their design look.
    EXPECT_EQ(colour(child<QLabel>("Label1")), kRed);
    EXPECT_TRUE(level(0)->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, VuOpening,
                         ::testing::Values(VuOpeningCase{nullptr, nullptr, true, 0},
                                           VuOpeningCase{"0", "2", false, 2},
                                           VuOpeningCase{"5", "3", true, 0},
                                           VuOpeningCase{"x", "-1", true, 0}),
                         [](const auto& info) {
                             return caseName(QStringLiteral("OnTop_%1_Meter_%2")
                                                 .arg(info.param.onTop ? info.param.onTop : "none",
                                                      info.param.source ? info.param.source : "none"));
                         });

// "ON" sends the VU page and the saved source before the stream; the device's level frames,
// taken in at the MIDI host's input, then fill bars and labels. "OFF" stops the stream
// first, then empties the display, which stays empty until "ON" whatever frames still come:
// those the device sent during the stream-off message's pause arrive after the clearing.
TEST_F(VuWindowTest, StreamFillsTheMeterFromOnToOff) {
    openFromMainWindow();
    clickIndicator(child<QRadioButton>("Option3_1"));
    rig.clearSent();

    press("Command1");
    std::vector<Write> want = vuPage(1);
    want.push_back(stream(12, true));
    EXPECT_EQ(rig.writes(), want);
    EXPECT_TRUE(rig.device().levelStreamOn());
    for (const char* light : {"Label1", "Label2"}) EXPECT_EQ(colour(child<QLabel>(light)), kGreen);
    auto expectLevelsShown = [this] {
        for (int i = 0; i < 2; ++i) {
            bool number = false;
            const int value = level(i)->text().toInt(&number);
            ASSERT_TRUE(number) << "the frames reach the labels: \""
                                << level(i)->text().toStdString() << '"';
            EXPECT_EQ(bar(i), std::min(value, 255));
        }
    };
    QStringList seen;
    for (int step = 0; step < 2; ++step) {
        rig.clock.advance(500);
        expectLevelsShown();
        seen << shown();
    }
    EXPECT_NE(seen[0], seen[1]) << "and keep coming";

    rig.clearSent();
    int frames = 0;
    QObject::connect(&rig.host, &MidiHost::SysExInput, vu, [&] { ++frames; });
    press("Command2");
    EXPECT_EQ(rig.writes(), std::vector<Write>{stream(12, false)});
    EXPECT_FALSE(rig.device().levelStreamOn());
    auto expectEmpty = [this](const char* when) {
        for (const char* light : {"Label1", "Label2"})
            EXPECT_EQ(colour(child<QLabel>(light)), kRed) << when;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(bar(i), 0) << when;
            EXPECT_EQ(level(i)->text().toStdString(), "") << when;
            EXPECT_EQ(colour(level(i)), kWhite) << when;
        }
    };
    expectEmpty("at the click");
    rig.clock.advance(1000);
    ASSERT_GE(frames, 1) << "frames sent before the stream-off arrive after the click";
    expectEmpty("after the frames still on the line");
    program->inject(levelFrame(240, 240));
    expectEmpty("after a late frame");

    press("Command1");
    rig.clock.advance(500);
    expectLevelsShown();
    program->inject(levelFrame(240, 12));
    EXPECT_EQ(shown(), "240/12");
    EXPECT_EQ(bar(0), 240);
    EXPECT_EQ(colour(level(0)), kRed);
}

// Other windows stop a running level stream with the meter's off button before they talk to
// the device; the frames still on the line reach the meter during their waits and leave it
// empty all the same.
struct StopperCase {
    const char* what;
    std::function<void(MainWindowOnRig&)> stop;
    friend void PrintTo(const StopperCase& c, std::ostream* os) { *os << c.what; }
};

class VuStoppedByOthers : public VuWindowTest, public ::testing::WithParamInterface<StopperCase> {};

TEST_P(VuStoppedByOthers, LeavesTheMeterEmpty) {
    openFromMainWindow();
    press("Command1");
    rig.clock.advance(500);
    ASSERT_FALSE(level(0)->text().isEmpty()) << "the level stream runs";

    GetParam().stop(*program);
    rig.clock.advance(1000);
    EXPECT_FALSE(rig.device().levelStreamOn());
    EXPECT_EQ(colour(child<QLabel>("Label1")), kRed);
    EXPECT_EQ(shown().toStdString(), "/");
    EXPECT_EQ(bar(0), 0);
    EXPECT_EQ(bar(1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VuStoppedByOthers,
    ::testing::Values(StopperCase{"ReadScreen",
                                  [](MainWindowOnRig& program) {
                                      const QPointer<Form_SCREEN> loader =
                                          program.open<Form_SCREEN>("ScreenButton");
                                      clickCentre(named<QAbstractButton>(loader, "ButtonGet"));
                                      closeWindow(loader);
                                  }},
                      StopperCase{"ReloadDEQValues",
                                  [](MainWindowOnRig& program) {
                                      program.press("ReloadDEQValue");
                                  }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(VuWindowTest, ClosingSwitchesTheStreamOffAndForgetsTheButton) {
    open();
    rig.clearSent();
    closeWindow(vu);
    EXPECT_TRUE(vu.isNull());
    EXPECT_EQ(rig.writes(), std::vector<Write>{stream(12, false)});
    EXPECT_TRUE(rig.link.VuOffButtonHandle.isNull());
}

// A settings read while both streams run clicks both off buttons before its request: each
// window sends its stream-off message and turns its light red.
TEST_F(VuWindowTest, SettingsReadStopsRunningStreamsFirst) {
    openFromMainWindow();
    rta = program->open<Form_RTA>("RTAButton");
    ASSERT_FALSE(rta.isNull());
    press("Command1");
    rta->findChild<QAbstractButton*>("MidiON")->click();
    rig.clock.advance(500);
    ASSERT_FALSE(level(0)->text().isEmpty()) << "the level stream runs";
    auto* bands = rta->findChild<MeterBars*>("RTABar");
    bool moved = false;
    for (int i = 0; i < Form_RTA::kBands; ++i) moved |= bands->value(i) != 10;
    ASSERT_TRUE(moved) << "the analyser stream runs";
    rig.clearSent();

    ASSERT_TRUE(rig.link.GetSettingsFromDEQ());
    ASSERT_GE(rig.sent().size(), 3);
    EXPECT_EQ(rig.writes().at(0), stream(12, false));
    EXPECT_EQ(rig.writes().at(1), stream(9, false));
    EXPECT_EQ(rig.sent().at(2).section(' ', 6, 6), "60");  // then the dump request
    EXPECT_FALSE(rig.device().levelStreamOn());
    EXPECT_FALSE(rig.device().rtaStreamOn());
    EXPECT_EQ(colour(child<QLabel>("Label1")), kRed);
    EXPECT_EQ(rta->findChild<QLabel*>("ChannelMode")->palette().color(QPalette::Window), kRed);
    EXPECT_TRUE(level(0)->text().isEmpty());
}

// Frames at the MIDI host's input from another unit than the device, with both streams on:
// another model of the device's maker (model byte other than 12) or another maker. They move
// no meter and no bar; the device's own frames do.
TEST_F(VuWindowTest, OnlyTheDevicesFramesMoveTheMeters) {
    openFromMainWindow();
    rta = program->open<Form_RTA>("RTAButton");
    ASSERT_FALSE(rta.isNull());
    press("Command1");
    clickCentre(named<QAbstractButton>(rta, "MidiON"));
    auto* bands = named<MeterBars>(rta, "RTABar");
    auto barValues = [bands] {
        std::vector<int> v;
        for (int i = 0; i < Form_RTA::kBands; ++i) v.push_back(bands->value(i));
        return v;
    };
    const Bytes level = levelFrame(240, 12);
    std::vector<int> loud(Form_RTA::kBands, 61);
    const Bytes analyser = rtaFrame(loud);

    const struct {
        const char* what;
        std::function<void(Bytes&)> change;
    } others[] = {
        {"model 13", [](Bytes& b) { b[5] = 0x13; }},
        {"model 00", [](Bytes& b) { b[5] = 0x00; }},
        {"model 7F", [](Bytes& b) { b[5] = 0x7F; }},
        {"another maker", [](Bytes& b) { b[1] = 0x41, b[2] = 0x10, b[3] = 0x42; }},
    };
    const QString shownBefore = shown();
    const std::vector<int> barsBefore = barValues();
    ASSERT_NE(shownBefore, "240/12");
    ASSERT_NE(barsBefore, loud);
    for (const auto& other : others) {
        Bytes l = level, a = analyser;
        other.change(l);
        other.change(a);
        program->inject(l);
        program->inject(a);
        EXPECT_EQ(shown(), shownBefore) << other.what;
        EXPECT_EQ(barValues(), barsBefore) << other.what;
    }

    program->inject(level);
    program->inject(analyser);
    EXPECT_EQ(shown(), "240/12");
    EXPECT_EQ(bar(0), 240);
    EXPECT_EQ(barValues(), loud);
}

// The meter-pages window: the display switched to METER, then pages 1, 2 and 3 each with its
// saved option (outside 0..2: the first); the main buttons are held while it is open.
struct PagesCase {
    bool noSwitching;
    const char* saved[3];
    int options[3];
};

class MeterPages : public MeterWindowTest, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(MeterPages, OpeningSendsEveryPageWithItsOption) {
    const PagesCase& c = GetParam();
    if (c.noSwitching) switchingOff();
    for (int i = 0; i < 3; ++i)
        if (c.saved[i]) rig.settings.SaveSetting("Meter", QStringLiteral("Meter%1").arg(i + 1), c.saved[i]);
    rig.setChannelModeCode("00");
    rig.view.mainButtonsEnabled = true;
    QPointer<Form_Meter> w = openWindow<Form_Meter>(rig);

    std::vector<Write> want;
    if (!c.noSwitching) want.push_back(screen(12));
    for (int p = 1; p <= 3; ++p) {
        want.push_back(screen(12));  // always sent
        want.push_back(page(12, p));
        want.push_back(param(12, p == 2 ? 2 : 1, c.options[p - 1]));
    }
    EXPECT_EQ(rig.writes(), want);
    for (int p = 1; p <= 3; ++p) {
        const QString option = QStringLiteral("Option%1_%2").arg(p).arg(c.options[p - 1]);
        EXPECT_TRUE(w->findChild<QRadioButton*>(option)->isChecked()) << option.toStdString();
        EXPECT_EQ(saved("Meter", QStringLiteral("Meter%1").arg(p).toLatin1()),
                  QString::number(c.options[p - 1]));
    }
    EXPECT_EQ(w->findChild<QLabel*>("ChannelMode")->text(), "Dual Mono");
    EXPECT_FALSE(rig.view.mainButtonsEnabled);

    // A page button shows its page with the saved option.
    rig.clearSent();
    w->findChild<QAbstractButton*>("Show2Button")->click();
    EXPECT_EQ(rig.writes(), (std::vector<Write>{screen(12), page(12, 2), param(12, 2, c.options[1])}));

    closeWindow(w);
    EXPECT_TRUE(rig.view.mainButtonsEnabled);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeterPages,
                         ::testing::Values(PagesCase{false, {nullptr, nullptr, nullptr}, {0, 0, 0}},
                                           PagesCase{true, {nullptr, nullptr, nullptr}, {0, 0, 0}},
                                           PagesCase{false, {"2", "1", "9"}, {2, 1, 0}}),
                         [](const auto& info) {
                             return std::string(info.param.noSwitching ? "NoSwitching" : "Switching") +
                                    (info.param.saved[0] ? "Saved" : "Empty");
                         });

}  // namespace
}  // namespace veltrana::test
