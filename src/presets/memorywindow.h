#pragma once
// "Memory-Operations": reads the device's 65 dump slots into three lists and a disk cache,
// and recalls, stores, saves and loads presets.

#include "link/protocol/sysextext.h"

#include <QWidget>

#include <QList>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace veltrana {

class DeviceLink;
struct SlotRule;

class Form_MEM : public QWidget {
    Q_OBJECT
public:
    explicit Form_MEM(DeviceLink& link, QWidget* parent = nullptr);

    // The opening sequence: holds the main buttons, reads the current settings, switches the
    // device's display to its memory page. Reads no preset.
    void load();
    // Reads all 65 slots, fills the lists and the cache.
    void readAllPresets();
    void resetMemoryPanel();

    bool readingDone() const { return readingDone_; }
    QString backupFolder() const { return backupFolder_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // What the last read of all slots learnt about each slot.
    struct Slot {
        bool present = false;      // the slot gave a dump
        bool writeProtected = false;
    };

    void buildControls();
    void setFramesEnabled(bool on);
    // The buttons that read the device: none while a request waits for its reply, "Read all
    // Settings" not while this window reads all slots.
    void updateReadButtons();
    // A slot's cache file, as the last read of this window that brought the slot's dump left
    // it: none (no read brought one), written, or not written (the file there may hold an older
    // dump of the slot).
    enum class Cache { None, Written, Failed };
    // The slots whose cache is in `state`, in slot order.
    QList<int> slotsCached(Cache state) const;
    void updateChannelMode();

    void recallPreset();
    void storePreset();
    void saveOnePreset();
    void saveAllPresets();
    void loadPresetFile();

    // The slot chosen in `list`, or -1 after the message that refuses it.
    int chooseSlot(const QComboBox* list, const SlotRule& rule);
    // Asks "This overwrites Preset :n Continue ?" under `title`.
    bool confirmOverwrite(int slot, const QString& title);
    // Reads memory `slot` afresh; true (after its message) when it is write-protected, or
    // when the device does not answer at all (then with `silentText`).
    bool refusedAsProtected(int slot, const QString& title, const QString& silentText);
    // After a dump went out: pauses, then offers to read all slots again.
    void offerReadAgain(const QString& text, const QString& title);

    DeviceLink& link_;
    bool readingDone_ = true;
    int exchanges_ = 0;  // device exchanges under way; closing waits for them
    QString backupFolder_;
    QString presetNameChars_;
    std::array<Slot, 65> slots_{};
    // The cache in cachedIn_ as this window's reads left it. Files found there from before (a
    // program that ended during a read) count as none.
    std::array<Cache, 65> cached_{};
    QString cachedIn_;

    QGroupBox* frameReadS_ = nullptr;
    QPushButton* buttonRead_ = nullptr;
    QProgressBar* progressRead_ = nullptr;
    QLabel* labelpro_ = nullptr;
    QGroupBox* frameLoad_ = nullptr;
    QComboBox* comboLoad_ = nullptr;
    QPushButton* buutonAct_ = nullptr;
    QGroupBox* frameSave_ = nullptr;
    QComboBox* comboSave_ = nullptr;
    QLineEdit* textPreset_ = nullptr;
    QPushButton* buttonSave_ = nullptr;
    QCheckBox* checkWP_ = nullptr;
    QGroupBox* frameBackup_ = nullptr;
    QComboBox* comboBackup_ = nullptr;
    QPushButton* buttonBack1_ = nullptr;
    QPushButton* buttonBack2_ = nullptr;
    QPushButton* buttonRest_ = nullptr;
    QLabel* channelMode_ = nullptr;
    QLabel* labelwarnexit_ = nullptr;
};

}  // namespace veltrana
