/*
 * Builds the analyser window and ties its controls to the device. Each option control goes through
 * writeRtaSetting, which saves its value under "CASE<id>" in section "RTA" and sends the screen
 * switch, page select and parameter that kSettings lists for that id. load() must run after
 * construction. It builds the text tables the value labels read, switches the stream off and
 * restores the saved choices with saving turned off, which sends each restored choice to the
 * device again. The ON and OFF buttons switch the analyser stream and gate setBands, which feeds
 * frames into the one MeterBars widget; hovering over a bar shows its band read-out.
 */
#include "monitor/rtawindow.h"

#include "link/devicelink.h"
#include "link/parameterio.h"
#include "monitor/meter_bars.h"
#include "platform/savedsettings.h"
#include "platform/ui.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

using namespace veltrana;

namespace {

const QString kSection = QStringLiteral("RTA");

// What each analyser setting (id 1..13) sends: the display the device switches to, the page
// it shows there, and the parameter; and how its saved value is read back.
struct RtaSetting {
    int screen;            // ScreenSwitch data
    int pageModule, page;  // PageSelect
    Param param;
    int fallback, last;    // saved value: default, and the list 0..last
};
using namespace modules;
// Indexed by setting id, so row 0 is empty. Example: id 6 switches to kRta, selects page 1 and
// writes RtaChannel, and a saved value outside 0..2 restores 2 (L + R).
constexpr RtaSetting kSettings[14] = {
    {},                                                   // no id 0
    {kIo, kIo, 3, Param::RtaInput, 0, 3},                 // 1 (restored from the device)
    {kIo, kIo, 3, Param::RtaPhantomPower, 1, 1},          // 2
    {kIo, kIo, 3, Param::RtaMicrophone, 1, 1},            // 3 microphone (1) or line (0)
    {kRta, kRta, 2, Param::RtaRate, 0, 3},                // 4
    {kRta, kRta, 2, Param::RtaPeakHold, 0, 4},            // 5
    {kRta, kRta, 1, Param::RtaChannel, 2, 2},             // 6
    {kRta, kRta, 2, Param::RtaRange, 1, 3},               // 7
    {kRta, kRta, 2, Param::RtaMainMaxLevel, 12, 12},      // 8
    {kRta, kRta, 2, Param::RtaMicMaxLevel, 12, 12},       // 9
    {kRta, kRta, 2, Param::RtaAutoLevel, 1, 1},           // 10
    {kUtil, kUtil, 1, Param::RtaLineSensitivity, 4, 72},  // 11
    {kUtil, kUtil, 1, Param::RtaMicSensitivity, 10, 72},  // 12
    {kUtil, kUtil, 1, Param::RtaNoiseCorrection, 0, 1},   // 13
};
constexpr int kFirstSetting = 1, kLastSetting = 13;

// Ids of the settings behind the controls.
enum : int {
    // The order matches the kSettings rows; kMainMax + i and kLineSens + i rely on the pairs 8/9
    // and 11/12 being adjacent.
    kInput = 1, kPhantom, kMicLine, kRate, kPeak, kChannel, kRange, kMainMax, kRtaMicMax,
    kAutoLevel, kLineSens, kMicSens, kNoise
};

// The ranges "15 dB" .. "90 dB" of the range options.
constexpr int kRangeDb[4] = {15, 30, 60, 90};

// Row labels of the 61 bars, index 0 first; bandReadout shows kBandHz[band] for bar `band`.
const char* const kBandHz[Form_RTA::kBands] = {
    "20",    "22.5",  "25",    "28",    "31.5",  "35.5",  "40",    "45",    "50",
    "56",    "63",    "71",    "80",    "89",    "100",   "112",   "125",   "141",
    "160",   "180",   "200",   "225",   "250",   "280",   "315",   "355",   "400",
    "450",   "500",   "560",   "630",   "710",   "800",   "900",   "1000",  "1125",
    "1250",  "1420",  "1600",  "1800",  "2000",  "2250",  "2500",  "2820",  "3150",
    "3550",  "4000",  "4500",  "5000",  "5650",  "6300",  "7100",  "8000",  "9000",
    "10000", "11250", "12500", "14200", "16000", "18000", "20000"};

// Thirteen rows, "0" then "-5" .. "-60", indexed by the max-level bar value 0..12: value 3 reads
// "-15".
QStringList buildMaxLevelTable() {
    QStringList rows{QStringLiteral("0")};
    for (int k = 1; k <= 12; ++k) rows << QStringLiteral("-%1").arg(5 * k);
    return rows;
}

// Half decibels as a locale number with the fewest digits: 3 gives "1.5", 4 gives "2".
QString halfSteps(int halves) {
    return QLocale().toString(halves / 2.0, 'g', QLocale::FloatingPointShortest);
}

// 1: the line sensitivities -14 .. 0 .. +22; 2: the microphone sensitivities -42 .. -6; both in
// half decibels. Any other kind gives no table.
QStringList buildSensitivityTable(int kind) {
    // Each table has 73 rows, indices 0..72, matching the sensitivity bars' range. In the line
    // table index 28 is "0" and the default 4 is "-12". In the microphone table index 0 is "-42"
    // and the default 10 is "-37".
    QStringList rows;
    if (kind == 1) {
        for (int h = 28; h >= 1; --h) rows << QLatin1Char('-') + halfSteps(h);
        rows << QStringLiteral("0");
        for (int h = 1; h <= 44; ++h) rows << QLatin1Char('+') + halfSteps(h);
    } else if (kind == 2) {
        for (int h = 84; h >= 12; --h) rows << QLatin1Char('-') + halfSteps(h);
    }
    return rows;
}

// Layout, in twips.
constexpr int kWindowW = 12270, kWindowH = 7080;
constexpr int kBarLeft = 120, kBarTop = 240, kBarW = 165, kBarH = 2895;
constexpr int kDisplayLeft = 120, kDisplayTop = 1200;
// 61 bars of 165 twips plus 120 on each side make the display 10305 twips wide; the side column
// then starts at 10545 and is 1605 wide.
constexpr int kDisplayW = kBarLeft * 2 + kBarW * Form_RTA::kBands, kDisplayH = kBarTop + kBarH + 120;
constexpr int kSideLeft = kDisplayLeft + kDisplayW + 120, kSideW = kWindowW - 120 - kSideLeft;
constexpr int kOptionsTop = 4920, kOptionsH = 2040;
constexpr int kRow0 = 270, kRowPitch = 330;  // option rows inside a frame
// Rows at 270, 600, 930, 1260 and 1590 twips inside an option frame.
constexpr int rowTop(int row) { return kRow0 + row * kRowPitch; }

}  // namespace

