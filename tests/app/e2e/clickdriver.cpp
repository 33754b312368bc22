// Loaded into the program by the end-to-end tests (LD_PRELOAD): once the program's event loop
// runs, it clicks through the steps that VELTRANA_TEST_CLICKS names (comma-separated), as a
// user clicks, and reports on stdout what it saw, a line each:
//   lookup   "Lookup DEQ2496"                          "lookup: <the identity box's text>"
//   rta      "RTA", then "RTA Display ON"              "rta: on"
//   vu       "VU-Meter", then "Turn VU-Meter ON"       "vu: on"
//   peq-load "PEQ", then "Load Setting": OK in the     "peq: loading", and once the load
//            box that asks, the file VELTRANA_TEST_PEQ  returned "peq: loaded"
//            chosen in the file dialog
//   mem-read "MEMORY", then "Read all Settings"        "mem: reading", and once the read
//                                                      returned "mem: read"
// and, whenever a message box shows, "box: <its text>". The step "boxes" alone only watches the
// boxes, also those the program shows before its main window. The step "answer", anywhere in
// the list, has every box answered with OK once it is reported, as a user does who reads it.
// The program itself is the one that ships: nothing of it is changed.

#include "support/mouse.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace {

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

// Answers the questions of a .peq load, each once, while they show: OK in the box that asks
// whether to go on, `path` in the file dialog.
void answerPeqLoad(const QString& path) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [path] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto* box = qobject_cast<QMessageBox*>(w);
                box && box->text().startsWith(QLatin1String("This overwrites")) &&
                box->button(QMessageBox::Ok)) {
                veltrana::test::clickCentre(box->button(QMessageBox::Ok));
            } else if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                // Typed into its name box, then "Open".
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(path);
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        }
    });
    timer->start(50);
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
            answerPeqLoad(qEnvironmentVariable("VELTRANA_TEST_PEQ"));
            report(QStringLiteral("peq: loading"));
            if (!clickButton(peq, "LoadLocal")) return;
            report(QStringLiteral("peq: loaded"));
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

// Reports each message box once, while it shows; with `answer`, then clicks its OK.
void watchBoxes(bool answer) {
    auto* timer = new QTimer(qApp);
    auto* seen = new QList<QPointer<QMessageBox>>;
    QObject::connect(timer, &QTimer::destroyed, [seen] { delete seen; });
    QObject::connect(timer, &QTimer::timeout, [seen, answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || seen->contains(box)) continue;
            seen->append(box);
            report(QStringLiteral("box: ") + box->text());
            if (answer && box->button(QMessageBox::Ok)) {
                // Clicked on the next pass of the loop: the box's own loop runs by then.
                const QPointer<QMessageBox> shown(box);
                QTimer::singleShot(0, box, [shown] {
                    if (shown && shown->button(QMessageBox::Ok))
                        veltrana::test::clickCentre(shown->button(QMessageBox::Ok));
                });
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
    const bool answer = steps.removeAll(QStringLiteral("answer")) > 0;
    if ((steps.isEmpty() && !answer) || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Runs once the event loop runs: the program has shown its main window by then.
    QMetaObject::invokeMethod(
        qApp,
        [steps, answer] {
            watchBoxes(answer);
            if (!steps.isEmpty() && steps != QStringList{QStringLiteral("boxes")}) runSteps(steps);
        },
        Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
