#pragma once
// A fixture for editor windows on the emulated device: sets up the device's current
// settings, looks the device up and opens the window as the main window does.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <functional>

#include "support/rig.h"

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

    // Every text of the window fits its control; then a picture of it, saved as `file` in the
    // folder that VELTRANA_SCREENSHOTS names (when it is set).
    void expectTextsFitAndSave(const QString& file) {
        for (QLabel* label : window->template findChildren<QLabel*>()) {
            if (label->text().isEmpty()) continue;  // the banner
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                      label->contentsRect().width())
                << label->objectName().toStdString() << " \"" << label->text().toStdString() << "\"";
        }
        for (QAbstractButton* button : window->template findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(window)) continue;  // e.g. a tab bar's scroll arrows
            EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
        }
        const QPixmap picture = window->grab();
        EXPECT_EQ(picture.size(), window->size());
        const QString folder = qEnvironmentVariable("VELTRANA_SCREENSHOTS");
        if (!folder.isEmpty()) {
            EXPECT_TRUE(picture.save(QDir(folder).filePath(file)));
        }
    }

    // On: each prepare() starts from the device's start state and each openWindow() closes
    // the window before. Off: a test's cases run on from one another, the device keeping what
    // the last case wrote and an earlier window left as it was.
    bool startAfresh = true;
    Rig rig;
    QPointer<Window> window;
};

}  // namespace veltrana::test
