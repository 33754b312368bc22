// Veltrana: start-up and the main window.

#include "app/endsignals.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "link/devicelink.h"
#include "link/hostselect.h"
#include "platform/clock.h"
#include "platform/qtdialogs.h"
#include "platform/helpfile.h"
#include "platform/registry.h"
#include "platform/savedsettings.h"
#include "platform/singleinstance.h"

#include <QApplication>

int main(int argc, char** argv) {
    using namespace veltrana;
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Veltrana"));

    const QString commandLine = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
    SavedSettings settings;
    QtDialogs dialogs(HelpFilePath());
    SingleInstance instance;
    Registry registry;
    const MidiHostChoice choice = chooseMidiHost(settings);
    const StartupServices services{
        AppFolder(),
        HelpFilePath(),
        [&instance] { return instance.anotherRunning(); },
        [&choice] { return MidiOxInstalled(choice); },
        [&registry](int value) { SetMidiOxTray(registry, value); },
    };
    StartState state;
    if (!prepareStart(commandLine, services, dialogs, settings, state)) return 1;

    RealClock clock;
    std::unique_ptr<MidiHost> host;
    try {
        host = createMidiHost(choice, clock);
    } catch (const MidiHostError&) {
        showMidiMissing(dialogs);
        return 1;
    }
    DeviceLink link(*host, clock, settings, dialogs);
    applyStartState(state, link);

    // An end after a fatal message or on a signal unwinds nothing: the MIDI clients are closed
    // first, so that the MIDI system keeps none of a program that is gone.
    Form1 window(link, [&host](int) { host.reset(); });
    // SIGTERM and SIGINT end it as its close box does, from wherever it is.
    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::received, &window, &Form1::endAtOnce);
    window.start();
    return app.exec();
}
