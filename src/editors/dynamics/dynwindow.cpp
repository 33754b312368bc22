/*
 * Form_DYN2 edits the expander/compressor and limiter of both channels: each side has a tab bar
 * that switches between two frames at the same place, two mode options and nine bars described by
 * kDynBars, six in the DYN frame and three in the limiter frame. A finished bar change shows the
 * value and writes it through writeDynParam, which sends only while DynSendEnabled is on; a drag
 * only shows. In stereo link (channel mode "01") each left bar and option is copied into its right
 * one, whose own handler then writes the right channel. load() reads the device, fills the text
 * tables, fills the controls from the settings bytes with sending off and then shows every value;
 * reload() refills with sending left on.
 */
#include "editors/dynamics/dynwindow.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include "editors/dynamics/dyntables.h"
#include "editors/dynamics/dynwidgets.h"
#include "link/devicelink.h"
#include "link/parameterio.h"
#include "link/protocol/presetdump.h"
#include "link/readrefusal.h"
#include "monitor/screenloader.h"
#include "platform/ui.h"
#include "tables/valuetables.h"

using namespace veltrana;

namespace {

// Picks how valueText turns a bar value into text; only Threshold also gets a different tooltip.
enum class TextKind {
    Table,      // row v of the bar's column of value texts
    MinusDb,    // "-12 dB"
    Db,         // "7 dB"
    Threshold,  // the limiter threshold in tenths of a dB
};

struct DynBar {
    Param param;
    const char* caption;
    bool reversed;  // its range runs from the top at the left, rising in dB to the right
    int design;
    TextKind text;
    // Called once per load by fillParamTextTable; null for bars that are formatted rather than
    // looked up.
    QStringList (*column)();  // the value texts of a Table bar
    const char* toolTipSuffix;
};

// clang-format off
const DynBar kDynBars[Form_DYN2::kBars] = {
    {Param::DynGain,          "Gain :",             true,  30, TextKind::Table,     [] { return GainIndexScale(); }, ""},
    {Param::DynThreshold,     "Treshold :",         true,  0,  TextKind::MinusDb,   nullptr,                         ""},
    {Param::DynRatio,         "Ratio :",            false, 0,  TextKind::Table,     [] { return DynRatioList(); },   ""},
    {Param::DynAttack,        "Attack Time (ms) :", false, 0,  TextKind::Table,     [] { return AttackTable(); },    " ms"},
    {Param::DynRelease,       "Release Time :",     false, 0,  TextKind::Table,     [] { return ReleaseTable(); },   " ms"},
    {Param::DynKnee,          "Delta Knee :",       false, 0,  TextKind::Db,        nullptr,                         ""},
    {Param::LimiterHold,      "Hold Time (ms) :",   false, 0,  TextKind::Table,     [] { return HoldTable(); },      " ms"},
    {Param::LimiterThreshold, "Treshold :",         true,  0,  TextKind::Threshold, nullptr,                         ""},
    {Param::LimiterRelease,   "Release Time :",     false, 0,  TextKind::Table,     [] { return ReleaseTable(); },   " ms"},
};
// clang-format on
constexpr int kKneeBar = 5;
// Bars from here on are placed in the limiter frame, counting their rows from 0 again.
constexpr int kFirstLimiterBar = 6;

// Layout in twips.
constexpr int kSideLeft[2] = {240, 6600};
constexpr int kSideWidth = 6000;
constexpr int kTabTop = 1380, kTabHeight = 420;
constexpr int kFrameTop = 1800, kFrameHeight = 4020;
constexpr int kOptionTop = 360;
// Bar 3 sits at 840 + 3 * 540 = 2460 in the DYN frame; bar 7 at 480 + 1 * 540 = 1020 in the
// limiter frame.
constexpr int kFirstRowTop[2] = {840, 480};  // DYN frame, limiter frame
constexpr int kRowPitch = 540;
// Caption at 120 (1860 wide), bar at 2040 (2760 wide), value at 4920 (960 wide), each 255 high.
constexpr BarRowLayout kRowLayout{120, 1860, 2040, 2760, 4920, 960, 255};
constexpr int kBottomTop = 6000;

const char* const kOptionCaptions[2] = {"Expander", "Compressor"};

QString indexed(const QString& name, int index) {
    return QStringLiteral("%1_%2").arg(name).arg(index);
}

// A parameter's value in the settings bytes (side 0 left, 1 right).
int readField(const DeviceLink& link, Param param, int side) {
    // Side 0 is read as the left channel, 1 as the right.
    return dumpValue(link.SettingsBytes, param, veltrana::Side(side));
}

}  // namespace

