/*
 * Builds the program's main window: a lookup button that finds the device, one button per editor
 * or monitor window built from a single table, the MIDI port lists, a channel-mode label and a
 * SysEx monitor. Form1 is the link's view: the link writes retries, IDs and log text into it, and
 * each incoming SysEx is logged and decoded, with level and analyser frames passed to the VU or
 * RTA window last registered as target. The main buttons stay disabled until a lookup finds the
 * device, and other windows can hold them disabled as well. Buttons whose windows read the device
 * also wait while the link waits for a reply. start() loads the port lists and then shows the
 * window, and every end goes through endProgram.
 */
#include "app/mainwindow.h"

#include "app/streamdecode.h"
#include "app/sysexmonitor.h"
#include "link/hostselect.h"
#include "link/midihost.h"
#include "link/readrefusal.h"
#include "editors/eq/geqwindow.h"
#include "editors/eq/deqwindow.h"
#include "editors/eq/peqwindow.h"
#include "editors/eq/rewwindow.h"
#include "editors/dynamics/bypasswindow.h"
#include "editors/dynamics/delaywindow.h"
#include "editors/dynamics/dynwindow.h"
#include "editors/dynamics/iowindow.h"
#include "editors/dynamics/widthwindow.h"
#include "monitor/meterwindow.h"
#include "monitor/rtawindow.h"
#include "monitor/screenloader.h"
#include "monitor/testwindow.h"
#include "monitor/vuwindow.h"
#include "presets/byteidentwindow.h"
#include "presets/memorywindow.h"
#include "presets/quickwindow.h"
#include "platform/dialogs.h"
#include "platform/ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

