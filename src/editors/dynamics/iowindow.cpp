#include "editors/dynamics/iowindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "link/devicelink.h"
#include "link/parameterio.h"
#include "link/readrefusal.h"
#include "platform/savedsettings.h"
#include "platform/ui.h"

namespace veltrana {

namespace {

// Window and frames, in twips.
constexpr int kWindowW = 12375, kWindowH = 6105;
enum Frame { MainIO, AuxIO, Other, Fbd, General, Deq, kFrames };
struct FrameLayout {
    const char* name;
    const char* caption;
    int left, top, width, height;
};
constexpr FrameLayout kFrameLayout[kFrames] = {
    {"MainIOFrame", "Main Input", 120, 1200, 3735, 3960},
    {"AuxIOFrame", "Aux / Digital Output", 3975, 1200, 2535, 1680},
    {"otherFrame", "Other Input Settings", 6630, 1200, 2535, 1680},
    {"FBDFrame", "FBD Settings", 3975, 3000, 5190, 2160},
    {"generalFrame", "General Settings", 9285, 1200, 2970, 1920},
    {"DEQFrame", "DEQ2496 Programm Settings", 9285, 3240, 2970, 1920},
};
constexpr int kRowH = 255, kListH = 315, kOptionPitch = 300;

// Captions over or beside the controls.
struct TextLayout {
    Frame frame;
    const char* caption;
    int left, top, width;
};
constexpr TextLayout kTexts[] = {
    {MainIO, "Samplerate :", 2160, 270, 1455},    {MainIO, "Pinknoise Gain:", 120, 2040, 2655},
    {MainIO, "Gain Offset EQ:", 120, 2940, 2655}, {Other, "Dither :", 120, 930, 660},
    {Fbd, "Max. Depth :", 120, 330, 1260},        {Fbd, "Sensitivity :", 120, 750, 1260},
    {Fbd, "Treshold :", 120, 1170, 1260},         {General, "Stereo / Dual Mono:", 120, 720, 2730},
    {Deq, "Display Contrast:", 120, 600, 2730},
};

// The scroll bars: left end, right end (a reversed bar holds the larger value at its left
// end) and design value. Small and large change are 1 on all of them.
enum Bar { BarPinkNoise, BarGainOffset, BarDepth, BarSensitivity, BarThreshold, BarDisplay, kBars };
struct BarLayout {
    const char* name;
    Frame frame;
    int left, top, width;
    int leftEnd, rightEnd, design;
    int label;  // GAINSettings_n beside it, or -1
    const char* labelCaption;
};
constexpr BarLayout kBarLayout[kBars] = {
    {"PNGain", MainIO, 120, 2310, 2655, 60, 0, 60, 0, "-60"},
    {"MAINGain", MainIO, 120, 3210, 2655, 60, 0, 0, 1, "0"},
    {"FBDDepth", Fbd, 1440, 330, 2460, 63, 105, 63, 2, "-18"},
    {"FBDSens", Fbd, 1440, 750, 2460, 30, 90, 30, 3, "-3.0"},
    {"FBDTresh", Fbd, 1440, 1170, 2460, 30, 85, 30, 4, "-0"},
    {"FSBDisplay", Deq, 120, 870, 2730, 0, 60, 30, -1, ""},
};
constexpr int kValueLabelLeft[kFrames] = {2880, 0, 0, 4020, 0, 0};
constexpr int kValueLabelW = 735;

// The check boxes that write a device setting.
struct SwitchLayout {
    const char* name;
    const char* caption;
    Frame frame;
    int left, top, width;
    IoSettingId id;
    bool design;
};
constexpr SwitchLayout kSwitches[] = {
    {"NoiseCheck", "Noiseshaper", Other, 120, 1320, 2295, IoSettingId::NoiseShaper, false},
    {"FBDRunL", "Run Left", Fbd, 120, 1650, 1800, IoSettingId::FbdRunLeft, true},
    {"FBDRunR", "Run Right", Fbd, 2040, 1650, 1800, IoSettingId::FbdRunRight, true},
    {"truecheck", "GEQ use Trueresponse", General, 120, 300, 2730, IoSettingId::TrueResponse,
     false},
};

// The check boxes of the program's own options, each saved as soon as it changes.
struct OptionLayout {
    const char* name;
    const char* caption;
    int top;
    const IoOption* option;
};
constexpr OptionLayout kOptions[] = {
    {"DEQNoSwitch", "Prevent Screenswitching", 270, &kDeqSwitchingOption},
    {"MOXMinimize", "Minimize MIDI-OX to Tray", 1260, &kMoxMinOption},
    {"PEQSwitch", "Use PEQ Workaround", 1560, &kPeqModeOption},
};

// The digital inputs bring their own clock: the sample-rate list entry each input selects.
constexpr int kXlrClock = 5, kOpticalClock = 6;

// The dump's channel mode and the captions that show it.
constexpr int kDualMono = 0, kStereoLink = 1;

// Selects a list entry when the value names one; anything else leaves the list as it is.
void selectEntry(QComboBox* list, int index) {
    if (index >= 0 && index < list->count()) list->setCurrentIndex(index);
}

// Ticks or clears a box for 1 or 0; anything else leaves it as it is.
void setSwitch(QCheckBox* box, int value) {
    if (value == 0 || value == 1) box->setChecked(value == 1);
}

// Sets a bar when the value lies in its range; anything else leaves it as it is.
void setBar(VbScrollBar* bar, int value) {
    if (value >= bar->minimum() && value <= bar->maximum()) bar->setValue(value);
}

// Selects an option as the fill does: its click runs even when it already was selected.
void selectOption(OptionGroup& group, int index, const std::function<void(int)>& click) {
    if (!group.button(index)) return;
    if (group.selected() == index)
        click(index);
    else
        group.select(index);
}

}  // namespace

Form_IO::Form_IO(DeviceLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setUpWindow(this, {"Form_IO",
                       QStringLiteral("I/O / FBD / General-Settings"),
                       kWindowW,
                       kWindowH,
                       {.flags = closeOnlyTitleBar(Qt::Window),
                        .minimizeButton = false,
                        .fontPoints = 8.25,
                        .bannerLeft = kBannerCentred}});
    buildControls();
}

Form_IO::~Form_IO() = default;

void Form_IO::buildControls() {
    std::array<QGroupBox*, kFrames> frames{};
    for (int f = 0; f < kFrames; ++f) {
        const FrameLayout& l = kFrameLayout[f];
        auto* frame = new QGroupBox(QString::fromLatin1(l.caption), this);
        frame->setObjectName(QString::fromLatin1(l.name));
        placeTw(frame, l.left, l.top, l.width, l.height);
        frames[std::size_t(f)] = frame;
    }
    for (const TextLayout& t : kTexts) {
        auto* label = new QLabel(QString::fromLatin1(t.caption), frames[t.frame]);
        placeTw(label, t.left, t.top, t.width, kRowH);
    }

    // Option buttons.
    main1_ = OptionGroup(frames[MainIO], QString(), QStringLiteral("Main1"),
                         {QStringLiteral("Main Input"), QStringLiteral("Pinknoise"),
                          QStringLiteral("Digital XLR Input"), QStringLiteral("Toslink Input")},
                         0, 270, 2040, 4 * kOptionPitch, 0, kOptionPitch,
                         [this](int i) { onMainInput(i); });
    aux1_ = OptionGroup(frames[AuxIO], QString(), QStringLiteral("Aux1"),
                        {QStringLiteral("Main Input"), QStringLiteral("After GEQ/PEQ"),
                         QStringLiteral("After DYN"), QStringLiteral("After WIDTH")},
                        0, 270, kFrameLayout[AuxIO].width, 4 * kOptionPitch, 0, kOptionPitch,
                        [this](int i) { writeIoSetting(IoSettingId::AuxSource, i); });
    other1_ = OptionGroup(frames[Other], QString(), QStringLiteral("Other1"),
                          {QStringLiteral("S/PDIF Protocol"), QStringLiteral("AES3 Protocol")}, 0,
                          270, kFrameLayout[Other].width, 2 * kOptionPitch, 0, kOptionPitch,
                          [this](int i) { writeIoSetting(IoSettingId::OutputProtocol, i); });

    // Lists; their entries come when the window opens.
    auto makeList = [](QWidget* parent, const char* name, int left, int top, int width) {
        auto* list = new QComboBox(parent);
        list->setObjectName(QString::fromLatin1(name));
        placeTw(list, left, top, width, kListH);
        return list;
    };
    comboSR_ = makeList(frames[MainIO], "ComboSR", 2160, 525, 1455);
    comboSR_->setEnabled(false);
    comboDI_ = makeList(frames[Other], "ComboDI", 840, 900, 1200);
    comboLRS_ = makeList(frames[General], "ComboLRS", 120, 1500, 1500);
    comboLRS_->setEnabled(false);
    comboLRS_->hide();  // the channel mode's hidden twin, never shown to the user
    connect(comboSR_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) writeIoSetting(IoSettingId::SampleRate, i);
    });
    connect(comboDI_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) writeIoSetting(IoSettingId::Dither, i);
    });
    connect(comboLRS_, &QComboBox::currentIndexChanged, this,
            [this](int i) { onChannelModeList(i); });

    // Bars and their value labels. Values are set before the handlers are connected, so
    // that building the window sends nothing.
    std::array<VbScrollBar*, kBars> bars{};
    for (int b = 0; b < kBars; ++b) {
        const BarLayout& l = kBarLayout[b];
        QWidget* frame = frames[l.frame];
        auto* bar = new VbScrollBar(Qt::Horizontal, frame);
        bar->setObjectName(QString::fromLatin1(l.name));
        bar->setVbRange(l.leftEnd, l.rightEnd);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        bar->setValue(l.design);
        placeTw(bar, l.left, l.top, l.width, kRowH);
        bars[std::size_t(b)] = bar;
        if (l.label >= 0) {
            QLabel* label = makeValueLabel(frame, QStringLiteral("GAINSettings_%1").arg(l.label),
                                           QString::fromLatin1(l.labelCaption),
                                           kValueLabelLeft[l.frame], l.top, kValueLabelW, kRowH);
            label->setToolTip(QStringLiteral("0 db"));
            gainSettings_[std::size_t(l.label)] = label;
        }
    }
    pnGain_ = bars[BarPinkNoise];
    pnGain_->setToolTip(QStringLiteral("This value is not stored in the DEQ. Take care!"));
    connect(pnGain_, &VbScrollBar::change, this, [this](int v) {
        showPinkNoise(v);
        saveIoOption(link_.settings(), kPinkNoiseOption, v);
        writeIoSetting(IoSettingId::PinkNoiseGain, v);
    });
    connect(pnGain_, &VbScrollBar::scroll, this, &Form_IO::showPinkNoise);

    constexpr IoSettingId kTableIds[kTableBars] = {IoSettingId::GainOffset, IoSettingId::FbdDepth,
                                                   IoSettingId::FbdSensitivity,
                                                   IoSettingId::FbdThreshold};
    for (int t = 0; t < kTableBars; ++t) {
        VbScrollBar* bar = bars[std::size_t(BarGainOffset + t)];
        tableBars_[std::size_t(t)] = bar;
        const auto which = TableBar(t);
        const IoSettingId id = kTableIds[t];
        connect(bar, &VbScrollBar::change, this, [this, which, id](int v) {
            showTableBar(which, v);
            writeIoSetting(id, v);
        });
        connect(bar, &VbScrollBar::scroll, this, [this, which](int v) { showTableBar(which, v); });
    }

    display_ = bars[BarDisplay];
    connect(display_, &VbScrollBar::change, this, [this](int v) {
        display_->setToolTip(QString::number(v));
        writeIoSetting(IoSettingId::Contrast, v);
    });
    connect(display_, &VbScrollBar::scroll, this,
            [this](int v) { display_->setToolTip(QString::number(v)); });

    // Check boxes.
    for (const SwitchLayout& s : kSwitches) {
        auto* box = new QCheckBox(QString::fromLatin1(s.caption), frames[s.frame]);
        box->setObjectName(QString::fromLatin1(s.name));
        box->setChecked(s.design);
        placeTw(box, s.left, s.top, s.width, kRowH);
        const IoSettingId id = s.id;
        connect(box, &QCheckBox::toggled, this,
                [this, id](bool on) { writeIoSetting(id, on ? 1 : 0); });
        if (s.id == IoSettingId::NoiseShaper) noiseCheck_ = box;
        if (s.id == IoSettingId::TrueResponse) trueCheck_ = box;
    }
    std::array<QCheckBox*, std::size(kOptions)> optionBoxes{};
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
        const OptionLayout& o = kOptions[i];
        auto* box = new QCheckBox(QString::fromLatin1(o.caption), frames[Deq]);
        box->setObjectName(QString::fromLatin1(o.name));
        placeTw(box, 120, o.top, 2730, kRowH);
        const IoOption* option = o.option;
        connect(box, &QCheckBox::toggled, this,
                [this, option](bool on) { saveIoOption(link_.settings(), *option, on ? 1 : 0); });
        optionBoxes[i] = box;
    }
    deqNoSwitch_ = optionBoxes[0];
    moxMinimize_ = optionBoxes[1];
    peqSwitch_ = optionBoxes[2];

    // The channel mode.
    labelLRS_ = new QLabel(QStringLiteral("STEREO"), frames[General]);
    labelLRS_->setObjectName(QStringLiteral("labelLRS"));
    labelLRS_->setFont(sansFont(9.75, true));
    placeTw(labelLRS_, 120, 1050, 1140, 375);
    buttonLRS_ = new QPushButton(QStringLiteral(">> MONO"), frames[General]);
    buttonLRS_->setObjectName(QStringLiteral("ButtonLRS"));
    placeTw(buttonLRS_, 1320, 1050, 1530, 375);
    connect(buttonLRS_, &QPushButton::clicked, this, &Form_IO::onChannelModeButton);

    // The bottom row.
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    placeTw(line, 120, 5265, kWindowW - 240, 30);
    channelMode_ = new QLabel(QStringLiteral("Stereo Link"), this);
    channelMode_->setObjectName(QStringLiteral("ChannelMode"));
    channelMode_->setFont(sansFont(13.5, true));
    placeTw(channelMode_, 240, 5400, 3000, 495);
    auto* reload = new QPushButton(QStringLiteral("Reload DEQ Values"), this);
    reload->setObjectName(QStringLiteral("ReloadDEQValue"));
    placeTw(reload, kWindowW - 240 - 1815, 5460, 1815, 375);
    connect(reload, &QPushButton::clicked, this, &Form_IO::reload);
    disableWhileWaiting(link_, reload);
}

