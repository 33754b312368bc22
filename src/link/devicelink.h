#pragma once
// The device link: the shared state every window reads and writes, and the procedures
// through which every window talks to the device (sending, the request/reply waits, the
// settings image). One instance for the whole program; windows get it by reference.

#include "link/offswitch.h"
#include "link/protocol/presetdump.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace veltrana {

class Clock;
class Dialogs;
class MidiHost;
class SavedSettings;

// What the device link needs from the main window. The main window implements it; tests
// use the defaults or their own.
class LinkView {
public:
    virtual ~LinkView() = default;
    virtual void setLabelRetry(const QString& text) { Q_UNUSED(text); }
    virtual void setTextDeviceID(const QString& text) { Q_UNUSED(text); }
    // The monitor's send box: shows each SettingWrite sent.
    virtual void setSysxText(const QString& text) { Q_UNUSED(text); }
    // Replaces the whole monitor log (the identify wait's "IDENT:" line).
    virtual void replaceLog(const QString& text) { Q_UNUSED(text); }
    // A level or analyser frame that a wait passed over: the monitor logs it as any SysEx.
    virtual void logSysEx(const QString& text) { Q_UNUSED(text); }
    // Windows pass themselves: the main buttons come back only when no open window still
    // holds them disabled.
    virtual void DisableMainButtons(const QObject* holder = nullptr) { Q_UNUSED(holder); }
    virtual void EnableMainButtons(const QObject* holder = nullptr) { Q_UNUSED(holder); }
    // Ends the program after a fatal message. Does not return (the real one exits; test
    // doubles throw ProgramEnded).
    [[noreturn]] virtual void endProgram(int code);
};

// Thrown by LinkView::endProgram when nothing else ends the process (tests).
struct ProgramEnded {
    int code;
};

class DeviceLink : public QObject {
    Q_OBJECT

    // The settings image: the dump as last read with every patch since (nothing before the
    // first read), and its other forms, refreshed from it whenever it changes.
    std::optional<PresetDump> dump_;
    std::array<QString, PresetDump::kSize> imageTexts_;
    std::array<std::uint8_t, PresetDump::kSize> imageBytes_{};
    QString imageText_;
    double imageCount_ = 0;
    QString channelModeCode_;

public:
    static constexpr int kDumpSize = PresetDump::kSize;
    static constexpr int kScreenSize = 3688;

    DeviceLink(MidiHost& host, Clock& clock, SavedSettings& settings, Dialogs& dialogs,
               LinkView* view = nullptr);
    ~DeviceLink() override;

    MidiHost& host() { return host_; }
    Clock& clock() { return clock_; }
    SavedSettings& settings() { return settings_; }
    Dialogs& dialogs() { return dialogs_; }
    LinkView& view() { return *view_; }
    void setView(LinkView* view);

    // ---- the settings image ---------------------------------------------------------------
    // One model: a successful settings read replaces it whole, patchSettings changes it. The
    // forms below are read-only views of it; before the first read they are empty (texts
    // empty, bytes and count zero).
    const std::optional<PresetDump>& settingsDump() const { return dump_; }
    // Changes the image through `patch` (the dump's own setters) and refreshes its forms.
    // False, with nothing changed, before the first read. A setter that refuses its value
    // throws, and the image stays as it was.
    bool patchSettings(const std::function<void(PresetDump&)>& patch);

    const std::array<QString, kDumpSize>& SettingsImage = imageTexts_;  // two-digit hex texts
    const std::array<std::uint8_t, kDumpSize>& SettingsBytes = imageBytes_;
    const QString& SettingsHexText = imageText_;  // "F0 00 ... F7 " (each byte and one blank)
    const double& SettingsCount = imageCount_;
    const QString& ChannelModeCode = channelModeCode_;  // "01" stereo link, "00" dual mono

    // ---- shared state -------------------------------------------------------------------
    int DeviceId = 99;
    bool DeviceFound = false;
    bool ReplyDone = false;

    bool GeqSendEnabled = false;
    bool DeqSendEnabled = false;
    bool DynSendEnabled = false;
    bool WidthSendEnabled = false;
    bool DelaySendEnabled = false;
    bool BypassSendEnabled = false;
    bool IoSendEnabled = false;
    bool RtaSaveEnabled = false;

    // The VU meter's and the analyser's off buttons while those windows are open.
    OffSwitchHandle VuOffButtonHandle;
    OffSwitchHandle RtaOffButtonHandle;

    bool NormalView = true;
    bool RtaKeepsMainButtons = false;
    QString AppFolder;     // ends with the directory separator
    QString HelpFilePath;

    // The channel selector of every SettingWrite: the number value of ChannelModeCode.
    int channelSelector() const { return veltrana::channelSelector(ChannelModeCode); }