namespace veltrana {

namespace {

// Shown by portError. When a port list is empty at start it comes with a Help button for
// kPortHelpTopic.
const QString kPortError =
    QStringLiteral("Can't open MIDI Ports, they could be in use by antother application.");
const QString kStartupTitle = QStringLiteral("Veltrana Startup");
constexpr int kPortHelpTopic = 1010;
// Put into the monitor's send field by load(), ready to send as the first request.
const QString kIdentifyRequest = QStringLiteral("F0 00 20 32 7F 12 01 F7");
const QString kMidiSystemStopped =
    QStringLiteral("The MIDI system (%1) has stopped. Veltrana ends now.");
// Positions and sizes here are in the units placeTw and fixWindowSizeTw take.
constexpr int kButtonWidthTw = 1335;
constexpr int kButtonHeightTw = 375;

// One fixed caption. heading switches it to the bold 13.5 pt font; the others keep the window's
// font.
struct StaticLabel {
    const char* name;
    const char* text;
    int left, top, width, height;
    bool heading;  // bold, 13.5 pt
};

constexpr StaticLabel kLabels[] = {
    {"LabelMidiIn", "Input MIDI-Device:", 2880, 1800, 2775, 240, false},
    {"LabelMidiOut", "Output MIDI-Device:", 6720, 1800, 3015, 240, false},
    {"LabelModules", "DEQ-Modules :", 240, 2640, 2775, 375, true},
    {"LabelTools", "Tools :", 240, 4200, 2775, 375, true},
};

// Tops of the two sunken lines drawn across the full window width.
constexpr int kLinesTw[] = {5280, 6000};

}  // namespace

// One button that opens a window.
struct Form1::WindowButton {
    const char* name;
    const char* caption;
    int left, top, width;
    bool mainButton;     // switched by Disable/EnableMainButtons
    bool developerOnly;  // hidden in normal view
    bool readsDevice;    // its window reads the device as it opens
    // Called with the form and the entry's index in the table. openWindow stores the new window at
    // that index, so buttonClicked can find it again.
    std::function<void(Form1&, std::size_t entry)> open;
};

// Built once on first call. The constructor creates buttons in this order, so windowButtons_[i]
// and openWindows_[i] both belong to table[i], and load() depends on that to hide the
// developer-only ones. Reordering the entries moves all three together.
const std::vector<Form1::WindowButton>& Form1::windowButtons() {
    constexpr int w = kButtonWidthTw;
    static const std::vector<WindowButton> table = {
        {"GEQButton", "GEQ", 240, 3120, w, true, false, true, &Form1::openLoaded<Form_GEQR>},
        {"PEQButton", "PEQ", 1680, 3120, w, true, false, true, &Form1::openLoaded<Form_PEQ>},
        {"DEQButton", "DEQ", 3120, 3120, w, true, false, true, &Form1::openLoaded<Form_DEQ>},
        {"WIDTHButton", "WIDTH", 4560, 3120, w, true, false, true, &Form1::openLoaded<Form_WIDTH>},
        {"IOButton", "FBD/IO/Settings", 6000, 3120, 1455, true, false, true,
         &Form1::openLoaded<Form_IO>},
        {"DYNButton", "DYN", 7560, 3120, w, true, false, true, &Form1::openLoaded<Form_DYN2>},
        {"DelayButton", "DELAY", 9000, 3120, w, true, false, true, &Form1::openLoaded<Form_DELAY>},
        {"BPButton", "BYPASS", 10440, 3120, w, true, false, true, &Form1::openLoaded<Form_Bypass>},
        {"MEMButton", "MEMORY", 240, 3600, w, true, false, true, &Form1::openLoaded<Form_MEM>},
        {"RTAButton", "RTA", 1680, 3600, w, true, false, false,
         [](Form1& f, std::size_t i) {
             // Registered as band target before load(), so analyser frames that arrive once it
             // loads reach it. A second RTA window replaces the first as target.
             auto* rta = f.openWindow<Form_RTA>(i);
             f.setBandTarget(rta, [rta](const std::uint8_t* bands) { rta->setBands(bands); });
             rta->load();
         }},
        {"MeterButton", "METER", 3120, 3600, w, true, false, false, &Form1::openLoaded<Form_Meter>},
        {"ScreenButton", "Screen Loader", 240, 4680, w, true, false, false,
         [](Form1& f, std::size_t i) { f.openWindow<Form_SCREEN>(i); }},
        {"REWButton", "REW-Import", 1680, 4680, w, true, false, true, &Form1::openLoaded<Form_REW>},
        {"VUButton", "VU-Meter", 3120, 4680, w, true, false, false,
         [](Form1& f, std::size_t i) {
             // Same order as the RTA: levels go to this window from the moment it loads.
             auto* vu = f.openWindow<Form_VU>(i);
             f.setLevelTarget(vu, [vu](int left, int right) { vu->setLevels(left, right); });
             vu->load();
         }},
        {"QuickButton", "Quick Change", 4560, 4680, w, true, false, false,
         &Form1::openLoaded<Form_QUICK>},
        {"TestButton", "Test Varnel", 9000, 4680, w, false, true, false,
         &Form1::openLoaded<Form_TEST>},
        {"BYTEButton", "Byte Identifier", 10440, 4680, w, true, true, true,
         &Form1::openLoaded<Form_Byte>},
    };
    return table;
}

// Widgets are created before monitor_ exists. setHeightTw checks monitor_ for that reason, because
// it is already called here before the monitor is built.
Form1::Form1(DeviceLink& link, ProgramEnd programEnd, QWidget* parent)
    : QWidget(parent, Qt::Window), link_(link), programEnd_(std::move(programEnd)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Veltrana V1.00"));
    setFont(sansFont(8.25));
    setHeightTw(kFullHeightTw);

    makeBanner(this, 240, 0);
    labelRetry_ = new QLabel(QStringLiteral("0"), this);
    labelRetry_->setObjectName(QStringLiteral("LabelRetry"));
    labelRetry_->setFont(sansFont(5));
    placeTw(labelRetry_, 0, 0, 240, 165);

    lookDLP_ = new QPushButton(QStringLiteral("Lookup DEQ2496"), this);
    lookDLP_->setObjectName(QStringLiteral("LookDLP"));
    placeTw(lookDLP_, 2880, 1320, 2775, kButtonHeightTw);
    connect(lookDLP_, &QPushButton::clicked, this, &Form1::lookup);

    // Read-only boxes on the lookup row. They take no focus, so keys never land in them.
    auto readOnly = [this](const char* name, const char* text, int left, int width) {
        auto* box = new QLineEdit(QLatin1String(text), this);
        box->setObjectName(QLatin1String(name));
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        placeTw(box, left, 1320, width, 285);
        return box;
    };
    dlqIdent_ = readOnly("DLQIdent", "First LookUp DEQ2496", 6720, 2175);
    textDeviceID_ = readOnly("TextDeviceID", "ID:", 9000, 735);

    for (const StaticLabel& l : kLabels) {
        auto* label = new QLabel(QLatin1String(l.text), this);
        label->setObjectName(QLatin1String(l.name));
        if (l.heading) label->setFont(sansFont(13.5, true));
        placeTw(label, l.left, l.top, l.width, l.height);
    }
    listOpenMidiIn_ = new QListWidget(this);
    listOpenMidiIn_->setObjectName(QStringLiteral("ListOpenMidiIn"));
    placeTw(listOpenMidiIn_, 2880, 2040, 2775, 450);
    listOpenMidiOut_ = new QListWidget(this);
    listOpenMidiOut_->setObjectName(QStringLiteral("ListOpenMidiOut"));
    placeTw(listOpenMidiOut_, 6720, 2040, 3015, 450);

    // openWindows_ gets one slot per table entry, all null until a window is opened.
    const auto& table = windowButtons();
    openWindows_.resize(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const WindowButton& b = table[i];
        auto* button = new QPushButton(QLatin1String(b.caption), this);
        button->setObjectName(QLatin1String(b.name));
        placeTw(button, b.left, b.top, b.width, kButtonHeightTw);
        connect(button, &QPushButton::clicked, this, [this, i] { buttonClicked(i); });
        windowButtons_.push_back(button);
        if (b.mainButton) mainButtons_.push_back(button);
        // readButtons_ is the subset updateButtons disables while the link waits. It holds only
        // main buttons whose windows read the device as they open.
        if (b.mainButton && b.readsDevice) readButtons_.push_back(button);
    }

    for (int top : kLinesTw) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        placeTw(line, 0, top, kWidthTw, 30);
    }
    channelMode_ = new QLabel(this);
    channelMode_->setObjectName(QStringLiteral("ChannelMode"));
    channelMode_->setFont(sansFont(13.5, true));
    placeTw(channelMode_, 240, 5400, 2175, kButtonHeightTw);
    channelMode_->hide();

