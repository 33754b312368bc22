#pragma once
// Helpers of the analyser and meter window tests: the rig with a device that was looked up,
// windows opened as the main window opens them, and the stream frames handed to the open
// windows as the main window's input handler does.

#include "monitor/meterwindow.h"
#include "monitor/rtawindow.h"
#include "monitor/vuwindow.h"
#include "support/rig.h"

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

// The received SysEx texts of the two streams go to the open windows, decoded field by field
// as they arrive: a level frame needs at least 13 fields (12 bytes and the empty one after
// the last blank), an analyser frame exactly 74.
class StreamFeed {
public:
    explicit StreamFeed(Rig& rig) {
        QObject::connect(&rig.host, &MidiHost::SysExInput, &context_,
                         [this](const QString& text) { received(text); });
    }

    QPointer<Form_RTA> rta;
    QPointer<Form_VU> vu;
    int rtaFrames = 0;
    int levelFrames = 0;
    std::array<std::uint8_t, Form_RTA::kBands> lastBands{};
    int lastLeft = -1, lastRight = -1;

private:
    void received(const QString& text) {
        const QStringList f = text.split(QLatin1Char(' '));
        auto field = [&f](int i) { return f[i].toInt(nullptr, 16); };
        if (f.size() >= 13 && f[6] == QLatin1String("26")) {
            ++levelFrames;
            lastLeft = field(8) * 128 + field(9);
            lastRight = field(10) * 128 + field(11);
            if (vu) vu->setLevels(lastLeft, lastRight);
        } else if (f.size() == 74 && f[6] == QLatin1String("29")) {
            ++rtaFrames;
            for (int i = 0; i < Form_RTA::kBands; ++i)
                lastBands[std::size_t(i)] = std::uint8_t(field(8 + i));
            if (rta) rta->setBands(lastBands.data());
        }
    }
    QObject context_;
};

// An analyser frame of `size` bytes (73 is the device's) with the given band values, as the
// MIDI host delivers it: each byte and a blank.
inline QString rtaFrameText(const std::vector<int>& bands, int size = 73) {
    std::vector<std::uint8_t> bytes{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x29, 0x00};
    for (int i = 0; i < Form_RTA::kBands; ++i)
        bytes.push_back(std::uint8_t(i < int(bands.size()) ? bands[std::size_t(i)] : 0));
    bytes.resize(std::size_t(size - 1), 0x00);
    bytes.push_back(0xF7);
    QString text;
    for (std::uint8_t b : bytes) text += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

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
