/*
 * Builds and drives the "Width-Settings" window: six bars with value labels, laid out and
 * described by the kWidthBars table. Each bar's text table is built at load and indexed by bar
 * value; a scroll only refreshes the label and tooltip, while a change also writes the bar's
 * parameter. load reads the device, turns the send flag on, builds the tables, fills the bars from
 * the settings image, then switches the device's screen. reload reads again and refills, unless
 * the window was destroyed during the read.
 */
#include "editors/dynamics/widthwindow.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>

#include "editors/dynamics/dynwidgets.h"
#include "link/devicelink.h"
#include "link/parameterio.h"
#include "link/readrefusal.h"
#include "platform/ui.h"
#include "tables/valuetables.h"

using namespace veltrana;

namespace {

// How a bar value becomes text, for example a Signed bar with centre 90 shows "-90" at 0, a Tenths
// bar shows "1.5" at 15, and a Hertz bar shows "1400" at 105.
enum class TextKind {
    Signed,    // v - centre with its sign: "-90" .. "0" .. "+90"
    Tenths,    // v / 10 with one decimal: "1.0"
    BassTrim,  // 15 - v/2 dB with its sign, the gain code's text without " dB"
    Hertz,     // 350 + 10 v: "350" .. "1400"
};

// One bar row: min and max go to makeBarRow in that order, so Bass Trim's 36..24 runs reversed;
// design is the starting value, and centre only counts for Signed bars.
struct WidthBar {
    const char* caption;
    int min, max, design;  // min above max: a reversed bar
    TextKind text;
    int centre;  // of a Signed bar
    const char* toolTipSuffix;
    Param param;
};

// clang-format off
constexpr WidthBar kWidthBars[Form_WIDTH::kBars] = {
    {"Asymetry :",    0,  180, 90, TextKind::Signed,   90, " \u00b0", Param::WidthAsymmetry},
    {"Stereowidth :", 0,  30,  0,  TextKind::Tenths,   0,  "",        Param::Width},
    {"Rotation :",    0,  90,  0,  TextKind::Signed,   45, " \u00b0", Param::Rotation},
    {"Bass Trim :",   36, 24,  24, TextKind::BassTrim, 0,  " dB",     Param::BassTrim},
    {"Frequency :",   0,  105, 0,  TextKind::Hertz,    0,  " Hz",     Param::WidthFrequency},
    {"Schuffle :",    10, 30,  10, TextKind::Tenths,   0,  "",        Param::Shuffle},
};
// clang-format on

const QString kFiller = QStringLiteral("xxx");  // rows below a bar's range, never shown

// Layout in twips.
constexpr int kFrameLeft = 240, kFrameTop = 1560, kFrameWidth = 11775, kFrameHeight = 3720;
constexpr int kFirstRowTop = 480, kRowPitch = 540;
constexpr BarRowLayout kRowLayout{240, 1620, 1980, 8520, 10620, 900, 255};
constexpr int kBottomTop = 5460;

// Positive values get an explicit plus and zero none: 5 gives "+5", -5 gives "-5", 0 gives "0".
QString signedText(int n) {
    return n < 0 ? QStringLiteral("-%1").arg(-n) : n > 0 ? QStringLiteral("+%1").arg(n) : QStringLiteral("0");
}

QString widthText(const WidthBar& bar, int v, const QStringList& gains) {
    switch (bar.text) {
    case TextKind::Signed:
        return signedText(v - bar.centre);
    case TextKind::Tenths:
        return QLocale().toString(v / 10.0, 'f', 1);
    // Takes row v of the gain scale and drops its last three characters; a v past the list's end
    // gives an empty text.
    case TextKind::BassTrim: {
        QString gain = gains.value(v);
        gain.chop(3);  // " dB"
        return gain;
    }
    case TextKind::Hertz:
        return QString::number(350 + 10 * v);
    }
    return {};
}

}  // namespace

// Rows run from 0 to the larger limit, so a row's number equals the bar value; for Bass Trim
// (24..36) that is 37 rows, 0..23 holding the filler.
QStringList Form_WIDTH::buildWidthTables(int i) {
    if (i < 0 || i >= kBars) return {};
    const WidthBar& bar = kWidthBars[i];
    // Only the Bass Trim bar needs the gain scale, so other bars skip building it.
    const QStringList gains = bar.text == TextKind::BassTrim ? GainIndexScale() : QStringList();
    const int low = qMin(bar.min, bar.max), high = qMax(bar.min, bar.max);
    QStringList rows;
    rows.reserve(high + 1);
    for (int v = 0; v <= high; ++v) rows.append(v < low ? kFiller : widthText(bar, v, gains));
    return rows;
}

Form_WIDTH::Form_WIDTH(DeviceLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
    setUpWindow(this,
                {"Form_WIDTH", QStringLiteral("Width-Settings"), 12255, 6015, editorLook(120)});
    buildControls();
}