Form_RTA::Form_RTA(DeviceLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setUpWindow(this, {"Form_RTA", QStringLiteral("RTA"), kWindowW, kWindowH, kBannerDialogLook});
    buildControls();
}

Form_RTA::~Form_RTA() = default;

// click() emits clicked, so this runs setStream(false) just as a user's click does.
void Form_RTA::clickOff() { midiOff_->click(); }

void Form_RTA::buildControls() {
    // The band display and the stream controls beside it.
    auto* display = new QGroupBox(QStringLiteral("RTA-Display"), this);
    placeTw(display, kDisplayLeft, kDisplayTop, kDisplayW, kDisplayH);
    bars_ = new MeterBars(kBands, kBarMax, Qt::Vertical, display);
    bars_->setObjectName(QStringLiteral("RTABar"));
    placeTw(bars_, kBarLeft, kBarTop, kBarW * kBands, kBarH);
    keepControlsInsideFrame(display);  // below the caption
    connect(bars_, &MeterBars::hovered, this, &Form_RTA::showBand);

    channelMode_ = new QLabel(QStringLiteral("Stereo Link"), this);
    channelMode_->setObjectName(QStringLiteral("ChannelMode"));
    channelMode_->setFont(sansFont(9.75, true));
    channelMode_->setAlignment(Qt::AlignCenter);
    placeTw(channelMode_, kSideLeft, kDisplayTop + 120, kSideW, 495);

    midiOn_ = new QPushButton(QStringLiteral("RTA Display ON"), this);
    midiOn_->setObjectName(QStringLiteral("MidiON"));
    placeTw(midiOn_, kSideLeft, kDisplayTop + 900, kSideW, 495);
    connect(midiOn_, &QPushButton::clicked, this, [this] { setStream(true); });
    midiOff_ = new QPushButton(QStringLiteral("RTA Display OFF"), this);
    midiOff_->setObjectName(QStringLiteral("MidiOff"));
    placeTw(midiOff_, kSideLeft, kDisplayTop + 1500, kSideW, 495);
    connect(midiOff_, &QPushButton::clicked, this, [this] { setStream(false); });

    labelFreq_ = new QLabel(QStringLiteral("Band :"), this);
    labelFreq_->setObjectName(QStringLiteral("labelfreq"));
    labelFreq_->setFont(sansFont(9.75, true));
    placeTw(labelFreq_, kDisplayLeft + 120, kDisplayTop + kDisplayH + 60, kDisplayW, 375);

    // The option frames along the bottom.
    constexpr int kInputW = 2010;
    // Frames are placed left to right in call order: Input at 120, RTA/MIC at 2250 and Max Level
    // at 4770. Channel, Peak, Range and Rate follow at 7290, 8625, 9840 and 10995, the last ending
    // at 12090.
    int left = 120;
    auto nextFrame = [&left](int width) {
        const int at = left;
        left += width + 120;
        return at;
    };
    // Makes one click handler per setting id; the option index is sent as the value.
    auto sends = [this](int id) { return [this, id](int index) { writeRtaSetting(id, index); }; };

    optionInput_ = OptionGroup(this, QStringLiteral("Input"), QStringLiteral("OptionInput"),
                               {QStringLiteral("Main In"), QStringLiteral("Main Out"),
                                QStringLiteral("AUX/DIGI Out"), QStringLiteral("RTA/MIC")},
                               nextFrame(kInputW), kOptionsTop, kInputW, kOptionsH, kRow0, kRowPitch,
                               sends(kInput));
    chNoise_ = new QCheckBox(QStringLiteral("Noisecorrection"), optionInput_.frame());
    chNoise_->setObjectName(QStringLiteral("CHNoise"));
    // Noise correction takes row 4, under the four input buttons.
    placeTw(chNoise_, 120, rowTop(4) + 90, kInputW - 180, 255);
    connect(chNoise_, &QCheckBox::toggled, this,
            [this](bool on) { writeRtaSetting(kNoise, on ? 1 : 0); });

    // Sensitivities: option buttons, then one bar a row with its caption and value label.
    constexpr int kSensW = 2400;
    optionSens_ = OptionGroup(this, QStringLiteral("RTA/MIC"), QStringLiteral("OptionSens"),
                              {QStringLiteral("Line Level"), QStringLiteral("MIC Level"),
                               QStringLiteral("MIC Level +15V")},
                              nextFrame(kSensW), kOptionsTop, kSensW, kOptionsH, kRow0,
                              kRowPitch, [this](int index) { onSensitivityOption(index); });
    const QString sensCaptions[2] = {QStringLiteral("Line:"), QStringLiteral("Mic:")};
    // The first row of each sensitivity table, shown until the bar reports a value.
    const QString sensDesign[2] = {QStringLiteral("-14"), QStringLiteral("-42")};
    for (int i = 0; i < 2; ++i) {
        QWidget* frame = optionSens_.frame();
        // The two bars take rows 3 and 4, below the three option buttons.
        const int top = rowTop(3 + i) + 90;
        auto* caption = new QLabel(sensCaptions[i], frame);
        caption->setObjectName(QStringLiteral("Label2_%1").arg(i));
        placeTw(caption, 120, top, 600, 255);
        auto* bar = new VbScrollBar(Qt::Horizontal, frame);
        bar->setObjectName(QStringLiteral("FSBs_%1").arg(i));
        bar->setVbRange(0, 72);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        placeTw(bar, 720, top, 1080, 255);
        // Through showSensitivity, a change also saves and sends setting 11 or 12.
        connect(bar, &VbScrollBar::change, this, [this, i](int v) { showSensitivity(i, v); });
        fsbs_[std::size_t(i)] = bar;
        auto* value = makeValueLabel(frame, QStringLiteral("SEsettings_%1").arg(i), sensDesign[i],
                                     1860, top, 420, 255);
        value->setToolTip(QStringLiteral("0 db"));
        seSettings_[std::size_t(i)] = value;
    }

    // Maximum levels: "Auto Level", then each bar under its caption.
    constexpr int kMaxW = 2400;
    auto* maxFrame = new QGroupBox(QStringLiteral("Max Level"), this);
    placeTw(maxFrame, nextFrame(kMaxW), kOptionsTop, kMaxW, kOptionsH);
    checkAL_ = new QCheckBox(QStringLiteral("Auto Level"), maxFrame);
    checkAL_->setObjectName(QStringLiteral("CheckAL"));
    placeTw(checkAL_, 120, rowTop(0), kMaxW - 180, 255);
    connect(checkAL_, &QCheckBox::toggled, this,
            [this](bool on) { writeRtaSetting(kAutoLevel, on ? 1 : 0); });
    const QString maxCaptions[2] = {QStringLiteral("Main MAX Level:"),
                                    QStringLiteral("RTA/MIC MAX Level:")};
    for (int i = 0; i < 2; ++i) {
        auto* caption = new QLabel(maxCaptions[i], maxFrame);
        caption->setObjectName(QStringLiteral("Label1_%1").arg(i));
        placeTw(caption, 120, rowTop(1 + 2 * i), kMaxW - 240, 255);
        auto* bar = new VbScrollBar(Qt::Horizontal, maxFrame);
        bar->setObjectName(QStringLiteral("FBMain_%1").arg(i));
        bar->setVbRange(12, 0);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        placeTw(bar, 120, rowTop(2 + 2 * i), 1560, 255);
        // Only `change` saves and sends (setting 8 for bar 0, 9 for bar 1); `scroll` below just
        // updates the label and tooltips.
        connect(bar, &VbScrollBar::change, this, [this, i](int v) {
            showMaxLevel(i, v);
            writeRtaSetting(kMainMax + i, v);
        });
        connect(bar, &VbScrollBar::scroll, this, [this, i](int v) { showMaxLevel(i, v); });
        fbMain_[std::size_t(i)] = bar;
        auto* value = makeValueLabel(maxFrame, QStringLiteral("GAINSettings_%1").arg(i),
                                     QStringLiteral("0"), 1800, rowTop(2 + 2 * i), 480, 255);
        value->setToolTip(QStringLiteral("0 db"));
        gainSettings_[std::size_t(i)] = value;
    }

    // The device's own analyser options.
    struct Group {
        OptionGroup* group;
        const char* title;
        const char* name;
        QStringList captions;
        int width;
        int id;
    };
    const Group groups[] = {
        {&optionChan_, "RTA Channel", "OptionChan",
         {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("L + R")}, 1215, kChannel},
        {&optionPeak_, "Peak Hold", "OptionPeak",
         {QStringLiteral("Off"), QStringLiteral("Fast"), QStringLiteral("Middle"),
          QStringLiteral("Slow"), QStringLiteral("Hold")},
         1095, kPeak},
        {&optionRange_, "RTA Range", "OptionRange",
         {QStringLiteral("15 dB"), QStringLiteral("30 dB"), QStringLiteral("60 dB"),
          QStringLiteral("90 dB")},
         1035, kRange},
        {&optionRate_, "RTA Rate", "OptionRate",
         {QStringLiteral("Fast"), QStringLiteral("Middle"), QStringLiteral("Slow"),
          QStringLiteral("Avrg")},
         1095, kRate},
    };
    // Built in this order so that nextFrame places Channel, Peak, Range and Rate after Max Level.
    for (const Group& g : groups)
        *g.group = OptionGroup(this, QString::fromLatin1(g.title), QString::fromLatin1(g.name),
                               g.captions, nextFrame(g.width), kOptionsTop, g.width, kOptionsH,
                               kRow0, kRowPitch, sends(g.id));
}

