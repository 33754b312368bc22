// Loaded into the program by the end-to-end tests (LD_PRELOAD): once the program's event loop
// runs, it clicks through the steps that VELTRANA_TEST_CLICKS names (comma-separated), as a
// user clicks, and reports on stdout what it saw, a line each:
//   lookup   "Lookup DEQ2496"                          "lookup: <the identity box's text>"
//   rta      "RTA", then "RTA Display ON"              "rta: on"
//   vu       "VU-Meter", then "Turn VU-Meter ON"       "vu: on"
//   peq-load "PEQ", then "Load Setting": from then     "peq: loading", and once the load
//            on OK in every box, the file               returned "peq: loaded"
//            VELTRANA_TEST_PEQ in every file dialog
//   close    the main window closed, as its close box    "close: done" once the close returned
//            closes it
//   mem-read "MEMORY", then "Read all Settings"        "mem: reading", and once the read
//                                                      returned "mem: read"
//   mode     nothing                                   "mode: <the main window's channel mode>"
// Clicks made while a read waits (inside its wait: once the button that started it is off),
// each step then letting the program run for VELTRANA_TEST_SETTLE_MS (default 3000); but
// screen-close, they answer every box with OK or Yes and every file dialog with
// VELTRANA_TEST_FILE:
//   screen-close  "Screen Loader", "Read Screen", the     "screen: closed <n>", n = 1 ..
//                 window closed 300 ms later; again,     VELTRANA_TEST_REPEAT (default 10)
//                 as often as VELTRANA_TEST_REPEAT says
//   io-screen     "Screen Loader", "FBD/IO/Settings",    "io: <the switch's label, its button,
//                 "Read Screen", inside it the switch     the window's channel mode>"
//                 (">> TO MONO")
//   io-reload     "FBD/IO/Settings", its "Reload DEQ     the same
//                 Values", inside it the switch
//   rew-write     "Screen Loader", "REW-Import", "Load    "rew: written"
//                 REW-Data", "Read Screen", inside it
//                 "Write to DEQ"
//   peq-screen    "Screen Loader", "PEQ", "Read Screen",  "peq: written"
//                 inside it "Load Setting"
// and, whenever a message box shows, "box: <its text>". The step "boxes" alone only watches the
// boxes, also those the program shows before its main window. The step "answer", anywhere in
// the list, has every box answered with OK (or Yes) once it is reported, as a user does who
// reads it.
// With VELTRANA_TEST_HOLD_PORTS naming a FIFO, the first MIDI client the program closes
// (jack_client_close) after the step "close" reports "ports: closing" and holds there until a
// byte comes through the FIFO; each close after that step reports "ports: closed" when done.
// The program itself is the one that ships: nothing of it is changed.

#include "support/mouse.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// The step "close" has begun: the program's end is under way.
bool closing = false;

void report(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QWidget* mainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Form1")) return w;
    return nullptr;
}

// The open window titled `title` that the main window opened.
QWidget* openWindow(QWidget* form, const char* title) {
    for (QWidget* w : form->findChildren<QWidget*>())
        if (w->isWindow() && w->isVisible() && w->windowTitle() == QLatin1String(title)) return w;
    report(QStringLiteral("missing: window %1").arg(QLatin1String(title)));
    return nullptr;
}

// Clicks the button `name` of `window` (not of the windows it opened); false when there is none.
bool clickButton(QWidget* window, const char* name) {
    for (QWidget* w : window ? window->findChildren<QWidget*>(QLatin1String(name)) : QList<QWidget*>{})
        if (w->window() == window) {
            veltrana::test::clickCentre(w);
            return true;
        }
    report(QStringLiteral("missing: %1").arg(QLatin1String(name)));
    return false;
}

// What the driver answers, besides reporting each box once: every box with OK (or Yes, or its
// first button) once `boxes` is set, every file dialog with `file` once that is set; each again
// on every pass while it shows.
struct Answers {
    bool boxes = false;
    QString file;
};
Answers answers;

// From here on every box is answered, and every file dialog with `file`.
void answerEverything(const QString& file) {
    answers.boxes = true;
    answers.file = file;
}