    // ---- sending ------------------------------------------------------------------------
    // One SettingWrite (nLen 1: nData 0..127; nLen 2: nData 0..16383, larger clamps).
    // nModul 127 is the screen switch (dropped while "DEQSwitching" is on), 128 the screen
    // switch that always goes out. Pauses 50 ms before it sends.
    void WriteSettingToDEQ(int nMidiChannel, int nModul, int nLRMode, int noffset, int nLen,
                           int nData);
    // Shorthand used by the windows: channel 0 and the selector from ChannelModeCode.
    void writeSetting(int module, int offset, int nLen, int value);
    void screenSwitch(int deviceModule);        // as module 127
    void screenSwitchAlways(int deviceModule);  // as module 128
    void pageSelect(int module, int page);
    void streamSwitch(int module, bool on);     // module 12 (levels) or 9 (analyser)

    void SendSysExtoDEQ(const QString& sSysEx);
    // A SysEx typed in the monitor's send line. One that may draw a reply from the device
    // (anything of the device's maker but a setting write or a whole dump) takes the link out
    // of step, so the next request first brings it back; while a request waits for its reply
    // it is held and goes out when that wait ends, so it can never answer the waiting one.
    void sendTyped(const Bytes& message);
    static QString aBuildSysex(const std::array<std::uint8_t, kDumpSize>& aBuffer);
    // Program change for a preset (0..64). Refused (returns false, sends nothing) when
    // DeviceId is above 15.
    bool ActivateDEQSetting(int nPreset);
    void midinrpn();

    // ---- requests and waits -------------------------------------------------------------
    //
    // The device answers every request in order, one reply after the other, and the line is
    // slow, so a reply that comes too late for its request arrives after the next request has
    // gone out, and every reply behind it is late too. The link therefore keeps in step with
    // the device: after a request that got no reply (or one it could not take), it asks for
    // the device's identity before the next request for something else, and drops everything
    // that arrives before an answer that can only come from an identify request asked after
    // that request. Identify answers all look alike and any message may be lost, so the link
    // never books an answer against one request: it keeps the lowest number the identify
    // request answered last can have (each answer is at least one further on; one asked more
    // than kSilenceMs ago has been answered or lost; a reply taken for a request settles every
    // identify request asked before it). While no such answer comes it asks again every
    // kResendMs, and at once after an answer that is not yet far enough on, so one lost
    // message costs one resend at the most. A read asked again for the same memory needs no
    // identify between its attempts: a late reply to an earlier attempt is the same dump.
    // Level and analyser frames never count as a reply, whatever runs them; every message that
    // arrives in a wait without being its reply held the line for its own transfer time, and
    // the wait gives the reply that much longer (at most twice its window).
    //
    // How a request ended.
    enum class Outcome {
        Answered,  // its reply came in time
        NoReply,   // none came in time, or one of the wrong length
        Silent,    // not sent: the device answered none of the identify requests that bring
                   // the link back in step within kSilenceMs
        Busy,      // not sent: another request was waiting for its reply (a click inside a
                   // wait). Never an answer and never "empty": the caller refuses or waits.
    };
    // How long the device may stay silent while a read waits to be back in step. Longer
    // than any hiccup of a device that still answers. An identify request unanswered for
    // this long counts as lost.
    static constexpr int kSilenceMs = 12000;
    // While it waits to be back in step, the link asks for the identity again this often.
    static constexpr int kResendMs = 300;

    QString GetIdentifier();
    // 378 bytes: the dump, or 378 zero bytes when none came in time.
    std::vector<std::uint8_t> DEQReadPreset(int nPreset);
    // DEQReadPreset with how it ended (Busy, with zeros, while another request waits).
    struct PresetRead {
        std::vector<std::uint8_t> bytes;
        Outcome outcome;
    };
    PresetRead readPreset(int nPreset);
    // A slot read as the settings read does it: asked again (up to six times in all) while
    // no dump comes. NoReply (an empty memory) only when the device then answers an identify
    // request; Silent when it answers none within kSilenceMs.
    PresetRead readPresetWithRetries(int nPreset);
    // Reads the current settings into the shared state. Six dump requests at most, each after
    // the 100 ms pause and with the dump's window; getting back in step first, when needed, is
    // none of them. Ends the program when six dump requests drew no dump, when the device
    // answered nothing in the time of the six attempts, or when it stops answering for
    // kSilenceMs. Keeps the previous image until a new dump is complete.
    bool GetSettingsFromDEQ();  // false only when refused because another request waits
    // 3688 bytes: the screen dump, or zeros (after its message) when none came in time.
    std::vector<std::uint8_t> DEQReadScreen();
    // False after a request that got no reply, until the link is back in step.
    bool inStep() const { return inStep_; }

