#pragma once
// "DEQ 2496 Byte Identiifier": a developer tool that stores a snapshot of the settings dump,
// re-reads the device and lists the 378 byte positions with the stored and the current byte,
// the differing positions in red. It also saves the current dump as a binary file.

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace veltrana {

class DeviceLink;

class Form_Byte : public QWidget {
    Q_OBJECT
public:
    explicit Form_Byte(DeviceLink& link, QWidget* parent = nullptr);

    // The opening sequence: holds the main buttons, stops the streams, reads the settings and
    // lists them with "00" as saved byte in every row.
    void load();
    // Reads the settings again and lists them against the stored snapshot.
    void ReloadList();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void copyToStored();
    void reload();
    void saveBinary();
    void updateChannelMode();
    // The two buttons that read the device: not while another request waits for its reply;
    // "Reload DEQ Values" only with a stored snapshot.
    void updateButtons();
    QString storedSetup() const;
    // Reads the settings; the window refuses to close meanwhile (the read runs the event loop).
    // False when another request waits (nothing read).
    bool readSettings();

    DeviceLink& link_;
    bool reading_ = false;

    QTreeWidget* listView1_ = nullptr;
    QPushButton* command2_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QPushButton* command3_ = nullptr;
    QPushButton* reloadDEQValue_ = nullptr;
    QLabel* channelMode_ = nullptr;
};

}  // namespace veltrana
