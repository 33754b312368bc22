/*
 * Picks the MIDI system and port filters from environment variables, falling back to saved
 * settings, and builds the matching host. The emulated host needs no system check, while "alsa"
 * and "jack" map to RtMidi APIs. choosePorts applies a filter from the choice to a list of port
 * names.
 */
#include "hostselect.h"

#include "link/emulated/emulatedhost.h"
#include "link/rtmidi/rtmidihost.h"
#include "platform/registry.h"
#include "platform/savedsettings.h"

#include <optional>

namespace veltrana {

namespace {

// An environment variable that is unset or only blanks counts as absent, and then the trimmed
// setting is used, with `fallback` when it is missing.
QString chosen(const char* variable, const SavedSettings& settings, const QString& key,
               const QString& fallback) {
    const QString env = qEnvironmentVariable(variable).trimmed();
    if (!env.isEmpty()) return env;
    return settings.GetSetting(kMidiSection, key, fallback).trimmed();
}

std::optional<RtMidiApi> rtMidiApi(const QString& api) {
    if (api == QLatin1String("alsa")) return RtMidiApi::Alsa;
    if (api == QLatin1String("jack")) return RtMidiApi::Jack;
    return std::nullopt;
}

const QString kEmulated = QStringLiteral("emulated");

}  // namespace

MidiHostChoice chooseMidiHost(const SavedSettings& settings) {
    MidiHostChoice c;
    // Lower-cased so that "ALSA" or "Jack" match the names rtMidiApi compares against.
    c.api = chosen("VELTRANA_MIDI_API", settings, QStringLiteral("Api"), kDefaultMidiApi).toLower();
    // A setting that is present but blank trims to empty, and this puts the default back.
    if (c.api.isEmpty()) c.api = kDefaultMidiApi;
    c.inFilter = chosen("VELTRANA_MIDI_IN", settings, QStringLiteral("In"), {});
    c.outFilter = chosen("VELTRANA_MIDI_OUT", settings, QStringLiteral("Out"), {});
    return c;
}

QStringList choosePorts(const QStringList& available, const QString& fragment) {
    QStringList out;
    for (const QString& name : available) {
        // With no fragment, "Midi Through Port-0" is skipped and everything else is taken. With
        // the fragment "usb", only names holding "USB" in any case are taken.
        const bool take = fragment.isEmpty()
                              ? !name.startsWith(QLatin1String("Midi Through"), Qt::CaseInsensitive)
                              : name.contains(fragment, Qt::CaseInsensitive);
        if (take) out << name;
    }
    return out;
}

std::unique_ptr<MidiHost> createMidiHost(const MidiHostChoice& choice, Clock& clock) {
    // Checked first, because rtMidiApi knows only "alsa" and "jack".
    if (choice.api == kEmulated) return std::make_unique<EmulatedMidiHost>(clock);
    const auto api = rtMidiApi(choice.api);
    // For example, api "coremidi" throws with the message: unknown MIDI system "coremidi".
    if (!api) throw MidiHostError("unknown MIDI system \"" + choice.api.toStdString() + "\"");
    return std::make_unique<RtMidiHost>(*api, choice.inFilter, choice.outFilter);
}

bool MidiOxInstalled(const MidiHostChoice& choice) {
    if (choice.api == kEmulated) return true;
    const auto api = rtMidiApi(choice.api);
    // An unknown name gives false here, where createMidiHost would throw.
    return api && RtMidiHost::canOpen(*api);
}

void SetMidiOxTray(Registry& registry, int value) {
    registry.WriteRegistryValue(kUseTrayPath, QString::number(value), QStringLiteral("REG_DWORD"));
}

void MOXCheck() {}

}  // namespace veltrana
