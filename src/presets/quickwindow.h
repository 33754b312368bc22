#pragma once
// "Quick-Preset Change": recalls one preset without the memory window. Modal, owned by the
// main window.

#include <QWidget>

class QComboBox;
class QPushButton;

namespace veltrana {

class DeviceLink;

class Form_QUICK : public QWidget {
    Q_OBJECT
public:
    explicit Form_QUICK(DeviceLink& link, QWidget* parent = nullptr);

    // The opening sequence: holds the main buttons, stops the streams, fills the list.
    void load();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void recall();

    DeviceLink& link_;
    bool exchanging_ = false;  // a device exchange is under way; closing waits for it
    QComboBox* cb1_ = nullptr;
    QPushButton* recallButton_ = nullptr;
};

}  // namespace veltrana