    showSysxButton_ = new QPushButton(QStringLiteral("Show SysEx"), this);
    showSysxButton_->setObjectName(QStringLiteral("ShowSysxButton"));
    placeTw(showSysxButton_, 9000, 5400, kButtonWidthTw, kButtonHeightTw);
    connect(showSysxButton_, &QPushButton::clicked, this, &Form1::toggleMonitor);
    reloadDEQValue_ = new QPushButton(QStringLiteral("Reload DEQ Values"), this);
    reloadDEQValue_->setObjectName(QStringLiteral("ReloadDEQValue"));
    // Wide enough for its caption inside the button's frame.
    placeTw(reloadDEQValue_, 10440, 5400, 1605, kButtonHeightTw);
    connect(reloadDEQValue_, &QPushButton::clicked, this, &Form1::reload);
    // Reload and Show SysEx also count as main buttons. Reload also reads the device, so it waits
    // with the others.
    mainButtons_.push_back(reloadDEQValue_);
    mainButtons_.push_back(showSysxButton_);
    readButtons_.push_back(reloadDEQValue_);
    // Everything starts disabled, and only a successful lookup enables it.
    setMainButtonsEnabled(false);
    // Lookup, reload and the windows that read as they open wait while a request of another
    // window waits for its reply.
    followWaiting(link_, this, [this](bool) { updateButtons(); });

    monitor_ = new SysExMonitor(link_, this);
    placeTw(monitor_, 0, SysExMonitor::kTopTw, kWidthTw, kMonitorShownTw - SysExMonitor::kTopTw);

