#pragma once
// "Test Varnel": a developer window of single test actions (MIDI and SysEx sends, a
// button-click test, control of the outside MIDI program's window). Keeps no state, leaves the
// main buttons alone and saves nothing.

#include <QWidget>

class QPushButton;

namespace veltrana {

class DeviceLink;

class Form_TEST : public QWidget {
    Q_OBJECT
public:
    explicit Form_TEST(DeviceLink& link, QWidget* parent = nullptr);

    // Nothing to load; there for the opener, as with every window.
    void load() {}

private:
    void minimizeMidiProgram();

    DeviceLink& link_;
    QPushButton* command2_ = nullptr;  // "ZIEL", the target of "SendMessage Test"
};

}  // namespace veltrana
