#pragma once
// "Width-Settings": the device's stereo width module (asymmetry, stereo width, rotation, bass
// trim, frequency and shuffle), one set for both channels, edited live.
//
// The send flag is on before the bars are filled and stays on: opening and reloading send
// back every value that the fill changes.
//
// Controls by object name; the arrays carry their element number after an underscore:
// WIDHTFrame (QGroupBox), WIDTHfsb1_0..5 (VbScrollBar), WIDTHSettings_0..5 (value labels),
// LabelNA, ChannelMode (QLabel), ReloadDEQValue (QPushButton).

#include <QStringList>
#include <QWidget>
#include <array>

class QLabel;

namespace veltrana {
class DeviceLink;
class VbScrollBar;
}  // namespace veltrana

class Form_WIDTH : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kBars = 6;

    explicit Form_WIDTH(veltrana::DeviceLink& link, QWidget* parent = nullptr);
    // The opening sequence; the opener calls it right after show().
    void load();

    // The value texts of bar i, row v for bar value v (rows below the bar's range hold a
    // filler); empty for other i. Numbers follow the current default locale.
    static QStringList buildWidthTables(int i);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    void loadWidthValues();
    void showValue(int i);
    void writeWidthSetting(int i, int value);
    void reload();

    veltrana::DeviceLink& link_;
    std::array<veltrana::VbScrollBar*, kBars> bars_{};
    std::array<QLabel*, kBars> valueLabels_{};
    std::array<QStringList, kBars> widthTextTable_;
    QLabel* labelNA_ = nullptr;
    QLabel* channelMode_ = nullptr;
};