Form_DYN2::Form_DYN2(DeviceLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
    setUpWindow(this, {"Form_DYN2", QStringLiteral("DYN-Settings"), 12830, 6825, editorLook(405)});
    buildControls();
}

void Form_DYN2::buildControls() {
    // The side value indexes kSideLeft and every per-side array of the window.
    for (Side side : {Left, Right}) buildSide(side, kSideLeft[side]);

    channelMode_ = new QLabel(QStringLiteral("Stereo Link"), this);
    channelMode_->setObjectName(QStringLiteral("ChannelMode"));
    channelMode_->setFont(sansFont(12, true));
    placeTw(channelMode_, kSideLeft[Left], kBottomTop, 2400, 420);

    struct ButtonLayout {
        const char* name;
        const char* caption;
        int left;
        void (Form_DYN2::*action)();
    };
    static constexpr ButtonLayout kButtons[] = {
        {"Command3", "Screen Loader", 8520, &Form_DYN2::openScreenLoader},
        {"ReloadDEQValue", "Reload DEQ Values", 10620, &Form_DYN2::reload},
    };
    for (const ButtonLayout& b : kButtons) {
        auto* button = new QPushButton(QLatin1String(b.caption), this);
        button->setObjectName(QLatin1String(b.name));
        placeTw(button, b.left, kBottomTop, 1980, 420);
        connect(button, &QPushButton::clicked, this, b.action);
        // Matching the member pointer picks out the reload button alone; the screen-loader button
        // stays usable while a request waits.
        if (b.action == &Form_DYN2::reload) disableWhileWaiting(link_, button);
    }
}

void Form_DYN2::buildSide(Side side, int left) {
    const QString letter = side == Left ? QStringLiteral("L") : QStringLiteral("R");
    const QString sideWord = side == Left ? QStringLiteral("Left") : QStringLiteral("Right");

    auto* tabs = new QTabBar(this);
    tabs->setObjectName(QStringLiteral("TabStrip") + letter);
    tabs->addTab(QStringLiteral("DYN"));
    tabs->addTab(QStringLiteral("Limiter"));
    tabs->setTabToolTip(0, QStringLiteral("DYN Settings ") + sideWord);
    tabs->setTabToolTip(1, QStringLiteral("Limiter Settings ") + sideWord);
    tabs->setExpanding(false);
    placeTw(tabs, left, kTabTop, kSideWidth, kTabHeight);
    // The tab index (0 DYN, 1 Limiter) goes to tabClick, which works in tabs numbered from 1.
    connect(tabs, &QTabBar::currentChanged, this, [this, side](int i) { tabClick(side, i); });
    tabStrips_[side] = tabs;

    // The limiter frame lies exactly over the DYN frame; the tab picks the one shown.
    const QString titles[2] = {sideWord + QStringLiteral(" DYN Settings"),
                               side == Left ? QStringLiteral("Left Limiter Settings")
                                            : QStringLiteral("Right Limter Settings")};
    const QString frameName = QStringLiteral("FrameDYN") + letter;
    for (int f : {0, 1}) {
        auto* frame = new QGroupBox(titles[f], this);
        frame->setObjectName(indexed(frameName, f));
        placeTw(frame, left, kFrameTop, kSideWidth, kFrameHeight);
        frames_[side][f] = frame;
    }
    // The DYN frame shows first, matching shownTab_ = 1.
    frames_[side][1]->hide();

    for (int m : {0, 1}) {
        auto* option = new QRadioButton(QLatin1String(kOptionCaptions[m]), frames_[side][0]);
        option->setObjectName(indexed(QStringLiteral("Option") + letter, m));
        // Expander at 120, Compressor at 2040 inside the DYN frame.
        placeTw(option, kRowLayout.captionLeft + 1920 * m, kOptionTop, 1800, 300);
        connect(option, &QRadioButton::toggled, this, [this, side, m](bool on) {
            // Only the option turning on runs optionClick, so one click writes the mode once.
            if (on) optionClick(side, m);
        });
        options_[side][m] = option;
    }

    const QString barName = side == Left ? QStringLiteral("FSBLeft") : QStringLiteral("FSBRight");
    for (int k = 0; k < kBars; ++k) {
        const DynBar& d = kDynBars[k];
        const bool limiter = k >= kFirstLimiterBar;
        // Limiter bars restart the row count at kFirstLimiterBar, so bar 6 takes the limiter
        // frame's first row.
        const int top = kFirstRowTop[limiter ? 1 : 0] + kRowPitch * (limiter ? k - kFirstLimiterBar : k);
        const ParamRow& range = paramRow(d.param);
        const BarRow row = makeBarRow(frames_[side][limiter ? 1 : 0], kRowLayout, top,
                                      QLatin1String(d.caption), indexed(barName, k),
                                      d.reversed ? range.max : range.min,
                                      d.reversed ? range.min : range.max, d.design, indexed(QStringLiteral("Label_DYN") + letter, k),
                                      Qt::AlignRight);
        connect(row.bar, &VbScrollBar::change, this, [this, side, k](int v) { barChange(side, k, v); });
        connect(row.bar, &VbScrollBar::scroll, this, [this, side, k](int v) { barScroll(side, k, v); });
        bars_[side][k] = row.bar;
        valueLabels_[side][k] = row.value;
    }
}