    // Centres the window on the primary screen. Without a screen it keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The link reports into this window from here on. The destructor detaches it again, so the
    // link never writes to a deleted view.
    link_.setView(this);
    // A window that holds the main buttons hands the channel mode over when it gives them
    // back; a read that ends after that (one the window started before it was closed) shows
    // its mode here at once.
    connect(&link_, &DeviceLink::settingsRead, this, [this] {
        if (mainButtonsEnabled_) UpdateChannelModeLabel();
    });
    // Input and a stopped MIDI system arrive as host signals, handled on the window loop.
    connect(&link_.host(), &MidiHost::SysExInput, this, &Form1::SysExInput);
    connect(&link_.host(), &MidiHost::MidiInput, this, &Form1::MidiInput);
    connect(&link_.host(), &MidiHost::systemStopped, this, &Form1::midiSystemStopped);
}

Form1::~Form1() { link_.setView(nullptr); }

// In normal view the window is cut to hide the monitor and its logging is switched off, and
// developer-only buttons are hidden. An empty input or output list ends the program through
// portError.
void Form1::load() {
    MOXCheck();
    if (link_.NormalView) {
        setHeightTw(kMonitorHiddenTw);
        monitor_->setLogging(false, false);
    }
    for (std::size_t i = 0; i < windowButtons_.size(); ++i)
        windowButtons_[i]->setVisible(!link_.NormalView || !windowButtons()[i].developerOnly);

    MidiHost& host = link_.host();
    monitor_->setTransport(host.TransportVersion(), host.InstanceIndex());

    // Walks the host's enumeration until it returns an empty name. For example, "In A", "In B", ""
    // gives two entries, and an empty first name leaves the list empty.
    auto fill = [](QListWidget* list, QString port, auto next) {
        list->clear();
        for (; !port.isEmpty(); port = next()) list->addItem(port);
    };
    fill(listOpenMidiIn_, host.FirstInputPort(), [&host] { return host.NextInputPort(); });
    fill(listOpenMidiOut_, host.FirstOutputPort(), [&host] { return host.NextOutputPort(); });
    if (listOpenMidiIn_->count() == 0 || listOpenMidiOut_->count() == 0)
        portError(kStartupTitle, true);

    monitor_->setSysxText(kIdentifyRequest);
}

void Form1::start() {
    load();
    show();
}

// ---- LinkView --------------------------------------------------------------------------

void Form1::setLabelRetry(const QString& text) { labelRetry_->setText(text); }
void Form1::setTextDeviceID(const QString& text) { textDeviceID_->setText(text); }
void Form1::setSysxText(const QString& text) { monitor_->setSysxText(text); }
void Form1::replaceLog(const QString& text) { monitor_->replaceLog(text); }
void Form1::logSysEx(const QString& text) { monitor_->logSysEx(text); }

// A holder already in the list is not added twice, and a null holder records nothing. The buttons
// are disabled in every case.
void Form1::DisableMainButtons(const QObject* holder) {
    if (holder && std::none_of(holders_.begin(), holders_.end(),
                               [holder](const auto& h) { return h.data() == holder; }))
        holders_.emplace_back(holder);
    setMainButtonsEnabled(false);
}

// The buttons come back only when no holder is left. Example: two windows hold them, and after one
// gives them back they stay disabled. A call with a null holder, as lookup makes, removes only
// holders that no longer exist. The label is updated either way.
void Form1::EnableMainButtons(const QObject* holder) {
    // Windows that went away without giving the buttons back hold nothing any more.
    std::erase_if(holders_, [holder](const auto& h) { return h.isNull() || h.data() == holder; });
    if (holders_.empty()) setMainButtonsEnabled(true);
    UpdateChannelModeLabel();
}

// Runs the caller's end callback first, then exits with the code. It never returns.
void Form1::endProgram(int code) {
    if (programEnd_) programEnd_(code);
    std::exit(code);
}

// The current label text is passed along with the link's channel-mode code.
void Form1::UpdateChannelModeLabel() {
    channelMode_->setText(channelModeCaption(link_.ChannelModeCode, channelMode_->text()));
}

// ---- buttons ---------------------------------------------------------------------------

