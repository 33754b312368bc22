#include "bypasswindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "editors/dynamics/bypassdelayrow.h"
#include "link/devicelink.h"
#include "link/protocol/presetdump.h"
#include "monitor/meter_common.h"
#include "platform/ui.h"

using namespace veltrana;

namespace {

constexpr int kModule = 7;  // BYPASS

// The boxes by number. The dump holds the two channels' flags interleaved by module; the
// device takes them grouped by channel, left at offsets 1..6 and right at 7..12.
struct BypassBox {
    BypassModule module;
    Side side;
    const char* caption;
    int offset;  // SettingWrite offset of module 7
};
constexpr BypassBox kBypassBoxes[Form_Bypass::kBoxes] = {
    {BypassModule::Geq, Side::Left, "Bypass GEQ", 1},
    {BypassModule::Geq, Side::Right, "Bypass GEQ", 7},
    {BypassModule::Peq, Side::Left, "Bypass PEQ", 2},
    {BypassModule::Peq, Side::Right, "Bypass PEQ", 8},
    {BypassModule::Deq, Side::Left, "Bypass DEQ", 3},
    {BypassModule::Deq, Side::Right, "Bypass DEQ", 9},
    {BypassModule::Dyn, Side::Left, "Bypass DYN", 4},
    {BypassModule::Dyn, Side::Right, "Bypass DYN", 10},
    {BypassModule::Width, Side::Left, "Bypass WIDTH", 5},
    {BypassModule::Width, Side::Right, "Bypass WIDTH", 11},
    {BypassModule::Limit, Side::Left, "Bypass LIMIT", 6},
    {BypassModule::Limit, Side::Right, "Bypass LIMIT", 12},
};

// The relay buttons: written whatever the send flag, never read back.
struct RelayButton {
    const char* name;
    const char* caption;
    int offset;  // 17 left relay, 18 right relay
    int value;   // 1 on, 0 off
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
    {"RelaisLeft", "Relais Left ON", 17, 1, kRelayLeft[0], kRelayTop[0]},
    {"RelaisLeftOFF", "Relais Left OFF", 17, 0, kRelayLeft[1], kRelayTop[0]},
    {"RelaisRight", "Relais Right ON", 18, 1, kRelayLeft[0], kRelayTop[1]},
    {"RelaisRightOff", "Relais Right OFF", 18, 0, kRelayLeft[1], kRelayTop[1]},
};

bool isWidthBox(int box) { return kBypassBoxes[box].module == BypassModule::Width; }

}  // namespace

Form_Bypass::Form_Bypass(DeviceLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("Form_Bypass"));
    setUpWindow(this, Qt::Window, QStringLiteral("Bypass-Settings"), kWindowW, kWindowH);
    buildControls();
}

void Form_Bypass::buildControls() {
    makeBannerAndLine(this, kWindowW);

    const QString frameTitles[2] = {QStringLiteral("Left Bypass"), QStringLiteral("Right Bypass")};
    for (int side = 0; side < 2; ++side) {
        auto* frame = new QGroupBox(frameTitles[side], this);
        frame->setObjectName(QStringLiteral("BPLeftFrame_%1").arg(side));
        placeTw(frame, kFrameLeft[side], kFrameTop, kFrameW, kFrameH);
        frames_[std::size_t(side)] = frame;
    }
    for (int box = 0; box < kBoxes; ++box) {
        const BypassBox& b = kBypassBoxes[box];
        auto* check = new QCheckBox(QLatin1String(b.caption), frames_[std::size_t(b.side)]);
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
        const int offset = r.offset, value = r.value;
        connect(button, &QPushButton::clicked, this,
                [this, offset, value] { link_.writeSetting(kModule, offset, 1, value); });
    }

    channelMode_ = makeChannelModeRow(this, kWindowW, kLineTop, kBottomTop, [this] { reload(); });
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
    link_.screenSwitch(kModule);
}

void Form_Bypass::loadBypassFlags() {
    for (int box = 0; box < kBoxes; ++box) {
        const BypassBox& b = kBypassBoxes[box];
        boxes_[std::size_t(box)]->setChecked(link_.ImageValue(bypassPosition(b.module, b.side)) ==
                                             1);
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
    } else if (mode == QLatin1String("01") && kBypassBoxes[box].side == Side::Left) {
        boxes_[std::size_t(box + 1)]->setChecked(boxes_[std::size_t(box)]->isChecked());
        sendBypassFlags();
    }
}

void Form_Bypass::sendBypassFlags() {
    if (!link_.BypassSendEnabled) return;
    // Left channel first: the device numbers the flags by channel.
    for (int offset = 1; offset <= kBoxes; ++offset) {
        for (int box = 0; box < kBoxes; ++box) {
            if (kBypassBoxes[box].offset != offset) continue;
            link_.writeSetting(kModule, offset, 1, boxes_[std::size_t(box)]->isChecked() ? 1 : 0);
        }
    }
}

void Form_Bypass::reload() {
    QPointer<Form_Bypass> self(this);
    link_.GetSettingsFromDEQ();
    if (!self) return;
    link_.BypassSendEnabled = false;
    loadBypassFlags();
    link_.BypassSendEnabled = true;
}
