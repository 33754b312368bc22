#pragma once
// The main window: device lookup, the settings read, one button per device module or tool
// window, and the SysEx monitor. It is the device link's view of the program.

#include "link/devicelink.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace veltrana {

class SysExMonitor;

class Form1 : public QWidget, public LinkView {
    Q_OBJECT
public:
    // Runs as the program ends (after a fatal message, or at once on a signal), before the
    // process exits with `code`.
    using ProgramEnd = std::function<void(int code)>;

    static constexpr int kWidthTw = 12540;
    static constexpr int kFullHeightTw = 8730;     // developer view
    static constexpr int kMonitorShownTw = 9060;   // "Hide SysEx"
    static constexpr int kMonitorHiddenTw = 6240;  // normal view, "Show SysEx"

    explicit Form1(DeviceLink& link, ProgramEnd programEnd = {}, QWidget* parent = nullptr);
    ~Form1() override;

    // The opening sequence: view, MIDI host version and ports, the identify request ready
    // to send. Ends the program when the host has no open input or output port.
    void load();
    // The program's start: the opening sequence runs before the window is shown, so that a
    // message it gives stands alone rather than over an empty main window.
    void start();

    // ---- LinkView ----
    void setLabelRetry(const QString& text) override;
    void setTextDeviceID(const QString& text) override;
    void setSysxText(const QString& text) override;
    void replaceLog(const QString& text) override;
    void logSysEx(const QString& text) override;
    void DisableMainButtons(const QObject* holder = nullptr) override;
    void EnableMainButtons(const QObject* holder = nullptr) override;
    [[noreturn]] void endProgram(int code) override;

    void UpdateChannelModeLabel();
    bool mainButtonsEnabled() const { return mainButtonsEnabled_; }

    // The buttons' actions.
    void lookup();         // "Lookup DEQ2496"
    void reload();         // "Reload DEQ Values"
    void toggleMonitor();  // "Show SysEx" / "Hide SysEx"

    // Ends the program at once with code 0, wherever it is (a reply wait, a message box): as
    // the close box does, the VU meter's and the analyser's streams go off and the MIDI input
    // stops, but the other windows are closed first rather than asked about. Does not return,
    // but when an end is under way already: that one goes on.
    void endAtOnce();
    // The MIDI system `system` has stopped under the program (the host's systemStopped):
    // says so and ends the program with code 1, wherever it is (a reply wait, which thus ends
    // at once and reports nothing). Nothing can be sent any more, so the streams are not
    // switched off; the other windows are closed first. An end under way goes on instead; a
    // signal while the message shows ends the program at once (endAtOnce).
    void midiSystemStopped(const QString& system);

    // Input events of the MIDI host: logged, and the streams decoded into the open VU meter
    // and analyser windows.
    void SysExInput(const QString& bStrSysEx);
    void MidiInput(int nTimestamp, int port, int status, int data1, int data2);

    // Where level and analyser frames go while `window` is open; dropped otherwise.
    void setLevelTarget(QWidget* window, std::function<void(int left, int right)> setLevels);
    void setBandTarget(QWidget* window, std::function<void(const std::uint8_t* bands)> setBands);

    SysExMonitor* monitor() const { return monitor_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct WindowButton;
    static const std::vector<WindowButton>& windowButtons();
    // Creates the window of button `entry` and shows it; the caller runs its opening.
    template <class W>
    W* openWindow(std::size_t entry);
    template <class W>
    static void openLoaded(Form1& form, std::size_t entry);
    void buttonClicked(std::size_t entry);
    void setMainButtonsEnabled(bool on);
    // Applies the main buttons' state, the lookup's, and keeps the buttons that read the
    // device disabled while a request waits for its reply.
    void updateButtons();
    void setHeightTw(int heightTw);
    void portError(const QString& title, bool withHelp);
    bool otherWindowOpen() const;
    void closeOtherWindows();  // a busy one may refuse: no matter, the program ends

    DeviceLink& link_;
    ProgramEnd programEnd_;

    QLabel* labelRetry_;
    QPushButton* lookDLP_;
    QLineEdit* dlqIdent_;
    QLineEdit* textDeviceID_;
    QListWidget* listOpenMidiIn_;
    QListWidget* listOpenMidiOut_;
    QLabel* channelMode_;
    QPushButton* showSysxButton_;
    QPushButton* reloadDEQValue_;
    std::vector<QPushButton*> windowButtons_;  // in the order of windowButtons()
    std::vector<QPushButton*> mainButtons_;    // the 18 that Disable/EnableMainButtons switch
    std::vector<QPushButton*> readButtons_;    // those of them that start a device read
    std::vector<QPointer<QWidget>> openWindows_;  // per window button
    std::vector<QPointer<const QObject>> holders_;
    bool mainButtonsEnabled_ = false;
    bool lookingUp_ = false;
    bool lookedUp_ = false;  // the lookup found the device: "Lookup DEQ2496" stays off
    bool ending_ = false;
    bool midiStopped_ = false;  // midiSystemStopped() runs
    SysExMonitor* monitor_ = nullptr;

    struct Target {
        QPointer<QWidget> window;
        std::function<void(int, int)> setLevels;
        std::function<void(const std::uint8_t*)> setBands;
    };
    Target vuTarget_, rtaTarget_;
};

}  // namespace veltrana