void Form1::lookup() {
    // A click while the lookup waits (the waits pump the window's events) changes nothing.
    if (lookingUp_) return;
    // Refused while another window's request waits for its reply.
    if (refusedWhileWaiting(link_)) return;
    // lookingUp_ is reset on every return path, including the early return when no device answers.
    const QScopedValueRollback<bool> busy(lookingUp_, true);
    MidiHost& host = link_.host();
    // Cleared so that only a reply during this lookup counts as found.
    link_.DeviceFound = false;
    try {
        // Input events are switched off while the identifier request runs.
        host.setInputEvents(0);
    } catch (const MidiHostError&) {
        // Input stays as it was; the polls of the wait still take the reply.
    }
    dlqIdent_->setText(QStringLiteral("Searching...."));
    dlqIdent_->setText(link_.GetIdentifier());
    link_.pause(500);
    // No device: the main buttons stay disabled and lookup stays available for another try.
    if (!link_.DeviceFound) return;

    EnableMainButtons();
    link_.GetSettingsFromDEQ();
    channelMode_->show();
    UpdateChannelModeLabel();
    // Once set, updateButtons keeps the lookup button disabled for the rest of the program.
    lookedUp_ = true;
    updateButtons();
    textDeviceID_->setText(QStringLiteral("ID: ") + QString::number(link_.DeviceId));

    // Input events and capture are switched back on. If either fails, capture is turned off as far
    // as possible and portError ends the program with code 1.
    try {
        host.setInputEvents(1);
        host.setCaptureInput(1);
    } catch (const MidiHostError&) {
        try {
            host.setCaptureInput(0);
        } catch (const MidiHostError&) {
        }
        portError(kProgramTitle, false);
    }
}

void Form1::reload() {
    if (refusedWhileWaiting(link_)) return;
    link_.GetSettingsFromDEQ();
    channelMode_->show();
    UpdateChannelModeLabel();
}

void Form1::toggleMonitor() {
    // The caption's first letter tells the state: "Show SysEx" grows the window, and "Hide SysEx"
    // shrinks it.
    if (showSysxButton_->text().startsWith(QLatin1Char('S'))) {
        setHeightTw(kMonitorShownTw);
        showSysxButton_->setText(QStringLiteral("Hide SysEx"));
    } else {
        setHeightTw(kMonitorHiddenTw);
        showSysxButton_->setText(QStringLiteral("Show SysEx"));
    }
}

template <class W>
W* Form1::openWindow(std::size_t entry) {
    // The window is parented to the form, and its slot is overwritten with the newest window for
    // this button.
    auto* window = new W(link_, this);
    openWindows_[entry] = window;
    window->show();
    return window;
}

template <class W>
void Form1::openLoaded(Form1& form, std::size_t entry) {
    form.openWindow<W>(entry)->load();
}

// A closed window is hidden and so not visible. A click then opens a fresh one in its place, and
// the slot no longer points at the old window.
void Form1::buttonClicked(std::size_t entry) {
    const WindowButton& b = windowButtons()[entry];
    // A window that is still open comes to the front instead of opening twice.
    if (QWidget* open = openWindows_[entry]; open && open->isVisible()) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    b.open(*this, entry);
}

// ---- input events ----------------------------------------------------------------------

void Form1::SysExInput(const QString& bStrSysEx) {
    monitor_->logSysEx(bStrSysEx);
    // Every frame is logged first. Only level and analyser frames go on, and only when a target
    // window is registered.
    const StreamFrame frame = decodeStreamFrame(bStrSysEx);
    switch (frame.kind) {
    case StreamFrame::Kind::Level:
        if (vuTarget_.window) vuTarget_.setLevels(frame.left, frame.right);
        break;
    case StreamFrame::Kind::Rta:
        if (rtaTarget_.window) rtaTarget_.setBands(frame.bands.data());
        break;
    case StreamFrame::Kind::Other:
        break;
    }
}

// Plain MIDI is only logged.
void Form1::MidiInput(int nTimestamp, int port, int status, int data1, int data2) {
    monitor_->logMidi(nTimestamp, port, status, data1, data2);
}

