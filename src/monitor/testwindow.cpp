#include "testwindow.h"

#include "link/devicelink.h"
#include "link/parameterio.h"
#include "platform/dialogs.h"
#include "platform/ui.h"

#include <QPushButton>

#include <functional>

namespace veltrana {

namespace {

constexpr int kContrast = 30;

// "Auto Configure": (offset, value) of the UTIL writes, in the order they go out.
constexpr std::pair<int, int> kAutoConfigure[] = {
    {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}, {5, 1},
};

// Layout in twips: two columns of four buttons.
constexpr int kWindowW = 8400, kWindowH = 5040;
constexpr int kButtonW = 3720, kButtonH = 615;
constexpr int kLeft = 360, kRight = 4320;
constexpr int rowTop(int row) { return 480 + row * 1140; }

// The outside MIDI program's main window. Our own MIDI host runs in the program, so there is
// none: 0, and the window calls on it do nothing.
qintptr findMidiProgramWindow() { return 0; }

}  // namespace

Form_TEST::Form_TEST(DeviceLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
    setUpWindow(
        this,
        {"Form_TEST", QStringLiteral("Test Varnel"), kWindowW, kWindowH, {.fixedSize = false}});

    struct Button {
        const char* name;
        const char* caption;
        int left, row;
        std::function<void()> action;
    };
    const Button buttons[] = {
        {"Command3", "MIDI NRPN Test", kLeft, 0, [this] { link_.midinrpn(); }},
        {"MidiON", "Send Meter Value ON", kLeft, 1,
         [this] { link_.streamSwitch(modules::kRta, true); }},
        {"MidiOff", "Send Meter Value OFF", kLeft, 2,
         [this] { link_.streamSwitch(modules::kRta, false); }},
        {"Command6", "Minimize MIDI-OX", kLeft, 3, [this] { minimizeMidiProgram(); }},
        {"Command4", "Auto Configure", kRight, 0,
         [this] {
             for (const auto& [offset, value] : kAutoConfigure)
                 link_.writeSetting(modules::kUtil, offset, 1, value);
         }},
        {"Command5", "Contrast", kRight, 1,
         [this] { writeParam(link_, Param::DisplayContrast, kContrast); }},
        {"Command1", "SendMessage Test", kRight, 2, [this] { command2_->click(); }},
        {"Command2", "ZIEL", kRight, 3, [this] { link_.dialogs().message(QStringLiteral("STOP")); }},
    };
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QLatin1String(b.caption), this);
        button->setObjectName(QLatin1String(b.name));
        placeTw(button, b.left, rowTop(b.row), kButtonW, kButtonH);
        connect(button, &QPushButton::clicked, this, b.action);
        if (QLatin1String(b.name) == QLatin1String("Command2")) command2_ = button;
    }
}

void Form_TEST::minimizeMidiProgram() {
    Dialogs& dialogs = link_.dialogs();
    const qintptr window = findMidiProgramWindow();
    dialogs.message(QString::number(window));
    // Minimize, then hide, then show again; each step waits for its box.
    dialogs.message(QStringLiteral("HIDE"));
    dialogs.message(QStringLiteral("SHOW"));
}

}  // namespace veltrana
