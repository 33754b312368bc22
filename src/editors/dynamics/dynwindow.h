#pragma once
// "DYN-Settings": the expander/compressor and the limiter of both channels, edited live.
// In stereo link the left controls drive both channels and the right side is locked; in
// dual mono each side edits its own channel.
//
// Controls by object name; the arrays carry their element number after an underscore:
// TabStripL, TabStripR (QTabBar: "DYN", "Limiter"), FrameDYNL_0 / _1, FrameDYNR_0 / _1
// (QGroupBox), OptionL_0 / _1, OptionR_0 / _1 (QRadioButton "Expander", "Compressor"),
// FSBLeft_0..8, FSBRight_0..8 (VbScrollBar), Label_DYNL_0..8, Label_DYNR_0..8 (value labels),
// ChannelMode (QLabel), Command3 "Screen Loader", ReloadDEQValue (QPushButton).
//
// Bar k is also the parameter number: 0 gain, 1 threshold, 2 ratio, 3 attack, 4 release,
// 5 knee (bars of the DYN frame), 6 hold, 7 threshold, 8 release (bars of the limiter frame).

#include <QStringList>
#include <QWidget>
#include <array>

class QGroupBox;
class QLabel;
class QRadioButton;
class QTabBar;

namespace veltrana {
class DeviceLink;
class VbScrollBar;
}  // namespace veltrana

class Form_DYN2 : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kBars = 9;
    static constexpr int kModeParameter = 10;  // the Expander / Compressor option

    explicit Form_DYN2(veltrana::DeviceLink& link, QWidget* parent = nullptr);
    // The opening sequence; the opener calls it right after show().
    void load();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    enum Side { Left = 0, Right = 1 };

    void buildControls();
    void buildSide(Side side, int left);
    bool stereoLink() const;

    void fillParamTextTable();
    void loadDynFromImage();
    void showAllValues();
    void showValue(Side side, int k);
    QString valueText(int k, int v) const;
    QString toolTipText(int k, int v) const;
    void writeDynParam(Side side, int k, int value);

    void barChange(Side side, int k, int v);
    void barScroll(Side side, int k, int v);
    void mirrorToRight(Side side, int k, int v);
    void optionClick(Side side, int m);
    void tabClick(Side side, int index);
    void reload();
    void openScreenLoader();

    veltrana::DeviceLink& link_;
    std::array<std::array<veltrana::VbScrollBar*, kBars>, 2> bars_{};
    std::array<std::array<QLabel*, kBars>, 2> valueLabels_{};
    std::array<std::array<QRadioButton*, 2>, 2> options_{};
    std::array<std::array<QGroupBox*, 2>, 2> frames_{};  // [side][0 DYN, 1 limiter]
    std::array<QTabBar*, 2> tabStrips_{};
    std::array<int, 2> shownTab_{1, 1};  // 1 DYN, 2 Limiter
    QLabel* channelMode_ = nullptr;
    // Value texts by bar number (columns of the bars whose texts come from tables).
    std::array<QStringList, 11> paramTextTable_;
};
