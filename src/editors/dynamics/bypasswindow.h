#pragma once
// "Bypass-Settings": the bypass flags of the six processing modules of each channel, and the
// two output relays.
//
// Controls by object name: BPLeftFrame_0 ("Left Bypass"), BPLeftFrame_1 ("Right Bypass")
// (QGroupBox); Bypassleft_0..11 (QCheckBox: even numbers left, odd numbers right, two per
// module in the order GEQ, PEQ, DEQ, DYN, WIDTH, LIMIT); RelaisLeft, RelaisLeftOFF,
// RelaisRight, RelaisRightOff, ReloadDEQValue (QPushButton); ChannelMode (QLabel).
//
// Every click on a bypass box sends all twelve flags. The relays are only ever written: the
// device does not report them.

#include <QWidget>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;

namespace veltrana {
class DeviceLink;
}

class Form_Bypass : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kBoxes = 12;

    explicit Form_Bypass(veltrana::DeviceLink& link, QWidget* parent = nullptr);
    // The opening sequence; the opener calls it right after show().
    void load();

    // Sets the twelve boxes from the settings image and lays the window out for the channel
    // mode.
    void loadBypassFlags();
    // Sends all twelve flags, left channel first, while the send flag is on.
    void sendBypassFlags();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    void boxClicked(int box);
    void reload();

    veltrana::DeviceLink& link_;
    std::array<QCheckBox*, kBoxes> boxes_{};
    std::array<QGroupBox*, 2> frames_{};
    QLabel* channelMode_ = nullptr;
    bool closed_ = false;
};
