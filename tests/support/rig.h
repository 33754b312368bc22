#pragma once
// The in-process rig for tests: a virtual clock, the emulated device behind the in-process
// MIDI host, scripted dialogs, a temporary settings store and the device link, wired as in
// the program. Time only moves when the code under test pauses or waits.

#include "emulator/device.h"
#include "link/devicelink.h"
#include "link/emulated/emulatedhost.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/inputgate.h"
#include "platform/savedsettings.h"

#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

namespace veltrana::test {

// A LinkView that records what the device link shows and throws ProgramEnded at the end.
class RecordingView : public LinkView {
public:
    void setLabelRetry(const QString& t) override { labelRetry = t; }
    void setTextDeviceID(const QString& t) override { textDeviceId = t; }
    void setSysxText(const QString& t) override { sysxText = t; }
    void replaceLog(const QString& t) override { log = t; }
    void DisableMainButtons(const QObject* holder = nullptr) override;
    void EnableMainButtons(const QObject* holder = nullptr) override;
    [[noreturn]] void endProgram(int code) override;

    QString labelRetry, textDeviceId, sysxText, log;
    int disables = 0, enables = 0;
    bool mainButtonsEnabled = false;
    QSet<const QObject*> holders;  // windows holding the main buttons disabled
    int endedWith = -1;
};

// The in-process MIDI host with a way in at its input: an injected message arrives as one from
// the device does (an input event, or queued for the polls).
class RigHost : public EmulatedMidiHost {
public:
    using EmulatedMidiHost::EmulatedMidiHost;
    void inject(const emulator::Bytes& message);
};

struct Rig {
    explicit Rig(int deviceId = 0);

    VirtualClock clock;
    RigHost host;
    QTemporaryDir dir;
    SavedSettings settings;
    ScriptedDialogs dialogs;
    RecordingView view;
    DeviceLink link;
    // As in the program: the user's input waits while a request waits.
    InputGate gate;

    emulator::Device& device() { return host.device(); }

    // Identifies the device and reads its settings, as "Lookup DEQ2496" does; input then
    // arrives as events. Fails the test when the device does not answer.
    void lookup();
    // Puts a channel mode into the link's settings image, as a read of it would ("00" dual
    // mono, "01" stereo link). The image must hold a read.
    void setChannelModeCode(const QString& code);

    // Messages sent to the device since the last clearSent(), as SysExText / hex bytes.
    const QStringList& sent() const { return host.sentLog(); }
    void clearSent() { host.clearSentLog(); }
    // Only the SettingWrites among sent(), each as (module, selector, offset, value) with a
    // two-byte value joined (high * 128 + low).
    struct Write {
        int module, selector, offset, value;
        bool operator==(const Write&) const = default;
    };
    std::vector<Write> writes() const;
    // A path in the rig's temporary folder.
    QString path(const QString& name) const { return dir.filePath(name); }
};

// A save dialog that leaves the question about an existing file to the program: Qt's own
// "Do you want to replace it?" would come before the program's steps.
void expectSaveDialogAsksNothing(const FileRequest& request);

// Prints a Write in failure messages.
void PrintTo(const Rig::Write& w, std::ostream* os);

}  // namespace veltrana::test
