#pragma once
// "REW-Import": reads a REW filter export (equaliser FBQ2496), shows it and its translation
// into ten parametric bands, and writes the bands to the left, the right or both channels
// (in stereo link the linked pair), as one whole dump or as single parameter messages, as
// the saved setting "PEQMode" chooses. "Quick Info" opens the guide Form_REW_INFO.
//
// Controls by object name: Picture1 (banner), Label1, Label2 (captions), Text4 (file view,
// QPlainTextEdit), PEQRight (QTreeWidget: "Nr." with the check box, "Frequency",
// "Bandwidth", "Gain", "FQ", "BW", "GA"), ProgressBar1, LoadREWButon, CheckLeft, CheckRight,
// WriteDEQButton, Line1, ChannelMode (QLabel), Command1 ("Quick Info"), ReloadDEQValue.

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "editors/eq/rewimport.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace veltrana {
class DeviceLink;
}  // namespace veltrana

// The quick-start guide: a fixed text and "OK" (ButonOK), which hides the window. It stays
// with its owner and builds its text when it is first shown.
class Form_REW_INFO : public QDialog {
    Q_OBJECT
  public:
    explicit Form_REW_INFO(veltrana::DeviceLink& link, QWidget* owner);

    // The guide, line by line.
    static QString guideText();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QPlainTextEdit* text_ = nullptr;
};

class Form_REW : public QWidget {
    Q_OBJECT
  public:
    explicit Form_REW(veltrana::DeviceLink& link, QWidget* parent = nullptr);
    // The opening sequence; the opener calls it right after show().
    void load();

    // The help topic of the equaliser-line message and of F1.
    static constexpr int kHelpTopic = 3100;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    bool stereoLink() const;
    void showChannelMode();

    void loadRewData();
    void showTranslation(const std::vector<veltrana::RewRow>& rows);
    void writeToDeq();
    // Stops the streams, checks that a channel is chosen and asks; false stops the write.
    bool writeAllowed();
    // The ten rows into the chosen channels: patched into the dump or sent as messages.
    void writeRows(bool block);
    void writeRewBlock();
    void writeRewParams();
    void setWriting(bool on);
    void reload();
    void showInfo();

    veltrana::DeviceLink& link_;
    bool writing_ = false;

    QPlainTextEdit* fileView_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QPushButton* writeButton_ = nullptr;
    QPushButton* reloadButton_ = nullptr;
    QCheckBox* checkLeft_ = nullptr;
    QCheckBox* checkRight_ = nullptr;
    QLabel* channelMode_ = nullptr;
    QPointer<Form_REW_INFO> info_;
};
