// The main window on the in-process device: start, lookup, settings read, the main buttons
// and the close rule.

#include "appfixture.h"

#include "editors/dynamics/iowindow.h"
#include "platform/ui.h"
#include "support/mouse.h"
#include "support/textsfit.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>

namespace veltrana::test {
namespace {

using Fault = emulator::Device::Fault;

// The buttons that a successful lookup turns on and that stay off before it or after a failed one.
// mainButtonsNot checks each of them by object name. LookDLP and TestButton are not in this list,
// because the opening test expects both to be enabled while these are off.
const char* const kMainButtons[] = {
    "GEQButton",   "PEQButton",  "DEQButton",    "WIDTHButton", "IOButton",     "DYNButton",
    "DelayButton", "BPButton",   "MEMButton",    "RTAButton",   "MeterButton",  "ScreenButton",
    "REWButton",   "VUButton",   "QuickButton",  "BYTEButton",  "ReloadDEQValue",
    "ShowSysxButton"};

// Compared whole with the shown message, so it must match the program's text character for
// character. Both a missing port list at start and a refused input capture after lookup show it.
const QString kPortError =
    QStringLiteral("Can't open MIDI Ports, they could be in use by antother application.");
// The one box shown when the settings read has failed at every attempt, just before ProgramEnded
// is thrown.
const QString kSettingsError =
    QStringLiteral("Error while reading settings. Check MIDI-OX Settings and start again.");

// Lists the main buttons whose state is not `enabled`.
QStringList mainButtonsNot(const Form1& form, bool enabled) {
    // Returns an empty list when every button's state matches, so the tests can compare with
    // QStringList() and print the wrong names.
    QStringList wrong;
    for (const char* name : kMainButtons) {
        auto* b = form.findChild<QAbstractButton*>(QLatin1String(name));
        // A name whose button is not found counts as wrong too, so a renamed button fails the
        // check instead of being skipped.
        if (!b || b->isEnabled() != enabled) wrong << QLatin1String(name);
    }
    return wrong;
}

// Converts the window's pixel height to twips at 15 twips per pixel, the unit the expected heights
// are written in. For example, 416 pixels gives 6240, the normal view's height.
int heightTw(const QWidget& w) { return w.height() * 15; }

// ---- opening --------------------------------------------------------------------------------

struct ViewCase {
    // Whether open() builds the developer view.
    bool developer;
    // The expected window height in twips, compared after conversion by twips().
    int heightTw;
    // Whether the showMidi and showSysex boxes start ticked.
    bool boxesTicked;
    // Whether BYTEButton and TestButton are visible.
    bool developerButtons;
};

// Runs the opening checks once for each view in the instantiation below.
class OpeningTest : public MainWindowTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(OpeningTest, ShowsTheViewTheHostAndItsPorts) {
    const ViewCase c = GetParam();
    open(c.developer);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Veltrana V1.00"));
    EXPECT_EQ(form->width(), twips(12540));
    EXPECT_EQ(form->height(), twips(c.heightTw));
    EXPECT_EQ(form->monitor()->isVisible(), c.developer);
    EXPECT_EQ(child<QCheckBox>("showMidi")->isChecked(), c.boxesTicked);
    EXPECT_EQ(child<QCheckBox>("showSysex")->isChecked(), c.boxesTicked);
    EXPECT_EQ(button("BYTEButton")->isVisible(), c.developerButtons);
    EXPECT_EQ(button("TestButton")->isVisible(), c.developerButtons);
    EXPECT_TRUE(button("ScreenButton")->isVisible());

    // Before a lookup every main button is off, while LookDLP and TestButton stay on, so the user
    // can still look up the device or test.
    EXPECT_EQ(mainButtonsNot(*form, false), QStringList());
    EXPECT_TRUE(button("LookDLP")->isEnabled());
    EXPECT_TRUE(button("TestButton")->isEnabled());
    EXPECT_TRUE(child<QLabel>("ChannelMode")->isHidden());
    EXPECT_EQ(text("DLQIdent"), QStringLiteral("First LookUp DEQ2496"));