void Form_IO::fillIoLists() {
    // Adding entries selects the first one: the lists stay quiet meanwhile, and then start
    // with no entry selected, so that the fill's first choice is a change.
    const QSignalBlocker quietSR(comboSR_), quietDI(comboDI_), quietLRS(comboLRS_);
    comboSR_->addItems({QStringLiteral("44.1 khz"), QStringLiteral("48 khz"),
                        QStringLiteral("88.2 khz"), QStringLiteral("96 khz"),
                        QStringLiteral("WordClock"), QStringLiteral("XLR Input"),
                        QStringLiteral("OPT Input")});
    comboDI_->addItems({QStringLiteral("Off"), QStringLiteral("24 Bit"), QStringLiteral("20 Bit"),
                        QStringLiteral("16 Bit")});
    comboLRS_->addItems({QStringLiteral("0 Dual Mono"), QStringLiteral("1 Stereo"),
                         QStringLiteral("2 xxx"), QStringLiteral("3 xxx")});
    for (QComboBox* list : {comboSR_, comboDI_, comboLRS_}) list->setCurrentIndex(-1);
}

void Form_IO::buildIoTables() {
    for (int t = 0; t < kTableBars; ++t) texts_[std::size_t(t)] = buildIoTable(IoTextTable(t + 1));
}

