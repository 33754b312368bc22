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
#include <utility>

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
// The time of one settings attempt: the pause and the dump's window.
constexpr int kAttemptMs = kDumpPauseMs + kPresetInterval;
constexpr int kLineBytesPerSecond = 3125;  // MIDI

// How long a message of `size` bytes holds the MIDI line.
int lineMs(std::size_t size) {
    return int((qint64(size) * 1000 + kLineBytesPerSecond - 1) / kLineBytesPerSecond);
}

// What a message the program sends may draw from the device.
enum class Draws { Nothing, Identity, Reply };
Draws whatItDraws(const Bytes& m) {
    const bool ours = m.size() >= 8 && m[0] == sysex::kStart &&
                      std::equal(std::begin(sysex::kManufacturer), std::end(sysex::kManufacturer),
                                 m.begin() + 1);
    if (!ours) return Draws::Nothing;  // the device answers none of another maker's messages
    if (m[6] == sysex::kIdentify && m.size() == 8) return Draws::Identity;
    // A setting write, and a whole dump (stored by the device), are never answered.
    if (m[6] == sysex::kSettingWrite || m.size() == std::size_t(PresetDump::kSize))
        return Draws::Nothing;
    return Draws::Reply;
}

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
        link_.sendHeldTyped();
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
      view_(view ? view : &defaultView_) {
    // Between waits input arrives as events: an identify answer among them still counts.
    connect(&host_, &MidiHost::SysExInput, this, [this](const QString& text) {
        const std::optional<Bytes> bytes = fromSysExText(text);
        if (!bytes) return;
        const ReceivedKind kind = classifyReceived(*bytes);
        if (kind == ReceivedKind::IdentifyReply) identifyAnswered();
        if (kind == ReceivedKind::Other) answered();
    });
}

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

void DeviceLink::sendTyped(const Bytes& message) {
    const Draws draws = whatItDraws(message);
    if (draws == Draws::Nothing) {
        host_.SendSysExText(toSysExText(message));
        return;
    }
    if (waiting_) {
        heldTyped_.push_back(message);
        return;
    }
    sendAsking(message);
    // Its reply is owed now, ahead of the reply to the next request.
    if (draws == Draws::Reply) inStep_ = false;
}

void DeviceLink::sendHeldTyped() {
    for (const Bytes& message : std::exchange(heldTyped_, {})) sendTyped(message);
}

void DeviceLink::sendAsking(const Bytes& message) {
    ++requestsSent_;
    if (whatItDraws(message) == Draws::Identity) {
        ++identifiesSent_;
        recentIdentifies_.emplace_back(identifiesSent_, clock_.now());
    } else {
        identifiesBeforeOther_ = identifiesSent_;
    }
    host_.SendSysExText(toSysExText(message));
}

void DeviceLink::answered() {
    ++answers_;
    lastAnswerAt_ = clock_.now();
}

bool DeviceLink::identifyAnswered() {
    answered();
    // Identify requests asked more than kSilenceMs ago have been answered or lost by now.
    const qint64 now = clock_.now();
    while (!recentIdentifies_.empty() && now - recentIdentifies_.front().second > kSilenceMs) {
        settledThrough_ = recentIdentifies_.front().first;
        recentIdentifies_.pop_front();
    }
    // Answers come in order, one for each request at the most: this one answers a request
    // after the one answered last, and none of the settled ones.
    answeredAtLeast_ = std::min(identifiesSent_, std::max(answeredAtLeast_ + 1, settledThrough_ + 1));
    // Asked after every other request: whatever that request drew has come or is lost.
    if (answeredAtLeast_ <= identifiesBeforeOther_) return false;
    inStep_ = true;
    return true;
}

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
                            Awaited awaited, bool retry) {
    // Whatever came before the request (a stream frame still on its way, input that no wait
    // took) is no part of its reply; but a request asked again may take the late reply to its
    // earlier attempt.
    if (!retry) takeArrived();
    const bool sentInStep = inStep_;
    const std::uint64_t identifiesBefore = identifiesSent_;
    sendAsking(message);
    const QString reply = waitReply(intervalMs, limit, fields, awaited);
    // An identify answer still on its way is never taken for another request's reply: an
    // unanswered identify request leaves the step as it was.
    if (awaited == Awaited::Reply) {
        if (!reply.isEmpty()) {
            // Replies come in order: every identify request asked before this one is answered
            // or lost.
            answeredAtLeast_ = std::max(answeredAtLeast_, identifiesBefore);
        }
        // The device owes nothing once it has answered a request sent in step; otherwise its
        // answer (or that of an earlier attempt) may still come.
        inStep_ = sentInStep && !reply.isEmpty();
    }
    return reply;
}

void DeviceLink::takeArrived() {
    while (host_.PollInputPacked() != 0) {
        const QString text = host_.PollSysExText();
        if (text.isEmpty()) continue;  // a short message
        const std::optional<Bytes> bytes = fromSysExText(text);
        const ReceivedKind kind = bytes ? classifyReceived(*bytes) : ReceivedKind::Foreign;
        if (kind == ReceivedKind::StreamFrame) view_->logSysEx(text);
        if (kind == ReceivedKind::IdentifyReply) identifyAnswered();
        if (kind == ReceivedKind::Other) answered();  // a reply too late for its request
    }
}

