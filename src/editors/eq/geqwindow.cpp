/*
 * Builds and runs the graphic-equaliser window: a slider per channel for each of kGeqBands bands,
 * two gain bars, value labels, a link toggle and four buttons, all placed in twips. Slider signals
 * go to bandChange, bandScroll, gainChange and mirrorGain, which update labels, move the other
 * channel when linked and write to the device only while the link's GeqSendEnabled flag is set.
 * Filling from the device image clears that flag first so moving the controls sends nothing.
 * Loading a .geq file parses it whole before applyCodes moves the sliders, so each change then
 * sends like a user edit.
 */
#include "geqwindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include "editors/eq/eqfileread.h"
#include "link/devicelink.h"
#include "link/parameterio.h"
#include "link/readrefusal.h"
#include "platform/dialogs.h"
#include "platform/ui.h"

using namespace veltrana;

namespace {

// Layout in twips.
constexpr int kBandLeft = 720, kBandPitch = 360, kBarWidth = 255, kBarHeight = 2000;
// Index 0 is the left channel and 1 the right, matching Side and the gain channel numbers.
constexpr int kSliderTop[2] = {1440, 3720};
constexpr int kValueTop[2] = {3480, 5760};
constexpr int kCaptionTop = 1200;
constexpr int kGainLeft = 12120;
constexpr int kLabelWidth = 360, kLabelHeight = 240;

const QString kFileFilter = QStringLiteral("GEQ Settings (*.geq)|*.geq");
const QString kLoadTitle = QStringLiteral("Read local GEQ-Settings");
const QString kSaveTitle = QStringLiteral("Write GEQ-Settings");

// Gives names such as "SliderLeftChannel_5", the element number after an underscore.
QString indexed(const char* name, int index) {
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

// A white value label with the small serif font, centred.
QLabel* valueLabel(QWidget* parent, const QString& name, const QString& caption,
                   const QString& tooltip, int left, int top) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setToolTip(tooltip);
    label->setAlignment(Qt::AlignCenter);
    // Condensed, so that "1.25K" and "+14.5" fit the 24-pixel columns.
    QFont font = smallSerifFont();
    font.setStretch(QFont::Condensed);
    label->setFont(font);
    setBackColor(label, kWhite);
    placeTw(label, left, top, kLabelWidth, kLabelHeight);
    return label;
}

// A new bar covers 0..kGeqMaxCode and starts at the neutral code, so it shows 0 dB before any
// value is read.
VbScrollBar* geqBar(QWidget* parent, const QString& name, int left, int top, int largeChange) {
    auto* bar = new VbScrollBar(Qt::Vertical, parent);
    bar->setObjectName(name);
    bar->setRange(0, kGeqMaxCode);
    bar->setValue(kGeqNeutralCode);
    bar->setSingleStep(1);
    bar->setPageStep(largeChange);
    placeTw(bar, left, top, kBarWidth, kBarHeight);
    return bar;
}

}  // namespace

Form_GEQR::Form_GEQR(DeviceLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
    setUpWindow(this, {"Form_GEQR", QStringLiteral("GEQ Settings"), 12840, 6735, editorLook(360)});
    buildControls();
}

