// The I/O window on the emulated device.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "editors/dynamics/iowindow.h"
#include "editors/eq/localescope.h"
#include "monitor/meter_common.h"
#include "monitor/rtawindow.h"
#include "platform/ui.h"
#include "support/offbutton.h"
#include "support/rig.h"
#include "support/textsfit.h"

// Texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using namespace veltrana;
using veltrana::test::Rig;

namespace {

// Dump positions the window reads.
constexpr int kMainInputByte = 310, kAuxByte = 311, kRateByte = 313, kGainOffsetByte = 314;
constexpr int kProtocolByte = 315, kNoiseByte = 316, kDitherByte = 317, kDepthByte = 333;
constexpr int kSensByte = 334, kTreshByte = 335, kTrueByte = 11, kChannelModeByte = 359;

// One setting as the window sends it: display switch, page select, parameter.
QStringList setting(int screen, int pageModule, int page, int module, int offset, int value) {
    return {QStringLiteral("127/0=%1").arg(screen),
            QStringLiteral("%1/0=%2").arg(pageModule).arg(page),
            QStringLiteral("%1/%2=%3").arg(module).arg(offset).arg(value)};
}
QString param(int module, int offset, int value) {
    return QStringLiteral("%1/%2=%3").arg(module).arg(offset).arg(value);
}
const QString kRead = QStringLiteral("read");

class IoWindowTest : public ::testing::Test {
  public:
    ~IoWindowTest() override { closeWindow(); }