    // The window reports the host through its labels: its transport version, the instance count,
    // the attachment status and the one emulated port in each list.
    EXPECT_EQ(text("VersionText"), rig.host.TransportVersion());
    EXPECT_EQ(text("numInstances"), QStringLiteral("1"));
    EXPECT_EQ(text("Status"), QStringLiteral("Attached to Instance 1"));
    EXPECT_EQ(child<QListWidget>("ListOpenMidiIn")->item(0)->text(),
              QLatin1String(EmulatedMidiHost::kPortName));
    EXPECT_EQ(child<QListWidget>("ListOpenMidiOut")->count(), 1);
    EXPECT_EQ(text("SysxText"), QStringLiteral("F0 00 20 32 7F 12 01 F7"));
}

// The normal view is 6240 twips tall, with both boxes clear and the developer buttons hidden. The
// developer view is 8730 twips tall, with both boxes ticked and those buttons shown.
INSTANTIATE_TEST_SUITE_P(Views, OpeningTest,
                         ::testing::Values(ViewCase{false, 6240, false, false},
                                           ViewCase{true, 8730, true, true}));

TEST_F(MainWindowTest, ShowSysExOpensAndClosesTheMonitorArea) {
    open();
    rig.lookup();
    // ShowSysxButton is one of the main buttons, so they are turned on before it is clicked.
    form->EnableMainButtons();
    QAbstractButton* toggle = button("ShowSysxButton");
    toggle->click();
    // The monitor area adds 2820 twips to the normal view's 6240.
    EXPECT_EQ(heightTw(*form), 9060);
    EXPECT_EQ(toggle->text(), QStringLiteral("Hide SysEx"));
    EXPECT_TRUE(form->monitor()->isVisible());
    // Showing the area through the toggle leaves the showSysex box unticked.
    EXPECT_FALSE(child<QCheckBox>("showSysex")->isChecked());
    toggle->click();
    EXPECT_EQ(heightTw(*form), 6240);
    EXPECT_EQ(toggle->text(), QStringLiteral("Show SysEx"));
    EXPECT_FALSE(form->monitor()->isVisible());
}

// ---- lookup ---------------------------------------------------------------------------------

struct ModeCase {
    // Byte 359 of memory 0 is the channel-mode code. The case writes it before open(), so the
    // lookup's settings read shows the matching caption: 1 gives Stereo Link and 0 gives Dual
    // Mono.
    std::uint8_t byte359;
    const char* caption;
};

class LookupModeTest : public MainWindowTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(LookupModeTest, ShowsIdentityIdModeAndEnablesTheMainButtons) {
    emulator::Bytes dump = rig.device().current();
    dump[359] = GetParam().byte359;
    rig.device().setMemory(0, dump);
    open();
    button("LookDLP")->click();

