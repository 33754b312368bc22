#pragma once
// "I/O / FBD / General-Settings": the device's inputs and outputs, its feedback destroyer,
// the display contrast, the graphic equaliser's true-response switch and the channel mode;
// and the program's own options (saved settings, section "IO"), among them the pink-noise
// gain, which the device does not keep and which every fill therefore sends again.
//
// Every setting but the channel mode goes out behind a display switch and a page select of
// its own, so that the device shows what changes; the window sends no display switch when it
// opens.
//
// Controls (object names): Picture1, MainIOFrame, AuxIOFrame, otherFrame, FBDFrame,
// generalFrame, DEQFrame (frames); Main1_0..3, Aux1_0..3, Other1_0..1 (option buttons);
// ComboSR, ComboDI, ComboLRS (hidden) (lists); PNGain, MAINGain, FBDDepth, FBDSens,
// FBDTresh, FSBDisplay (VbScrollBar); GAINSettings_0..4 (value labels); NoiseCheck,
// FBDRunL, FBDRunR, truecheck, DEQNoSwitch, MOXMinimize, PEQSwitch (check boxes);
// labelLRS, ChannelMode (labels); ButtonLRS, ReloadDEQValue (buttons).

#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

#include "editors/dynamics/iosettings.h"
#include "monitor/meter_common.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace veltrana {

class DeviceLink;
class VbScrollBar;

class Form_IO : public QWidget {
    Q_OBJECT
  public:
    explicit Form_IO(DeviceLink& link, QWidget* parent = nullptr);
    ~Form_IO() override;

    // The opening sequence; the opener calls it right after show().
    void load();

    // The window's one writer: the display switch and page select of the setting, then its
    // value (0..127). Sends nothing while the send flag is off, for a number that names no
    // setting, or for a value a byte cannot carry.
    void writeIoSetting(IoSettingId id, int value);

    // Sets every control from the settings image and the options from the saved settings,
    // then sends the pink-noise gain.
    void loadIoValues();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // The bars that show their value through a text table, in IoTextTable order.
    enum TableBar { GainOffsetBar, DepthBar, SensitivityBar, ThresholdBar, kTableBars };

    void buildControls();
    void fillIoLists();
    void buildIoTables();

    // Marks a sequence that may wait for the device (the waits let the user close the
    // window): a window closed meanwhile is discarded when the last one ends.
    class Sequence {
      public:
        explicit Sequence(Form_IO* window);
        ~Sequence();
        Sequence(const Sequence&) = delete;
        Sequence& operator=(const Sequence&) = delete;

      private:
        Form_IO* window_;
    };
    // Reads the device's settings; false when the window was closed meanwhile, or (after the
    // word that says so) when another request waits and nothing was read: the caller then
    // stops.
    bool readDevice();

    void onMainInput(int index);
    void onChannelModeButton();
    void onChannelModeList(int index);
    void reload();

    void showTableBar(TableBar bar, int value);
    void showPinkNoise(int value);
    void showChannelModeCaptions(int mode);
    void restoreOptions();
    void refreshTableBars();

    DeviceLink& link_;
    bool closed_ = false;
    int running_ = 0;  // sequences under way

    std::array<QStringList, kTableBars> texts_;
    std::array<VbScrollBar*, kTableBars> tableBars_{};
    std::array<QLabel*, 5> gainSettings_{};  // GAINSettings_0..4
    VbScrollBar* pnGain_ = nullptr;
    VbScrollBar* display_ = nullptr;

    OptionGroup main1_, aux1_, other1_;
    QComboBox* comboSR_ = nullptr;
    QComboBox* comboDI_ = nullptr;
    QComboBox* comboLRS_ = nullptr;
    QCheckBox* noiseCheck_ = nullptr;
    QCheckBox* trueCheck_ = nullptr;
    QCheckBox* deqNoSwitch_ = nullptr;
    QCheckBox* moxMinimize_ = nullptr;
    QCheckBox* peqSwitch_ = nullptr;
    QLabel* labelLRS_ = nullptr;
    QPushButton* buttonLRS_ = nullptr;
    QLabel* channelMode_ = nullptr;
};

}  // namespace veltrana