// Replaces any earlier level target. The band callback of this target stays empty.
void Form1::setLevelTarget(QWidget* window, std::function<void(int, int)> setLevels) {
    vuTarget_ = {window, std::move(setLevels), {}};
}

void Form1::setBandTarget(QWidget* window, std::function<void(const std::uint8_t*)> setBands) {
    rtaTarget_ = {window, {}, std::move(setBands)};
}

// ---- window ----------------------------------------------------------------------------

void Form1::endAtOnce() {
    // A signal while the end runs (switching a stream off pauses) leaves it to go on.
    if (ending_) return;
    // Set first, so closeEvent accepts even while other windows are still open.
    ending_ = true;
    link_.stopStreams();
    // Streams are stopped before the windows close. Then the form closes and endProgram exits with
    // 0.
    closeOtherWindows();
    close();
    endProgram(0);
}

// Runs at most once, and not at all once an end is under way.
void Form1::midiSystemStopped(const QString& system) {
    if (ending_ || midiStopped_) return;
    midiStopped_ = true;
    // What the windows' close handlers send (a stream switched off) the host drops.
    closeOtherWindows();
    // A signal while the message shows ends the program at once, as in any other box.
    link_.dialogs().message(kMidiSystemStopped.arg(system), MsgButtons::Ok, MsgIcon::Critical);
    // Set only after the message box, so a signal during the box still runs endAtOnce. It is set
    // before close() so that closeEvent accepts.
    ending_ = true;
    close();
    endProgram(1);
}

void Form1::closeOtherWindows() {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (w != this && w->isVisible()) w->close();
}

// While not ending, closing is refused as long as any other program window is visible. On accept,
// input events and capture are switched off, and a failure there is ignored.
void Form1::closeEvent(QCloseEvent* event) {
    if (!ending_ && otherWindowOpen()) {
        event->ignore();
        return;
    }
    MidiHost& host = link_.host();
    try {
        host.setInputEvents(0);
        host.setCaptureInput(0);
    } catch (const MidiHostError&) {
        // The program ends anyway.
    }
    event->accept();
}

bool Form1::otherWindowOpen() const {
    // Every window of the program counts, whoever opened it; a closed one is hidden until
    // it is deleted.
    const auto windows = QApplication::topLevelWidgets();
    // Only plain, tool and dialog windows count. Pop-ups and tooltips don't keep the form open.
    return std::any_of(windows.begin(), windows.end(), [this](QWidget* w) {
        const Qt::WindowType type = w->windowType();
        return w != this && w->isVisible() &&
               (type == Qt::Window || type == Qt::Tool || type == Qt::Dialog);
    });
}

void Form1::setMainButtonsEnabled(bool on) {
    mainButtonsEnabled_ = on;
    updateButtons();
}

// Example: while waiting, GEQ and Reload are disabled but RTA and Show SysEx keep their state.
// Lookup is enabled only before a successful lookup and while nothing waits.
void Form1::updateButtons() {
    const bool waiting = link_.waiting();
    for (QPushButton* b : mainButtons_) {
        const bool reads = std::ranges::find(readButtons_, b) != readButtons_.end();
        b->setEnabled(mainButtonsEnabled_ && !(waiting && reads));
    }
    lookDLP_->setEnabled(!lookedUp_ && !waiting);
}

// With heightTw at or below kMonitorHiddenTw the monitor is hidden outright.
void Form1::setHeightTw(int heightTw) {
    fixWindowSizeTw(this, kWidthTw, heightTw);
    // The short window ends just below the monitor's top edge: leave no sliver of it.
    if (monitor_) monitor_->setVisible(heightTw > kMonitorHiddenTw);
}

// Always ends the program with code 1 after the message is acknowledged.
void Form1::portError(const QString& title, bool withHelp) {
    MessageRequest request{kPortError, title, MsgIcon::Critical, MsgButtons::Ok, 0};
    if (withHelp) {
        request.buttons = MsgButtons::OkHelp;
        request.helpTopic = kPortHelpTopic;
    }
    link_.dialogs().message(request);
    endProgram(1);
}

}  // namespace veltrana
