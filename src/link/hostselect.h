#pragma once
// Which MIDI host the program opens, and on which ports.
//
// Chosen by the environment variables VELTRANA_MIDI_API ("alsa", "jack" or "emulated"),
// VELTRANA_MIDI_IN and VELTRANA_MIDI_OUT (a fragment of the names of the ports to open);
// each one not set comes from the saved settings, section "MIDI", keys "Api", "In", "Out".
// Without either: ALSA, every port but the system's own "Midi Through" port.

#include "link/midihost.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace veltrana {

class Clock;
class Registry;
class SavedSettings;

inline const QString kMidiSection = QStringLiteral("MIDI");
inline const QString kDefaultMidiApi = QStringLiteral("alsa");

struct MidiHostChoice {
    QString api = kDefaultMidiApi;  // "alsa", "jack" or "emulated", lower case
    QString inFilter;               // empty: every input port but the through port
    QString outFilter;
};

MidiHostChoice chooseMidiHost(const SavedSettings& settings);

// The ports to open among `available`: those whose names hold `fragment` (any case), or with
// no fragment all but the MIDI system's own through port.
QStringList choosePorts(const QStringList& available, const QString& fragment);

// The MIDI host the choice names. Throws MidiHostError when its MIDI system cannot be opened
// or the API name is not known.
std::unique_ptr<MidiHost> createMidiHost(const MidiHostChoice& choice, Clock& clock);

// True exactly when the chosen MIDI system can be opened (the emulated device always can).
bool MidiOxInstalled(const MidiHostChoice& choice);

// The registry value that tells the outside MIDI program to minimize to its tray.
inline const QString kUseTrayPath =
    QStringLiteral("HKCU\\Software\\MIDI-OX\\MIDI-OX 32\\Profile 1\\Display\\Use Tray");
// Writes `value` as decimal text, type "REG_DWORD", to kUseTrayPath; the result is not used.
void SetMidiOxTray(Registry& registry, int value);
// Would minimize the outside MIDI program's window; there is none with our own MIDI host.
void MOXCheck();

}  // namespace veltrana
