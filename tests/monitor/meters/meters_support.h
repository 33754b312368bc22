#pragma once
// Helpers of the analyser and meter window tests: the rig with a device that was looked up,
// windows opened as the main window opens them, and the main window itself where the
// streams are tested.

#include "app/mainwindow.h"
#include "monitor/meterwindow.h"
#include "monitor/rtawindow.h"
#include "monitor/vuwindow.h"
#include "support/mouse.h"
#include "support/rig.h"
#include "support/streamframes.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace veltrana::test {

using Write = Rig::Write;

// Shows a window and runs its opening sequence, as its opener does.
template <class Window>
QPointer<Window> openWindow(Rig& rig) {
    auto* w = new Window(rig.link);
    w->show();
    w->load();
    return w;
}

// A control of a window by its name; fails the test when there is none.
template <class T = QWidget>
T* named(const QWidget* window, const QString& name) {
    T* w = window->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

// Closes a window and lets Qt discard it.
inline void closeWindow(QWidget* w) {
    if (!w) return;
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The program as the user has it: the main window on the rig, the device looked up with its
// button. The analyser and the VU meter open from their main buttons, and what arrives at
// the MIDI host's input (the emulated device's streams, or frames injected there) reaches
// them through the main window's decoding.
class MainWindowOnRig {
public:
    explicit MainWindowOnRig(Rig& rig)
        : rig_(rig), form_(rig.link, [](int code) { throw ProgramEnded{code}; }) {
        form_.start();
        named<QAbstractButton>(&form_, QStringLiteral("LookDLP"))->click();
    }
    // The user's click on a button of the main window.
    void press(const char* button) {
        clickCentre(named<QAbstractButton>(&form_, QLatin1String(button)));
    }
    // Opens a window with its button on the main window.
    template <class Window>
    QPointer<Window> open(const char* button) {
        press(button);
        Window* w = form_.findChild<Window*>();
        EXPECT_NE(w, nullptr) << button;
        return w;
    }
    // A message at the MIDI host's input, as if from the device.
    void inject(const Bytes& message) { rig_.host.inject(message); }

private:
    Rig& rig_;
    Form1 form_;
};

// A test-case name from any text: letters and digits kept, everything else an underscore.
inline std::string caseName(const QString& text) {
    std::string name;
    for (QChar c : text) name += c.isLetterOrNumber() && c.unicode() < 128 ? char(c.unicode()) : '_';
    return name;
}

// A test on a looked-up device with an empty settings store, nothing sent yet.
class MeterWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(rig.lookup());
        rig.clearSent();
    }
    int sel() const { return rig.link.channelSelector(); }
    // The messages of the windows, with this device's channel selector.
    Write screen(int data) const { return {127, sel(), 0, data}; }
    Write page(int module, int p) const { return {module, sel(), 0, p}; }
    Write param(int module, int offset, int value) const { return {module, sel(), offset, value}; }
    Write stream(int module, bool on) const { return {module, sel(), 127, on ? 1 : 0}; }
    void switchingOff() { rig.settings.SaveSetting("IO", "DEQSwitching", "1"); }
    QString saved(const char* section, const char* key) const {
        return rig.settings.GetSetting(section, key, QStringLiteral("<none>"));
    }

    Rig rig;
};

}  // namespace veltrana::test
