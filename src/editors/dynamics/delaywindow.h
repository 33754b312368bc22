#pragma once
// "DELAY-Setting": the output delays of both channels, the air temperature, the delay path
// and the unit of the device's own delay display (all parameters of the I/O module). Each
// delay is also shown in milliseconds, metres and feet, the temperature in °C and °F.
//
// Controls by object name: FrameDELAY (QGroupBox); dPath_0 "Main", dPath_1 "Aux"
// (QRadioButton); CBUnit (QComboBox); FSDelay_0, FSDelay_1, FSTemp (VbScrollBar); textms_i,
// Textft_i, textm_i (QLineEdit, 0 left, 1 right); Text1_0 (°C), Text1_1 (°F) (QLineEdit);
// DLink "Link L+R" (QCheckBox); ChannelMode (QLabel); ReloadDEQValue (QPushButton).

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace veltrana {
class DeviceLink;
class VbScrollBar;
}  // namespace veltrana

class Form_DELAY : public QWidget {
    Q_OBJECT
  public:
    // The values this window writes, by the number its writer knows them by.
    enum DelaySettingId { LeftDelay = 1, RightDelay, Temperature, DelayPath, DisplayUnit };

    explicit Form_DELAY(veltrana::DeviceLink& link, QWidget* parent = nullptr);
    // The opening sequence; the opener calls it right after show().
    void load();

    // Sets the controls from the settings image.
    void loadDelayValues();
    // Refreshes the temperature and distance texts from the bars.
    void showDelayDistances();
    // Sends one value to the device while the send flag is on; ids outside 1..5 send nothing.
    void writeDelaySetting(int id, int value);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    void delayChange(int side, int value);
    void delayScroll(int side, int value);
    void followLink(int side, int value);
    void temperatureScroll();
    void selectPath(int pathByte);
    void reload();

    veltrana::DeviceLink& link_;
    std::array<veltrana::VbScrollBar*, 2> delayBars_{};
    veltrana::VbScrollBar* tempBar_ = nullptr;
    std::array<QLineEdit*, 2> msTexts_{}, ftTexts_{}, mTexts_{};
    std::array<QLineEdit*, 2> tempTexts_{};  // °C, °F
    std::array<QRadioButton*, 2> pathButtons_{};  // Main, Aux
    QComboBox* unitList_ = nullptr;
    QCheckBox* linkBox_ = nullptr;
    QLabel* channelMode_ = nullptr;
};
