#pragma once
// The real-time analyser window: the device's analyser shown live in 61 band bars, the
// analyser stream switched on and off, and the analyser options sent to the device and
// remembered in the saved settings ("RTA"), which the next opening restores and sends again.
//
// Controls (object names): RTABar (one widget painting the 61 bars), MidiON, MidiOff,
// ChannelMode, labelfreq, OptionInput_0..3, CHNoise, OptionSens_0..2, FSBs_0..1,
// SEsettings_0..1, CheckAL, FBMain_0..1, GAINSettings_0..1, OptionChan_0..2, OptionPeak_0..4,
// OptionRange_0..3, OptionRate_0..3.

#include "link/offswitch.h"
#include "monitor/meter_common.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;

namespace veltrana {
class DeviceLink;
class MeterBars;
class VbScrollBar;
}  // namespace veltrana

class Form_RTA : public QWidget, public veltrana::StreamOffSwitch {
    Q_OBJECT
public:
    static constexpr int kBands = 61;
    static constexpr int kBarMax = 61;  // the bars show 0..61

    explicit Form_RTA(veltrana::DeviceLink& link, QWidget* parent = nullptr);
    ~Form_RTA() override;

    // The opening sequence; the opener calls it right after show().
    void load();
    // Clicks the window's off button: the device link stops the stream this way.
    void clickOff() override;

    // One analyser frame: the 61 band values, band 0 (20 Hz) first. Values above the bars'
    // range are shown as a full bar. From "OFF" (and the opening, which switches the stream
    // off) until "ON" frames are dropped and the bars keep what they show: those the device
    // sent before its stream-off message are still on the line after the click.
    void setBands(const std::uint8_t* values);

    // The band read-out for bar `band` (0..60), as the mouse over that bar shows it.
    QString bandReadout(int band) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void writeRtaSetting(int id, int value);
    void restoreRtaSettings();
    void onSensitivityOption(int index);
    void showMaxLevel(int bar, int value);
    void showSensitivity(int bar, int value);
    void showBand(int band);
    void setStream(bool on);

    veltrana::DeviceLink& link_;

    QStringList maxLevelTable_;
    QStringList lineSensTable_;
    QStringList micSensTable_;

    veltrana::MeterBars* bars_ = nullptr;
    QPushButton* midiOn_ = nullptr;
    QPushButton* midiOff_ = nullptr;
    QLabel* channelMode_ = nullptr;
    QLabel* labelFreq_ = nullptr;

    veltrana::OptionGroup optionInput_, optionSens_, optionChan_, optionPeak_, optionRange_,
        optionRate_;
    QCheckBox* chNoise_ = nullptr;
    QCheckBox* checkAL_ = nullptr;
    std::array<veltrana::VbScrollBar*, 2> fsbs_{};
    std::array<QLabel*, 2> seSettings_{};
    std::array<veltrana::VbScrollBar*, 2> fbMain_{};
    std::array<QLabel*, 2> gainSettings_{};
    bool showingBands_ = false;  // between "ON" and "OFF"
};
