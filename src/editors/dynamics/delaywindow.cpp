/*
 * Builds the delay window's frame of path options, unit list, one bar per channel with its
 * millisecond, feet and metre texts, a link box and a temperature bar. load() reads the device,
 * fills the controls from the settings image with DelaySendEnabled off, so the fill writes
 * nothing, and then turns sending on and selects the delay page of the I/O module. Every write
 * goes through writeDelaySetting, which looks up the parameter and side of a DelaySettingId in
 * kDelaySettings. Dragging a bar only refreshes the texts, while a finished change also writes.
 * reload() rereads the device and refills the same way as load().
 */
#include "delaywindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalBlocker>

#include "editors/dynamics/delaydistance.h"
#include "editors/dynamics/bypassdelayrow.h"
#include "link/devicelink.h"
#include "link/parameterio.h"
#include "link/readrefusal.h"
#include "monitor/meter_common.h"
#include "platform/ui.h"

using namespace veltrana;

namespace {

// Selected by load() right after switching the device screen to the I/O module.
constexpr int kDelayPage = 4;  // of the I/O module, which the delays belong to

// The five values by DelaySettingId, each a parameter of the I/O module.
struct DelaySetting {
    Param param;
    Side side = Side::Left;
};
// Indexed by DelaySettingId minus one, so its order must follow that enum; kSettings bounds the
// ids writeDelaySetting accepts.
constexpr DelaySetting kDelaySettings[] = {
    {Param::Delay, Side::Left},   // 1: 0..15000 steps of 0.02 ms
    {Param::Delay, Side::Right},  // 2
    {Param::Temperature},         // 3: 0..400 tenths of a degree Celsius
    {Param::DelayPath},           // 4: 1 main, 0 aux
    {Param::DelayUnit},           // 5: index into kUnits
};
constexpr int kSettings = int(std::size(kDelaySettings));

// The list index is written as the unit value and a stored unit is selected by index, so this
// order is the device's code order.
const QStringList kUnits = {QStringLiteral("msec"), QStringLiteral("feet"), QStringLiteral("meter")};

// Layout, in twips; rows inside the frame.
constexpr int kWindowW = 12270, kWindowH = 5970;
constexpr int kFrameLeft = 120, kFrameTop = 1230, kFrameW = 12030, kFrameH = 3480;
constexpr int kCaptionLeft = 240, kCaptionW = 1260;
constexpr int kBarLeft = 1560, kBarW = 6000, kBarH = 255;
constexpr int kTextLeft = 7740, kTextPitch = 1380, kTextW = 1260, kTextH = 315;
// Left delay at 1080, the link box between the channels at 1560, right delay at 2040.
constexpr int kPathRow = 360, kDelayRow[2] = {1080, 2040}, kLinkRow = 1560, kTempRow = 2760;
constexpr int kLineTop = 4860, kBottomTop = 5130;

QLabel* caption(QWidget* parent, const char* text, int left, int top, int width) {
    auto* label = new QLabel(QLatin1String(text), parent);
    placeTw(label, left, top + 15, width, 285);
    return label;
}

QLineEdit* readOnlyText(QWidget* parent, const QString& name, int column, int top) {
    auto* text = new QLineEdit(parent);
    text->setObjectName(name);
    text->setReadOnly(true);
    text->setAlignment(Qt::AlignRight);
    // Columns sit 1380 twips apart from 7740: column 0 (ms) at 7740, 1 (ft) at 9120, 2 (m) at
    // 10500.
    placeTw(text, kTextLeft + kTextPitch * column, top, kTextW, kTextH);
    return text;
}

VbScrollBar* bar(QWidget* parent, const QString& name, int max, int top) {
    auto* b = new VbScrollBar(Qt::Horizontal, parent);
    b->setObjectName(name);
    b->setVbRange(0, max);
    b->setSingleStep(1);
    b->setPageStep(1);
    // Centres the 255-high bar on a 315-high text row: (315 - 255) / 2 = 30 twips below the row
    // top.
    placeTw(b, kBarLeft, top + (kTextH - kBarH) / 2, kBarW, kBarH);
    return b;
}

}  // namespace

Form_DELAY::Form_DELAY(DeviceLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setUpWindow(this, {"Form_DELAY", QStringLiteral("DELAY-Setting"), kWindowW, kWindowH,
                       kBannerDialogLook});
    buildControls();
}