void Form_IO::load() {
    const Sequence running(this);
    if (!link_.openingPause(this) || closed_) return;
    if (!readDevice()) return;
    fillIoLists();
    buildIoTables();
    link_.IoSendEnabled = false;
    loadIoValues();
    link_.IoSendEnabled = true;
}

Form_IO::Sequence::Sequence(Form_IO* window) : window_(window) {
    ++window_->running_;
}

Form_IO::Sequence::~Sequence() {
    // A window closed meanwhile is discarded once nothing of it runs any more.
    if (--window_->running_ == 0 && window_->closed_) window_->deleteLater();
}

bool Form_IO::readDevice() {
    // Another request waits: nothing read, and nothing is filled from the old settings.
    if (!link_.GetSettingsFromDEQ()) {
        sayAnotherReadRuns(link_);
        return false;
    }
    return !closed_;
}

void Form_IO::writeIoSetting(IoSettingId id, int value) {
    if (!link_.IoSendEnabled) return;
    const std::optional<IoSettingAddress> to = ioSettingAddress(id);
    if (!to || value < 0 || value > 127) return;
    if (to->switchesDisplay) {
        link_.screenSwitch(to->screen);
        link_.pageSelect(to->pageModule, to->page);
    }
    writeParam(link_, to->param, to->side, value);
}