void Form_RTA::load() {
    // When the link asks to keep the main buttons they stay enabled; closeEvent enables them
    // either way.
    if (!link_.RtaKeepsMainButtons) link_.view().DisableMainButtons(this);
    // Registers this window as the stream-off switch, through which the link can stop the stream
    // with clickOff().
    link_.RtaOffButtonHandle = this;

    bars_->setAll(10);
    // Built here, before restoreRtaSettings. showMaxLevel and showSensitivity read these tables,
    // and an index past a table's end shows empty text.
    maxLevelTable_ = buildMaxLevelTable();
    lineSensTable_ = buildSensitivityTable(1);
    micSensTable_ = buildSensitivityTable(2);

    setBackColor(channelMode_, kRed);
    // The stream starts off, matching showingBands_ false and the red light.
    link_.streamSwitch(modules::kRta, false);

    // Saving is off while restoring, so the restored values are not written back to the settings;
    // they are still sent to the device.
    link_.RtaSaveEnabled = false;
    restoreRtaSettings();
    link_.RtaSaveEnabled = true;
}

void Form_RTA::writeRtaSetting(int id, int value) {
    // Ids outside 1..13 are ignored, so kSettings is never read out of bounds.
    if (id < kFirstSetting || id > kLastSetting) return;
    if (link_.RtaSaveEnabled)
        link_.settings().SaveSetting(kSection, QStringLiteral("CASE%1").arg(id),
                                     QString::number(value));
    // Example: writeRtaSetting(6, 1) saves CASE6 = 1, then switches to the kRta screen, selects
    // its page 1 and writes RtaChannel 1.
    const RtaSetting& s = kSettings[id];
    link_.screenSwitch(s.screen);
    link_.pageSelect(s.pageModule, s.page);
    writeParam(link_, s.param, value);
}

