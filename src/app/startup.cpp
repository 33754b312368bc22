/*
 * Parses the command-line switches, fills a StartState from the given services and runs the
 * start-up checks in order, then hands the state to the device link. prepareStart has to run
 * before applyStartState, because applyStartState reads the state that prepareStart filled.
 */
#include "app/startup.h"

#include "link/devicelink.h"
#include "platform/dialogs.h"
#include "platform/savedsettings.h"

namespace veltrana {

namespace {
const QString kAlreadyRunning = QStringLiteral("Veltrana is already running!");
const QString kMidiMissing =
    QStringLiteral("MIDI-OX is missing. Pleas install for proper operation!");
}  // namespace

// Matching is on the upper-cased text, anywhere in it: "/dev /rtatw" gives NormalView false and
// RtaKeepsMainButtons true.
CommandLineSwitches ParseCommandLine(const QString& commandLine) {
    const QString upper = commandLine.toUpper();
    CommandLineSwitches switches;
    switches.NormalView = !upper.contains(QLatin1String("/DEV"));
    switches.RtaKeepsMainButtons = upper.contains(QLatin1String("/RTATW"));
    return switches;
}

bool prepareStart(const QString& commandLine, const StartupServices& services, Dialogs& dialogs,
                  const SavedSettings& settings, StartState& state) {
    // The switches and folders are stored before any check, so the state is filled even when a
    // check fails and false is returned.
    state.switches = ParseCommandLine(commandLine);
    state.AppFolder = services.appFolder;
    state.HelpFilePath = services.helpFilePath;

    // The second-instance check comes first, so a second copy reports that and never reaches the
    // MIDI check; each of the three service functions must be set, since calling an empty
    // std::function throws.
    if (services.anotherInstanceRunning()) {
        dialogs.message(kAlreadyRunning, MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    if (!services.midiOxInstalled()) {
        showMidiMissing(dialogs);
        return false;
    }
    // The tray option is set only when the saved IO/MOXMin value is exactly 1; a missing entry
    // reads as 0 and leaves it alone.
    if (settings.GetInt(QStringLiteral("IO"), QStringLiteral("MOXMin"), 0) == 1)
        services.setMidiOxTray(1);
    return true;
}

void showMidiMissing(Dialogs& dialogs) {
    dialogs.message(kMidiMissing, MsgButtons::Ok, MsgIcon::Critical);
}

void applyStartState(const StartState& state, DeviceLink& link) {
    link.NormalView = state.switches.NormalView;
    link.RtaKeepsMainButtons = state.switches.RtaKeepsMainButtons;
    link.AppFolder = state.AppFolder;
    link.HelpFilePath = state.HelpFilePath;
    link.DeviceId = 99;
}

}  // namespace veltrana