void Form_IO::loadIoValues() {
    auto image = [this](Param param) { return imageValue(link_, param); };

    channelMode_->setText(channelModeCaption(link_.ChannelModeCode, channelMode_->text()));

    // The main input's own rule runs here: for the analogue input it reads the device again.
    const int mainInput = image(Param::MainInput);
    selectOption(main1_, mainInput, [this](int i) { onMainInput(i); });
    if (closed_) return;
    if (mainInput == 0) comboSR_->setEnabled(true);
    if (mainInput >= 1 && mainInput <= 3) comboSR_->setEnabled(false);
    selectEntry(comboSR_, image(Param::SampleRate));
    setBar(tableBars_[GainOffsetBar], image(Param::EqGainOffset));

    selectOption(aux1_, image(Param::AuxOutputSource),
                 [this](int i) { writeIoSetting(IoSettingId::AuxSource, i); });
    selectOption(other1_, image(Param::DigitalOutputProtocol),
                 [this](int i) { writeIoSetting(IoSettingId::OutputProtocol, i); });
    selectEntry(comboDI_, image(Param::Dither));
    setSwitch(noiseCheck_, image(Param::NoiseShaper));
    setSwitch(trueCheck_, image(Param::GeqTrueResponse));

    // A changed channel mode reads the device again and fills everything once more (the
    // inner fill finds the list on its entry and goes no deeper).
    const int mode = image(Param::ChannelMode);
    selectEntry(comboLRS_, mode);
    if (closed_) return;
    showChannelModeCaptions(mode);

    setBar(tableBars_[DepthBar], image(Param::FbdMaxDepth));
    setBar(tableBars_[SensitivityBar], image(Param::FbdSensitivity));
    setBar(tableBars_[ThresholdBar], image(Param::FbdThreshold));

    restoreOptions();
    refreshTableBars();
}