void Form_RTA::restoreRtaSettings() {
    // Each saved value is kept only within its list; anything else restores the default.
    auto saved = [this](int id) {
        const RtaSetting& s = kSettings[id];
        return savedChoice(link_.settings(), kSection, QStringLiteral("CASE%1").arg(id),
                           s.fallback, s.last);
    };
    channelMode_->setText(channelModeCaption(link_.ChannelModeCode, channelMode_->text()));
    // An input outside the list selects nothing (and sends nothing).
    optionInput_.select(imageValue(link_, Param::RtaInput));
    // Phantom plus microphone picks the button. 0 + 0 gives Line Level, 0 + 1 gives MIC Level and
    // 1 + 1 gives MIC Level +15V. Phantom on with line (1 + 0) also lands on MIC Level. The
    // defaults give 2.
    optionSens_.select(saved(kPhantom) + saved(kMicLine));
    optionRate_.select(saved(kRate));
    optionPeak_.select(saved(kPeak));
    optionChan_.select(saved(kChannel));
    optionRange_.select(saved(kRange));
    fbMain_[0]->setValue(saved(kMainMax));
    fbMain_[1]->setValue(saved(kRtaMicMax));
    // The check boxes start unchecked, so a restored 0 toggles nothing and sends nothing; a
    // restored 1 checks the box, which saves and sends it.
    checkAL_->setChecked(saved(kAutoLevel) == 1);
    fsbs_[0]->setValue(saved(kLineSens));
    fsbs_[1]->setValue(saved(kMicSens));
    chNoise_->setChecked(saved(kNoise) == 1);
}

