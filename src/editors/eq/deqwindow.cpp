#include "deqwindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "link/devicelink.h"
#include "link/parameterio.h"
#include "link/protocol/presetdump.h"
#include "link/readrefusal.h"
#include "monitor/screenloader.h"
#include "platform/ui.h"
#include "tables/valuetables.h"

using namespace veltrana;

namespace {

constexpr int kBandwidthBar = 6;
constexpr int kBandPassMode = 4;
constexpr int kBands = PresetDump::kDeqBands;

// The bars of one channel, by index: the parameter, caption, whether the bar is reversed
// (gain and threshold run from their top at the left to 0 at the right, so moving right
// raises them), the value at design, the unit the tooltips add, and the row in the frame
// (twips).
struct BarLayout {
    Param param;
    const char* caption;
    bool reversed;
    int design;
    const char* unit;
    int top;
};
constexpr BarLayout kBarLayout[Form_DEQ::kBars] = {
    {Param::DeqGain, "Gain :", true, 30, "", 240},
    {Param::DeqThreshold, "Treshold :", true, 0, "", 720},
    {Param::DeqRatio, "Ratio :", false, 0, "", 1200},
    {Param::DeqAttack, "Attack Time (ms) :", false, 0, " ms", 1680},
    {Param::DeqRelease, "Release Time :", false, 0, " ms", 2160},
    {Param::DeqFrequency, "Frequency :", false, 0, " Hz", 3120},
    {Param::DeqBandwidth, "Bandwidth :", false, 0, " Oc", 3600},
};
constexpr int kThresholdBar = 1;

constexpr const char* kModeCaptions[Form_DEQ::kModes] = {"L6", "L12", "H6", "H12", "BP"};
constexpr int kModeLeft[Form_DEQ::kModes] = {1800, 2400, 3120, 3720, 4440};
constexpr int kModeTop = 2640;

// Layout in twips.
constexpr int kFrameLeft[2] = {240, 6240};
constexpr int kFrameTop = 1680, kFrameWidth = 5895, kFrameHeight = 4095;
constexpr int kCaptionLeft = 120, kBarLeft = 1440, kBarWidth = 3735, kBarHeight = 255;
constexpr int kValueLeft = 5280, kValueWidth = 495;
constexpr int kDesignWidth = 14055, kOpenWidth = 12490, kHeight = 6720;

// The frames' captions and options are set a little narrower, so that "Attack Time (ms) :"
// ends clear of its bar's arrow; the value labels condensed, so that "+14.5 dB" fits its box.
QFont frameFont() {
    QFont font = sansFont(8);
    font.setStretch(80);
    return font;
}
QFont valueFont() {
    QFont font = smallSerifFont();
    font.setStretch(QFont::Condensed);
    return font;
}

QString indexed(const char* name, int index) {
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

// The parameter a bar index or the mode stands for; nothing for any other index.
std::optional<Param> deqParam(int index) {
    if (index == Form_DEQ::kModeIndex) return Param::DeqFilterMode;
    if (index < 0 || index >= Form_DEQ::kBars) return std::nullopt;
    return kBarLayout[index].param;
}

}  // namespace

Form_DEQ::Form_DEQ(DeviceLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
    setUpWindow(
        this, {"Form_DEQ", QStringLiteral("DEQ-Settings"), kDesignWidth, kHeight, editorLook(240)});
    buildControls();
}

void Form_DEQ::buildControls() {
    for (int i : {0, 1}) {
        auto* page = new QLineEdit(QStringLiteral("0"), this);
        page->setObjectName(indexed("DEQPage", i));
        page->setFrame(false);
        page->setFocusPolicy(Qt::ClickFocus);  // the window opens without a cursor in them
        page->setTextMargins(0, 0, 0, 0);
        page->setFont(smallSerifFont());
        placeTw(page, 0, 240 * i, 135, 195);
        deqPage_[i] = page;
    }

    tabStrip_ = new QTabWidget(this);
    tabStrip_->setObjectName(QStringLiteral("TabStripL"));
    for (int band = 1; band <= kBands; ++band) {
        // The pages stay empty: both frames stand over the strip for every band.
        tabStrip_->addTab(new QWidget, QStringLiteral("DEQ#%1").arg(band));
        tabStrip_->setTabToolTip(band - 1, QStringLiteral("DEQ#%1 Settings").arg(band));
    }
    placeTw(tabStrip_, 120, 1320, 12135, 4575);
    connect(tabStrip_, &QTabWidget::currentChanged, this, &Form_DEQ::bandChange);

    buildFrame(Left);
    buildFrame(Right);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setGeometry(0, twips(6120), twips(kDesignWidth), 3);
    setBackColor(line, Qt::black);

    channelMode_ = new QLabel(QStringLiteral("Stereo Link"), this);
    channelMode_->setObjectName(QStringLiteral("ChannelMode"));
    channelMode_->setFont(sansFont(13.5, true));
    placeTw(channelMode_, 120, 6240, 3000, 420);

    struct ButtonLayout {
        const char* name;
        const char* caption;
        int left;
        void (Form_DEQ::*action)();
    };
    static constexpr ButtonLayout kButtons[] = {
        {"Command3", "Screen Loader", 8730, &Form_DEQ::openScreenLoader},
        {"ReloadDEQValue", "Reload DEQ Values", 10545, &Form_DEQ::reload},
    };
    for (const ButtonLayout& b : kButtons) {
        auto* button = new QPushButton(QLatin1String(b.caption), this);
        button->setObjectName(QLatin1String(b.name));
        placeTw(button, b.left, 6240, 1710, 420);
        connect(button, &QPushButton::clicked, this, b.action);
        if (b.action == &Form_DEQ::reload) disableWhileWaiting(link_, button);
    }
}

void Form_DEQ::buildFrame(Side side) {
    auto* frame = new QGroupBox(
        side == Left ? QStringLiteral("Left DEQ Settings") : QStringLiteral("Right DEQ Settings"),
        this);
    frame->setObjectName(indexed(side == Left ? "FrameDYNL" : "FrameDYNR", 0));
    placeTw(frame, kFrameLeft[side], kFrameTop, kFrameWidth, kFrameHeight);
    frame->setFont(frameFont());
    frames_[side] = frame;

    auto placeRow = [](QWidget* w, int left, int top, int width) {
        placeTw(w, left, top, width, kBarHeight);
    };
    auto caption = [frame, placeRow](const char* text, int top) {
        placeRow(new QLabel(QLatin1String(text), frame), kCaptionLeft, top, kBarLeft - kCaptionLeft);
    };

    for (int k = 0; k < kBars; ++k) {
        const BarLayout& row = kBarLayout[k];
        caption(row.caption, row.top);

        auto* bar = new VbScrollBar(Qt::Horizontal, frame);
        bar->setObjectName(indexed(side == Left ? "FSBLeft" : "FSBRight", k));
        const ParamRow& range = paramRow(row.param);
        bar->setVbRange(row.reversed ? range.max : range.min,
                        row.reversed ? range.min : range.max);
        bar->setValue(row.design);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        placeRow(bar, kBarLeft, row.top, kBarWidth);
        bars_[side][k] = bar;
        connect(bar, &VbScrollBar::change, this, [this, side, k](int v) { barChange(side, k, v); });
        connect(bar, &VbScrollBar::scroll, this, [this, side, k] { showValue(side, k); });

        auto* label = new QLabel(frame);
        label->setObjectName(indexed(side == Left ? "Label_DYNL" : "Label_DYNR", k));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFont(valueFont());
        setBackColor(label, kWhite);
        placeRow(label, kValueLeft, row.top, kValueWidth);
        valueLabels_[side][k] = label;
    }
    // The bandwidth applies to the band-pass mode only.
    bars_[side][kBandwidthBar]->setEnabled(false);

    caption("Mode :", kModeTop);
    for (int m = 0; m < kModes; ++m) {
        auto* option = new QRadioButton(QLatin1String(kModeCaptions[m]), frame);
        option->setObjectName(indexed(side == Left ? "OptionL" : "OptionR", m));
        const int right = m + 1 < kModes ? kModeLeft[m + 1] : kBarLeft + kBarWidth + 120;
        placeRow(option, kModeLeft[m], kModeTop, right - kModeLeft[m]);
        connect(option, &QRadioButton::toggled, this, [this, side, m](bool on) {
            if (on) modeClick(side, m);
        });
        options_[side][m] = option;
    }
    // The rows at the design's distances, below the frame's caption.
    keepControlsInsideFrame(frame);
}

bool Form_DEQ::stereoLink() const {
    return link_.ChannelModeCode.trimmed() == QLatin1String("01");
}

// ---- opening, filling, closing ----------------------------------------------------------

void Form_DEQ::load() {
    if (!link_.openingRead(this)) return;
    fixWindowSizeTw(this, kOpenWidth, kHeight);
    currentBand_ = 1;
    fillTextTable();
    link_.DeqSendEnabled = false;
    loadDeqBand();
    link_.DeqSendEnabled = true;
    link_.screenSwitch(modules::kDeq);  // after the controls are filled
}

void Form_DEQ::fillTextTable() {
    paramTexts_[0] = GainIndexScale();  // in the locale of the moment
    // The threshold's text is made from its value.
    paramTexts_[2] = DeqRatioList();
    paramTexts_[3] = AttackTable();
    paramTexts_[4] = ReleaseTable();
    paramTexts_[5] = FreqTable();
    paramTexts_[6] = DeqBandwidthTable();
}

int Form_DEQ::shownBand() const {
    return currentBand_ >= 1 && currentBand_ <= kBands ? currentBand_ - 1 : 0;
}

int Form_DEQ::recordValue(Side side, int index) const {
    return dumpValue(link_.SettingsBytes, *deqParam(index), veltrana::Side(side), shownBand());
}

void Form_DEQ::loadDeqBand() {
    deqPage_[1]->setText(QString::number(currentBand_));
    const QString mode = link_.ChannelModeCode.trimmed();
    if (mode == QLatin1String("01")) {
        channelMode_->setText(QStringLiteral("Stereo Link"));
        frames_[Right]->setEnabled(false);
        frames_[Left]->setTitle(QStringLiteral("Stereo DEQ Settings"));
    } else if (mode == QLatin1String("00")) {
        channelMode_->setText(QStringLiteral("Dual Mono"));
        frames_[Right]->setEnabled(true);
        frames_[Left]->setTitle(QStringLiteral("Left DEQ Settings"));
    }

    // Each value set runs the control's own handling: with the send flag on, every control
    // whose value changes sends it for the band now shown.
    for (int k = 0; k < kBars; ++k)
        for (Side side : {Left, Right}) bars_[side][k]->setValue(recordValue(side, k));
    for (Side side : {Left, Right}) {
        const int m = recordValue(side, kModeIndex);
        if (m >= 0 && m < kModes) options_[side][m]->setChecked(true);
    }
    for (int k = 0; k < kBars; ++k)
        for (Side side : {Left, Right}) showValue(side, k);
}

void Form_DEQ::closeEvent(QCloseEvent* event) {
    link_.view().EnableMainButtons(this);
    event->accept();
}

// ---- control events ---------------------------------------------------------------------

void Form_DEQ::showValue(Side side, int bar) {
    if (bar < 0 || bar >= kBars) return;
    const int value = bars_[side][bar]->value();
    const QString text = bar == kThresholdBar
                             ? QStringLiteral("-%1 dB").arg(value)
                             : paramTexts_[bar].value(value);  // empty until the table is filled
    const QString tip = text + QLatin1String(kBarLayout[bar].unit);
    valueLabels_[side][bar]->setText(text);
    valueLabels_[side][bar]->setToolTip(tip);
    bars_[side][bar]->setToolTip(tip);
}

void Form_DEQ::barChange(Side side, int bar, int value) {
    // In stereo link the right bar follows first and sends the right parameter first.
    if (side == Left && stereoLink()) {
        bars_[Right][bar]->setValue(value);
        showValue(Right, bar);
    }
    showValue(side, bar);
    writeDeqParam(side, bar, value);
}

void Form_DEQ::modeClick(Side side, int mode) {
    if (side == Left && stereoLink()) {
        // Selecting the right option runs its click, also where it already was selected.
        if (options_[Right][mode]->isChecked())
            modeClick(Right, mode);
        else
            options_[Right][mode]->setChecked(true);
    }
    bars_[side][kBandwidthBar]->setEnabled(mode == kBandPassMode);
    writeDeqParam(side, kModeIndex, mode);
}

void Form_DEQ::writeDeqParam(Side side, int index, int value) {
    deqPage_[0]->setText(QString::number(currentBand_));
    if (!link_.DeqSendEnabled) return;
    if (const std::optional<Param> p = deqParam(index))
        writeParam(link_, *p, veltrana::Side(side), shownBand(), value);
}

// ---- band change and buttons ------------------------------------------------------------

void Form_DEQ::bandChange(int tabIndex) {
    if (restoringTab_) return;
    const int band = tabIndex + 1;
    if (band == currentBand_) return;
    if (link_.waiting()) {
        // Another read is still waiting for the device: the tab goes back to the band shown.
        restoringTab_ = true;
        tabStrip_->setCurrentIndex(currentBand_ - 1);
        restoringTab_ = false;
        return;
    }
    currentBand_ = band;
    for (QGroupBox* frame : frames_) frame->hide();
    QPointer<Form_DEQ> self(this);
    link_.GetSettingsFromDEQ();
    if (!self) return;
    link_.pause(100);
    loadDeqBand();
    for (QGroupBox* frame : frames_) frame->show();
}

void Form_DEQ::reload() {
    QPointer<Form_DEQ> self(this);
    // A click while another read waits is refused rather than refilling from the old image.
    if (refusedWhileWaiting(link_) || !link_.GetSettingsFromDEQ() || !self) return;
    loadDeqBand();
}

void Form_DEQ::openScreenLoader() {
    auto* screen = new Form_SCREEN(link_, nullptr);
    screen->show();
}
