#pragma once
// "GEQ Settings": the 31-band graphic equaliser of both channels, edited live, with its
// local .geq settings files.
//
// Controls by object name; the arrays carry their element number after an underscore:
// SliderLeftChannel_0..30, SliderRightChannel_0..30 (VbScrollBar), GEQFrequencyR_0..30,
// GEQSettingsL_0..30, GEQSettingsR_0..30 (QLabel), FlatScrollBar1_0 / _1 (VbScrollBar),
// GAINSettings_0 / _1, Label1, Label2, Label3 (the "+" link toggle), Label5, Label6,
// ChannelMode (QLabel), LoadLocal, StoreLocal, Command2, Command1 (QPushButton).

#include <QWidget>
#include <array>

#include "editors/eq/geqsettings.h"
#include "link/protocol/parameters.h"

class QLabel;
class QPushButton;

namespace veltrana {
class DeviceLink;
class VbScrollBar;
}  // namespace veltrana

class Form_GEQR : public QWidget {
    Q_OBJECT
  public:
    explicit Form_GEQR(veltrana::DeviceLink& link, QWidget* parent = nullptr);
    // The opening sequence; the opener calls it right after show().
    void load();

    bool linkChannels() const { return linkChannels_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum Side { Left = 0, Right = 1 };

    void buildControls();
    bool stereoLink() const;
    // Writes a band or gain of a channel (0 left, 1 right) while the send flag is on.
    void send(veltrana::Param param, int channel, int band, int code);

    void showGeqFromImage();
    void setBandLabel(Side side, int band, const QString& text);
    void bandChange(Side side, int band, int code);
    void bandScroll(Side side, int band, int code);
    void gainChange(int channel, int code);
    void mirrorGain(int channel, int code);
    void setLinkChannels(bool on);

    void reload();
    void clearValues();
    void saveLocal();
    void loadLocal();
    veltrana::GeqCodes currentCodes() const;
    // Applies the first `count` codes in file order (all 64 by default).
    void applyCodes(const veltrana::GeqCodes& codes, int count = veltrana::kGeqFileCodes);

    veltrana::DeviceLink& link_;
    bool linkChannels_ = false;

    std::array<std::array<veltrana::VbScrollBar*, veltrana::kGeqBands>, 2> sliders_{};
    std::array<std::array<QLabel*, veltrana::kGeqBands>, 2> valueLabels_{};
    std::array<QLabel*, veltrana::kGeqBands> frequencyLabels_{};
    std::array<veltrana::VbScrollBar*, 2> gainBars_{};
    std::array<QLabel*, 2> gainLabels_{};
    std::array<QLabel*, 2> lastValueLabels_{};  // Label5, Label6
    QLabel* linkToggle_ = nullptr;              // Label3
    QLabel* channelMode_ = nullptr;
};