bool Form_DYN2::stereoLink() const {
    // Trimmed, so padding around the code still matches.
    return link_.ChannelModeCode.trimmed() == QLatin1String("01");
}

// ---- opening, filling, closing ----------------------------------------------------------

void Form_DYN2::load() {
    if (!link_.openingRead(this)) return;
    // Tab 1 (DYN) counts as shown on each side, so the limiter frames are hidden to match.
    shownTab_ = {1, 1};
    for (Side side : {Left, Right}) frames_[side][1]->hide();
    // The tables must be filled before the bars are set, since their change handlers already show
    // table texts.
    fillParamTextTable();
    // The fill raises the same handlers as an edit, so sending is off while it runs.
    link_.DynSendEnabled = false;
    loadDynFromImage();
    link_.DynSendEnabled = true;
    // Shows every bar again, including bars whose value the fill did not change.
    showAllValues();
    link_.screenSwitch(modules::kDyn);
}

void Form_DYN2::fillParamTextTable() {
    paramTextTable_ = {};
    for (int k = 0; k < kBars; ++k)
        if (kDynBars[k].column) paramTextTable_[k] = kDynBars[k].column();
}

void Form_DYN2::loadDynFromImage() {
    const QString mode = link_.ChannelModeCode.trimmed();
    channelMode_->setText(channelModeCaption(link_.ChannelModeCode, channelMode_->text()));
    // Any other mode code leaves the right side's enabling and the left frames' titles as they
    // were.
    if (mode == QLatin1String("01") || mode == QLatin1String("00")) {
        const bool dualMono = mode == QLatin1String("00");
        // In stereo link the right tab bar and DYN frame are disabled, since the left side drives
        // them; in dual mono both sides are usable.
        tabStrips_[Right]->setEnabled(dualMono);
        frames_[Right][0]->setEnabled(dualMono);
        const QString prefix = dualMono ? QStringLiteral("Left ") : QStringLiteral("Stereo ");
        frames_[Left][0]->setTitle(prefix + QStringLiteral("DYN Settings"));
        frames_[Left][1]->setTitle(prefix + QStringLiteral("Limiter Settings"));
    }

    // Options and bars raise their handlers as a user's edit would: in stereo link each left
    // control mirrors into the right one, which then gets its own stored value.
    for (Side side : {Left, Right}) {
        const int mode = readField(link_, Param::DynMode, side);
        // 0 selects Expander, 1 Compressor; any other stored mode leaves the options as they are.
        if (mode == 0 || mode == 1) options_[side][mode]->setChecked(true);
    }
    // Per bar the left side is set first, so in stereo link the right bar gets the mirrored value
    // and then its own stored value.
    for (int k = 0; k < kBars; ++k)
        for (Side side : {Left, Right})
            bars_[side][k]->setValue(readField(link_, kDynBars[k].param, side));
}

void Form_DYN2::showAllValues() {
    for (int k = 0; k < kBars; ++k)
        for (Side side : {Left, Right}) showValue(side, k);
}

QString Form_DYN2::valueText(int k, int v) const {
    switch (kDynBars[k].text) {
    case TextKind::Table:
        // A value outside the table gives an empty text rather than failing.
        return paramTextTable_[k].value(v);
    case TextKind::MinusDb:
        // 12 gives "-12 dB".
        return QStringLiteral("-%1 dB").arg(v);
    case TextKind::Db:
        return QStringLiteral("%1 dB").arg(v);
    case TextKind::Threshold:
        return limiterThresholdText(v, 1);
    }
    return {};
}