void Form_GEQR::buildControls() {
    for (int band = 0; band < kGeqBands; ++band) {
        const int left = kBandLeft + kBandPitch * band;
        // Labels stand centred over their slider column.
        const int labelLeft = left + kBarWidth / 2 - kLabelWidth / 2;
        frequencyLabels_[band] =
            valueLabel(this, indexed("GEQFrequencyR", band), geqFrequencyCaptions().at(band),
                       geqFrequencyTooltip(band), labelLeft, kCaptionTop);
        for (int side : {Left, Right}) {
            auto* slider = geqBar(
                this, indexed(side == Left ? "SliderLeftChannel" : "SliderRightChannel", band),
                left, kSliderTop[side], side == Left ? 5 : 1);
            sliders_[side][band] = slider;
            // The lambdas capture side and band by value so each slider reports its own position.
            const auto s = static_cast<Side>(side);
            connect(slider, &VbScrollBar::change, this,
                    [this, s, band](int v) { bandChange(s, band, v); });
            connect(slider, &VbScrollBar::scroll, this,
                    [this, s, band](int v) { bandScroll(s, band, v); });
            valueLabels_[side][band] =
                valueLabel(this, indexed(side == Left ? "GEQSettingsL" : "GEQSettingsR", band),
                           QStringLiteral("0"), geqValueTooltip(QStringLiteral("0")), labelLeft,
                           kValueTop[side]);
        }
    }

    // The gain bars use the same tops as the band rows: left gain at the left row, right gain at
    // the right row.
    for (int k : {0, 1}) {
        auto* bar = geqBar(this, indexed("FlatScrollBar1", k), kGainLeft, kSliderTop[k], 1);
        bar->setToolTip(k == 0 ? QStringLiteral("Left Gain") : QStringLiteral("Right Gain"));
        gainBars_[k] = bar;
        connect(bar, &VbScrollBar::change, this, [this, k](int v) { gainChange(k, v); });
        connect(bar, &VbScrollBar::scroll, this, [this, k](int v) { mirrorGain(k, v); });
        gainLabels_[k] = valueLabel(this, indexed("GAINSettings", k), QStringLiteral("0"),
                                    geqValueTooltip(QStringLiteral("0")), kGainLeft, kValueTop[k]);
        gainLabels_[k]->setFixedWidth(twips(375));
    }

    // Channel letters, the link toggle and the bottom row.
    struct TextLayout {
        const char* name;
        const char* caption;
        int left, top, width, height;
        double points;
    };
    static constexpr TextLayout kTexts[] = {
        {"Label1", "L", 150, 2160, 450, 570, 24},
        {"Label2", "R", 150, 4440, 450, 570, 24},
        {"Label3", "+", 120, 3360, 375, 375, 18},
        {"ChannelMode", "Stereo Link", 120, 6270, 1620, 360, 12},
        {"Label5", "L: 0 dB", 1890, 6270, 1620, 360, 12},
        {"Label6", "R: 0 dB", 3660, 6270, 1620, 360, 12},
    };
    // The position in kTexts decides each label's role below: 2 is the link toggle, 3 the channel
    // mode, 4 and 5 the last-value labels.
    QLabel* texts[std::size(kTexts)];
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        const TextLayout& t = kTexts[i];
        texts[i] = new QLabel(QLatin1String(t.caption), this);
        texts[i]->setObjectName(QLatin1String(t.name));
        texts[i]->setFont(sansFont(t.points, true));
        placeTw(texts[i], t.left, t.top, t.width, t.height);
    }
    linkToggle_ = texts[2];
    linkToggle_->setAlignment(Qt::AlignCenter);
    linkToggle_->setToolTip(QStringLiteral("Click to link both Channels!"));
    setBackColor(linkToggle_, kWhite);
    linkToggle_->setCursor(Qt::PointingHandCursor);
    // Clicks on the toggle are handled by this window's eventFilter.
    linkToggle_->installEventFilter(this);
    // It stays hidden until showGeqFromImage finds channel mode "00".
    linkToggle_->hide();
    channelMode_ = texts[3];
    lastValueLabels_ = {texts[4], texts[5]};

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    // A 3-pixel black rule across the full width, above the button row.
    line->setGeometry(0, twips(6120), width(), 3);
    setBackColor(line, Qt::black);

    struct ButtonLayout {
        const char* name;
        const char* caption;
        int left;
        void (Form_GEQR::*action)();
    };
    static constexpr ButtonLayout kButtons[] = {
        {"LoadLocal", "Load Setting", 5610, &Form_GEQR::loadLocal},
        {"StoreLocal", "Save Setting", 7410, &Form_GEQR::saveLocal},
        {"Command2", "Clear GEQ Values", 9210, &Form_GEQR::clearValues},
        {"Command1", "Reload DEQ Values", 11010, &Form_GEQR::reload},
    };
    for (const ButtonLayout& b : kButtons) {
        auto* button = new QPushButton(QLatin1String(b.caption), this);
        button->setObjectName(QLatin1String(b.name));
        placeTw(button, b.left, 6240, 1710, 420);
        // Buttons are told apart by their member pointer, so only the two file buttons get the
        // tooltip.
        if (b.action == &Form_GEQR::loadLocal || b.action == &Form_GEQR::saveLocal)
            button->setToolTip(
                QStringLiteral("These are local setting. They are not stored on the DEQ2496."));
        connect(button, &QPushButton::clicked, this, b.action);
        if (b.action == &Form_GEQR::reload) disableWhileWaiting(link_, button);
    }
}

bool Form_GEQR::stereoLink() const {
    // Channel mode "01" counts as stereo link; the trim lets a code with blanks still match.
    return link_.ChannelModeCode.trimmed() == QLatin1String("01");
}

void Form_GEQR::send(Param param, int channel, int band, int code) {
    // Nothing is written while the flag is off, which is how filling the controls from the device
    // avoids writing the values back.
    if (link_.GeqSendEnabled) writeParam(link_, param, veltrana::Side(channel), band, code);
}

