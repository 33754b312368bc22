#pragma once
// A fixture for editor windows on the emulated device: sets up the device's current
// settings, looks the device up and opens the window as the main window does.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <functional>

#include "support/rig.h"
#include "support/textsfit.h"

namespace veltrana::test {

template <class Window>
class EditorWindowTest : public ::testing::Test {
  protected:
    using Bytes = emulator::Bytes;
    static constexpr int kChannelModeByte = 359;

    ~EditorWindowTest() override { delete window; }

    // The device starts from its documented start state (or, with startAfresh off, from
    // what it holds now), then `edit` applies.
    void prepare(bool dualMono, const std::function<void(Bytes&)>& edit = {}) {
        Bytes dump = startAfresh ? emulator::Device(rig.device().id()).current()
                                 : rig.device().current();
        dump[kChannelModeByte] = dualMono ? 0 : 1;
        if (edit) edit(dump);
        rig.device().setMemory(0, dump);
        rig.lookup();
        rig.clearSent();
    }
    void openWindow() {
        if (startAfresh) {
            if (window) window->close();  // a window that was open gives the main buttons back
            delete window;
        }
        window = new Window(rig.link);
        window->show();
        window->load();
    }
    // Sets up the device, opens the window and clears the sent log.
    void open(bool dualMono, const std::function<void(Bytes&)>& edit = {}) {
        prepare(dualMono, edit);
        openWindow();
        rig.clearSent();
    }
    // Changes the device's current settings behind the window's back (the front panel).
    void editDevice(const std::function<void(Bytes&)>& edit) {
        Bytes dump = rig.device().current();
        edit(dump);
        rig.device().setMemory(0, dump);
    }
    Bytes imageBytes() const {
        return Bytes(rig.link.SettingsBytes.begin(), rig.link.SettingsBytes.end());
    }

    template <class T = QLabel>
    T* child(const QString& name) const {
        T* c = window->template findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    void press(const char* name) { child<QPushButton>(QLatin1String(name))->click(); }

    // On: each prepare() starts from the device's start state and each openWindow() closes
    // the window before. Off: a test's cases run on from one another, the device keeping what
    // the last case wrote and an earlier window left as it was.
    bool startAfresh = true;
    Rig rig;
    QPointer<Window> window;
};

}  // namespace veltrana::test
