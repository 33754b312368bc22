#pragma once
// "DEQ-Settings": the three bands of the dynamic equaliser of both channels, edited live.
// One set of controls per channel serves all three bands; the tab strip chooses the band
// and reads the device again.
//
// Controls by object name; the arrays carry their element number after an underscore:
// TabStripL (QTabWidget, tabs "DEQ#1".."DEQ#3"), FrameDYNL_0 / FrameDYNR_0 (QGroupBox),
// FSBLeft_0..6 / FSBRight_0..6 (VbScrollBar: gain, threshold, ratio, attack, release,
// frequency, bandwidth), Label_DYNL_0..6 / Label_DYNR_0..6 (value labels), OptionL_0..4 /
// OptionR_0..4 (QRadioButton, modes "L6", "L12", "H6", "H12", "BP"), DEQPage_0 (band of the
// last write) and DEQPage_1 (band of the last load) (QLineEdit), ChannelMode (QLabel),
// Command3 "Screen Loader" and ReloadDEQValue (QPushButton).

#include <QStringList>
#include <QWidget>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace veltrana {
class DeviceLink;
class VbScrollBar;
}  // namespace veltrana

class Form_DEQ : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kBars = 7;       // bar index 0..6 per channel
    static constexpr int kModeIndex = 10;  // the index the mode is written under
    static constexpr int kModes = 5;

    explicit Form_DEQ(veltrana::DeviceLink& link, QWidget* parent = nullptr);
    // The opening sequence; the opener calls it right after show().
    void load();

    int currentBand() const { return currentBand_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    enum Side { Left = 0, Right = 1 };

    void buildControls();
    void buildFrame(Side side);
    bool stereoLink() const;

    void fillTextTable();
    void loadDeqBand();
    int shownBand() const;  // 0..2: the band the controls read and write
    int recordValue(Side side, int index) const;
    void showValue(Side side, int bar);
    void barChange(Side side, int bar, int value);
    void modeClick(Side side, int mode);
    void writeDeqParam(Side side, int index, int value);

    void bandChange(int tabIndex);
    void reload();
    void openScreenLoader();

    veltrana::DeviceLink& link_;
    int currentBand_ = 1;
    std::array<QStringList, kBars> paramTexts_;  // the value texts of each bar, by value
    bool restoringTab_ = false;

    QTabWidget* tabStrip_ = nullptr;
    std::array<QGroupBox*, 2> frames_{};
    std::array<std::array<veltrana::VbScrollBar*, kBars>, 2> bars_{};
    std::array<std::array<QLabel*, kBars>, 2> valueLabels_{};
    std::array<std::array<QRadioButton*, kModes>, 2> options_{};
    std::array<QLineEdit*, 2> deqPage_{};
    QLabel* channelMode_ = nullptr;
};
