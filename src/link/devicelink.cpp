#include "devicelink.h"

#include "link/midihost.h"
#include "link/protocol/messages.h"
#include "link/protocol/replies.h"
#include "link/protocol/sysextext.h"
#include "link/protocol/texthelpers.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/savedsettings.h"

#include <QDebug>

#include <algorithm>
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
constexpr int kSettingsAttempts = 6;
constexpr int kDumpPauseMs = 100;  // before each dump request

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

class DeviceLink::WaitHold {
public:
    explicit WaitHold(DeviceLink& link) : link_(link) {
        link_.waiting_ = true;
        emit link_.waitingChanged(true);
    }
    ~WaitHold() {
        link_.waiting_ = false;
        emit link_.waitingChanged(false);
    }
    WaitHold(const WaitHold&) = delete;
    WaitHold& operator=(const WaitHold&) = delete;

private:
    DeviceLink& link_;
};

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
void DeviceLink::doEvents() { clock_.doEvents(); }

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

QString DeviceLink::request(const Bytes& message, int intervalMs, int limit, int fields,
                            Awaited awaited) {
    // Whatever came before the request (a stream frame still on its way, input that no wait
    // took) is no part of its reply.
    host_.dropQueuedInput();
    host_.SendSysExText(toSysExText(message));
    const QString reply = waitReply(intervalMs, limit, fields, awaited);
    // The device owes nothing once it has answered; otherwise its answer may still come.
    inStep_ = !reply.isEmpty();
    return reply;
}

QString DeviceLink::waitReply(int intervalMs, int limit, int fields, Awaited awaited) {
    ReplyDone = false;
    replyTimer_ = clock_.startTimer(intervalMs, [this] { ReplyDone = true; });
    QString collected;
    bool complete = false;
    while (!ReplyDone) {
        pumpEvents();
        if (ReplyDone) break;
        if ((host_.PollInputPacked() & 0xF0) == 0xF0) {
            const QString text = host_.PollSysExText();
            const std::optional<Bytes> bytes = fromSysExText(text);
            const ReceivedKind kind = bytes ? classifyReceived(*bytes) : ReceivedKind::Foreign;
            // A running stream goes on whatever started it; its frames are logged, not taken.
            if (kind == ReceivedKind::StreamFrame) view_->logSysEx(text);
            // Another maker's message and a stream frame are never a reply; an identify reply
            // answers only the identify request, and the identify wait takes nothing else.
            const bool taken = kind != ReceivedKind::Foreign && kind != ReceivedKind::StreamFrame &&
                               (kind == ReceivedKind::IdentifyReply) == (awaited == Awaited::Identity);
            if (taken) {
                collected += text;
                if (collected.size() > limit) {
                    complete = fields < 0 || collected.split(QLatin1Char(' ')).size() == fields;
                    ReplyDone = true;
                    break;
                }
            }
        }
        pumpEvents();
    }
    clock_.stopTimer(replyTimer_);
    replyTimer_ = 0;
    return complete ? collected : QString();
}

bool DeviceLink::bringInStep() {
    if (inStep_) return true;
    // The answer to this identify request comes after every reply still owed.
    request(IdentifyRequest(), kSilenceMs, kIdentifyLimit, -1, Awaited::Identity);
    return inStep_;
}

QString DeviceLink::GetIdentifier() {
    if (waiting_) return kNotFound;  // another request is waiting: leave it alone
    std::optional<WaitHold> hold(std::in_place, *this);
    DeviceId = 99;
    pause(100);
    DeviceFound = false;
    // Its own answer comes after anything still owed to an earlier request, and only an
    // identify reply ends its wait: it keeps the link in step by itself.
    const QString text =
        request(IdentifyRequest(), kReplyInterval, kIdentifyLimit, -1, Awaited::Identity);
    hold.reset();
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
    return readPreset(nPreset).bytes;
}

DeviceLink::PresetRead DeviceLink::readPreset(int nPreset) {
    if (waiting_) return {std::vector<std::uint8_t>(kDumpSize, 0), Outcome::Busy};
    const WaitHold hold(*this);
    return readPresetHeld(nPreset);
}

DeviceLink::PresetRead DeviceLink::readPresetHeld(int nPreset) {
    PresetRead read{std::vector<std::uint8_t>(kDumpSize, 0), Outcome::NoReply};
    if (nPreset < 0 || nPreset > 64) return read;
    host_.setInputEvents(0);
    stopStreams();
    doEvents();
    // Getting back in step, when needed, takes place in the pause before the request.
    const qint64 pauseStart = clock_.now();
    if (!bringInStep()) {
        read.outcome = Outcome::Silent;
    } else {
        pause(int(std::clamp<qint64>(kDumpPauseMs - (clock_.now() - pauseStart), 0, kDumpPauseMs)));
        const QString text =
            request(PresetRequest(nPreset), kPresetInterval, kPresetLimit, kPresetFields);
        if (!text.isEmpty()) {
            const QStringList fields = text.split(QLatin1Char(' '));
            for (int i = 0; i < kDumpSize; ++i) read.bytes[i] = std::uint8_t(fieldValue(fields, i));
            read.outcome = Outcome::Answered;
        }
    }
    host_.setInputEvents(1);
    return read;
}

DeviceLink::PresetRead DeviceLink::readPresetWithRetries(int nPreset) {
    if (waiting_) return {std::vector<std::uint8_t>(kDumpSize, 0), Outcome::Busy};
    const WaitHold hold(*this);
    PresetRead read{};
    for (int attempt = 1; attempt <= kSettingsAttempts; ++attempt) {
        read = readPresetHeld(nPreset);
        if (read.outcome != Outcome::NoReply) break;
    }
    return read;
}

bool DeviceLink::GetSettingsFromDEQ() {
    if (waiting_) return false;
    std::optional<WaitHold> hold(std::in_place, *this);
    host_.setInputEvents(0);
    view_->setLabelRetry(QStringLiteral("0"));
    for (int attempt = 1; attempt <= kSettingsAttempts; ++attempt) {
        view_->setLabelRetry(QString::number(attempt));
        const PresetRead read = readPresetHeld(0);
        // A silent device will not answer the attempts still left either.
        if (read.outcome == Outcome::Silent) break;
        // Only a complete, well-formed dump replaces the image.
        std::optional<PresetDump> dump = PresetDump::parse(read.bytes);
        if (!dump) {
            inStep_ = false;  // whatever it was, the device may still owe the reply
            continue;
        }
        dump_ = std::move(dump);
        refreshImage();
        DeviceId = dump_->deviceId();
        view_->setTextDeviceID(QStringLiteral("ID: ") + QString::number(DeviceId));
        host_.setInputEvents(1);
        hold.reset();
        emit settingsRead();
        return true;
    }
    hold.reset();
    dialogs_.message(kSettingsError, MsgButtons::Ok, MsgIcon::Critical);
    view_->endProgram(1);
    return false;  // not reached: the view ends the program
}

std::vector<std::uint8_t> DeviceLink::DEQReadScreen() {
    std::vector<std::uint8_t> bytes(kScreenSize, 0);
    QString text;
    if (!waiting_) {
        const WaitHold hold(*this);
        host_.setInputEvents(0);
        if (bringInStep())
            text = request(ScreenRequest(), kReplyInterval, kScreenLimit, kScreenFields);
        host_.setInputEvents(1);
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
