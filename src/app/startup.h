#pragma once
// Start-up before the main window: command-line switches, the program's folders, the
// single-instance check, the MIDI system check and MIDI-OX's tray option.

#include <QString>

#include <functional>

namespace veltrana {

class DeviceLink;
class Dialogs;
class SavedSettings;

struct CommandLineSwitches {
    bool NormalView = true;            // false with "/DEV"
    bool RtaKeepsMainButtons = false;  // true with "/RTATW"
};

// The switches are found anywhere in the upper-cased command line.
CommandLineSwitches ParseCommandLine(const QString& commandLine);

// What start-up asks of the system; the program passes the real services, tests their own.
struct StartupServices {
    QString appFolder;
    QString helpFilePath;
    std::function<bool()> anotherInstanceRunning;
    std::function<bool()> midiOxInstalled;  // the chosen MIDI system can be opened
    std::function<void(int)> setMidiOxTray;
};

struct StartState {
    CommandLineSwitches switches;
    QString AppFolder;
    QString HelpFilePath;
};

// Runs the start-up steps up to the main window. Returns false after a fatal message
// (second instance, no MIDI system): the program then ends.
bool prepareStart(const QString& commandLine, const StartupServices& services, Dialogs& dialogs,
                  const SavedSettings& settings, StartState& state);

// The message that no MIDI system can be opened (critical icon); the program then ends.
void showMidiMissing(Dialogs& dialogs);

// Puts the start-up state into the device link's shared state, DeviceId 99 (not yet known).
void applyStartState(const StartState& state, DeviceLink& link);

}  // namespace veltrana