QString DeviceLink::waitReply(int intervalMs, int limit, int fields, Awaited awaited) {
    ReplyDone = false;
    qint64 deadline = clock_.now() + intervalMs;
    int lengthened = 0;
    replyTimer_ = clock_.startTimer(intervalMs, [this] { ReplyDone = true; });
    QString collected;
    bool ended = false;
    bool complete = false;
    while (!ended) {
        pumpEvents();
        // Everything that has arrived: a running stream never piles up ahead of the reply.
        while (!ended && host_.PollInputPacked() != 0) {
            const QString text = host_.PollSysExText();
            if (text.isEmpty()) continue;  // a short message is dropped
            const std::optional<Bytes> bytes = fromSysExText(text);
            const ReceivedKind kind = bytes ? classifyReceived(*bytes) : ReceivedKind::Foreign;
            // Another maker's message and a stream frame are never a reply (a running stream
            // goes on whatever started it: its frames are logged); an identify reply answers
            // only an identify request, and the identify waits take nothing else.
            bool taken = false;
            switch (kind) {
                case ReceivedKind::StreamFrame:
                    view_->logSysEx(text);
                    break;
                case ReceivedKind::Foreign:
                    break;
                case ReceivedKind::IdentifyReply:
                    identifyAnswered();
                    taken = awaited == Awaited::Identity;
                    break;
                case ReceivedKind::Other:
                    answered();
                    taken = awaited == Awaited::Reply;
                    break;
            }
            if (taken) {
                collected += text;
                if (collected.size() > limit) {
                    complete = fields < 0 || collected.split(QLatin1Char(' ')).size() == fields;
                    ended = true;
                }
            } else if (bytes && lengthened < intervalMs) {
                // It held the line ahead of the reply: the reply comes that much later.
                const int more = std::min(lineMs(bytes->size()), intervalMs - lengthened);
                lengthened += more;
                deadline += more;
                clock_.setTimerInterval(replyTimer_, int(std::max<qint64>(1, deadline - clock_.now())));
            }
        }
        if (ended) break;
        if (ReplyDone) {
            const qint64 left = deadline - clock_.now();
            if (left <= 0) break;
            ReplyDone = false;
            clock_.setTimerInterval(replyTimer_, int(left));
        }
    }
    ReplyDone = true;
    clock_.stopTimer(replyTimer_);
    replyTimer_ = 0;
    return complete ? collected : QString();
}

bool DeviceLink::bringInStep(const std::function<qint64()>& giveUpAt, int resendMs) {
    takeArrived();  // an identify answer may be in already
    const qint64 start = clock_.now();
    const auto limit = [&] {
        return giveUpAt ? giveUpAt() : std::max(start, lastAnswerAt_) + kSilenceMs;
    };
    // The answer to an identify request comes after every reply still owed; one that is lost
    // is asked again, and one answer that is not far enough on is followed by the next request
    // at once.
    while (!inStep_) {
        const qint64 left = limit() - clock_.now();
        if (left <= 0) return false;
        sendAsking(IdentifyRequest());
        waitReply(int(std::min<qint64>(resendMs, left)), kIdentifyLimit, -1, Awaited::Identity);
        takeArrived();  // answers behind it
    }
    return true;
}

QString DeviceLink::GetIdentifier() {
    if (waiting_) return kNotFound;  // another request is waiting: leave it alone
    std::optional<WaitHold> hold(std::in_place, *this);
    DeviceId = 99;
    pause(100);
    DeviceFound = false;
    // Only an identify reply ends its wait (any will do: they all say the same); one that can
    // only answer a request after every other brings the link back in step as well.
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

DeviceLink::PresetRead DeviceLink::readPresetHeld(int nPreset, bool retry,
                                                  const std::function<qint64()>& giveUpAt,
                                                  int resendMs) {
    PresetRead read{std::vector<std::uint8_t>(kDumpSize, 0), Outcome::NoReply};
    if (nPreset < 0 || nPreset > 64) return read;
    host_.setInputEvents(0);
    stopStreams();
    doEvents();
    // Getting back in step, when needed, takes place in the pause before the request.
    const qint64 pauseStart = clock_.now();
    if (!retry && !bringInStep(giveUpAt, resendMs)) {
        read.outcome = Outcome::Silent;
    } else {
        pause(int(std::clamp<qint64>(kDumpPauseMs - (clock_.now() - pauseStart), 0, kDumpPauseMs)));
        const QString text =
            request(PresetRequest(nPreset), kPresetInterval, kPresetLimit, kPresetFields,
                    Awaited::Reply, retry);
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
    PresetRead read = readPresetHeld(nPreset);
    for (int attempt = 2; attempt <= kSettingsAttempts && read.outcome == Outcome::NoReply; ++attempt)
        read = readPresetHeld(nPreset, true);
    // An empty memory and a device that does not answer both give no dump: the device must
    // answer an identify request for the memory to count as empty.
    if (read.outcome == Outcome::NoReply) {
        host_.setInputEvents(0);
        if (!bringInStep()) read.outcome = Outcome::Silent;
        host_.setInputEvents(1);
    }
    return read;
}

bool DeviceLink::GetSettingsFromDEQ() {
    if (waiting_) return false;
    std::optional<WaitHold> hold(std::in_place, *this);
    host_.setInputEvents(0);
    view_->setLabelRetry(QStringLiteral("0"));
    // A device that has answered nothing in the time of the six attempts is not there; one
    // that answers is given up only after kSilenceMs without an answer.
    const qint64 start = clock_.now();
    const std::uint64_t answersBefore = answers_;
    const auto giveUpAt = [&] {
        return answers_ == answersBefore ? start + kSettingsAttempts * kAttemptMs
                                         : std::max(start, lastAnswerAt_) + kSilenceMs;
    };
    for (int attempt = 1; attempt <= kSettingsAttempts; ++attempt) {
        view_->setLabelRetry(QString::number(attempt));
        // Only the first attempt needs the link in step: the others ask for the same dump.
        // While the device has answered nothing, the identify request is asked twice in the
        // time of each attempt: a line that loses many messages still gets a dozen chances.
        const PresetRead read = readPresetHeld(0, attempt > 1, giveUpAt, kAttemptMs / 2);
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
