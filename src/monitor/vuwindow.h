#pragma once
// The VU meter window: the device's left and right levels live, the level stream switched on
// and off, the meter source, and "Always on Top". It stands beside any other window and leaves
// the main buttons alone.
//
// Controls (object names): Label1 ("L"), Label2 ("R"), PegelL_0 and PegelL_1 (the level
// bars, left and right), LabelPegel_0, LabelPegel_1, Command1, Command2, Option3_0..2, CheckOT.

#include "link/offswitch.h"
#include "monitor/meter_common.h"

#include <QColor>
#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

namespace veltrana {
class DeviceLink;
class MeterBars;
}  // namespace veltrana

class Form_VU : public QWidget, public veltrana::StreamOffSwitch {
    Q_OBJECT
public:
    static constexpr int kBarMax = 255;  // the bars show 0..255

    explicit Form_VU(veltrana::DeviceLink& link, QWidget* parent = nullptr);
    ~Form_VU() override;

    // The opening sequence; the opener calls it right after show().
    void load();
    // Clicks the window's off button: the device link stops the stream this way.
    void clickOff() override;

    // One level frame. The bars show levels above their range as full; the labels show the
    // levels themselves and take their colour from them. From "OFF" (and the opening, which
    // switches the stream off) until "ON" frames are dropped: those the device sent before
    // its stream-off message are still on the line after the meter was cleared.
    void setLevels(int left, int right);

    // The back colour of a level label showing `caption`: red above 230, yellow above 220,
    // white below (an empty caption counts as 0).
    static QColor levelColour(const QString& caption);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void setLevelCaption(int channel, const QString& caption);
    void streamOn();
    void streamOff();
    void setStreamLight(const QColor& colour);

    veltrana::DeviceLink& link_;
    std::array<QLabel*, 2> lights_{};
    std::array<veltrana::MeterBars*, 2> bars_{};
    std::array<QLabel*, 2> levelLabels_{};
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    veltrana::OptionGroup option3_;
    QCheckBox* checkOT_ = nullptr;
    bool showingLevels_ = false;  // between "ON" and "OFF"
};