// ---- opening, filling, closing ----------------------------------------------------------

void Form_GEQR::load() {
    // When openingRead refuses, the controls stay as built and the send flag is untouched.
    if (!link_.openingRead(this)) return;
    link_.GeqSendEnabled = false;
    link_.screenSwitch(modules::kGeq);  // before the controls are filled
    showGeqFromImage();
    link_.GeqSendEnabled = true;
}

void Form_GEQR::showGeqFromImage() {
    // pumpEvents lets other events run, which can close and delete this window; the QPointer then
    // turns null, and the local reference to the link keeps later uses from going through this.
    QPointer<Form_GEQR> self(this);
    DeviceLink& link = link_;
    for (int band = 0; band < kGeqBands; ++band) {
        for (Side side : {Left, Right}) {
            VbScrollBar* slider = sliders_[side][band];
            slider->setValue(imageValue(link, Param::GeqBand, veltrana::Side(side), band));
            setBandLabel(side, band, buildGEQstr(slider->value()));
            link.pumpEvents();
            if (!self) return;  // closed while the messages ran
        }
    }
    for (int k : {0, 1}) {
        const int code = imageValue(link, Param::GeqGain, veltrana::Side(k));
        gainLabels_[k]->setText(buildGEQstr(code));
        gainBars_[k]->setValue(code);
    }
    channelMode_->setText(channelModeCaption(link.ChannelModeCode, channelMode_->text()));
    // Only "01" and "00" change the toggle; any other mode leaves it as it was.
    const QString mode = link.ChannelModeCode.trimmed();
    if (mode == QLatin1String("01")) {
        linkToggle_->hide();
    } else if (mode == QLatin1String("00")) {
        setBackColor(linkToggle_, kRed);
        linkToggle_->show();
    }
}

void Form_GEQR::closeEvent(QCloseEvent* event) {
    // Every close hands the main buttons back through the link's view and is accepted.
    link_.view().EnableMainButtons(this);
    event->accept();
}

// ---- control events ---------------------------------------------------------------------

void Form_GEQR::setBandLabel(Side side, int band, const QString& text) {
    valueLabels_[side][band]->setText(text);
    valueLabels_[side][band]->setToolTip(geqValueTooltip(text));
}

// Code 27 gives "+1.5"; in stereo link the right slider is set first, its own handler labels and
// sends the right band, and only then is the left labelled and sent.
void Form_GEQR::bandChange(Side side, int band, int code) {
    const QString text = buildGEQstr(code);
    // In stereo link the right slider follows first and sends the right band first.
    if (side == Left && stereoLink()) sliders_[Right][band]->setValue(code);
    setBandLabel(side, band, text);
    lastValueLabels_[side]->setText(geqLastValueText(side, text));
    send(Param::GeqBand, side, band, code);
}

void Form_GEQR::bandScroll(Side side, int band, int code) {
    const QString text = buildGEQstr(code);
    // The other channel's slider follows the drag and sends; this one sends when it ends.
    if (linkChannels_ || stereoLink()) sliders_[1 - side][band]->setValue(code);
    setBandLabel(side, band, text);
    lastValueLabels_[side]->setText(geqLastValueText(side, text));
}

void Form_GEQR::gainChange(int channel, int code) {
    const QString text = buildGEQstr(code);
    gainLabels_[channel]->setText(text);
    // The other gain bar follows only in stereo link, not with the window's toggle.
    mirrorGain(channel, code);
    lastValueLabels_[channel]->setText(geqLastValueText(channel, text));
    send(Param::GeqGain, channel, 0, code);
}

void Form_GEQR::mirrorGain(int channel, int code) {
    if (stereoLink()) gainBars_[1 - channel]->setValue(code);
}