QString Form_DYN2::toolTipText(int k, int v) const {
    // A threshold tooltip has two decimals, e.g. label "-12.5", tip "-12.50"; other tooltips add
    // the row's suffix, e.g. " ms".
    if (kDynBars[k].text == TextKind::Threshold) return limiterThresholdText(v, 2);
    return valueText(k, v) + QLatin1String(kDynBars[k].toolTipSuffix);
}

void Form_DYN2::showValue(Side side, int k) {
    // Indices outside the nine bars, such as kModeParameter, show nothing.
    if (k < 0 || k >= kBars) return;
    const int v = bars_[side][k]->value();
    const QString tip = toolTipText(k, v);
    valueLabels_[side][k]->setText(valueText(k, v));
    valueLabels_[side][k]->setToolTip(tip);
    bars_[side][k]->setToolTip(tip);
}

void Form_DYN2::writeDynParam(Side side, int k, int value) {
    if (!link_.DynSendEnabled) return;
    const veltrana::Side to = veltrana::Side(side);
    // kModeParameter selects the DYN mode parameter, which has no bar of its own.
    if (k == kModeParameter)
        writeParam(link_, Param::DynMode, to, value);
    else if (k >= 0 && k < kBars)
        writeParam(link_, kDynBars[k].param, to, value);
}

void Form_DYN2::closeEvent(QCloseEvent* event) {
    link_.view().EnableMainButtons(this);
    event->accept();
}

// ---- control events ---------------------------------------------------------------------

void Form_DYN2::mirrorToRight(Side side, int k, int v) {
    if (side != Left || !stereoLink()) return;
    bars_[Right][k]->setValue(v);  // its change handler sends the right parameter
    // Refreshes the right label even where the mirrored value left the right bar unchanged.
    showValue(Right, k);
}

void Form_DYN2::barChange(Side side, int k, int v) {
    // Mirroring comes first, so in stereo link the right channel is written before the left.
    mirrorToRight(side, k, v);
    showValue(side, k);
    writeDynParam(side, k, v);
}

void Form_DYN2::barScroll(Side side, int k, int v) {
    // The left parameter itself goes out with the change that ends the drag.
    mirrorToRight(side, k, v);
    showValue(side, k);
}

void Form_DYN2::optionClick(Side side, int m) {
    // In stereo link the left choice also drives the right side, whose own optionClick writes the
    // right mode and sets its knee bar.
    if (side == Left && stereoLink()) {
        // Selecting the right option runs its click, also where it already was selected.
        if (options_[Right][m]->isChecked())
            optionClick(Right, m);
        else
            options_[Right][m]->setChecked(true);
    }
    writeDynParam(side, kModeParameter, m);
    // In stereo link the right knee bar follows through the right side's own optionClick.
    bars_[side][kKneeBar]->setEnabled(m == 1);  // the expander has no knee
}

void Form_DYN2::tabClick(Side side, int index) {
    // Tabs are numbered 1 (DYN) and 2 (Limiter); index -1, or clicking the tab already shown,
    // changes nothing.
    const int tab = index + 1;
    if (tab < 1 || tab > 2 || tab == shownTab_[side]) return;
    // The new frame is shown before the old one is hidden, using shownTab_ to find the old one.
    frames_[side][tab - 1]->show();
    frames_[side][shownTab_[side] - 1]->hide();
    shownTab_[side] = tab;
}

// ---- buttons ------------------------------------------------------------------------------

void Form_DYN2::reload() {
    // disableWhileWaiting also greys this button out while another request waits.
    if (refusedWhileWaiting(link_)) return;  // another request waits: nothing read or filled
    // The send flag stays on: whatever the reload changes goes back to the device.
    QPointer<Form_DYN2> self(this);
    link_.GetSettingsFromDEQ();
    // If the window is destroyed during the device read, self is null and nothing more is touched.
    if (!self) return;
    // With sending on, every control whose value changes writes it back, and in stereo link the
    // left values mirror into the right before the right gets its own.
    loadDynFromImage();
    showAllValues();
}

// The screen loader opens as a window without a parent, so it is not deleted with this window.
void Form_DYN2::openScreenLoader() {
    (new Form_SCREEN(link_, nullptr))->show();
}
