/*
 * Shows the device's left and right levels as two bars with number labels, and switches the level
 * stream on and off. load() registers the window as the link's off switch, stops the meter stream
 * and restores the saved "Always on Top" and meter source; setting those controls runs their
 * handlers, so the source page is sent at once. "ON" sets showingLevels_, turns the lights green,
 * sends the VU page for the saved source and starts the stream. setLevels() then fills bars and
 * captions until "OFF" or clickOff() clears them. closeEvent() stops the stream and gives up the
 * off-switch registration.
 */
#include "monitor/vuwindow.h"

#include "link/devicelink.h"
#include "link/protocol/parameters.h"
#include "monitor/meter_bars.h"
#include "platform/savedsettings.h"
#include "platform/ui.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace veltrana;

namespace {

const QString kSection = QStringLiteral("VU");
const QString kSourceKey = QStringLiteral("Meter");
const QString kOnTopKey = QStringLiteral("OnTop");

// The VU page of the METER module, whose source the window chooses.
constexpr int kVuPage = 3;

// Both the option handler and streamOn() read the source back from settings, so the stored index
// decides which page is sent.
int savedSource(const SavedSettings& settings) {
    return savedChoice(settings, kSection, kSourceKey, 0, 2);
}

// Layout, in twips.
constexpr int kWindowW = 9480, kWindowH = 1815;
// Top edges of the left and right rows; the light, bar and level label of a row share it.
constexpr int kRowTop[2] = {120, 480};
constexpr int kBarLeft = 480, kBarW = 8295, kRowH = 255;
// The labels start 105 twips past the bar's end: 480 + 8295 + 105 = 8880. With a width of 495 they
// end at 9375, inside the 9480-wide window.
constexpr int kLevelLeft = kBarLeft + kBarW + 105, kLevelW = 495;

}  // namespace

Form_VU::Form_VU(DeviceLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setUpWindow(this, {"Form_VU",
                       QStringLiteral("VU-Meter"),
                       kWindowW,
                       kWindowH,
                       {.flags = closeOnlyTitleBar(Qt::Tool), .fontPoints = 8.25}});
    buildControls();
}

Form_VU::~Form_VU() = default;

// Going through the button runs streamOff() just as a user click does, so the flag, the lights,
// the bars and the captions are reset together.
void Form_VU::clickOff() { command2_->click(); }