bool Form_GEQR::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release that ends inside the label toggles, so dragging off it cancels; a
    // handled click is consumed.
    if (watched == linkToggle_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        linkToggle_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        setLinkChannels(!linkChannels_);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form_GEQR::setLinkChannels(bool on) {
    linkChannels_ = on;
    setBackColor(linkToggle_, on ? kGreen : kRed);
}

// ---- buttons ------------------------------------------------------------------------------

void Form_GEQR::reload() {
    if (refusedWhileWaiting(link_)) return;  // another request waits: nothing read or filled
    QPointer<Form_GEQR> self(this);
    DeviceLink& link = link_;
    // GetSettingsFromDEQ may run events and close the window, so the flag is restored on the link
    // in either case and the controls are touched only if the window still exists.
    link.GeqSendEnabled = false;
    link.GetSettingsFromDEQ();
    if (self) showGeqFromImage();
    link.GeqSendEnabled = true;
    // After a reload the channels start unlinked again.
    if (self) setLinkChannels(false);
}

void Form_GEQR::clearValues() {
    // Cancel leaves every slider and the device as they were.
    if (link_.dialogs().message({QStringLiteral("Do you rearly want to set all EQ's to zero?"),
                                 QStringLiteral("Reset all Equalizers?"), MsgIcon::None,
                                 MsgButtons::OkCancel}) != MsgResult::Ok)
        return;
    QPointer<Form_GEQR> self(this);
    DeviceLink& link = link_;
    for (int band = 0; band < kGeqBands; ++band) {
        // Events run before each slider so a close during the reset stops the loop; each setValue
        // sends through the change handlers.
        for (Side side : {Right, Left}) {
            link.pumpEvents();
            if (!self) return;
            sliders_[side][band]->setValue(kGeqNeutralCode);
        }
    }
    // The gain bars are reset without running events in between.
    for (int k : {0, 1}) gainBars_[k]->setValue(kGeqNeutralCode);
}

GeqCodes Form_GEQR::currentCodes() const {
    // Positions come from geqLeftBand, geqRightBand and geqGain, so the array has the same layout
    // that parseGeqFile returns and geqFileText writes.
    GeqCodes codes{};
    for (int band = 0; band < kGeqBands; ++band) {
        codes[geqLeftBand(band)] = sliders_[Left][band]->value();
        codes[geqRightBand(band)] = sliders_[Right][band]->value();
    }
    for (int k : {0, 1}) codes[geqGain(k)] = gainBars_[k]->value();
    return codes;
}

void Form_GEQR::applyCodes(const GeqCodes& codes, int count) {
    // File order: in stereo link each left band also moves and sends the right one before
    // the file's right values come. A short file stops where its items end.
    for (int band = 0; band < kGeqBands; ++band)
        if (geqLeftBand(band) < count) sliders_[Left][band]->setValue(codes[geqLeftBand(band)]);
    // With 31 bands, a file of 40 items sets every left band and right bands 0..8 (positions
    // 31..39), and neither gain.
    for (int band = 0; band < kGeqBands; ++band)
        if (geqRightBand(band) < count) sliders_[Right][band]->setValue(codes[geqRightBand(band)]);
    for (int k : {0, 1})
        if (geqGain(k) < count) gainBars_[k]->setValue(codes[geqGain(k)]);
}

void Form_GEQR::saveLocal() {
    Dialogs& dialogs = link_.dialogs();
    const std::optional<QString> path =
        dialogs.chooseSaveTarget({kFileFilter, {}, 1, {}}, kSaveTitle);
    // No path means the dialog was cancelled and nothing is written.
    if (!path) return;
    // An empty text means success, so no message follows.
    const QString error = saveGeqFile(*path, currentCodes());
    if (!error.isEmpty())
        dialogs.message({QStringLiteral("The GEQ settings could not be saved to\n%1\n(%2).\n"
                                        "An existing file was left as it was.")
                             .arg(*path, error),
                         kSaveTitle, MsgIcon::Critical, MsgButtons::Ok});
}

void Form_GEQR::loadLocal() {
    Dialogs& dialogs = link_.dialogs();
    // The user confirms before a file is chosen; Cancel ends the load.
    if (dialogs.message({QStringLiteral("This overwrites to current GEQ Settings. Continue?"),
                         kLoadTitle, MsgIcon::None, MsgButtons::OkCancel}) != MsgResult::Ok)
        return;
    const std::optional<QString> path = dialogs.openFile({kFileFilter, {}, 1, {}});
    // An empty path is treated like a cancel.
    if (!path || path->isEmpty()) return;
    const std::optional<QByteArray> text =
        readSettingsFileToLoad(dialogs, *path, QStringLiteral("GEQ settings file"), kLoadTitle);
    if (!text) return;
    // The whole file is checked before any control moves or anything is sent.
    const GeqFileContents contents = parseGeqFile(*text);
    if (!contents.codes) {
        // The message shows the path above the parser's reason.
        dialogs.message({QStringLiteral("%1\n\n%2").arg(*path, contents.error), kLoadTitle,
                         MsgIcon::Critical, MsgButtons::Ok});
        return;
    }
    // Each setValue emits the change handlers, so loaded values are sent while the send flag is
    // on.
    applyCodes(*contents.codes, contents.count);
    // A file that ends early has set what it holds; only a whole one is "Ready!".
    if (contents.count == kGeqFileCodes) dialogs.message(QStringLiteral("Ready!"));
}