    int ImageValue(int index) const;
    std::uint8_t ImageByte(int index) const;

    // Clicks the VU meter's and the analyser's off buttons when those windows are open.
    void stopStreams();
    // The start of a window's opening: holds the main buttons for `window`, stops a running
    // stream, lets pending events run and pauses 100 ms. False when `window` was closed
    // meanwhile (the caller then stops).
    bool openingPause(QObject* window);
    // openingPause, then the settings read; false when `window` was closed meanwhile.
    bool openingRead(QObject* window);
    // The pauses and the message pump, on the program's clock: pumpEvents is one pass of a
    // wait, doEvents lets what is pending run once and waits for nothing.
    void pause(int ms);
    void pumpEvents();
    void doEvents();

    // True while a request waits for its reply.
    bool waiting() const { return waiting_; }
    // Messages sent that may draw an answer, and the device's answers received (identify
    // answers and replies, late ones too), since the link was made: what the line lost shows
    // against the device's own count.
    std::uint64_t requestsSent() const { return requestsSent_; }
    std::uint64_t answersReceived() const { return answers_; }

signals:
    // When waiting() changes: windows keep the buttons that start a device read from
    // starting one while another runs.
    void waitingChanged(bool waiting);
    // After every successful settings read.
    void settingsRead();

private:
    // readPreset for a caller that already holds the wait. `retry`: the same memory was just
    // asked and got nothing; it is asked again as it stands, with no identify in between.
    PresetRead readPresetHeld(int nPreset, bool retry = false,
                              const std::function<qint64()>& giveUpAt = {},
                              int resendMs = kResendMs);
    // Makes every form of the image show dump_.
    void refreshImage();
    // What a wait takes: any identify reply, or any other message of the device.
    enum class Awaited { Identity, Reply };
    // Takes the input that came before (not for a `retry`: a reply to the earlier attempt
    // counts), sends `message` and waits for its reply. A reply (Awaited::Reply) leaves the link
    // in step when it came for a request sent in step, out of step otherwise.
    QString request(const std::vector<std::uint8_t>& message, int intervalMs, int limit,
                    int fields, Awaited awaited = Awaited::Reply, bool retry = false);
    // The reply wait: collects the device's SysEx of the awaited kind (passing over level and
    // analyser frames, other makers' messages and, unless awaited, identify replies) until
    // the text is longer than `limit` characters, then accepts it when it has exactly
    // `fields` blank-separated fields. Takes everything that has arrived on each pass. Empty
    // on failure.
    QString waitReply(int intervalMs, int limit, int fields, Awaited awaited);
    // After a request that got no reply: asks for the identity (again every `resendMs`, and at
    // once after an answer that does not bring the link back) until the link is back in step.
    // False once the clock reaches `giveUpAt()` (asked again after every answer); by default
    // kSilenceMs after the start or the device's last answer, whichever is later.
    bool bringInStep(const std::function<qint64()>& giveUpAt = {}, int resendMs = kResendMs);
    // Sends a message that may draw a reply and keeps count of identify requests.
    void sendAsking(const std::vector<std::uint8_t>& message);
    // Input that arrived outside a wait: counts identify answers, logs stream frames.
    void takeArrived();
    // One message of the device arrived (anything but a stream frame or another maker's).
    void answered();
    // An identify reply arrived. True, and the link in step, when it can only be the answer to
    // an identify request asked after every other request.
    bool identifyAnswered();
    // Sends the typed messages held while a request waited.
    void sendHeldTyped();

    // Identify requests are numbered from 1 in the order sent.
    std::uint64_t identifiesSent_ = 0;
    // The lowest number the identify request answered last can have (0: none answered).
    std::uint64_t answeredAtLeast_ = 0;
    // Identify requests sent before the last request for something else.
    std::uint64_t identifiesBeforeOther_ = 0;
    // Send times of the identify requests of the last kSilenceMs, oldest first. Every older
    // one has been answered or lost; the newest of those has number `settledThrough_`.
    std::deque<std::pair<std::uint64_t, qint64>> recentIdentifies_;
    std::uint64_t settledThrough_ = 0;
    qint64 lastAnswerAt_ = 0;    // when the device last answered anything
    std::uint64_t answers_ = 0;  // messages of the device received (identify answers, replies)
    std::uint64_t requestsSent_ = 0;
    std::vector<Bytes> heldTyped_;  // typed while a request waited

    MidiHost& host_;
    Clock& clock_;
    SavedSettings& settings_;
    Dialogs& dialogs_;
    LinkView defaultView_;
    LinkView* view_;
    int replyTimer_ = 0;
    // Marks the link as waiting for as long as it lives (waitingChanged on each change).
    class WaitHold;
    bool waiting_ = false;
    bool inStep_ = true;
};

}  // namespace veltrana