void Form_IO::restoreOptions() {
    SavedSettings& saved = link_.settings();
    deqNoSwitch_->setChecked(readIoOption(saved, kDeqSwitchingOption) == 1);
    pnGain_->setValue(readIoOption(saved, kPinkNoiseOption));
    moxMinimize_->setChecked(readIoOption(saved, kMoxMinOption) == 1);
    peqSwitch_->setChecked(readIoOption(saved, kPeqModeOption) == 1);

    // The device does not keep the pink-noise gain: send it whatever the send flag says, and
    // without switching the display.
    writeParam(link_, Param::PinkNoiseGain, pnGain_->value());
}

void Form_IO::refreshTableBars() {
    // The labels follow the bars also where a fill left a bar's value as it was.
    for (int t = 0; t < kTableBars; ++t)
        showTableBar(TableBar(t), tableBars_[std::size_t(t)]->value());
}

void Form_IO::onMainInput(int index) {
    const Sequence running(this);
    switch (index) {
        case 0:
            // The analogue input goes first; the rate the device then reports is shown (and
            // written back when it differs from what the list showed). Both or neither: not
            // while another request waits.
            if (refusedWhileWaiting(link_)) return;
            writeIoSetting(IoSettingId::MainInput, 0);
            if (!readDevice()) return;
            selectEntry(comboSR_, imageValue(link_, Param::SampleRate));
            comboSR_->setEnabled(true);
            break;
        case 1:
            comboSR_->setEnabled(false);
            writeIoSetting(IoSettingId::MainInput, 1);
            break;
        case 2:
        case 3:
            // A digital input's clock reaches the device before the input itself.
            selectEntry(comboSR_, index == 2 ? kXlrClock : kOpticalClock);
            comboSR_->setEnabled(false);
            writeIoSetting(IoSettingId::MainInput, index);
            break;
        default:
            break;
    }
}

