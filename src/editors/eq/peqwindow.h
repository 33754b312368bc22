#pragma once
// "PEQ-Settings": the ten parametric bands of each channel in two lists; a chosen band is
// edited in the frame above them and written with "Save" (parameter or block write, as
// "PEQMode" says). The space key switches a band between "Off" and "Parametric" at once;
// in dual mono the "+" label links the channels. Local .peq settings files.
//
// Controls by object name; the arrays carry their element number after an underscore:
// PEQLeft, PEQRight (QTreeWidget: "No." and eight columns, raw values in columns 5..8),
// Frame1 (QGroupBox) holding PEQFrequencyText_0..4 (QLabel), PeqNotext, PEQLRSText
// (read-only QLineEdit), FlatScrollBar1 (frequency), FlatScrollBar2 (gain, reversed)
// (VbScrollBar), PEQCombo1 (modes), PEQCombo2 (bandwidths), PEQSaveBut; PEQLabel_0 / _1,
// Label3 (the "+" link toggle), ChannelMode (QLabel); Command3 (Screen Loader), LoadLocal,
// StoreLocal, ReloadDEQValue (QPushButton).

#include <QStringList>
#include <QWidget>
#include <array>

#include "link/protocol/presetdump.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace veltrana {
class DeviceLink;
class VbScrollBar;
struct PeqTargets;
}  // namespace veltrana

class Form_PEQ : public QWidget {
    Q_OBJECT
  public:
    // Columns of the band lists.
    enum Column { ColNo, ColMode, ColFreq, ColBandwidth, ColGain, ColMO, ColFQ, ColBW, ColGA };

    explicit Form_PEQ(veltrana::DeviceLink& link, QWidget* parent = nullptr);
    // The opening sequence; the opener calls it right after show().
    void load();

    bool linkChannels() const { return linkChannels_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    QTreeWidget* list(veltrana::Side side) const { return lists_[int(side)]; }
    bool stereoLink() const;

    // Lists.
    void gengaindata();
    void loadOthers();
    void loadListData(veltrana::Side side);
    void showListTexts(veltrana::Side side);
    void showRowTexts(QTreeWidgetItem* row);
    void fillListsFromImage();
    veltrana::PeqBand rowValues(const QTreeWidgetItem* row) const;
    void setRowValues(QTreeWidgetItem* row, const veltrana::PeqBand& v);

    // Edit frame.
    void chooseBand(veltrana::Side side, QTreeWidgetItem* row);
    void showFrequency(int value);
    void showGain(int value);
    void setFrameEnabled(bool on);
    veltrana::PeqBand frameValues() const;
    veltrana::PeqTargets targets() const;
    void updateBandRow();
    void saveBand();
    void toggleMode(veltrana::Side side);
    void setLinkChannels(bool on);

    // Buttons.
    void reload();
    void openScreenLoader();
    void loadLocal();
    void loadPeqFile(bool block);
    void saveLocal();

    veltrana::DeviceLink& link_;
    bool linkChannels_ = false;
    QStringList gainTexts_;       // GainIndexScale at opening
    QStringList bandwidthTexts_;  // the texts of PEQCombo2

    std::array<QTreeWidget*, 2> lists_{};
    QGroupBox* frame_ = nullptr;
    std::array<QLabel*, 5> frameTexts_{};  // PEQFrequencyText_0..4
    QLineEdit* bandNumber_ = nullptr;      // PeqNotext
    QLineEdit* target_ = nullptr;          // PEQLRSText
    veltrana::VbScrollBar* frequencyBar_ = nullptr;
    veltrana::VbScrollBar* gainBar_ = nullptr;
    QComboBox* modeList_ = nullptr;
    QComboBox* bandwidthList_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    std::array<QLabel*, 2> listLabels_{};  // PEQLabel_0 / _1
    QLabel* linkToggle_ = nullptr;         // Label3
    QLabel* channelMode_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QPushButton* storeButton_ = nullptr;
    QPushButton* reloadButton_ = nullptr;
};