// Lets the program run for a while: what the user did inside a wait runs now.
void settle() {
    QEventLoop loop;
    QTimer::singleShot(qEnvironmentVariableIntValue("VELTRANA_TEST_SETTLE_MS") > 0
                           ? qEnvironmentVariableIntValue("VELTRANA_TEST_SETTLE_MS")
                           : 3000,
                       &loop, &QEventLoop::quit);
    loop.exec();
}

QWidget* named(QWidget* window, const char* name) {
    for (QWidget* w : window ? window->findChildren<QWidget*>(QLatin1String(name)) : QList<QWidget*>{})
        if (w->window() == window) return w;
    report(QStringLiteral("missing: %1").arg(QLatin1String(name)));
    return nullptr;
}

// Clicks `start`, and `inside` as soon as `start` is off (its read waits), once.
void clickInsideItsWait(QWidget* start, QWidget* inside) {
    if (!start || !inside) return;
    const QPointer<QWidget> target(inside), starter(start);
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, target, starter] {
        if (starter && starter->isEnabled()) return;
        poll->deleteLater();
        poll->stop();
        if (target) veltrana::test::clickCentre(target);
    });
    poll->start(2);
    veltrana::test::clickCentre(start);
}

QString text(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    return {};
}

void runSteps(const QStringList& steps) {
    QWidget* form = mainWindow();
    if (!form) {
        report(QStringLiteral("missing: Form1"));
        return;
    }
    // The steps run inside the program's own waits and boxes: the window may be gone after one.
    const QPointer<QWidget> alive(form);
    for (const QString& step : steps) {
        if (!alive) return;
        if (step == QLatin1String("lookup")) {
            if (!clickButton(form, "LookDLP")) return;
            if (!alive) return;
            auto* ident = form->findChild<QLineEdit*>(QStringLiteral("DLQIdent"));
            report(QStringLiteral("lookup: ") + (ident ? ident->text() : QString()));
        } else if (step == QLatin1String("rta") || step == QLatin1String("vu")) {
            const bool rta = step == QLatin1String("rta");
            if (!clickButton(form, rta ? "RTAButton" : "VUButton")) return;
            if (!alive || !clickButton(openWindow(form, rta ? "RTA" : "VU-Meter"),
                                       rta ? "MidiON" : "Command1"))
                return;
            report(step + QStringLiteral(": on"));
        } else if (step == QLatin1String("peq-load")) {
            if (!clickButton(form, "PEQButton")) return;
            QWidget* peq = alive ? openWindow(form, "PEQ-Settings") : nullptr;
            if (!peq) return;
            answerEverything(qEnvironmentVariable("VELTRANA_TEST_PEQ"));
            report(QStringLiteral("peq: loading"));
            if (!clickButton(peq, "LoadLocal")) return;
            report(QStringLiteral("peq: loaded"));
        } else if (step == QLatin1String("close")) {
            closing = true;
            form->close();
            report(QStringLiteral("close: done"));
        } else if (step == QLatin1String("mode")) {
            report(QStringLiteral("mode: ") + text(named(form, "ChannelMode")));
        } else if (step == QLatin1String("screen-close")) {
            const int repeat = qEnvironmentVariableIsSet("VELTRANA_TEST_REPEAT")
                                   ? qMax(1, qEnvironmentVariableIntValue("VELTRANA_TEST_REPEAT"))
                                   : 10;
            for (int i = 1; i <= repeat && alive; ++i) {
                if (!clickButton(form, "ScreenButton")) return;
                const QPointer<QWidget> screen = openWindow(form, "Screen-Loader");
                if (!screen) return;
                QTimer::singleShot(300, screen, [screen] {
                    if (screen) screen->close();
                });
                if (!clickButton(screen, "ButtonGet")) return;
                settle();
                report(QStringLiteral("screen: closed %1%2")
                           .arg(i)
                           .arg(screen && screen->isVisible() ? QStringLiteral(" (still open)") : QString()));
            }
        } else if (step == QLatin1String("io-screen") || step == QLatin1String("io-reload")) {
            answerEverything(qEnvironmentVariable("VELTRANA_TEST_FILE"));
            QWidget* screen = nullptr;
            if (step == QLatin1String("io-screen")) {
                if (!clickButton(form, "ScreenButton")) return;
                screen = openWindow(form, "Screen-Loader");
            }
            if (!clickButton(form, "IOButton")) return;
            const QPointer<QWidget> io = openWindow(form, "I/O / FBD / General-Settings");
            if (!io) return;
            clickInsideItsWait(screen ? named(screen, "ButtonGet") : named(io, "ReloadDEQValue"),
                               named(io, "ButtonLRS"));
            settle();
            if (!io) return;
            report(QStringLiteral("io: %1, %2, %3")
                       .arg(text(named(io, "labelLRS")), text(named(io, "ButtonLRS")),
                            text(named(io, "ChannelMode"))));
        } else if (step == QLatin1String("rew-write") || step == QLatin1String("peq-screen")) {
            const bool rew = step == QLatin1String("rew-write");
            answerEverything(qEnvironmentVariable("VELTRANA_TEST_FILE"));
            if (!clickButton(form, "ScreenButton")) return;
            QWidget* screen = openWindow(form, "Screen-Loader");
            if (!clickButton(form, rew ? "REWButton" : "PEQButton")) return;
            QWidget* window = openWindow(form, rew ? "REW-Import" : "PEQ-Settings");
            if (!window) return;
            if (rew && !clickButton(window, "LoadREWButon")) return;
            clickInsideItsWait(named(screen, "ButtonGet"),
                               named(window, rew ? "WriteDEQButton" : "LoadLocal"));
            settle();
            report(rew ? QStringLiteral("rew: written") : QStringLiteral("peq: written"));
        } else if (step == QLatin1String("mem-read")) {
            if (!clickButton(form, "MEMButton")) return;
            QWidget* memory = alive ? openWindow(form, "Memory-Operations") : nullptr;
            if (!memory) return;
            report(QStringLiteral("mem: reading"));
            if (!clickButton(memory, "ButtonRead")) return;
            report(QStringLiteral("mem: read"));
        } else {
            report(QStringLiteral("unknown step: ") + step);
            return;
        }
    }
}