void Form_DELAY::buildControls() {
    auto* frame = new QGroupBox(QStringLiteral("Delay"), this);
    frame->setObjectName(QStringLiteral("FrameDELAY"));
    placeTw(frame, kFrameLeft, kFrameTop, kFrameW, kFrameH);

    // Path and display unit.
    caption(frame, "Delay Path :", kCaptionLeft, kPathRow, kCaptionW);
    const char* pathCaptions[2] = {"Main", "Aux"};
    for (int i = 0; i < 2; ++i) {
        auto* option = new QRadioButton(QLatin1String(pathCaptions[i]), frame);
        option->setObjectName(QStringLiteral("dPath_%1").arg(i));
        placeTw(option, kBarLeft + 1080 * i, kPathRow, 960, 300);
        // The device numbers the paths the other way round: 1 main, 0 aux.
        connect(option, &QRadioButton::toggled, this, [this, i](bool on) {
            // Only the option turning on writes, so switching paths sends one value, not two; the
            // clearing in selectPath turns options off and writes nothing.
            if (on) writeDelaySetting(DelayPath, i == 0 ? 1 : 0);
        });
        pathButtons_[std::size_t(i)] = option;
    }
    caption(frame, "DEQ Display unit :", kTextLeft, kPathRow, kTextPitch + kTextW);
    unitList_ = new QComboBox(frame);
    unitList_->setObjectName(QStringLiteral("CBUnit"));
    placeTw(unitList_, kTextLeft + 2 * kTextPitch, kPathRow - 15, kTextW, 330);
    connect(unitList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1, a list with nothing selected, writes nothing.
        if (index >= 0) writeDelaySetting(DisplayUnit, index);
    });

    // The two delays: bar, then milliseconds, feet and metres.
    const char* sideCaptions[2] = {"Left :", "Right :"};
    for (int side = 0; side < 2; ++side) {
        const int row = kDelayRow[side];
        caption(frame, sideCaptions[side], kCaptionLeft, row, kCaptionW);
        auto* delay = bar(frame, QStringLiteral("FSDelay_%1").arg(side), kMaxDelaySteps, row);
        // change runs when a move ends and writes; scroll runs during a drag and only updates
        // texts.
        connect(delay, &VbScrollBar::change, this, [this, side](int v) { delayChange(side, v); });
        connect(delay, &VbScrollBar::scroll, this, [this, side](int v) { delayScroll(side, v); });
        delayBars_[std::size_t(side)] = delay;
        msTexts_[std::size_t(side)] = readOnlyText(frame, QStringLiteral("textms_%1").arg(side), 0, row);
        ftTexts_[std::size_t(side)] = readOnlyText(frame, QStringLiteral("Textft_%1").arg(side), 1, row);
        mTexts_[std::size_t(side)] = readOnlyText(frame, QStringLiteral("textm_%1").arg(side), 2, row);
    }
    linkBox_ = new QCheckBox(QStringLiteral("Link L+R"), frame);
    linkBox_->setObjectName(QStringLiteral("DLink"));
    placeTw(linkBox_, kBarLeft, kLinkRow, 1500, 300);

    caption(frame, "Temperature :", kCaptionLeft, kTempRow, kCaptionW);
    tempBar_ = bar(frame, QStringLiteral("FSTemp"), kMaxTemperature, kTempRow);
    // Distances depend on the temperature, so both channels' texts are recomputed before the
    // temperature is written.
    connect(tempBar_, &VbScrollBar::change, this, [this](int v) {
        showDelayDistances();
        writeDelaySetting(Temperature, v);
    });
    connect(tempBar_, &VbScrollBar::scroll, this, &Form_DELAY::temperatureScroll);
    for (int i = 0; i < 2; ++i)
        tempTexts_[std::size_t(i)] = readOnlyText(frame, QStringLiteral("Text1_%1").arg(i), i, kTempRow);

    // reload() is handed over as the action of the channel-mode row.
    channelMode_ = makeChannelModeRow(this, link_, kWindowW, kLineTop, kBottomTop,
                                      [this] { reload(); });
}

// ---- opening, filling, closing ----------------------------------------------------------

void Form_DELAY::load() {
    // If the opening read fails, the window stays unfilled and sending stays as it was.
    if (!link_.openingRead(this)) return;
    {
        // Filling the list selects nothing yet, so nothing is written.
        const QSignalBlocker quiet(unitList_);
        unitList_->addItems(kUnits);
        // addItems into an empty list selects the first item; clearing the selection while the
        // signals are blocked keeps that from reaching the unit handler.
        unitList_->setCurrentIndex(-1);
    }
    // Bar, option and list handlers all pass through writeDelaySetting or followLink, which check
    // this flag, so the fill neither writes nor copies one channel's delay into the other.
    link_.DelaySendEnabled = false;
    loadDelayValues();
    link_.DelaySendEnabled = true;
    // Refreshes the texts from whatever the bars now show, including when no change handler ran
    // during the fill.
    showDelayDistances();
    link_.screenSwitch(modules::kIo);
    link_.pageSelect(modules::kIo, kDelayPage);
}

