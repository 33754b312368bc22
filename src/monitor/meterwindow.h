#pragma once
// The meter-pages window: chooses which of the device's three meter pages its display shows,
// with the source of the Peak/RMS and VU pages and the weighting of the SPL page. It shows no
// levels. The choices are remembered in the saved settings ("Meter").
//
// Controls (object names): Show1Button, Show2Button, Show3Button, Option1_0..2,
// Option2_0..2, Option3_0..2, ChannelMode.

#include "monitor/meter_common.h"

#include <QWidget>

#include <array>

class QLabel;

namespace veltrana {
class DeviceLink;
}  // namespace veltrana

class Form_Meter : public QWidget {
    Q_OBJECT
public:
    explicit Form_Meter(veltrana::DeviceLink& link, QWidget* parent = nullptr);
    ~Form_Meter() override;

    // The opening sequence; the opener calls it right after show().
    void load();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void loadMeterOptions();

    veltrana::DeviceLink& link_;
    std::array<veltrana::OptionGroup, 3> pages_;
    QLabel* channelMode_ = nullptr;
};