// Reports each message box once, while it shows, and answers what `answers` says.
void watchDialogs() {
    auto* timer = new QTimer(qApp);
    auto* seen = new QList<QPointer<QMessageBox>>;
    QObject::connect(timer, &QTimer::destroyed, [seen] { delete seen; });
    QObject::connect(timer, &QTimer::timeout, [seen] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                if (!seen->contains(box)) {
                    seen->append(box);
                    report(QStringLiteral("box: ") + box->text());
                }
                if (!answers.boxes || box->buttons().isEmpty()) continue;
                QAbstractButton* yes = box->button(QMessageBox::Ok);
                if (!yes) yes = box->button(QMessageBox::Yes);
                if (!yes) yes = box->buttons().first();
                veltrana::test::clickCentre(yes);
            } else if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && !answers.file.isEmpty()) {
                // Typed into its name box, then "Open".
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(answers.file);
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        }
    });
    timer->start(50);
}

void startDriver() {
    // Programs the program starts (a sanitizer's symbolizer) run without the driver.
    qunsetenv("LD_PRELOAD");
    QStringList steps = qEnvironmentVariable("VELTRANA_TEST_CLICKS")
                            .split(QLatin1Char(','), Qt::SkipEmptyParts);
    answers.boxes = steps.removeAll(QStringLiteral("answer")) > 0;
    if ((steps.isEmpty() && !answers.boxes) ||
        !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Runs once the event loop runs: the program has shown its main window by then.
    QMetaObject::invokeMethod(
        qApp,
        [steps] {
            watchDialogs();
            if (!steps.isEmpty() && steps != QStringList{QStringLiteral("boxes")}) runSteps(steps);
        },
        Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)

// Taken over from the JACK library, which does the work.
extern "C" int jack_client_close(void* client) {
    using Close = int (*)(void*);
    static const Close realClose =
        reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "jack_client_close"));
    if (!closing) return realClose(client);
    static bool held = false;
    if (const char* fifo = std::getenv("VELTRANA_TEST_HOLD_PORTS"); fifo && !held) {
        held = true;
        const int fd = ::open(fifo, O_RDWR | O_CLOEXEC);  // open at once, the test writes later
        report(QStringLiteral("ports: closing"));
        char byte = 0;
        while (fd >= 0 && ::read(fd, &byte, 1) < 0 && errno == EINTR) {
        }
        if (fd >= 0) ::close(fd);
    }
    const int result = realClose(client);
    report(QStringLiteral("ports: closed"));
    return result;
}
