#include "bypasswindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "editors/dynamics/bypassdelayrow.h"
#include "link/devicelink.h"
#include "link/parameterio.h"
#include "link/readrefusal.h"
#include "monitor/meter_common.h"
#include "platform/ui.h"

using namespace veltrana;

namespace {

// The boxes by number: box 2m + s is the bypass flag of module m (the parameter's band) on
// side s (0 left, 1 right).
struct BypassBox {
    BypassModule module;
    Side side;
};
constexpr BypassBox boxAt(int box) {
    return {BypassModule(box / 2), Side(box % 2)};
}
constexpr const char* kBoxCaptions[] = {"Bypass GEQ", "Bypass PEQ",   "Bypass DEQ",
                                        "Bypass DYN", "Bypass WIDTH", "Bypass LIMIT"};

// The relay buttons: written whatever the send flag, never read back.
struct RelayButton {
    const char* name;
    const char* caption;
    Side relay;
    int value;  // 1 on, 0 off
    int left, top;
};

const QString kRelayWarning =
    QStringLiteral("Warning: The status of the relais can't be read from DEQ. So take care of them.");

// Layout, in twips.
constexpr int kWindowW = 12660, kWindowH = 6600;
constexpr int kFrameTop = 1320, kFrameW = 3600, kFrameH = 3840;
constexpr int kFrameLeft[2] = {240, kWindowW - 240 - kFrameW};
constexpr int kBoxLeft = 360, kBoxTop = 360, kBoxPitch = 570, kBoxW = 3000, kBoxH = 300;
constexpr int kRelayW = 2160, kRelayH = 495;
constexpr int kRelayLeft[2] = {kWindowW / 2 - 90 - kRelayW, kWindowW / 2 + 90};
constexpr int kRelayTop[2] = {2640, 3360};
constexpr int kLineTop = 5400, kBottomTop = 5640;

constexpr RelayButton kRelays[] = {
    {"RelaisLeft", "Relais Left ON", Side::Left, 1, kRelayLeft[0], kRelayTop[0]},
    {"RelaisLeftOFF", "Relais Left OFF", Side::Left, 0, kRelayLeft[1], kRelayTop[0]},
    {"RelaisRight", "Relais Right ON", Side::Right, 1, kRelayLeft[0], kRelayTop[1]},
    {"RelaisRightOff", "Relais Right OFF", Side::Right, 0, kRelayLeft[1], kRelayTop[1]},
};

bool isWidthBox(int box) {
    return boxAt(box).module == BypassModule::Width;
}

}  // namespace

Form_Bypass::Form_Bypass(DeviceLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setUpWindow(this, {"Form_Bypass", QStringLiteral("Bypass-Settings"), kWindowW, kWindowH,
                       kBannerDialogLook});
    buildControls();
}

void Form_Bypass::buildControls() {
    const QString frameTitles[2] = {QStringLiteral("Left Bypass"), QStringLiteral("Right Bypass")};
    for (int side = 0; side < 2; ++side) {
        auto* frame = new QGroupBox(frameTitles[side], this);
        frame->setObjectName(QStringLiteral("BPLeftFrame_%1").arg(side));
        placeTw(frame, kFrameLeft[side], kFrameTop, kFrameW, kFrameH);
        frames_[std::size_t(side)] = frame;
    }
    for (int box = 0; box < kBoxes; ++box) {
        const BypassBox b = boxAt(box);
        auto* check =
            new QCheckBox(QLatin1String(kBoxCaptions[int(b.module)]), frames_[std::size_t(b.side)]);
        check->setObjectName(QStringLiteral("Bypassleft_%1").arg(box));
        placeTw(check, kBoxLeft, kBoxTop + kBoxPitch * int(b.module), kBoxW, kBoxH);
        connect(check, &QCheckBox::toggled, this, [this, box] { boxClicked(box); });
        boxes_[std::size_t(box)] = check;
    }

    for (const RelayButton& r : kRelays) {
        auto* button = new QPushButton(QLatin1String(r.caption), this);
        button->setObjectName(QLatin1String(r.name));
        placeTw(button, r.left, r.top, kRelayW, kRelayH);
        if (r.value == 1) button->setToolTip(kRelayWarning);
        const Side relay = r.relay;
        const int value = r.value;
        connect(button, &QPushButton::clicked, this,
                [this, relay, value] { writeParam(link_, Param::Relay, relay, value); });
    }

    channelMode_ = makeChannelModeRow(this, link_, kWindowW, kLineTop, kBottomTop,
                                      [this] { reload(); });
}

// ---- opening, filling, closing ----------------------------------------------------------

void Form_Bypass::load() {
    QPointer<Form_Bypass> self(this);
    // This window reads before it holds the main buttons. The read lets other events run:
    // a window closed meanwhile must not take the main buttons it can no longer give back.
    link_.GetSettingsFromDEQ();
    if (!self || closed_) return;
    link_.view().DisableMainButtons(this);
    link_.BypassSendEnabled = false;
    loadBypassFlags();
    link_.BypassSendEnabled = true;
    link_.screenSwitch(modules::kBypass);
}

void Form_Bypass::loadBypassFlags() {
    for (int box = 0; box < kBoxes; ++box) {
        const BypassBox b = boxAt(box);
        boxes_[std::size_t(box)]->setChecked(
            imageValue(link_, Param::Bypass, b.side, int(b.module)) == 1);
    }
    channelMode_->setText(channelModeCaption(link_.ChannelModeCode, channelMode_->text()));
    const QString mode = link_.ChannelModeCode.trimmed();
    if (mode != QLatin1String("01") && mode != QLatin1String("00")) return;
    const bool stereo = mode == QLatin1String("01");
    // In stereo link the right channel follows the left one; the user reaches only the left.
    frames_[1]->setEnabled(!stereo);
    for (int box = 0; box < kBoxes; ++box) {
        if (!isWidthBox(box)) continue;
        // Dual mono has no stereo width: the boxes go, and every send writes them as 0.
        if (!stereo) boxes_[std::size_t(box)]->setChecked(false);
        boxes_[std::size_t(box)]->setVisible(stereo);
    }
}

void Form_Bypass::closeEvent(QCloseEvent* event) {
    closed_ = true;
    link_.view().EnableMainButtons(this);
    event->accept();
}

// ---- control events ---------------------------------------------------------------------

void Form_Bypass::boxClicked(int box) {
    const QString mode = link_.ChannelModeCode.trimmed();
    if (mode == QLatin1String("00")) {
        sendBypassFlags();
    } else if (mode == QLatin1String("01") && boxAt(box).side == Side::Left) {
        boxes_[std::size_t(box + 1)]->setChecked(boxes_[std::size_t(box)]->isChecked());
        sendBypassFlags();
    }
}

void Form_Bypass::sendBypassFlags() {
    if (!link_.BypassSendEnabled) return;
    // Left channel first: the device numbers the flags by channel.
    for (int side : {0, 1})
        for (int module = 0; module < kBoxes / 2; ++module)
            writeParam(link_, Param::Bypass, Side(side), module,
                       boxes_[std::size_t(2 * module + side)]->isChecked() ? 1 : 0);
}

void Form_Bypass::reload() {
    if (refusedWhileWaiting(link_)) return;  // another request waits: nothing read or filled
    QPointer<Form_Bypass> self(this);
    link_.GetSettingsFromDEQ();
    if (!self) return;
    link_.BypassSendEnabled = false;
    loadBypassFlags();
    link_.BypassSendEnabled = true;
}