void Form_WIDTH::buildControls() {
    labelNA_ = new QLabel(QStringLiteral("Width is not active in Dual Modo Mode!"), this);
    labelNA_->setObjectName(QStringLiteral("LabelNA"));
    labelNA_->setFont(sansFont(10, true));
    placeTw(labelNA_, kFrameLeft, 1170, 6000, 330);

    auto* frame = new QGroupBox(QStringLiteral("Width-Settings"), this);
    frame->setObjectName(QStringLiteral("WIDHTFrame"));
    placeTw(frame, kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);

    for (int i = 0; i < kBars; ++i) {
        const WidthBar& d = kWidthBars[i];
        const int top = kFirstRowTop + kRowPitch * i;

        const BarRow row = makeBarRow(frame, kRowLayout, top, QString::fromUtf8(d.caption),
                                      QStringLiteral("WIDTHfsb1_%1").arg(i), d.min, d.max, d.design,
                                      QStringLiteral("WIDTHSettings_%1").arg(i), Qt::AlignCenter);
        // Both signals refresh the text, but only change writes to the device, so values passed
        // while scrolling are not sent.
        connect(row.bar, &VbScrollBar::change, this, [this, i](int v) {
            showValue(i);
            writeWidthSetting(i, v);
        });
        connect(row.bar, &VbScrollBar::scroll, this, [this, i] { showValue(i); });
        bars_[i] = row.bar;
        valueLabels_[i] = row.value;
    }

    channelMode_ = new QLabel(QStringLiteral("Stereo Link"), this);
    channelMode_->setObjectName(QStringLiteral("ChannelMode"));
    channelMode_->setFont(sansFont(12, true));
    placeTw(channelMode_, kFrameLeft, kBottomTop, 2400, 420);

    auto* reload = new QPushButton(QStringLiteral("Reload DEQ Values"), this);
    reload->setObjectName(QStringLiteral("ReloadDEQValue"));
    placeTw(reload, kFrameLeft + kFrameWidth - 1980, kBottomTop, 1980, 420);
    connect(reload, &QPushButton::clicked, this, &Form_WIDTH::reload);
    disableWhileWaiting(link_, reload);
}

// ---- opening, filling, closing ----------------------------------------------------------

void Form_WIDTH::load() {
    // When the opening read fails nothing below runs: the tables stay empty and no screen switch
    // is sent.
    if (!link_.openingRead(this)) return;
    // On before the fill, and never off again: the fill sends back what it changes.
    link_.WidthSendEnabled = true;
    // The tables are made here, so their decimals follow the locale at opening; until then
    // showValue finds no row and shows empty text.
    for (int i = 0; i < kBars; ++i) widthTextTable_[i] = buildWidthTables(i);
    loadWidthValues();
    link_.screenSwitch(modules::kWidth);
}

void Form_WIDTH::loadWidthValues() {
    const QString mode = link_.ChannelModeCode.trimmed();
    channelMode_->setText(channelModeCaption(link_.ChannelModeCode, channelMode_->text()));
    // Only the codes "01" and "00" set the notice's visibility; any other code leaves it as it
    // was.
    if (mode == QLatin1String("01"))
        labelNA_->hide();
    else if (mode == QLatin1String("00"))
        labelNA_->show();

    for (int i = 0; i < kBars; ++i)
        bars_[i]->setValue(imageValue(link_, kWidthBars[i].param));  // a changed bar sends it
    // Every label shows its bar, changed by this load or not.
    for (int i = 0; i < kBars; ++i) showValue(i);
}

void Form_WIDTH::showValue(int i) {
    // A bar value outside the table yields an empty label and a tooltip of the unit alone.
    const QString text = widthTextTable_[i].value(bars_[i]->value());
    valueLabels_[i]->setText(text);
    bars_[i]->setToolTip(text + QString::fromUtf8(kWidthBars[i].toolTipSuffix));
}

void Form_WIDTH::writeWidthSetting(int i, int value) {
    // Writes are dropped while the send flag is off and for an index that names no bar.
    if (!link_.WidthSendEnabled || i < 0 || i >= kBars) return;
    writeParam(link_, kWidthBars[i].param, value);
}

void Form_WIDTH::closeEvent(QCloseEvent* event) {
    // Closing hands the main window's buttons back before the close is accepted.
    link_.view().EnableMainButtons(this);
    event->accept();
}

void Form_WIDTH::reload() {
    if (refusedWhileWaiting(link_)) return;  // another request waits: nothing read or filled
    // The read may let the user close and destroy the window; the guard stops the refill from
    // touching a deleted window.
    QPointer<Form_WIDTH> self(this);
    link_.GetSettingsFromDEQ();
    if (!self) return;
    loadWidthValues();
}