void Form_IO::onChannelModeButton() {
    // The switch is read back at once: while another request waits, neither goes out.
    if (refusedWhileWaiting(link_)) return;
    const Sequence running(this);
    // The device leaves stereo link on 2 and dual mono on 0.
    const QString shown = labelLRS_->text();
    if (shown.startsWith(QLatin1Char('S'))) {
        writeIoSetting(IoSettingId::ChannelMode, 2);
        if (!readDevice()) return;
    } else if (shown.startsWith(QLatin1Char('M'))) {
        writeIoSetting(IoSettingId::ChannelMode, 0);
        if (!readDevice()) return;
    }
    const int mode = imageValue(link_, Param::ChannelMode);
    showChannelModeCaptions(mode);
    if (mode == kDualMono) channelMode_->setText(QStringLiteral("Dual Mono"));
    if (mode == kStereoLink) channelMode_->setText(QStringLiteral("Stereo Link"));
}

void Form_IO::onChannelModeList(int index) {
    if (index < 0 || refusedWhileWaiting(link_)) return;
    const Sequence running(this);
    writeIoSetting(IoSettingId::ChannelMode, index);
    if (readDevice()) loadIoValues();
}

void Form_IO::reload() {
    const Sequence running(this);
    if (!readDevice()) return;
    link_.IoSendEnabled = false;
    loadIoValues();
    link_.IoSendEnabled = true;
}

void Form_IO::showTableBar(TableBar bar, int value) {
    const QString text = texts_[std::size_t(bar)].value(value);
    gainSettings_[std::size_t(bar) + 1]->setText(text);  // GAINSettings_1..4
    tableBars_[std::size_t(bar)]->setToolTip(text + QStringLiteral(" dB"));
}

void Form_IO::showPinkNoise(int value) {
    gainSettings_[0]->setText(QLatin1Char('-') + QString::number(value));
}

void Form_IO::showChannelModeCaptions(int mode) {
    if (mode == kDualMono) {
        labelLRS_->setText(QStringLiteral("MONO"));
        buttonLRS_->setText(QStringLiteral(">> TO STEREO"));
    } else if (mode == kStereoLink) {
        labelLRS_->setText(QStringLiteral("STEREO"));
        buttonLRS_->setText(QStringLiteral(">> TO MONO"));
    }
}

void Form_IO::closeEvent(QCloseEvent* event) {
    // A sequence that waits for the device stops when it finds the window closed; the window
    // must outlive it, so the last one to end discards it.
    closed_ = true;
    if (running_ > 0) setAttribute(Qt::WA_DeleteOnClose, false);
    link_.view().EnableMainButtons(this);
    event->accept();
}

}  // namespace veltrana
