// Veltrana: start-up and the main window.

#include "app/endsignals.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "link/devicelink.h"
#include "link/hostselect.h"
#include "platform/clock.h"
#include "platform/qtdialogs.h"
#include "platform/helpfile.h"
#include "platform/inputgate.h"
#include "platform/registry.h"
#include "platform/savedsettings.h"
#include "platform/singleinstance.h"

#include <QApplication>
#include <QScopeGuard>

#include <cstdlib>
#include <optional>

namespace {

// Before main() and Qt: a signal from the program's very first moment (held by the launcher
// while the program loaded) waits for the window loop, which ends the program as it must.
__attribute__((constructor)) void catchEndSignalsFirst() {
    veltrana::EndSignals::catchSignals();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace veltrana;
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Veltrana"));

    // SIGTERM, SIGINT and SIGHUP: made first, so undone last, once every MIDI port below is
    // closed: a signal while they close waits in the socket, and the program ends with 0.
    EndSignals endSignals;
    RealClock clock;  // declared before the MIDI host, which may run its timers
    std::optional<SingleInstance> instance(std::in_place);
    std::unique_ptr<MidiHost> host;
    // An end that unwinds nothing (after a fatal message, or on a signal) closes the MIDI
    // clients first, so that the MIDI system keeps none of a program that is gone, and gives
    // the single-instance lock back.
    const auto release = [&] {
        host.reset();
        instance.reset();
    };
    // What a signal does: before the main window, end at once, as nothing is on to switch
    // off; with it, end as its close box does, from wherever the program is; once the window
    // loop has ended, nothing more: the end under way closes the ports and returns.
    Form1* window = nullptr;
    bool ending = false;
    QObject::connect(&endSignals, &EndSignals::received, [&] {
        if (ending) return;
        if (window) {
            window->endAtOnce();
            return;  // an end under way goes on
        }
        release();
        std::exit(0);
    });
    endSignals.readSignals();  // one that came before the window loop could run

    const QString commandLine = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
    SavedSettings settings;
    QtDialogs dialogs(HelpFilePath());
    Registry registry;
    const MidiHostChoice choice = chooseMidiHost(settings);
    const StartupServices services{
        AppFolder(),
        HelpFilePath(),
        [&instance] { return instance->anotherRunning(); },
        [&choice] { return MidiOxInstalled(choice); },
        [&registry](int value) { SetMidiOxTray(registry, value); },
    };
    StartState state;
    if (!prepareStart(commandLine, services, dialogs, settings, state)) return 1;
    endSignals.readSignals();

    clock.watchDuringSleep(EndSignals::descriptor(), [&endSignals] { endSignals.readSignals(); });
    try {
        host = createMidiHost(choice, clock);
    } catch (const MidiHostError&) {
        showMidiMissing(dialogs);
        return 1;
    }
    endSignals.readSignals();
    DeviceLink link(*host, clock, settings, dialogs);
    applyStartState(state, link);
    // While a request waits for its reply, the user's clicks and keys wait for it to end.
    InputGate gate;
    gate.follow(link);

    Form1 mainWindow(link, [&release](int) { release(); });
    window = &mainWindow;
    // Before the window goes: from here on the ends below run whatever comes.
    const auto windowGone = qScopeGuard([&] {
        ending = true;
        window = nullptr;
    });
    mainWindow.start();
    return app.exec();
}