void Form_RTA::onSensitivityOption(int index) {
    // Line level turns the phantom power off before it switches to line; the microphone
    // options switch to the microphone first.
    switch (index) {
    case 0:
        // With saving on, each case saves CASE2 and CASE3 as a pair that restoreRtaSettings maps
        // back to this same button.
        writeRtaSetting(kPhantom, 0);
        writeRtaSetting(kMicLine, 0);
        break;
    case 1:
        writeRtaSetting(kMicLine, 1);
        writeRtaSetting(kPhantom, 0);
        break;
    case 2:
        writeRtaSetting(kMicLine, 1);
        writeRtaSetting(kPhantom, 1);
        break;
    default:
        break;
    }
}

void Form_RTA::showMaxLevel(int bar, int value) {
    // value() gives an empty string for an index outside the table, as it does before load()
    // builds the table.
    const QString text = maxLevelTable_.value(value);
    QLabel* label = gainSettings_[std::size_t(bar)];
    label->setText(text);
    label->setToolTip(text + QStringLiteral(" dB"));
    fbMain_[std::size_t(bar)]->setToolTip(text + QStringLiteral(" dB"));
}

void Form_RTA::showSensitivity(int bar, int value) {
    // Bar 0 reads the line table, bar 1 the microphone table; the value is then sent as setting 11
    // or 12.
    const QString text = (bar == 0 ? lineSensTable_ : micSensTable_).value(value);
    QLabel* label = seSettings_[std::size_t(bar)];
    label->setText(text);
    label->setToolTip(text + QStringLiteral(" dB"));
    fsbs_[std::size_t(bar)]->setToolTip(text + QStringLiteral(" dB"));
    writeRtaSetting(kLineSens + bar, value);
}