    // Sets the device's current settings, looks it up and opens the window; nothing is
    // recorded as sent before the window opens.
    void open(const std::function<void(emulator::Bytes&)>& edit = {}) {
        if (edit) {
            emulator::Bytes dump = rig.device().current();
            edit(dump);
            rig.device().setMemory(0, dump);
        }
        ASSERT_NO_FATAL_FAILURE(rig.lookup());
        rig.clearSent();
        openWindow();
    }
    void openWindow() {
        window = new Form_IO(rig.link);
        window->show();
        window->load();
    }
    void closeWindow() {
        if (!window) return;
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Changes the device's current settings behind the window's back.
    void onDevice(int byte, int value) {
        emulator::Bytes dump = rig.device().current();
        dump[std::size_t(byte)] = std::uint8_t(value);
        rig.device().setMemory(0, dump);
    }

    template <class T = QLabel>
    T* child(const QString& name) const {
        T* c = window->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    VbScrollBar* bar(const char* name) const { return child<VbScrollBar>(QLatin1String(name)); }
    QCheckBox* box(const char* name) const { return child<QCheckBox>(QLatin1String(name)); }
    QComboBox* list(const char* name) const { return child<QComboBox>(QLatin1String(name)); }
    QRadioButton* option(const char* name, int i) const {
        return child<QRadioButton>(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
    }
    QString text(const char* name) const { return child(QLatin1String(name))->text(); }
    QString value(int n) const { return child(QStringLiteral("GAINSettings_%1").arg(n))->text(); }
    QString saved(const char* key) const {
        return rig.settings.GetSetting("IO", key, QStringLiteral("<none>"));
    }

    // What reached the device since the last clearSent(): each SettingWrite as
    // "module/offset=value", each settings read as "read".
    QStringList events() const {
        QStringList out;
        for (const QString& sent : rig.sent()) {
            const QStringList f = sent.split(QLatin1Char(' '));
            auto v = [&f](int i) { return f.value(i).toInt(nullptr, 16); };
            if (f.value(6) == QLatin1String("22"))
                out << param(v(7), v(9), v(11));
            else if (f.value(6) == QLatin1String("60"))
                out << kRead;
            else
                out << sent;
        }
        return out;
    }

    Rig rig;
    QPointer<Form_IO> window;
};

// ---- opening ------------------------------------------------------------------------------

TEST_F(IoWindowTest, FirstOpeningWithNoSavedSettings) {
    open();
    // The start state: main input analogue (so the main-input rule reads the device again),
    // stereo link (the hidden list's first choice reads and fills once more, and with it the
    // pink-noise gain goes out a second time). No display switch.
    EXPECT_EQ(events(),
              (QStringList{kRead, kRead, kRead, kRead, param(5, 17, 60), param(5, 17, 60)}));
    for (const Rig::Write& w : rig.writes()) EXPECT_EQ(w.selector, 1);

    EXPECT_FALSE(box("DEQNoSwitch")->isChecked());
    EXPECT_FALSE(box("MOXMinimize")->isChecked());
    EXPECT_TRUE(box("PEQSwitch")->isChecked());
    EXPECT_EQ(bar("PNGain")->value(), 60);
    EXPECT_EQ(value(0), "-60");
    // Only the option whose default differs from its box's design state is stored.
    EXPECT_EQ(saved("PEQMode"), "1");
    for (const char* key : {"DEQSwitching", "MOXMin", "PinkNoise"})
        EXPECT_EQ(saved(key), "<none>") << key;

    // The device's values.
    EXPECT_TRUE(option("Main1", 0)->isChecked());
    EXPECT_EQ(list("ComboSR")->currentText(), "48 khz");
    EXPECT_TRUE(list("ComboSR")->isEnabled());
    EXPECT_TRUE(option("Aux1", 1)->isChecked());
    EXPECT_TRUE(option("Other1", 0)->isChecked());
    EXPECT_EQ(list("ComboDI")->currentText(), "24 Bit");
    EXPECT_TRUE(box("NoiseCheck")->isChecked());
    EXPECT_FALSE(box("truecheck")->isChecked());
    EXPECT_EQ(bar("MAINGain")->value(), 30);
    EXPECT_EQ(value(1), "0");
    EXPECT_EQ(bar("FBDDepth")->value(), 75);
    EXPECT_EQ(value(2), "-30");
    EXPECT_EQ(bar("FBDSens")->value(), 60);
    EXPECT_EQ(value(3), "-6.0");
    EXPECT_EQ(bar("FBDTresh")->value(), 50);
    EXPECT_EQ(value(4), "-10.0");
    EXPECT_EQ(bar("FBDTresh")->toolTip(), "-10.0 dB");
    EXPECT_EQ(text("labelLRS"), "STEREO");
    EXPECT_EQ(child<QPushButton>("ButtonLRS")->text(), ">> TO MONO");
    EXPECT_EQ(text("ChannelMode"), "Stereo Link");
    EXPECT_FALSE(list("ComboLRS")->isVisible());
    // Not in the dump: design values.
    EXPECT_TRUE(box("FBDRunL")->isChecked());
    EXPECT_TRUE(box("FBDRunR")->isChecked());
    EXPECT_EQ(bar("FSBDisplay")->value(), 30);

    EXPECT_TRUE(rig.link.IoSendEnabled);
    EXPECT_FALSE(rig.view.mainButtonsEnabled);
    closeWindow();
    EXPECT_TRUE(rig.view.mainButtonsEnabled);
    EXPECT_TRUE(rig.link.IoSendEnabled);
}

TEST_F(IoWindowTest, OpeningOnADigitalInputReadsOnceAndLeavesTheListDisabled) {
    open([](emulator::Bytes& d) {
        d[kMainInputByte] = 2;
        d[kRateByte] = 5;
    });
    EXPECT_EQ(events(), (QStringList{kRead, kRead, param(5, 17, 60), param(5, 17, 60)}));
    EXPECT_TRUE(option("Main1", 2)->isChecked());
    EXPECT_EQ(list("ComboSR")->currentText(), "XLR Input");
    EXPECT_FALSE(list("ComboSR")->isEnabled());
}

// The labels show their bars' values after a fill also where the fill left a bar as it was.
TEST_F(IoWindowTest, LabelsFollowBarsTheFillDidNotMove) {
    open([](emulator::Bytes& d) {
        d[kGainOffsetByte] = 0;  // the bar's design value
        d[kDepthByte] = 63;
        d[kSensByte] = 30;
        d[kTreshByte] = 30;
    });
    EXPECT_EQ(value(1), "+15");
    EXPECT_EQ(bar("MAINGain")->toolTip(), "+15 dB");
    EXPECT_EQ(value(2), "-18");
    EXPECT_EQ(value(3), "-3.0");
    EXPECT_EQ(value(4), "-0.0");
    EXPECT_EQ(child(QStringLiteral("GAINSettings_4"))->toolTip(), "0 db");
}

TEST_F(IoWindowTest, ValueLabelsUseTheLocalesDecimalMark) {
    {
        const LocaleScope german{QLocale(QLocale::German, QLocale::Germany)};
        open([](emulator::Bytes& d) { d[kGainOffsetByte] = 1; });
    }
    EXPECT_EQ(value(1), "+14,5");
    EXPECT_EQ(value(3), "-6,0");
    EXPECT_EQ(value(4), "-10,0");
    EXPECT_EQ(bar("FBDSens")->toolTip(), "-6,0 dB");
}

// Dump values outside a control's range leave the control as it was and send nothing.
TEST_F(IoWindowTest, DumpValuesOutsideTheControlsRangesAreLeftAlone) {
    open([](emulator::Bytes& d) {
        d[kMainInputByte] = 4;
        d[kAuxByte] = 4;
        d[kRateByte] = 7;
        d[kGainOffsetByte] = 61;
        d[kProtocolByte] = 2;
        d[kNoiseByte] = 2;
        d[kDitherByte] = 4;
        d[kDepthByte] = 106;
        d[kSensByte] = 91;
        d[kTreshByte] = 29;
        d[kTrueByte] = 5;
        d[kChannelModeByte] = 4;
    });
    EXPECT_EQ(events(), (QStringList{kRead, param(5, 17, 60)}));
    for (const char* name : {"Main1", "Aux1"})
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(option(name, i)->isChecked()) << name << i;
    EXPECT_FALSE(option("Other1", 0)->isChecked() || option("Other1", 1)->isChecked());
    for (const char* name : {"ComboSR", "ComboDI", "ComboLRS"})
        EXPECT_EQ(list(name)->currentIndex(), -1) << name;
    EXPECT_FALSE(list("ComboSR")->isEnabled());
    EXPECT_FALSE(box("NoiseCheck")->isChecked());
    EXPECT_FALSE(box("truecheck")->isChecked());
    EXPECT_EQ(bar("MAINGain")->value(), 0);
    EXPECT_EQ(bar("FBDDepth")->value(), 63);
    EXPECT_EQ(bar("FBDSens")->value(), 30);
    EXPECT_EQ(bar("FBDTresh")->value(), 30);
    EXPECT_EQ(text("labelLRS"), "STEREO");
    EXPECT_EQ(child<QPushButton>("ButtonLRS")->text(), ">> MONO");
}

// The user closes the window while one of the opening's reads waits (the reads pump window
// messages, the closed window's deletion among them). The opening stops: nothing more is
// filled or sent, the main buttons come back, and the window is discarded afterwards.
class IoClosedWhileReading : public IoWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(IoClosedWhileReading, StopsTheOpening) {
    // 1: the opening's own read, 2: the main-input rule's, 3: the channel-mode list's, 4: the
    // main-input rule's in the inner fill.
    const int closeAt = GetParam();
    ASSERT_NO_FATAL_FAILURE(rig.lookup());
    rig.clearSent();
    window = new Form_IO(rig.link);
    window->show();
    // Each read first clicks the VU meter's off button: this one closes the window.
    test::OffButton vuOff;
    int reads = 0;
    QObject::connect(&vuOff, &QPushButton::clicked, [&] {
        if (++reads == closeAt) window->close();
    });
    rig.link.VuOffButtonHandle = &vuOff;
    window->load();
    rig.link.VuOffButtonHandle = nullptr;

    EXPECT_EQ(reads, closeAt) << "no read after the close";
    EXPECT_TRUE(rig.writes().empty()) << "not even the pink-noise gain";
    EXPECT_TRUE(rig.view.mainButtonsEnabled);
    EXPECT_TRUE(rig.view.holders.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

INSTANTIATE_TEST_SUITE_P(Reads, IoClosedWhileReading, ::testing::Values(1, 2, 3, 4));

// The same for the reads of the user's actions.
TEST_F(IoWindowTest, ClosedWhileAnActionReadsNothingMoreHappens) {
    struct Case {
        const char* name;
        std::function<void(IoWindowTest&)> act;
    };
    const Case cases[] = {
        {"channel-mode button",
         [](IoWindowTest& t) { t.child<QPushButton>("ButtonLRS")->click(); }},
        {"main input", [](IoWindowTest& t) { t.option("Main1", 0)->click(); }},
        {"reload", [](IoWindowTest& t) { t.child<QPushButton>("ReloadDEQValue")->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open([](emulator::Bytes& d) { d[kMainInputByte] = 1; });
        test::OffButton vuOff;
        QObject::connect(&vuOff, &QPushButton::clicked, [this] { window->close(); });
        rig.link.VuOffButtonHandle = &vuOff;
        rig.clearSent();
        c.act(*this);
        rig.link.VuOffButtonHandle = nullptr;
        const QStringList sent = events();
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.last(), kRead) << "nothing after the read";
        EXPECT_TRUE(rig.view.mainButtonsEnabled);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
    }
}

// ---- writing one setting -------------------------------------------------------------------

struct WriteCase {
    const char* name;
    std::function<void(IoWindowTest&)> act;
    QStringList sent;
    int dumpByte;  // where the device keeps it, or -1
    int stored;
};

class IoWriteTest : public IoWindowTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(IoWriteTest, SwitchesTheDisplayThenWrites) {
    const WriteCase& c = GetParam();
    open();
    rig.clearSent();
    c.act(*this);
    EXPECT_EQ(events(), c.sent);
    if (c.dumpByte >= 0) {
        EXPECT_EQ(rig.device().current()[std::size_t(c.dumpByte)], c.stored);
    }
}

auto clicks(const char* name, int i = -1) {
    return [name, i](IoWindowTest& t) {
        const QString n =
            i < 0 ? QLatin1String(name) : QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i);
        t.window->findChild<QAbstractButton*>(n)->click();
    };
}
auto moves(const char* name, int v) {
    return [name, v](IoWindowTest& t) {
        t.window->findChild<VbScrollBar*>(QLatin1String(name))->setValue(v);
    };
}
auto picks(const char* name, int i) {
    return [name, i](IoWindowTest& t) {
        t.window->findChild<QComboBox*>(QLatin1String(name))->setCurrentIndex(i);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Controls, IoWriteTest,
    ::testing::Values(
        WriteCase{"Aux", clicks("Aux1", 3), setting(5, 5, 2, 5, 2, 3), kAuxByte, 3},
        WriteCase{"Protocol", clicks("Other1", 1), setting(5, 5, 2, 5, 6, 1), kProtocolByte, 1},
        WriteCase{"Dither", picks("ComboDI", 3), setting(5, 5, 2, 5, 8, 3), kDitherByte, 3},
        WriteCase{"SampleRate", picks("ComboSR", 3), setting(5, 5, 1, 5, 4, 3), kRateByte, 3},
        WriteCase{"NoiseShaper", clicks("NoiseCheck"), setting(5, 5, 2, 5, 7, 0), kNoiseByte, 0},
        // The gain offset and the true response are written while UTIL page 1 shows.
        WriteCase{"GainOffset", moves("MAINGain", 31), setting(8, 8, 1, 5, 5, 31), kGainOffsetByte,
                  31},
        WriteCase{"TrueResponse", clicks("truecheck"), setting(8, 8, 1, 0, 1, 1), kTrueByte, 1},
        WriteCase{"Depth", moves("FBDDepth", 105), setting(6, 6, 3, 6, 2, 105), kDepthByte, 105},
        WriteCase{"Sensitivity", moves("FBDSens", 90), setting(6, 6, 3, 6, 3, 90), kSensByte, 90},
        WriteCase{"Threshold", moves("FBDTresh", 85), setting(6, 6, 3, 6, 4, 85), kTreshByte, 85},
        WriteCase{"RunLeft", clicks("FBDRunL"), setting(6, 6, 3, 6, 5, 0), -1, 0},
        WriteCase{"RunRight", clicks("FBDRunR"), setting(6, 6, 3, 6, 6, 0), -1, 0},
        WriteCase{"Contrast", moves("FSBDisplay", 45), setting(8, 8, 1, 8, 1, 45), -1, 0},
        WriteCase{"PinkNoise", moves("PNGain", 20), setting(5, 5, 1, 5, 17, 20), -1, 0}),
    [](const auto& info) { return info.param.name; });

struct LabelCase {
    const char* bar;
    int value;
    int label;
    const char* text;
};

class IoBarLabel : public IoWindowTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(IoBarLabel, ShowsTheTableTextAndTheUnitInTheTooltip) {
    const LabelCase& c = GetParam();
    open();
    bar(c.bar)->setValue(c.value);
    EXPECT_EQ(value(c.label), c.text);
    EXPECT_EQ(bar(c.bar)->toolTip(), QString::fromLatin1(c.text) + " dB");
}

INSTANTIATE_TEST_SUITE_P(
    Values, IoBarLabel,
    ::testing::Values(LabelCase{"MAINGain", 0, 1, "+15"}, LabelCase{"MAINGain", 31, 1, "-0.5"},
                      LabelCase{"MAINGain", 60, 1, "-15"}, LabelCase{"FBDTresh", 30, 4, "-0.0"},
                      LabelCase{"FBDTresh", 61, 4, "-16.0"}, LabelCase{"FBDTresh", 85, 4, "-40.0"},
                      LabelCase{"FBDDepth", 63, 2, "-18"}, LabelCase{"FBDSens", 90, 3, "-9.0"}),
    [](const auto& info) {
        return std::string(info.param.bar) + "_" + std::to_string(info.param.value);
    });

TEST_F(IoWindowTest, DraggingABarShowsItsValueAndWritesOnRelease) {
    open();
    rig.clearSent();
    bar("FBDDepth")->dragTo(80);
    EXPECT_EQ(value(2), "-35");
    EXPECT_EQ(bar("FBDDepth")->toolTip(), "-35 dB");
    bar("FSBDisplay")->dragTo(12);
    EXPECT_EQ(bar("FSBDisplay")->toolTip(), "12");
    EXPECT_TRUE(events().isEmpty());
    bar("FBDDepth")->finishDrag();
    EXPECT_EQ(events(), setting(6, 6, 3, 6, 2, 80));
}

TEST_F(IoWindowTest, WriterIgnoresUnknownNumbersValuesAByteCannotCarryAndTheOffFlag) {
    open();
    rig.clearSent();
    for (int id : {0, 13, 18, -1}) window->writeIoSetting(IoSettingId(id), 1);
    window->writeIoSetting(IoSettingId::AuxSource, 128);
    window->writeIoSetting(IoSettingId::AuxSource, -1);
    rig.link.IoSendEnabled = false;
    window->writeIoSetting(IoSettingId::AuxSource, 1);
    bar("MAINGain")->setValue(10);
    EXPECT_TRUE(events().isEmpty());
    EXPECT_EQ(value(1), "+10") << "the label follows with the flag off";
}

// ---- main input and clock ------------------------------------------------------------------

struct MainInputCase {
    const char* name;
    int deviceInput, deviceRate;  // at opening
    int rateLater;                // the rate the device reports after the choice, or -1
    int choice;
    QStringList sent;
    const char* listShows;
    bool listEnabled;
};

class IoMainInput : public IoWindowTest, public ::testing::WithParamInterface<MainInputCase> {};

TEST_P(IoMainInput, ClockAndInputReachTheDeviceInTheirOrder) {
    const MainInputCase& c = GetParam();
    open([&c](emulator::Bytes& d) {
        d[kMainInputByte] = std::uint8_t(c.deviceInput);
        d[kRateByte] = std::uint8_t(c.deviceRate);
    });
    if (c.rateLater >= 0) onDevice(kRateByte, c.rateLater);
    rig.clearSent();
    option("Main1", c.choice)->click();
    EXPECT_EQ(events(), c.sent);
    EXPECT_EQ(list("ComboSR")->currentText(), c.listShows);
    EXPECT_EQ(list("ComboSR")->isEnabled(), c.listEnabled);
    EXPECT_EQ(rig.device().current()[kMainInputByte], c.choice);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, IoMainInput,
    ::testing::Values(
        MainInputCase{"XlrFrom48k", 0, 1, -1, 2,
                      setting(5, 5, 1, 5, 4, 5) + setting(5, 5, 1, 5, 1, 2), "XLR Input", false},
        MainInputCase{"ToslinkFrom48k", 0, 1, -1, 3,
                      setting(5, 5, 1, 5, 4, 6) + setting(5, 5, 1, 5, 1, 3), "OPT Input", false},
        // The list already shows the XLR clock: only the input goes out.
        MainInputCase{"XlrOnXlrClock", 3, 5, -1, 2, setting(5, 5, 1, 5, 1, 2), "XLR Input", false},
        MainInputCase{"Pinknoise", 0, 1, -1, 1, setting(5, 5, 1, 5, 1, 1), "48 khz", false},
        // Back to the analogue input: input first, then the rate the device reports, written
        // back only when it differs from what the list showed.
        MainInputCase{"AnalogueSameRate", 1, 1, -1, 0,
                      setting(5, 5, 1, 5, 1, 0) + QStringList{kRead}, "48 khz", true},
        MainInputCase{"AnalogueNewRate", 1, 1, 3, 0,
                      setting(5, 5, 1, 5, 1, 0) + QStringList{kRead} + setting(5, 5, 1, 5, 4, 3),
                      "96 khz", true}),
    [](const auto& info) { return info.param.name; });

// ---- channel mode --------------------------------------------------------------------------

struct ChannelModeCase {
    const char* name;
    int before;
    int reported;  // byte 359 the device reports after the switch, or -1: what it makes of it
    int sent;
    const char* label;
    const char* button;
    const char* channelMode;
    int selector;  // of the writes that follow
};

class IoChannelMode : public IoWindowTest, public ::testing::WithParamInterface<ChannelModeCase> {};

TEST_P(IoChannelMode, SendsTheSwitchAloneAndShowsWhatTheDeviceReports) {
    const ChannelModeCase& c = GetParam();
    open([&c](emulator::Bytes& d) { d[kChannelModeByte] = std::uint8_t(c.before); });
    // The device's answer can be forced: its dump read first stops the streams, which clicks
    // this stand-in for the VU meter's off button.
    test::OffButton tamper;
    if (c.reported >= 0)
        QObject::connect(&tamper, &QPushButton::clicked,
                         [this, &c] { onDevice(kChannelModeByte, c.reported); });
    rig.link.VuOffButtonHandle = &tamper;
    rig.clearSent();
    child<QPushButton>("ButtonLRS")->click();
    rig.link.VuOffButtonHandle = nullptr;

    EXPECT_EQ(events(), (QStringList{param(11, 1, c.sent), kRead}));
    EXPECT_EQ(rig.writes().front().selector, c.before);
    EXPECT_EQ(text("labelLRS"), c.label);
    EXPECT_EQ(child<QPushButton>("ButtonLRS")->text(), c.button);
    EXPECT_EQ(text("ChannelMode"), c.channelMode);

    rig.clearSent();
    option("Aux1", 0)->click();
    ASSERT_FALSE(rig.writes().empty());
    for (const Rig::Write& w : rig.writes()) EXPECT_EQ(w.selector, c.selector);
}

INSTANTIATE_TEST_SUITE_P(Modes, IoChannelMode,
                         ::testing::Values(ChannelModeCase{"StereoToMono", 1, -1, 2, "MONO",
                                                           ">> TO STEREO", "Dual Mono", 0},
                                           ChannelModeCase{"MonoToStereo", 0, -1, 0, "STEREO",
                                                           ">> TO MONO", "Stereo Link", 1},
                                           ChannelModeCase{"DeviceReportsTwo", 1, 2, 2, "STEREO",
                                                           ">> TO MONO", "Stereo Link", 2}),
                         [](const auto& info) { return info.param.name; });

// ---- reload and reopening ------------------------------------------------------------------

TEST_F(IoWindowTest, ReloadRefillsFromTheDeviceButNotTheRunBoxesOrContrast) {
    open([](emulator::Bytes& d) { d[kMainInputByte] = 1; });
    box("FBDRunL")->click();
    bar("FSBDisplay")->setValue(50);
    onDevice(kDepthByte, 100);
    rig.clearSent();
    child<QPushButton>("ReloadDEQValue")->click();
    // One read, no write but the pink-noise gain, once: the channel mode did not change.
    EXPECT_EQ(events(), (QStringList{kRead, param(5, 17, 60)}));
    EXPECT_EQ(bar("FBDDepth")->value(), 100);
    EXPECT_EQ(value(2), "-55");
    EXPECT_FALSE(box("FBDRunL")->isChecked());
    EXPECT_EQ(bar("FSBDisplay")->value(), 50);
    EXPECT_TRUE(rig.link.IoSendEnabled);

    closeWindow();
    rig.clearSent();
    openWindow();
    EXPECT_TRUE(box("FBDRunL")->isChecked()) << "a new window shows its design state";
    EXPECT_EQ(bar("FSBDisplay")->value(), 30);
}

TEST_F(IoWindowTest, ReloadAfterTheDeviceChangedChannelModeFillsTwice) {
    open();
    onDevice(kChannelModeByte, 0);
    rig.clearSent();
    child<QPushButton>("ReloadDEQValue")->click();
    EXPECT_EQ(events(),
              (QStringList{kRead, kRead, kRead, kRead, param(5, 17, 60), param(5, 17, 60)}));
    EXPECT_EQ(text("labelLRS"), "MONO");
    EXPECT_EQ(text("ChannelMode"), "Dual Mono");
    for (const Rig::Write& w : rig.writes()) EXPECT_EQ(w.selector, 0);
}

// ---- program options -----------------------------------------------------------------------

struct OptionBoxCase {
    const char* box;
    const char* key;
};

class IoOptionBox : public IoWindowTest, public ::testing::WithParamInterface<OptionBoxCase> {};

TEST_P(IoOptionBox, IsSavedAtOnceAndSendsNothing) {
    const OptionBoxCase& c = GetParam();
    open();
    rig.clearSent();
    QCheckBox* b = box(c.box);
    const bool was = b->isChecked();
    b->click();
    EXPECT_EQ(saved(c.key), was ? "0" : "1");
    b->click();
    EXPECT_EQ(saved(c.key), was ? "1" : "0");
    EXPECT_TRUE(events().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Boxes, IoOptionBox,
                         ::testing::Values(OptionBoxCase{"DEQNoSwitch", "DEQSwitching"},
                                           OptionBoxCase{"MOXMinimize", "MOXMin"},
                                           OptionBoxCase{"PEQSwitch", "PEQMode"}),
                         [](const auto& info) { return info.param.key; });

// Saved values fill the options; values the window never writes show (and become) defaults.
struct SavedCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> saved;
    bool noSwitch, moxMin, peq;
    int pinkNoise;
    std::vector<std::pair<const char*, const char*>> afterwards;
};

class IoSavedOptions : public IoWindowTest, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(IoSavedOptions, FillTheOptionsWithinTheirRanges) {
    const SavedCase& c = GetParam();
    for (const auto& [key, value] : c.saved) rig.settings.SaveSetting("IO", key, value);
    open();
    EXPECT_EQ(box("DEQNoSwitch")->isChecked(), c.noSwitch);
    EXPECT_EQ(box("MOXMinimize")->isChecked(), c.moxMin);
    EXPECT_EQ(box("PEQSwitch")->isChecked(), c.peq);
    EXPECT_EQ(bar("PNGain")->value(), c.pinkNoise);
    EXPECT_EQ(value(0), QStringLiteral("-%1").arg(c.pinkNoise));
    EXPECT_EQ(rig.writes().back(), (Rig::Write{5, 1, 17, c.pinkNoise}));
    for (const auto& [key, value] : c.afterwards) EXPECT_EQ(saved(key), value) << key;
}

INSTANTIATE_TEST_SUITE_P(
    Stored, IoSavedOptions,
    ::testing::Values(
        SavedCase{"AllSet",
                  {{"DEQSwitching", "1"}, {"MOXMin", "1"}, {"PEQMode", "0"}, {"PinkNoise", "0"}},
                  true,
                  true,
                  false,
                  0,
                  {{"DEQSwitching", "1"}, {"MOXMin", "1"}, {"PEQMode", "0"}, {"PinkNoise", "0"}}},
        // The display switches would be dropped for "2", MIDI-OX not minimized and the block
        // write chosen: the window shows the defaults, and the store follows, so that every
        // reader agrees with what the user sees.
        SavedCase{
            "Foreign",
            {{"DEQSwitching", "2"}, {"MOXMin", "yes"}, {"PEQMode", "-3"}, {"PinkNoise", "99"}},
            false,
            false,
            true,
            60,
            {{"DEQSwitching", "0"}, {"MOXMin", "0"}, {"PEQMode", "1"}, {"PinkNoise", "60"}}}),
    [](const auto& info) { return info.param.name; });

TEST_F(IoWindowTest, PinkNoiseIsSavedSentAndSentAgainByTheNextOpening) {
    open();
    rig.clearSent();
    bar("PNGain")->dragTo(10);
    EXPECT_EQ(value(0), "-10");
    EXPECT_EQ(saved("PinkNoise"), "<none>") << "a drag saves nothing";
    EXPECT_TRUE(events().isEmpty());
    bar("PNGain")->dragTo(20);
    bar("PNGain")->finishDrag();
    EXPECT_EQ(value(0), "-20");
    EXPECT_EQ(saved("PinkNoise"), "20");
    EXPECT_EQ(events(), setting(5, 5, 1, 5, 17, 20));
    EXPECT_EQ(bar("PNGain")->toolTip(), "This value is not stored in the DEQ. Take care!");

    closeWindow();
    rig.clearSent();
    openWindow();
    EXPECT_EQ(bar("PNGain")->value(), 20);
    EXPECT_EQ(value(0), "-20");
    // The send flag is still on from the first window: the new one's building sends nothing.
    EXPECT_EQ(events(),
              (QStringList{kRead, kRead, kRead, kRead, param(5, 17, 20), param(5, 17, 20)}));
}

// "Prevent Screenswitching" drops every window's display switch (module 127) from the next
// message on; the switches sent as module 128 still go out.
TEST_F(IoWindowTest, PreventScreenswitchingDropsEveryDisplaySwitch) {
    open();
    box("DEQNoSwitch")->click();
    EXPECT_EQ(saved("DEQSwitching"), "1");
    rig.clearSent();

    option("Aux1", 2)->click();
    EXPECT_EQ(events(), (QStringList{param(5, 0, 2), param(5, 2, 2)}));

    rig.clearSent();
    for (int module = 0; module <= 12; ++module) rig.link.screenSwitch(module);
    EXPECT_TRUE(events().isEmpty());

    // Another window: the analyser's option sends its page and parameter only.
    auto* rta = new Form_RTA(rig.link);
    rta->show();
    rta->load();
    rig.clearSent();
    rta->findChild<QAbstractButton*>(QStringLiteral("OptionPeak_4"))->click();
    EXPECT_EQ(events(), (QStringList{param(9, 0, 2), param(9, 10, 4)}));
    rta->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    rig.clearSent();
    showMeterPage(rig.link, 1, 0);
    EXPECT_EQ(events(), (QStringList{param(127, 0, 12), param(12, 0, 1), param(12, 1, 0)}));

    // Cleared again: the switches come back.
    box("DEQNoSwitch")->click();
    EXPECT_EQ(saved("DEQSwitching"), "0");
    rig.clearSent();
    option("Aux1", 0)->click();
    EXPECT_EQ(events(), setting(5, 5, 2, 5, 2, 0));
}

// Every text fits its control, in both channel modes.
TEST_F(IoWindowTest, TextsFit) {
    open();
    test::expectTextsFit(window);
    closeWindow();
    open([](emulator::Bytes& d) {
        d[kChannelModeByte] = 0;
        d[kMainInputByte] = 3;
        d[kRateByte] = 6;
    });
    test::expectTextsFit(window);
}

}  // namespace