void Form_VU::buildControls() {
    const QString lightCaptions[2] = {QStringLiteral("L"), QStringLiteral("R")};
    for (int i = 0; i < 2; ++i) {
        auto* light = new QLabel(lightCaptions[i], this);
        light->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        light->setFont(sansFont(8.25, true));
        light->setAlignment(Qt::AlignCenter);
        setBackColor(light, kRed);
        placeTw(light, 120, kRowTop[i], 255, kRowH);
        lights_[std::size_t(i)] = light;

        auto* bar = new MeterBars(1, kBarMax, Qt::Horizontal, this);
        bar->setObjectName(QStringLiteral("PegelL_%1").arg(i));
        placeTw(bar, kBarLeft, kRowTop[i], kBarW, kRowH);
        bars_[std::size_t(i)] = bar;

        auto* level = new QLabel(this);
        level->setObjectName(QStringLiteral("LabelPegel_%1").arg(i));
        level->setAlignment(Qt::AlignCenter);
        placeTw(level, kLevelLeft, kRowTop[i], kLevelW, kRowH);
        levelLabels_[std::size_t(i)] = level;
    }

    command1_ = new QPushButton(QStringLiteral("Turn VU-Meter ON"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    placeTw(command1_, 120, 840, 2175, 375);
    connect(command1_, &QPushButton::clicked, this, &Form_VU::streamOn);
    command2_ = new QPushButton(QStringLiteral("Turn VU-Meter OFF"), this);
    command2_->setObjectName(QStringLiteral("Command2"));
    placeTw(command2_, 2415, 840, 2175, 375);
    connect(command2_, &QPushButton::clicked, this, &Form_VU::streamOff);

    // Saving before showing the page keeps settings and device in step; select() in load() runs
    // this handler too.
    option3_ = OptionGroup(this, QString(), QStringLiteral("Option3"),
                           {QStringLiteral("Input"), QStringLiteral("Output"),
                            QStringLiteral("Digital Out")},
                           4710, 900, 4650, 255, 0, 0, [this](int index) {
                               link_.settings().SaveSetting(kSection, kSourceKey,
                                                            QString::number(index));
                               showMeterPage(link_, kVuPage, index);
                           });

    checkOT_ = new QCheckBox(QStringLiteral("Always on Top"), this);
    checkOT_->setObjectName(QStringLiteral("CheckOT"));
    placeTw(checkOT_, 240, 1380, 2055, 255);
    connect(checkOT_, &QCheckBox::toggled, this, [this](bool on) {
        link_.settings().SaveSetting(kSection, kOnTopKey, on ? QStringLiteral("1")
                                                              : QStringLiteral("0"));
        setAlwaysOnTop(this, on);
    });
}

void Form_VU::load() {
    // From now on the link can stop the stream through clickOff().
    link_.VuOffButtonHandle = this;
    // showingLevels_ is still false here, so any frames still in flight are dropped until "ON".
    link_.streamSwitch(modules::kMeter, false);
    // Setting the controls runs their handlers: "Always on Top" is applied, the source sent.
    checkOT_->setChecked(savedChoice(link_.settings(), kSection, kOnTopKey, 1, 1) == 1);
    option3_.select(savedSource(link_.settings()));
}

void Form_VU::setStreamLight(const QColor& colour) {
    for (QLabel* light : lights_) setBackColor(light, colour);
}

void Form_VU::streamOn() {
    // The flag is set before the stream starts, so the first frames are shown.
    showingLevels_ = true;
    setStreamLight(kGreen);
    showMeterPage(link_, kVuPage, savedSource(link_.settings()));
    link_.streamSwitch(modules::kMeter, true);
}

void Form_VU::streamOff() {
    showingLevels_ = false;
    // The flag is already cleared, so frames that arrive after the stop request are dropped by
    // setLevels().
    link_.streamSwitch(modules::kMeter, false);
    setStreamLight(kRed);
    for (int i = 0; i < 2; ++i) {
        // An empty caption counts as 0 in levelColour(), so both labels go back to white.
        bars_[std::size_t(i)]->setValue(0, 0);
        setLevelCaption(i, QString());
    }
}

void Form_VU::setLevels(int left, int right) {
    if (!showingLevels_) return;
    const int levels[2] = {left, right};
    for (int i = 0; i < 2; ++i) bars_[std::size_t(i)]->setValue(0, levels[i]);
    for (int i = 0; i < 2; ++i) setLevelCaption(i, QString::number(levels[i]));
}

QColor Form_VU::levelColour(const QString& caption) {
    // A caption that does not parse also yields 0. Examples: "231" gives red, "230" and "221" give
    // yellow, "220" gives white.
    const qlonglong v = caption.trimmed().toLongLong();  // empty: 0
    if (v > 230) return kRed;
    if (v > 220) return kYellow;
    return kWhite;
}

void Form_VU::setLevelCaption(int channel, const QString& caption) {
    QLabel* label = levelLabels_[std::size_t(channel)];
    label->setText(caption);
    const QColor colour = levelColour(caption);
    // A palette change repaints the label: only when the colour really changes.
    if (!label->autoFillBackground() || label->palette().color(QPalette::Window) != colour)
        setBackColor(label, colour);
}

void Form_VU::closeEvent(QCloseEvent* event) {
    link_.streamSwitch(modules::kMeter, false);
    // The handle is cleared only if it still names this window, so another window's registration
    // is left in place.
    if (link_.VuOffButtonHandle == this) link_.VuOffButtonHandle = nullptr;
    event->accept();
}