QString Form_RTA::bandReadout(int band) const {
    if (band < 0 || band >= kBands) return {};
    const int range = optionRange_.selected();
    // With no range selected, dbRange is 0 and the read-out shows 0.0 dB.
    const double dbRange = range >= 0 ? kRangeDb[range] : 0;
    // Example: bar 34 at 61 with the 60 dB range gives 61 × 60 / 61 = 60.0, shown as "Band : 35 /
    // 1000 Hz / 60.0 dB"; a value of 30 with the 30 dB range gives 14.8 dB.
    const double level = bars_->value(band) * dbRange / kBarMax;
    return QStringLiteral("Band : %1 / %2 Hz / %3 dB")
        .arg(band + 1)
        .arg(QLatin1String(kBandHz[band]))
        .arg(QLocale().toString(level, 'f', 1));
}

void Form_RTA::showBand(int band) {
    const QString text = bandReadout(band);
    labelFreq_->setText(text);
    bars_->setToolTip(text);
}

void Form_RTA::setBands(const std::uint8_t* values) {
    if (showingBands_) bars_->setValues(values);
}

void Form_RTA::setStream(bool on) {
    showingBands_ = on;
    // The channel-mode label is the stream light.
    setBackColor(channelMode_, on ? kGreen : kRed);
    link_.streamSwitch(modules::kRta, on);
}

void Form_RTA::closeEvent(QCloseEvent* event) {
    // Stream-off is sent on every close, even when ON was never clicked.
    link_.streamSwitch(modules::kRta, false);
    link_.view().EnableMainButtons(this);
    // The handle is cleared only while it still points here, so a handle another window has
    // registered is kept.
    if (link_.RtaOffButtonHandle == this) link_.RtaOffButtonHandle = nullptr;
    event->accept();
}
