// Pictures of the windows as users see them, for a look by eye; no test. Every window opens
// from its button on the main window on the in-process emulated device, once in stereo link
// and once in dual mono; the analyser and the VU meter with their streams running, the REW
// import with its sample export loaded. Run by scripts/pictures.sh.
//
//   veltrana_pictures FOLDER

#include "app/mainwindow.h"
#include "support/rig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEvent>

#include <cstdio>
#include <functional>

using namespace veltrana;

namespace {

constexpr int kChannelModeByte = 359;

void click(QWidget* window, const char* name) {
    if (auto* b = window->findChild<QAbstractButton*>(QLatin1String(name))) b->click();
}

// What a window shows before its picture is taken.
struct Shot {
    const char* button;
    const char* file;
    std::function<void(test::Rig&, QWidget*)> prepare;
};

void runStreams(test::Rig& rig, QWidget* window, const char* onButton) {
    click(window, onButton);
    rig.clock.advance(1500);
}

const Shot kShots[] = {
    {"GEQButton", "geq", {}},
    {"PEQButton", "peq", {}},
    {"DEQButton", "deq", {}},
    {"WIDTHButton", "width", {}},
    {"IOButton", "io", {}},
    {"DYNButton", "dyn", {}},
    {"DelayButton", "delay", {}},
    {"BPButton", "bypass", {}},
    {"MEMButton", "memory", {}},
    {"RTAButton", "rta", [](test::Rig& rig, QWidget* w) { runStreams(rig, w, "MidiON"); }},
    {"MeterButton", "meter", {}},
    {"ScreenButton", "screen_loader", {}},
    {"REWButton", "rew",
     [](test::Rig& rig, QWidget* w) {
         rig.dialogs.files.push_back(QStringLiteral(REW_SAMPLE));
         click(w, "LoadREWButon");
     }},
    {"VUButton", "vu", [](test::Rig& rig, QWidget* w) { runStreams(rig, w, "Command1"); }},
    {"QuickButton", "quick_change", {}},
    {"BYTEButton", "byte_identifier", {}},
    {"TestButton", "test_window", {}},
};

// The one window of the program shown beside the main window.
QWidget* shownBeside(const QWidget* main) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() && w->isWindow()) return w;
    return nullptr;
}

bool save(QWidget* window, const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    const bool saved = window->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

bool picturesOf(bool dualMono, const QDir& folder) {
    test::Rig rig(5);
    emulator::Bytes dump = rig.device().current();
    dump[kChannelModeByte] = dualMono ? 0 : 1;
    rig.device().setMemory(0, dump);
    const QString mode = dualMono ? QStringLiteral("_dual") : QStringLiteral("_stereo");
    bool ok = true;

    for (bool developer : {false, true}) {
        rig.link.NormalView = !developer;
        Form1 main(rig.link, [](int code) { throw ProgramEnded{code}; });
        main.start();
        click(&main, "LookDLP");
        if (!developer) {
            ok &= save(&main, folder, QStringLiteral("main") + mode);
            continue;
        }
        for (const Shot& shot : kShots) {
            click(&main, shot.button);
            QWidget* window = shownBeside(&main);
            if (!window) {
                std::printf("%s opened no window\n", shot.button);
                ok = false;
                continue;
            }
            if (shot.prepare) shot.prepare(rig, window);
            ok &= save(window, folder, QLatin1String(shot.file) + mode);
            for (QWidget* beside = shownBeside(&main); beside; beside = shownBeside(&main))
                beside->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ok &= save(&main, folder, QStringLiteral("main_developer") + mode);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Veltrana"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: veltrana_pictures FOLDER\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    for (bool dualMono : {false, true}) ok &= picturesOf(dualMono, folder);
    return ok ? 0 : 1;
}
