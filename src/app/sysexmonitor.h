#pragma once
// The SysEx monitor in the lower part of the main window: the log of received messages,
// a line from which any SysEx can be sent, and the MIDI host's version and instance.

#include <QString>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace veltrana {

class DeviceLink;

class SysExMonitor : public QWidget {
    Q_OBJECT
public:
    // The area's top edge in the main window, in twips; its controls are placed in window
    // coordinates below it.
    static constexpr int kTopTw = 6060;
    // The log keeps this many of the newest lines.
    static constexpr int kLogLines = 500;

    explicit SysExMonitor(DeviceLink& link, QWidget* parent = nullptr);

    void setTransport(const QString& version, int instance);
    // The "Show MIDI" and "Show SysEx" boxes.
    void setLogging(bool midi, bool sysex);

    // An "SYSEX:" line when "Show SysEx" is ticked.
    void logSysEx(const QString& bStrSysEx);
    // An "MIDIIN:" line when "Show MIDI" is ticked.
    void logMidi(int nTimestamp, int port, int status, int data1, int data2);
    // Replaces the whole log (the identify wait's "IDENT:" line), whatever the boxes say.
    void replaceLog(const QString& text);
    void clearLog();
    QString logText() const;

    void setSysxText(const QString& text);
    // "SendSysEx": sends the typed text when it is a well-formed SysEx, else says why not.
    // A request among them goes out through the device link, which keeps in step with it.
    void sendSysEx();

private:
    void appendLine(const QString& line);
    void showEnd();

    DeviceLink& link_;
    QLineEdit* versionText_;
    QLineEdit* numInstances_;
    QLineEdit* status_;
    QPlainTextEdit* log_;
    QCheckBox* showMidi_;
    QCheckBox* showSysex_;
    QLineEdit* sysxText_;
};

}  // namespace veltrana