void Form_DELAY::loadDelayValues() {
    auto stored = [this](DelaySettingId id) {
        // The id maps to a table row, e.g. DelayPath (4) reads row 3: the path of the I/O module.
        const DelaySetting& s = kDelaySettings[id - 1];
        return imageValue(link_, s.param, s.side);
    };
    channelMode_->setText(channelModeCaption(link_.ChannelModeCode, channelMode_->text()));
    // A value beyond a bar's range shows as the nearest end of the bar.
    delayBars_[0]->setValue(stored(LeftDelay));
    delayBars_[1]->setValue(stored(RightDelay));
    tempBar_->setValue(stored(Temperature));
    // A unit the list does not hold selects no item.
    const int unit = stored(DisplayUnit);
    // With three units a stored 3 or more leaves the list with no selection.
    unitList_->setCurrentIndex(unit < unitList_->count() ? unit : -1);
    selectPath(stored(DelayPath));
}

void Form_DELAY::selectPath(int pathByte) {
    if (pathByte == 1 || pathByte == 0) {
        // Byte 1 checks button 0 (Main), byte 0 checks button 1 (Aux); checking one auto-exclusive
        // option clears the other.
        pathButtons_[pathByte == 1 ? 0 : 1]->setChecked(true);
        return;
    }
    // Neither path: both options clear.
    for (QRadioButton* option : pathButtons_) {
        // An auto-exclusive radio button that is checked ignores setChecked(false), so exclusivity
        // is switched off just long enough to clear it.
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
}

void Form_DELAY::showDelayDistances() {
    // One temperature serves both channels, so a temperature change refreshes both rows.
    const int temperature = tempBar_->value();
    tempTexts_[0]->setText(celsiusText(temperature));
    tempTexts_[1]->setText(fahrenheitText(temperature));
    for (std::size_t side = 0; side < 2; ++side) {
        // 5000 steps at 200 give "100.00 ms", "34.36 m" and "112.70 ft".
        const DelayTexts texts = delayTexts(delayBars_[side]->value(), temperature);
        msTexts_[side]->setText(texts.milliseconds);
        mTexts_[side]->setText(texts.metres);
        ftTexts_[side]->setText(texts.feet);
    }
}

void Form_DELAY::writeDelaySetting(int id, int value) {
    // With five settings only ids 1 to 5 pass.
    if (!link_.DelaySendEnabled || id < 1 || id > kSettings) return;
    const DelaySetting& s = kDelaySettings[id - 1];
    writeParam(link_, s.param, s.side, value);
}

void Form_DELAY::closeEvent(QCloseEvent* event) {
    // Gives this window's hold on the main window's buttons back before the close is accepted.
    link_.view().EnableMainButtons(this);
    event->accept();
}

// ---- control events ---------------------------------------------------------------------

void Form_DELAY::followLink(int side, int value) {
    // Only the user's moves are copied: a fill shows each channel's delay as the device
    // holds it, linked or not.
    if (linkBox_->isChecked() && link_.DelaySendEnabled)
        delayBars_[std::size_t(1 - side)]->setValue(value);
}

void Form_DELAY::delayChange(int side, int value) {
    // When linked, the other bar's own change writes the other channel first.
    followLink(side, value);
    showDelayDistances();
    // Side 0 writes LeftDelay (id 1), side 1 RightDelay (id 2).
    writeDelaySetting(side == 0 ? LeftDelay : RightDelay, value);
}

void Form_DELAY::delayScroll(int side, int value) {
    // During a drag a linked bar follows too, but neither channel is written until the change that
    // ends the drag.
    followLink(side, value);
    showDelayDistances();
}

void Form_DELAY::temperatureScroll() {
    showDelayDistances();
    // The tooltip shows both scales, e.g. "20.0°C / 68.0°F"; only the scroll handler sets it.
    tempBar_->setToolTip(tempTexts_[0]->text() + QStringLiteral(" / ") + tempTexts_[1]->text());
}

// ---- buttons ------------------------------------------------------------------------------

void Form_DELAY::reload() {
    if (refusedWhileWaiting(link_)) return;  // another request waits: nothing read or filled
    // If the window is destroyed while the device read runs, self becomes null and no member is
    // touched afterwards.
    QPointer<Form_DELAY> self(this);
    link_.GetSettingsFromDEQ();
    if (!self) return;
    // The refill runs with sending off, so values read back are shown but not written to the
    // device again.
    link_.DelaySendEnabled = false;
    loadDelayValues();
    link_.DelaySendEnabled = true;
}
