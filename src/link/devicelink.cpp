#include "devicelink.h"

#include "link/midihost.h"
#include "link/protocol/messages.h"
#include "link/protocol/sysextext.h"
#include "link/protocol/texthelpers.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/savedsettings.h"

#include <QDebug>

#include <cstdlib>

namespace veltrana {

namespace {

constexpr int kReplyInterval = 3000;  // the reply timer's normal interval
constexpr int kPresetInterval = 200;  // a whole dump must arrive this soon
constexpr int kIdentifyLimit = 7;
constexpr int kPresetLimit = 800;
constexpr int kPresetFields = 379;
constexpr int kScreenLimit = 11000;
constexpr int kScreenFields = 3689;
constexpr int kIdentifyLength = 65;  // 22 bytes as text

const QString kNotFound = QStringLiteral("No DEQ2496 found.");
const QString kSettingsError =
    QStringLiteral("Error while reading settings. Check MIDI-OX Settings and start again.");
const QString kScreenError =
    QStringLiteral("Error while reading Screen. Check MIDI-OX Settings and start again.");

// Field i of a blank-separated hex text as a number.
int fieldValue(const QStringList& fields, int i) {
    bool ok = false;
    const int v = fields.value(i).toInt(&ok, 16);
    return ok ? v : 0;
}

}  // namespace

void LinkView::endProgram(int code) { throw ProgramEnded{code}; }

DeviceLink::DeviceLink(MidiHost& host, Clock& clock, SavedSettings& settings, Dialogs& dialogs,
                       LinkView* view)
    : host_(host), clock_(clock), settings_(settings), dialogs_(dialogs),
      view_(view ? view : &defaultView_) {}

DeviceLink::~DeviceLink() {
    if (replyTimer_) clock_.stopTimer(replyTimer_);
}

void DeviceLink::setView(LinkView* view) { view_ = view ? view : &defaultView_; }

// ---- the settings image ------------------------------------------------------------------------

bool DeviceLink::patchSettings(const std::function<void(PresetDump&)>& patch) {
    if (!dump_) return false;
    PresetDump patched = *dump_;  // a refused value leaves the image as it was
    patch(patched);
    dump_ = patched;
    refreshImage();
    return true;
}

void DeviceLink::refreshImage() {
    imageText_.clear();
    for (int i = 0; i < kDumpSize; ++i) {
        imageBytes_[i] = dump_ ? dump_->byte(i) : 0;
        imageTexts_[i] = dump_ ? ByteToHex2(imageBytes_[i]) : QString();
        if (dump_) imageText_ += imageTexts_[i] + QLatin1Char(' ');
    }
    imageCount_ = dump_ ? kDumpSize : 0;
    channelModeCode_ = dump_ ? dump_->channelModeCode() : QString();
}

// ---- sending ----------------------------------------------------------------------------------

void DeviceLink::WriteSettingToDEQ(int nMidiChannel, int nModul, int nLRMode, int noffset,
                                   int nLen, int nData) {
    Q_UNUSED(nMidiChannel);
    const bool noSwitching = settings_.GetBool(QStringLiteral("IO"), QStringLiteral("DEQSwitching"), false);
    std::optional<Bytes> message;
    try {
        message = WriteSettingMessage(nModul, nLRMode, noffset, nLen, nData, noSwitching);
    } catch (const std::invalid_argument& e) {
        // What a SettingWrite cannot carry is refused: nothing goes out.
        qWarning("SettingWrite refused: %s", e.what());
        return;
    }
    if (!message) return;
    const QString text = toSysExText(*message);
    view_->setSysxText(text);
    pause(50);
    host_.SendSysExText(text);
}

void DeviceLink::writeSetting(int module, int offset, int nLen, int value) {
    WriteSettingToDEQ(0, module, channelSelector(), offset, nLen, value);
}

void DeviceLink::screenSwitch(int deviceModule) { writeSetting(127, 0, 1, deviceModule); }
void DeviceLink::screenSwitchAlways(int deviceModule) { writeSetting(128, 0, 1, deviceModule); }
void DeviceLink::pageSelect(int module, int page) { writeSetting(module, 0, 1, page); }
void DeviceLink::streamSwitch(int module, bool on) { writeSetting(module, 127, 1, on ? 1 : 0); }

void DeviceLink::SendSysExtoDEQ(const QString& sSysEx) { host_.SendSysExText(sSysEx); }

QString DeviceLink::aBuildSysex(const std::array<std::uint8_t, kDumpSize>& aBuffer) {
    return veltrana::aBuildSysex(aBuffer);
}

bool DeviceLink::ActivateDEQSetting(int nPreset) {
    Bytes message;
    try {
        message = PresetRecall(DeviceId, nPreset);
    } catch (const std::invalid_argument&) {
        return false;  // no MIDI channel for this device ID, or no such preset
    }
    host_.SendShortMessage(-1, message[0], message[1], message[2]);
    return true;
}

void DeviceLink::midinrpn() {
    for (const Bytes& cc : NrpnSequence()) host_.SendShortMessage(-1, cc[0], cc[1], cc[2]);
}

// ---- waits ------------------------------------------------------------------------------------

void DeviceLink::pause(int ms) { clock_.sleep(ms); }
void DeviceLink::pumpEvents() { clock_.pumpEvents(); }

void DeviceLink::stopStreams() {
    VuOffButtonHandle.clickOff();
    RtaOffButtonHandle.clickOff();
}

bool DeviceLink::openingPause(QObject* window) {
    const QPointer<QObject> alive(window);
    view_->DisableMainButtons(window);
    stopStreams();  // a running level or analyser stream ends before any request
    pumpEvents();
    if (!alive) return false;
    pause(100);
    return true;
}

bool DeviceLink::openingRead(QObject* window) {
    const QPointer<QObject> alive(window);
    if (!openingPause(window)) return false;
    GetSettingsFromDEQ();
    return !alive.isNull();
}

QString DeviceLink::request(const Bytes& message, int intervalMs, int limit, int fields) {
    // Whatever came before the request (a late reply to an earlier one, a stream frame still
    // on its way) is no part of its reply.
    host_.dropQueuedInput();
    host_.SendSysExText(toSysExText(message));
    return waitReply(intervalMs, limit, fields);
}

QString DeviceLink::waitReply(int intervalMs, int limit, int fields) {
    ReplyDone = false;
    replyTimer_ = clock_.startTimer(intervalMs, [this] { ReplyDone = true; });
    QString collected;
    bool complete = false;
    while (!ReplyDone) {
        pumpEvents();
        if (ReplyDone) break;
        const qint32 packed = host_.PollInputPacked();
        // Only the device's maker answers: another maker's SysEx ends nothing and is dropped.
        if ((packed & 0xF0) == 0xF0 && isFromDeviceMaker(host_.PollSysExText())) {
            collected += host_.PollSysExText();
            if (collected.size() > limit) {
                complete = fields < 0 || collected.split(QLatin1Char(' ')).size() == fields;
                ReplyDone = true;
                break;
            }
        }
        pumpEvents();
    }
    clock_.stopTimer(replyTimer_);
    replyTimer_ = 0;
    return complete ? collected : QString();
}

QString DeviceLink::GetIdentifier() {
    if (waiting_) return kNotFound;  // another request is waiting: leave it alone
    waiting_ = true;
    DeviceId = 99;
    pause(100);
    DeviceFound = false;
    const QString text = request(IdentifyRequest(), kReplyInterval, kIdentifyLimit, -1);
    waiting_ = false;
    if (!text.isEmpty()) view_->replaceLog(QStringLiteral("IDENT:") + text + QStringLiteral("\r\n"));

    const QString trimmed = text.trimmed();
    if (trimmed.size() != kIdentifyLength) return kNotFound;
    const QStringList fields = trimmed.split(QLatin1Char(' '));
    QString identity;
    for (int i = 7; i <= 20; ++i) identity += QChar(fieldValue(fields, i));
    DeviceFound = true;
    DeviceId = fieldValue(fields, 4);
    return identity;
}

std::vector<std::uint8_t> DeviceLink::DEQReadPreset(int nPreset) {
    std::vector<std::uint8_t> bytes(kDumpSize, 0);
    if (waiting_ || nPreset < 0 || nPreset > 64) return bytes;
    waiting_ = true;
    host_.setInputEvents(0);
    stopStreams();
    pumpEvents();
    pause(100);
    const QString text = request(PresetRequest(nPreset), kPresetInterval, kPresetLimit, kPresetFields);
    if (!text.isEmpty()) {
        const QStringList fields = text.split(QLatin1Char(' '));
        for (int i = 0; i < kDumpSize; ++i) bytes[i] = std::uint8_t(fieldValue(fields, i));
    }
    host_.setInputEvents(1);
    waiting_ = false;
    return bytes;
}

bool DeviceLink::GetSettingsFromDEQ() {
    if (waiting_) return false;
    host_.setInputEvents(0);
    view_->setLabelRetry(QStringLiteral("0"));
    for (int attempt = 1; attempt <= 6; ++attempt) {
        view_->setLabelRetry(QString::number(attempt));
        // Only a complete, well-formed dump replaces the image.
        std::optional<PresetDump> dump = PresetDump::parse(DEQReadPreset(0));
        if (!dump) continue;
        dump_ = std::move(dump);
        refreshImage();
        DeviceId = dump_->deviceId();
        view_->setTextDeviceID(QStringLiteral("ID: ") + QString::number(DeviceId));
        host_.setInputEvents(1);
        emit settingsRead();
        return true;
    }
    dialogs_.message(kSettingsError, MsgButtons::Ok, MsgIcon::Critical);
    view_->endProgram(1);
    return false;  // not reached: the view ends the program
}

std::vector<std::uint8_t> DeviceLink::DEQReadScreen() {
    std::vector<std::uint8_t> bytes(kScreenSize, 0);
    QString text;
    if (!waiting_) {
        waiting_ = true;
        host_.setInputEvents(0);
        text = request(ScreenRequest(), kReplyInterval, kScreenLimit, kScreenFields);
        host_.setInputEvents(1);
        waiting_ = false;
    }
    if (text.isEmpty()) {
        dialogs_.message(kScreenError, MsgButtons::Ok, MsgIcon::Critical);
        return bytes;
    }
    const QStringList fields = text.split(QLatin1Char(' '));
    for (int i = 0; i < kScreenSize; ++i) bytes[i] = std::uint8_t(fieldValue(fields, i));
    return bytes;
}

int DeviceLink::ImageValue(int index) const {
    if (index < 0 || index >= kDumpSize) return 0;
    return SettingsBytes[index];
}

std::uint8_t DeviceLink::ImageByte(int index) const { return std::uint8_t(ImageValue(index)); }

}  // namespace veltrana