    EXPECT_EQ(text("DLQIdent"), QLatin1String(emulator::Device::kIdentity));
    EXPECT_EQ(text("TextDeviceID"), QStringLiteral("ID: 5"));
    EXPECT_EQ(rig.link.DeviceId, 5);
    EXPECT_FALSE(child<QLabel>("ChannelMode")->isHidden());
    EXPECT_EQ(text("ChannelMode"), QLatin1String(GetParam().caption));
    EXPECT_EQ(mainButtonsNot(*form, true), QStringList());
    EXPECT_TRUE(form->mainButtonsEnabled());
    // After a successful lookup, LookDLP goes off.
    EXPECT_FALSE(button("LookDLP")->isEnabled());
    // "1" means the settings read succeeded at its first attempt.
    EXPECT_EQ(text("LabelRetry"), QStringLiteral("1"));
    // After the lookup, input from the host is on.
    EXPECT_EQ(rig.host.InputEvents(), 1);
    EXPECT_EQ(rig.host.CaptureInput(), 1);
    // The identify wait leaves its one line in the log.
    EXPECT_TRUE(log().startsWith(QStringLiteral("IDENT:F0 00 20 32 05 12 ")));
    EXPECT_EQ(log().count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(rig.dialogs.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(ChannelModes, LookupModeTest,
                         ::testing::Values(ModeCase{1, "Stereo Link"}, ModeCase{0, "Dual Mono"}));

TEST_F(MainWindowTest, FailedLookupLeavesTheButtonsAndCanBeRepeated) {
    open();
    rig.device().faultNextReply(Fault::Drop);
    button("LookDLP")->click();
    // A dropped identify reply leaves the device unfound.
    EXPECT_EQ(text("DLQIdent"), QStringLiteral("No DEQ2496 found."));
    EXPECT_TRUE(button("LookDLP")->isEnabled());
    EXPECT_EQ(mainButtonsNot(*form, false), QStringList());
    EXPECT_EQ(text("TextDeviceID"), QStringLiteral("ID:"));
    EXPECT_TRUE(child<QLabel>("ChannelMode")->isHidden());
    EXPECT_EQ(rig.host.InputEvents(), 0);
    // With no device found, DeviceId stays 99 and host input stays off.
    EXPECT_EQ(rig.link.DeviceId, 99);
    EXPECT_TRUE(rig.dialogs.messages.empty());

    // The failed lookup can be repeated: the second click finds the device and turns the main
    // buttons on.
    button("LookDLP")->click();
    EXPECT_EQ(text("DLQIdent"), QLatin1String(emulator::Device::kIdentity));
    EXPECT_TRUE(form->mainButtonsEnabled());
}

TEST_F(MainWindowTest, ALookupClickedWhileTheLookupWaitsChangesNothing) {
    open();
    // Clicks again once, while the settings read waits for the dump.
    const QString identity = QLatin1String(emulator::Device::kIdentity);
    Clock::TimerId timer = 0;
    // The timer runs every 10 ms of the virtual clock. It acts once, when the identity is already
    // shown and the link waits, which is during the settings read that follows the identify reply.
    timer = rig.clock.startTimer(10, [&] {
        if (!rig.link.waiting() || text("DLQIdent") != identity) return;
        rig.clock.stopTimer(timer);
        // The main buttons are back, but none that reads while this read waits.
        EXPECT_FALSE(button("LookDLP")->isEnabled());
        EXPECT_FALSE(button("ReloadDEQValue")->isEnabled());
        EXPECT_TRUE(button("ScreenButton")->isEnabled());
        clickCentre(button("LookDLP"));
    });
    button("LookDLP")->click();
    // The identify request went out only once, so the second click sent nothing.
    EXPECT_EQ(rig.sent().count(QStringLiteral("F0 00 20 32 7F 12 01 F7")), 1);
    EXPECT_EQ(text("DLQIdent"), identity);
    EXPECT_TRUE(rig.link.DeviceFound);
    EXPECT_TRUE(form->mainButtonsEnabled());
    // Stops the timer in case it never reached its condition.
    rig.clock.stopTimer(timer);
}

struct ReplyCase {
    // The fault applied to the identify reply.
    Fault fault;
    // How many bytes the fault cuts or adds.
    int amount;
    // Whether the lookup should find the device.
    bool found;
};

class IdentifyLengthTest : public MainWindowTest,
                           public ::testing::WithParamInterface<ReplyCase> {};

// Only a 22-byte identify reply names the device.
TEST_P(IdentifyLengthTest, AcceptsExactlyTwentyTwoBytes) {
    open();
    rig.device().faultNextReply(GetParam().fault, GetParam().amount);
    button("LookDLP")->click();
    EXPECT_EQ(rig.link.DeviceFound, GetParam().found);
    EXPECT_EQ(text("DLQIdent"), GetParam().found ? QLatin1String(emulator::Device::kIdentity)
                                                 : QLatin1String("No DEQ2496 found."));
    EXPECT_EQ(form->mainButtonsEnabled(), GetParam().found);
}

// The cases are an intact reply, a reply one byte short and a reply one byte long. Only the intact
// one is accepted.
INSTANTIATE_TEST_SUITE_P(Lengths, IdentifyLengthTest,
                         ::testing::Values(ReplyCase{Fault::None, 0, true},
                                           ReplyCase{Fault::Cut, 1, false},
                                           ReplyCase{Fault::Lengthen, 1, false}));

// A main window whose device drops the first `drops` settings dumps.
class DroppingForm : public Form1 {
public:
    // throwProgramEnded is the end-of-program action, so a settings read that fails at every
    // attempt throws ProgramEnded here instead of ending the process.
    DroppingForm(Rig& rig, int drops) : Form1(rig.link, throwProgramEnded), rig_(rig), drops_(drops) {}
    // The window sets the retry label at each attempt, with the attempt number as its text. The
    // override hooks into that to plan a dropped reply for attempts 1 to drops_. With drops_ 6,
    // all six attempts fail; with 5, the sixth succeeds.
    void setLabelRetry(const QString& text) override {
        Form1::setLabelRetry(text);
        const int attempt = text.toInt();
        // The attempt's dump request is the next request: the attempts after the first ask
        // for the same dump again with nothing between.
        if (attempt >= 1 && attempt <= drops_)
            rig_.device().planFault(rig_.device().requestsReceived() + 1, Fault::Drop);
    }

private:
    Rig& rig_;
    int drops_;
};

// Six dropped dumps exhaust the attempts: the label reaches 6 and a single critical box precedes
// the throw.
TEST_F(MainWindowTest, SixFailedSettingsReadsEndTheProgram) {
    open(std::make_unique<DroppingForm>(rig, 6));
    EXPECT_THROW(form->lookup(), ProgramEnded);
    ASSERT_EQ(rig.dialogs.messages.size(), 1u);
    EXPECT_EQ(rig.dialogs.messages[0].text, kSettingsError);
    EXPECT_EQ(rig.dialogs.messages[0].icon, MsgIcon::Critical);
    EXPECT_EQ(rig.dialogs.messages[0].title, kProgramTitle);
    EXPECT_EQ(text("LabelRetry"), QStringLiteral("6"));
}

TEST_F(MainWindowTest, ASettingsReadThatSucceedsAtTheSixthAttemptGoesOn) {
    open(std::make_unique<DroppingForm>(rig, 5));
    EXPECT_NO_THROW(form->lookup());
    EXPECT_TRUE(rig.dialogs.messages.empty());
    EXPECT_EQ(text("LabelRetry"), QStringLiteral("6"));
    EXPECT_EQ(text("ChannelMode"), QStringLiteral("Stereo Link"));
    EXPECT_FALSE(button("LookDLP")->isEnabled());
}

TEST_F(MainWindowTest, ReloadReadsTheSettingsAgain) {
    open();
    button("LookDLP")->click();
    emulator::Bytes dump = rig.device().current();
    // Changes the channel-mode code after the lookup, so only a fresh read can show Dual Mono.
    dump[359] = 0;
    rig.device().setMemory(0, dump);
    button("ReloadDEQValue")->click();
    EXPECT_EQ(rig.link.ChannelModeCode, QStringLiteral("00"));
    EXPECT_EQ(text("ChannelMode"), QStringLiteral("Dual Mono"));
}

// On a slow device the user closes the I/O window while the read after ">> TO MONO" still
// waits: the close shows the mode known then, and the read, when it ends, shows its own.
TEST_F(MainWindowTest, ChannelModeFollowsAReadThatEndsAfterTheIoWindowClosed) {
    open();
    button("LookDLP")->click();
    clickCentre(button("IOButton"));
    const QPointer<Form_IO> io = form->findChild<Form_IO*>();
    ASSERT_FALSE(io.isNull());
    ASSERT_EQ(text("ChannelMode"), QStringLiteral("Stereo Link"));

    rig.device().setReplyDelay(150);  // within the read's 200 ms, but late
    rig.clearSent();
    QString shownAtClose;
    Clock::TimerId user = 0;
    // Polls what was sent, and closes the I/O window once the mode change has sent its dump
    // request. At that moment the delayed reply is still pending.
    user = rig.clock.startTimer(10, [&] {
        const QStringList& sent = rig.sent();
        const bool requested = std::any_of(sent.begin(), sent.end(), [](const QString& m) {
            // The seventh space-separated field of a sent message is its function byte.
            return m.section(QLatin1Char(' '), 6, 6) == QLatin1String("60");  // dump request
        });
        if (!requested) return;
        rig.clock.stopTimer(user);
        io->close();
        shownAtClose = text("ChannelMode");
    });
    clickCentre(io->findChild<QPushButton*>(QStringLiteral("ButtonLRS")));  // ">> TO MONO"
    // Stops the timer in case the dump request never appeared.
    rig.clock.stopTimer(user);

    EXPECT_EQ(shownAtClose, QStringLiteral("Stereo Link")) << "closed before the read ended";
    EXPECT_EQ(rig.link.ChannelModeCode, QStringLiteral("00"));
    EXPECT_EQ(text("ChannelMode"), QStringLiteral("Dual Mono"));
    EXPECT_TRUE(form->mainButtonsEnabled());
}

// ---- the host's failures ------------------------------------------------------------------

// An in-process host with chosen port lists that can refuse to capture input.
class PickyHost : public EmulatedMidiHost {
public:
    using EmulatedMidiHost::EmulatedMidiHost;
    QStringList inputPorts() const override { return inPorts; }
    QStringList outputPorts() const override { return outPorts; }
    void setCaptureInput(int on) override {
        // Only turning capture on is refused; turning it off always reaches the base host.
        if (on && refuseCapture) throw MidiHostError("ports taken");
        MidiHost::setCaptureInput(on);
    }
    // The port lists the host reports. An empty list stands for no ports of that direction.
    QStringList inPorts{QStringLiteral("in")}, outPorts{QStringLiteral("out")};
    bool refuseCapture = false;
};

// Scripted dialogs that note, for each box, which windows of the program were shown then.
class WatchingDialogs : public ScriptedDialogs {
  public:
    using ScriptedDialogs::message;
    MsgResult message(const MessageRequest& request) override {
        // Records the object names of the visible top-level widgets before giving the scripted
        // answer. So windowsShown[i] belongs to messages[i].
        QStringList shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) shown << w->objectName();
        windowsShown.push_back(shown);
        return ScriptedDialogs::message(request);
    }
    std::vector<QStringList> windowsShown;  // per box in `messages`
};

// Members are built in declaration order, so the clock exists before the host, the temporary dir
// before the settings file, and the link before the form that uses it.
struct PickyRig {
    VirtualClock clock;
    PickyHost host{clock, 3};
    QTemporaryDir dir;
    SavedSettings settings{dir.filePath(QStringLiteral("settings.ini"))};
    WatchingDialogs dialogs;
    DeviceLink link{host, clock, settings, dialogs};
    Form1 form{link, throwProgramEnded};
};

struct PortCase {
    QStringList in, out;
};

// Builds its own PickyRig rather than using MainWindowTest, so that start() can be called on a
// window that was never shown.
class PortErrorTest : public ::testing::TestWithParam<PortCase> {};

// The message stands alone: the program ends before its main window was ever shown.
TEST_P(PortErrorTest, AMissingPortListEndsTheProgramWithHelpBeforeTheWindowShows) {
    PickyRig r;
    r.host.inPorts = GetParam().in;
    r.host.outPorts = GetParam().out;
    // A missing list of either direction makes start() throw.
    EXPECT_THROW(r.form.start(), ProgramEnded);
    ASSERT_EQ(r.dialogs.messages.size(), 1u);
    const MessageRequest& m = r.dialogs.messages[0];
    EXPECT_EQ(m.text, kPortError);
    EXPECT_EQ(m.title, QStringLiteral("Veltrana Startup"));
    EXPECT_EQ(m.icon, MsgIcon::Critical);
    EXPECT_EQ(m.buttons, MsgButtons::OkHelp);
    EXPECT_EQ(m.helpTopic, 1010);
    // No window was visible when the box appeared.
    EXPECT_EQ(r.dialogs.windowsShown[0], QStringList());
    EXPECT_FALSE(r.form.isVisible());
}

// The cases are no input ports, no output ports, and neither.
INSTANTIATE_TEST_SUITE_P(
    Ports, PortErrorTest,
    ::testing::Values(PortCase{{}, {QStringLiteral("out")}}, PortCase{{QStringLiteral("in")}, {}},
                      PortCase{{}, {}}));

TEST(MainWindowHost, RefusedInputCaptureAfterLookupEndsTheProgram) {
    PickyRig r;
    r.host.refuseCapture = true;
    // start() succeeds with both port lists present; the refusal comes only when the lookup turns
    // capture on.
    r.form.start();
    EXPECT_THROW(r.form.lookup(), ProgramEnded);
    ASSERT_EQ(r.dialogs.messages.size(), 1u);
    const MessageRequest& m = r.dialogs.messages[0];
    EXPECT_EQ(m.text, kPortError);
    EXPECT_EQ(m.title, kProgramTitle);
    EXPECT_EQ(m.icon, MsgIcon::Critical);
    // Unlike the start failure, this box offers Ok alone, without help.
    EXPECT_EQ(m.buttons, MsgButtons::Ok);
    // Capture stays off after the refusal.
    EXPECT_EQ(r.host.CaptureInput(), 0);
}

// ---- main buttons and closing ---------------------------------------------------------------

TEST_F(MainWindowTest, MainButtonsComeBackOnlyWhenNoWindowHoldsThem) {
    open();
    button("LookDLP")->click();
    // Each QObject stands for a window holding the main buttons. The buttons come back only once
    // every holder has released them.
    QObject first, second;
    form->DisableMainButtons(&first);
    form->DisableMainButtons(&second);
    EXPECT_EQ(mainButtonsNot(*form, false), QStringList());

    form->EnableMainButtons(&first);
    EXPECT_FALSE(form->mainButtonsEnabled());
    // Changed while the buttons are still held. The last release refreshes the ChannelMode label
    // from the link's code, which is why Dual Mono shows.
    rig.setChannelModeCode(QStringLiteral("00"));
    form->EnableMainButtons(&second);
    EXPECT_EQ(mainButtonsNot(*form, true), QStringList());
    EXPECT_EQ(text("ChannelMode"), QStringLiteral("Dual Mono"));
}

TEST_F(MainWindowTest, AWindowGoneWithoutGivingTheButtonsBackHoldsNothing) {
    open();
    QObject stays;
    {
        // Destroyed without calling EnableMainButtons. Its hold is dropped with it, so releasing
        // stays alone turns the buttons back on.
        QObject gone;
        form->DisableMainButtons(&gone);
    }
    form->DisableMainButtons(&stays);
    form->EnableMainButtons(&stays);
    EXPECT_TRUE(form->mainButtonsEnabled());
}

TEST_F(MainWindowTest, CloseIsRefusedWhileAnotherWindowIsOpen) {
    open();
    button("LookDLP")->click();
    auto* other = new QWidget(nullptr, Qt::Window);
    // Deleted by its close, so it no longer counts as an open window when the main window tries
    // again.
    other->setAttribute(Qt::WA_DeleteOnClose);
    other->show();
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    // While the close is refused, input from the host stays on. The accepted close turns both
    // input counters to 0.
    EXPECT_EQ(rig.host.InputEvents(), 1);

    other->close();
    EXPECT_TRUE(form->close());
    EXPECT_EQ(rig.host.InputEvents(), 0);
    EXPECT_EQ(rig.host.CaptureInput(), 0);
}

// The open windows of a class (given without its namespace).
QList<QWidget*> windowsOf(const char* className) {
    // Compares only the part of the class name after the last "::", so a namespaced class matches
    // its plain name.
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const QString name = QLatin1String(w->metaObject()->className());
        if (w->isVisible() && name.section(QStringLiteral("::"), -1) == QLatin1String(className))
            found << w;
    }
    return found;
}

// Each window button opens its window; while it is open the main window will not close.
TEST_F(MainWindowTest, WindowButtonsOpenTheirWindows) {
    struct Case {
        const char* button;
        const char* window;
        // False for the screen loader, the VU meter and the test window. These open beside the
        // others and leave the main buttons on.
        bool holdsMainButtons;
    };
    const Case cases[] = {
        {"GEQButton", "Form_GEQR", true},     {"MEMButton", "Form_MEM", true},
        {"RTAButton", "Form_RTA", true},      {"MeterButton", "Form_Meter", true},
        {"ScreenButton", "Form_SCREEN", false}, {"VUButton", "Form_VU", false},
        {"QuickButton", "Form_QUICK", true},  {"BYTEButton", "Form_Byte", true},
        {"TestButton", "Form_TEST", false},   {"PEQButton", "Form_PEQ", true},
        {"DelayButton", "Form_DELAY", true},  {"BPButton", "Form_Bypass", true},
        {"REWButton", "Form_REW", true},      {"DEQButton", "Form_DEQ", true},
        {"WIDTHButton", "Form_WIDTH", true},  {"DYNButton", "Form_DYN2", true},
        {"IOButton", "Form_IO", true},
    };
    open(true);  // the developer view shows every button
    button("LookDLP")->click();
    for (const Case& c : cases) {
        button(c.button)->click();
        const QList<QWidget*> opened = windowsOf(c.window);
        ASSERT_EQ(opened.size(), 1) << c.button;
        EXPECT_EQ(form->mainButtonsEnabled(), !c.holdsMainButtons) << c.button;
        // A window that holds the main buttons leaves its own button off, so the second click is
        // tried only where the button is still enabled.
        if (button(c.button)->isEnabled()) {
            button(c.button)->click();  // brings the open window to the front
            EXPECT_EQ(windowsOf(c.window), opened) << c.button;
        }
        EXPECT_FALSE(form->close()) << c.button;
        opened[0]->close();
        EXPECT_TRUE(form->mainButtonsEnabled()) << c.button;
        EXPECT_TRUE(form->close()) << c.button;
        // An accepted close hides the main window, so it is shown again before the next case.
        form->show();
    }
}

// Every window the main window's buttons open, and the main window itself, found by clicking
// each of its buttons: every control inside its frame and clear of the controls beside it.
TEST_F(MainWindowTest, EveryWindowsControlsStandClearInTheirFrames) {
    open(true);  // the developer view shows every button
    clickCentre(button("LookDLP"));
    expectControlsClear(form.get());
    // Lists every visible top-level widget. A window counts as opened by a button when it is
    // visible after the click and was not before it.
    auto shown = [] {
        QList<QWidget*> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) windows << w;
        return windows;
    };
    int opened = 0;
    for (QPushButton* b : form->findChildren<QPushButton*>()) {
        // Hidden or disabled buttons are skipped, which is why the lookup comes first and the
        // developer view is used.
        if (!b->isVisible() || !b->isEnabled()) continue;
        const QList<QWidget*> before = shown();
        clickCentre(b);
        for (QWidget* w : shown()) {
            if (before.contains(w)) continue;
            SCOPED_TRACE(w->objectName().toStdString() + " (from " + b->objectName().toStdString() + ")");
            ++opened;
            expectControlsClear(w);
            w->close();
        }
    }
    // The bound counts windows, not buttons. It fails if most buttons stop opening anything.
    EXPECT_GE(opened, 15) << "the buttons opened too few windows";
}

// Every text fits its control, in both views, with the device looked up.
TEST_F(MainWindowTest, TextsFit) {
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "developer view" : "normal view");
        open(developer);
        button("LookDLP")->click();
        expectTextsFit(form.get());
        // Destroys the window, so the next view starts from a freshly built one.
        form.reset();
    }
}

}  // namespace
}  // namespace veltrana::test
