/*
 * A window for the device's preset slots, where slot 0 stands for the current settings. From it
 * the user can read every slot into three lists, recall a slot, store the current settings into a
 * slot, save one dump or all cached dumps to disk, and load a dump file into a slot. load runs the
 * opening: it reads the settings and leaves the three frames disabled. readAllPresets then fills
 * the lists, one entry per slot so that list index equals slot number, and writes each received
 * dump to a cache folder for "Save all Presets". Each device operation first refuses while another
 * request waits, then checks the chosen slot through chooseSlot and a SlotRule. Store and load
 * also ask the device itself whether the slot is write-protected. readingDone_ and the exchanges_
 * count keep the window open while any of its device requests runs; closing it deletes the cache
 * files.
 */
#include "memorywindow.h"

#include "link/devicelink.h"
#include "link/readrefusal.h"
#include "platform/dialogs.h"
#include "platform/readfile.h"
#include "platform/safefile.h"
#include "platform/ui.h"
#include "presetfiles.h"
#include "presetlogic.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

namespace veltrana {

using namespace presets;

namespace {

constexpr int kMemoryModule = 11;  // the device's MEMORY display

// Titles of the message boxes, one per operation.
const QString kRecallTitle = QStringLiteral("Recall Preset");
const QString kActivateTitle = QStringLiteral("Activate Preset");
const QString kStoreTitle = QStringLiteral("Store Preset");
const QString kWriteTitle = QStringLiteral("Write Preset");
const QString kSaveTitle = QStringLiteral("Save Preset");
const QString kLoadTitle = QStringLiteral("Load Preset");

const QString kChooseFirst = QStringLiteral("Please choose a Preset at first.");
const QString kWriteProtected = QStringLiteral("Preset is write protected !");
const QString kEmptyRecall = QStringLiteral("You can't activate an empty Preset !");
const QString kEmptySave = QStringLiteral("You can't save an empty Preset !");
const QString kRecallConfirm = QStringLiteral("This overwrites ALL current Settings. Continue?");
const QString kStoreDone =
    QStringLiteral("Preset has been saved. To see changes you must read again. Do it now?");
const QString kLoadDone =
    QStringLiteral("Preset has been loaded. To see changes you must read again. Do it now?");
const QString kSettingsUnread = QStringLiteral(
    "The current settings could not be read from the DEQ2496. Nothing has been stored.");
// The device stopped answering: what was not done.
const QString kSilentStore =
    QStringLiteral("The DEQ2496 does not answer. Nothing has been stored.");
const QString kSilentLoad =
    QStringLiteral("The DEQ2496 does not answer. Nothing has been loaded.");
const QString kSilentSave =
    QStringLiteral("The DEQ2496 does not answer. Nothing has been saved.");
// A read of all slots that stopped before its end: why, then which slots it did not ask.
QString readStoppedText(const QString& why, int firstUnread) {
    // Example: firstUnread 60 gives "... Presets 60 to 64 have not been read and are listed as
    // empty.", while 64 takes the singular form.
    const QString which = firstUnread == 64
                              ? QStringLiteral("Preset 64 has")
                              : QStringLiteral("Presets %1 to 64 have").arg(firstUnread);
    return why + QStringLiteral(" %1 not been read and are listed as empty.").arg(which);
}
// Built once from DeviceLink::kSilenceMs in whole seconds; integer division drops any remainder.
const QString kStoppedSilent =
    QStringLiteral("The DEQ2496 did not answer for %1 seconds.").arg(DeviceLink::kSilenceMs / 1000);
const QString kStoppedBusy = QStringLiteral("Another read from the DEQ2496 was running.");
const QString kFileNotWritten = QStringLiteral("The Preset could not be written to : ");
const QString kFolderPrompt = QStringLiteral("Choose a Directory for your Presets:");
const QString kNothingWritten = QStringLiteral("No Presets written.");
const QString kWrittenTo = QStringLiteral("Your Presets are written to : ");
const QString kCopiesFailed = QStringLiteral("These Presets could not be written : ");
// Slots whose last dump could not be put into the cache: their file there is older, if any.
const QString kNotCached = QStringLiteral(
    "These Presets could not be kept on disk when they were read and are not written : ");
const QString kWrongSize = QStringLiteral("File has not the correct size. It should be 378 Bytes");
const QString kNotSysEx = QStringLiteral("File is not a SysEx-Message!");
const QString kSaveFilter = QStringLiteral("Binary Settings (*.bin)|*.bin");
const QString kLoadFilter = QStringLiteral("DEQ Settings (*.bin)|*.bin");

// Layout in twips: the window, the read frame, then three frames side by side.
constexpr int kWindowW = 12270, kWindowH = 6045;
constexpr int kMargin = 120;
// Frame i starts at 120 + i * 4045 twips, so the third ends at 120 + 8090 + 3925 = 12135, inside
// the 12270-twip window.
constexpr int kFramesTop = 2400, kFrameW = 3925, kFrameH = 2520, kFrameGap = 120;
// Controls keep 240 twips from each side of their frame, which leaves them 3925 - 480 = 3445 twips
// wide.
constexpr int kInnerLeft = 240, kInnerW = kFrameW - 2 * kInnerLeft;
constexpr int kRowH = 375;

// A frame's rows: the list at the top, then controls one below the other.
constexpr int rowTop(int row) { return 420 + row * 480; }

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& tip, int left, int top, int width) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    placeTw(b, left, top, width, kRowH);
    return b;
}

QComboBox* makeList(QGroupBox* frame, const char* name) {
    auto* list = new QComboBox(frame);
    list->setObjectName(QLatin1String(name));
    list->setEditable(false);
    list->setMaxVisibleItems(20);
    placeTw(list, kInnerLeft, rowTop(0), kInnerW, 315);
    return list;
}

QGroupBox* makeFrame(QWidget* parent, const char* name, const QString& title, int index) {
    auto* frame = new QGroupBox(title, parent);
    frame->setObjectName(QLatin1String(name));
    placeTw(frame, kMargin + index * (kFrameW + kFrameGap), kFramesTop, kFrameW, kFrameH);
    return frame;
}


// Counts device exchanges in progress; the window refuses to close meanwhile.
class Exchange {
public:
    // The destructor undoes the increment on every way out of the scope, early returns included,
    // so closeEvent sees zero once all exchanges have ended.
    explicit Exchange(int& count) : count_(count) { ++count_; }
    ~Exchange() { --count_; }

private:
    int& count_;
};

}  // namespace

// What each operation refuses before it asks anything: which slots count as write-protected
// in the list, and the message for a slot the last read found empty (none: allowed).
struct SlotRule {
    QString title;
    // Ignored: the list's protection is not checked. Flagged: slots the last read found
    // write-protected are refused, but slot 0 passes. FlaggedAndSlot0: those slots and slot 0 are
    // both refused.
    enum Protection { Ignored, Flagged, FlaggedAndSlot0 } protection;
    // An empty emptyText lets a slot the read found empty through.
    QString emptyText;
    QString emptyTitle;
};
// Recall refuses empty slots under the "Activate Preset" title and does not look at write
// protection.
static const SlotRule kRecallRule{kRecallTitle, SlotRule::Ignored, kEmptyRecall, kActivateTitle};
// Store refuses slot 0 and flagged slots, but may go into an empty slot.
static const SlotRule kStoreRule{kStoreTitle, SlotRule::FlaggedAndSlot0, {}, {}};
static const SlotRule kSaveRule{kSaveTitle, SlotRule::Ignored, kEmptySave, kSaveTitle};
// Load refuses flagged slots only: slot 0 and empty slots are accepted.
static const SlotRule kLoadRule{kLoadTitle, SlotRule::Flagged, {}, {}};

Form_MEM::Form_MEM(DeviceLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
    setUpWindow(this, {"Form_MEM", QStringLiteral("Memory-Operations"), kWindowW, kWindowH,
                       kPresetToolLook});
    buildControls();
}

void Form_MEM::buildControls() {
    frameReadS_ = new QGroupBox(QStringLiteral("Read Setting from DEQ"), this);
    frameReadS_->setObjectName(QStringLiteral("FrameReadS"));
    placeTw(frameReadS_, kMargin, 1200, kWindowW - 2 * kMargin, 1080);
    buttonRead_ = makeButton(frameReadS_, "ButtonRead", QStringLiteral("Read all Settings"), {},
                             kInnerLeft, 420, 2175);
    progressRead_ = new QProgressBar(frameReadS_);
    progressRead_->setObjectName(QStringLiteral("ProgressRead"));
    progressRead_->setRange(0, 64);
    progressRead_->setValue(0);
    progressRead_->setTextVisible(false);
    placeTw(progressRead_, 2760, 420, 6600, 315);
    labelpro_ = new QLabel(frameReadS_);
    labelpro_->setObjectName(QStringLiteral("labelpro"));
    labelpro_->setFont(sansFont(8.25, true));
    labelpro_->setAlignment(Qt::AlignCenter);
    placeTw(labelpro_, 9600, 450, 2070, 255);

    frameLoad_ = makeFrame(this, "FrameLoad", QStringLiteral("Recall Presets"), 0);
    comboLoad_ = makeList(frameLoad_, "ComboLoad");
    buutonAct_ = makeButton(frameLoad_, "BuutonAct", QStringLiteral("Recall Preset"),
                            QStringLiteral("Activate DEQ Preset. Actual Settings will be lost!"),
                            kInnerLeft, rowTop(3), kInnerW);

    frameSave_ = makeFrame(this, "FrameSave", QStringLiteral("Store Presets"), 1);
    comboSave_ = makeList(frameSave_, "ComboSave");
    textPreset_ = new QLineEdit(frameSave_);
    textPreset_->setObjectName(QStringLiteral("TextPreset"));
    textPreset_->setMaxLength(kNameLength);
    textPreset_->setValidator(new PresetNameValidator(textPreset_));
    placeTw(textPreset_, kInnerLeft, rowTop(1), kInnerW, 315);
    checkWP_ = new QCheckBox(QStringLiteral("Write Protect"), frameSave_);
    checkWP_->setObjectName(QStringLiteral("CheckWP"));
    placeTw(checkWP_, kInnerLeft, rowTop(2), kInnerW, 285);
    buttonSave_ = makeButton(frameSave_, "ButtonSave", QStringLiteral("Store Preset"),
                             QStringLiteral("Store actual DEQ Settings to a Preset."), kInnerLeft,
                             rowTop(3), kInnerW);

    frameBackup_ = makeFrame(this, "FrameBackup",
                             QStringLiteral("Load and  Save Presets to you local Drive"), 2);
    comboBackup_ = makeList(frameBackup_, "ComboBackup");
    buttonBack1_ = makeButton(frameBackup_, "ButtonBack1", QStringLiteral("Save  Preset"),
                              QStringLiteral("Save Preset to local Drive."), kInnerLeft,
                              rowTop(1), kInnerW);
    buttonBack2_ = makeButton(frameBackup_, "ButtonBack2", QStringLiteral("Save all Presets"),
                              QStringLiteral("Save all Presets to local Drive."), kInnerLeft,
                              rowTop(2), kInnerW);
    buttonRest_ = makeButton(frameBackup_, "ButtonRest", QStringLiteral("Load  Preset"),
                             QStringLiteral("Load Preset from lokal Drive to DEQ Edit Buffer."),
                             kInnerLeft, rowTop(3), kInnerW);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    placeTw(line, kMargin, kFramesTop + kFrameH + 120, kWindowW - 2 * kMargin, 30);

    const int bottom = kFramesTop + kFrameH + 240;
    channelMode_ = new QLabel(this);
    channelMode_->setObjectName(QStringLiteral("ChannelMode"));
    channelMode_->setFont(sansFont(13.5, true));
    placeTw(channelMode_, kMargin, bottom, 2175, 375);
    labelwarnexit_ = new QLabel(QStringLiteral("Window can't be closed while reading!"), this);
    labelwarnexit_->setObjectName(QStringLiteral("labelwarnexit"));
    labelwarnexit_->setFont(sansFont(13.5, true));
    labelwarnexit_->setAlignment(Qt::AlignCenter);
    setBackColor(labelwarnexit_, kWhite);
    setForeColor(labelwarnexit_, QColor(192, 0, 0));
    // Centred with 2760 twips on each side, so the label is 12270 - 5520 = 6750 twips wide.
    placeTw(labelwarnexit_, 2760, bottom, kWindowW - 2 * 2760, 375);
    // closeEvent shows the warning when it refuses a close; load and a finished read hide it
    // again.
    labelwarnexit_->hide();

    // The buttons that read the device are off while another request waits for its reply.
    followWaiting(link_, this, [this](bool) { updateReadButtons(); });

    connect(buttonRead_, &QPushButton::clicked, this, &Form_MEM::readAllPresets);
    connect(buutonAct_, &QPushButton::clicked, this, &Form_MEM::recallPreset);
    connect(buttonSave_, &QPushButton::clicked, this, &Form_MEM::storePreset);
    connect(buttonBack1_, &QPushButton::clicked, this, &Form_MEM::saveOnePreset);
    connect(buttonBack2_, &QPushButton::clicked, this, &Form_MEM::saveAllPresets);
    connect(buttonRest_, &QPushButton::clicked, this, &Form_MEM::loadPresetFile);
    // Choosing a preset to store over offers its name (the device's own text, as listed).
    connect(comboSave_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Signals are blocked while the lists are filled, so only a user's choice lands here. The
        // text offered is the listed entry from its fifth character on; index -1 leaves the field
        // as it is.
        if (index >= 0) textPreset_->setText(comboSave_->itemText(index).mid(4));
    });
}

void Form_MEM::load() {
    // When openingPause returns false, nothing is read and none of the state below is set.
    if (!link_.openingPause(this)) return;
    {
        // The exchange covers only the settings read; its scope ends before the panel is reset.
        Exchange busy(exchanges_);
        // Opened inside another window's read: the settings could not be read now (the store
        // and the recall read them afresh anyway).
        if (!link_.GetSettingsFromDEQ()) sayAnotherReadRuns(link_);
    }
    // From here closeEvent no longer refuses on account of readingDone_, and updateReadButtons may
    // enable "Read all Settings".
    readingDone_ = true;
    // The frames stay disabled until readAllPresets has filled all three lists.
    resetMemoryPanel();
    labelwarnexit_->hide();
    // Kept so that the name field's tooltip shows which characters a preset name accepts.
    presetNameChars_ = presetNameChars();
    textPreset_->setToolTip(presetNameChars_);
    link_.screenSwitch(kMemoryModule);
}

void Form_MEM::resetMemoryPanel() {
    setFramesEnabled(false);
    textPreset_->clear();
    updateChannelMode();
}

void Form_MEM::setFramesEnabled(bool on) {
    for (QGroupBox* frame : {frameLoad_, frameSave_, frameBackup_}) frame->setEnabled(on);
}

void Form_MEM::updateReadButtons() {
    const bool free = !link_.waiting();
    // "Read all Settings" also waits for readingDone_, so it stays off while a full read is under
    // way.
    buttonRead_->setEnabled(free && readingDone_);
    // Their frames stay disabled until the lists are read.
    for (QPushButton* b : {buutonAct_, buttonSave_, buttonBack1_, buttonRest_}) b->setEnabled(free);
}

QList<int> Form_MEM::slotsCached(Cache state) const {
    QList<int> which;
    // Slot numbers come out in ascending order.
    for (int n = 0; n < kSlots; ++n)
        if (cached_[n] == state) which << n;
    return which;
}

void Form_MEM::updateChannelMode() {
    channelMode_->setText(channelModeCaption(link_.ChannelModeCode, channelMode_->text()));
}

void Form_MEM::readAllPresets() {
    // The lists stay as they are: none of their slots was asked.
    if (refusedWhileWaiting(link_)) return;
    // With readingDone_ false, closeEvent refuses and "Read all Settings" stays off until the loop
    // ends.
    readingDone_ = false;
    setFramesEnabled(false);
    for (QComboBox* list : {comboLoad_, comboSave_, comboBackup_}) {
        // The signal blocker keeps clearing the list from firing currentIndexChanged and
        // overwriting the name field.
        const QSignalBlocker quiet(list);
        list->clear();
    }
    slots_ = {};
    backupFolder_ = prepareCacheFolder(link_.AppFolder);
    // Cache states belong to one folder, and a new folder drops them all. In the same folder a
    // slot found empty now keeps its earlier state and file; only present slots are overwritten.
    if (backupFolder_ != cachedIn_) {
        cached_ = {};
        cachedIn_ = backupFolder_;
    }
    updateReadButtons();
    labelpro_->setText(QStringLiteral("Started"));

    // Set when the read stops (the device stopped answering, or a read could not be made):
    // the slots from here on are listed without a read, and `stopped` says why.
    int firstUnread = -1;
    QString stopped;
    // Every slot gets an entry in each list, whether it was read or not, so the list index stays
    // the slot number that chooseSlot returns.
    for (int n = 0; n < kSlots; ++n) {
        // On the slot where the read stops, and on every later slot, d stays at this zero fill and
        // is listed from it.
        Bytes d(kDumpSize, 0);
        if (firstUnread < 0) {
            // Events run on both sides of the progress update so the bar and label repaint before
            // the read, which waits for the device.
            link_.doEvents();
            progressRead_->setValue(n);
            labelpro_->setText(QStringLiteral("Preset %1 / 64").arg(n));
            link_.doEvents();
            const DeviceLink::PresetRead read = link_.readPreset(n);
            // Example: silence at slot 10, after slot 9 came back without a dump, gives
            // firstUnread 9, so the message names Presets 9 to 64. Slot 9 is already in the lists
            // from its earlier read.
            if (read.outcome == DeviceLink::Outcome::Silent) {
                // The slot before got no answer either: whether it is empty is not known.
                firstUnread = n > 0 && !slots_[n - 1].present ? n - 1 : n;
                stopped = kStoppedSilent;
            } else if (read.outcome == DeviceLink::Outcome::Busy) {
                // Not reached (no request waits between the slots); never taken for "empty".
                firstUnread = n;
                stopped = kStoppedBusy;
            }
            // Only a read that did not stop supplies the bytes.
            if (firstUnread < 0) d = read.bytes;
        }
        slots_[n] = Slot{dumpReceived(d), dumpProtected(d)};
        // A cache file that cannot be written (a full disk) leaves that slot out of "Save all
        // Presets", which names it: the file there may hold an older dump of the slot.
        if (slots_[n].present) {
            // Reinterprets the dump's bytes as chars to write them to the cache file.
            const QByteArray bytes(reinterpret_cast<const char*>(d.data()), qsizetype(d.size()));
            // An empty backupFolder_ counts as a failed write, as a failed writeFileSafely does.
            const bool written =
                !backupFolder_.isEmpty() &&
                writeFileSafely(QDir(backupFolder_).filePath(cacheFileName(n)), bytes).isEmpty();
            cached_[n] = written ? Cache::Written : Cache::Failed;
        }
        const std::pair<QComboBox*, PresetList> lists[] = {{comboLoad_, PresetList::Recall},
                                                            {comboSave_, PresetList::Store},
                                                            {comboBackup_, PresetList::Files}};
        for (const auto& [list, kind] : lists) {
            const QSignalBlocker quiet(list);
            list->addItem(PresetListEntry(kind, n, d));
            // No entry is chosen after each add, so every operation asks the user to pick a preset
            // first.
            list->setCurrentIndex(-1);
        }
    }

    readingDone_ = true;
    link_.pumpEvents();
    updateReadButtons();
    labelpro_->setText(QStringLiteral("Finished"));
    labelwarnexit_->hide();
    setFramesEnabled(true);
    // The stop is reported only after the frames are enabled, so the lists as read can be used
    // once the message is closed.
    if (firstUnread >= 0)
        link_.dialogs().message(readStoppedText(stopped, firstUnread), MsgButtons::Ok,
                                MsgIcon::Exclamation);
}

void Form_MEM::closeEvent(QCloseEvent* event) {
    // A close is refused during a full read, or while any Exchange scope of this window is open.
    if (!readingDone_ || exchanges_ > 0) {
        labelwarnexit_->show();
        event->ignore();
        return;
    }
    // Cache files are deleted from every candidate folder, not only the one used by the last read.
    for (const QString& folder : cacheFolderCandidates(link_.AppFolder)) deleteCacheFiles(folder);
    // Hands the main window's buttons back once the close is accepted.
    link_.view().EnableMainButtons(this);
    event->accept();
}

// ---- the three frames ------------------------------------------------------------------------

void Form_MEM::recallPreset() {
    // Recall refuses while a request waits, checks the slot and asks for confirmation. It then
    // activates the slot and reads the settings again, so the channel-mode label follows the
    // recalled preset.
    Dialogs& dialogs = link_.dialogs();
    if (refusedWhileWaiting(link_, kRecallTitle)) return;
    const int slot = chooseSlot(comboLoad_, kRecallRule);
    if (slot < 0) return;
    if (dialogs.message(kRecallConfirm, MsgButtons::OkCancel, MsgIcon::None, kRecallTitle) !=
        MsgResult::Ok)
        return;
    Exchange busy(exchanges_);
    link_.ActivateDEQSetting(slot);
    link_.GetSettingsFromDEQ();
    updateChannelMode();
}

int Form_MEM::chooseSlot(const QComboBox* list, const SlotRule& rule) {
    Dialogs& dialogs = link_.dialogs();
    const int slot = list->currentIndex();  // the list index is the slot number
    if (slot < 0) {
        dialogs.message(kChooseFirst, MsgButtons::Ok, MsgIcon::Exclamation, rule.title);
        return -1;
    }
    // Store on slot 0 is refused by FlaggedAndSlot0. Load on slot 0 passes under Flagged whatever
    // the list says. Recall and Save use Ignored and are never refused here.
    const bool listedProtected = slot == 0 ? rule.protection == SlotRule::FlaggedAndSlot0
                                           : rule.protection != SlotRule::Ignored &&
                                                 slots_[slot].writeProtected;
    if (listedProtected) {
        dialogs.message(kWriteProtected, MsgButtons::Ok, MsgIcon::Exclamation, rule.title);
        return -1;
    }
    // Slot 00 always holds the current settings, whatever its read gave.
    if (!rule.emptyText.isEmpty() && slot > 0 && !slots_[slot].present) {
        dialogs.message(rule.emptyText, MsgButtons::Ok, MsgIcon::Exclamation, rule.emptyTitle);
        return -1;
    }
    return slot;
}

bool Form_MEM::confirmOverwrite(int slot, const QString& title) {
    // Example: slot 7 gives "This overwrites Preset :7 Continue ?"; only Yes proceeds.
    const QString text = QStringLiteral("This overwrites Preset :%1 Continue ?").arg(slot);
    return link_.dialogs().message(text, MsgButtons::YesNo, MsgIcon::None, title) == MsgResult::Yes;
}

bool Form_MEM::refusedAsProtected(int slot, const QString& title, const QString& silentText) {
    // The current settings (slot 00) are never write-protected.
    if (slot == 0) return false;
    // The list may be out of date (a store since the read, a slot that missed its reply):
    // the device's own memory decides. A memory that gives no dump is asked again, as the
    // settings read does, before it counts as empty (an empty memory never answers).
    const std::optional<Bytes> d = readPresetOrSay(link_, slot, title, silentText);
    // A read that gives nothing refuses the operation, as a protected slot does.
    if (!d) return true;
    if (!dumpProtected(*d)) return false;
    link_.dialogs().message(kWriteProtected, MsgButtons::Ok, MsgIcon::Exclamation, title);
    return true;
}

void Form_MEM::offerReadAgain(const QString& text, const QString& title) {
    // The pause comes before the question. On Yes, readAllPresets runs and still refuses if a
    // request is waiting.
    link_.pause(500);
    if (link_.dialogs().message(text, MsgButtons::YesNo, MsgIcon::None, title) == MsgResult::Yes)
        readAllPresets();
}

void Form_MEM::storePreset() {
    Dialogs& dialogs = link_.dialogs();
    if (refusedWhileWaiting(link_, kStoreTitle)) return;
    const int slot = chooseSlot(comboSave_, kStoreRule);
    if (slot < 0) return;
    if (!confirmOverwrite(slot, kStoreTitle)) return;

    Bytes dump;
    {
        Exchange busy(exchanges_);
        // The protection check and the settings read share one exchange, so the window cannot
        // close between them; every return inside the braces ends the count.
        if (refusedAsProtected(slot, kStoreTitle, kSilentStore)) return;
        // What goes into the memory is what the device holds now.
        const std::optional<Bytes> current = readPresetOrSay(link_, 0, kStoreTitle, kSilentStore);
        if (!current) return;
        // A settings read that brought no dump stores nothing, rather than writing an empty preset
        // into the slot.
        if (!dumpReceived(*current)) {
            dialogs.message(kSettingsUnread, MsgButtons::Ok, MsgIcon::Critical, kStoreTitle);
            return;
        }
        // The current dump gets the device id, slot, typed name and write-protect flag written in
        // by patchForStore.
        dump = patchForStore(*current, link_.DeviceId, slot, textPreset_->text(),
                             checkWP_->isChecked());
    }
    // The image carries the stored preset's header, name and flag until the next read.
    if (const std::optional<PresetDump> stored = PresetDump::parse(dump))
        link_.patchSettings([&](PresetDump& image) {
            // Only the parameters in kStorePatched are copied, on the left side and for as many
            // bands as each parameter's row has; the rest of the image stays as last read.
            for (Param param : kStorePatched)
                for (int band = 0; band < paramRow(param).bands; ++band)
                    image.setValue(param, Side::Left, band, stored->value(param, Side::Left, band));
        });
    link_.SendSysExtoDEQ(toSysExText(dump));
    // The name and flag are cleared after the send so the next store starts blank.
    checkWP_->setChecked(false);
    textPreset_->clear();
    offerReadAgain(kStoreDone, kWriteTitle);
}

void Form_MEM::saveOnePreset() {
    Dialogs& dialogs = link_.dialogs();
    if (refusedWhileWaiting(link_, kSaveTitle)) return;
    const int slot = chooseSlot(comboBackup_, kSaveRule);
    if (slot < 0) return;
    Bytes d;
    {
        Exchange busy(exchanges_);
        // Asked again while no dump comes, so that a device that does not answer is not taken
        // for an empty memory.
        const std::optional<Bytes> read = readPresetOrSay(link_, slot, kSaveTitle, kSilentSave);
        if (!read) return;
        d = *read;
    }
    // Checked on the fresh read, not on the list, because the slot may have changed since the
    // lists were filled.
    if (!dumpReceived(d)) {
        dialogs.message(kEmptySave, MsgButtons::Ok, MsgIcon::Exclamation, kSaveTitle);
        return;
    }
    // The name is proposed from the slot's entry in the backup list, whose index equals the slot.
    const QString proposed = proposedFileName(comboBackup_->itemText(slot));
    dialogs.message(proposed);
    const std::optional<QString> path =
        dialogs.chooseSaveTarget(FileRequest{kSaveFilter, proposed, 1, {}}, kSaveTitle);
    if (!path) return;
    const QByteArray bytes(reinterpret_cast<const char*>(d.data()), qsizetype(d.size()));
    if (!writeFileSafely(*path, bytes).isEmpty())
        dialogs.message(kFileNotWritten + *path, MsgButtons::Ok, MsgIcon::Critical, kSaveTitle);
}

void Form_MEM::saveAllPresets() {
    // Makes no device request, so it neither checks for a waiting request nor opens an exchange.
    // It only copies cache files of slots marked Written, from the folder of the last read.
    Dialogs& dialogs = link_.dialogs();
    const QString folder = dialogs.browseForFolder(this, kFolderPrompt);
    if (folder.isEmpty()) {
        dialogs.message(kNothingWritten, MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    const CopyResult result = copyCacheTo(backupFolder_, slotsCached(Cache::Written), folder);
    // With nothing copied the text is "No Presets written." with Information; copies give the
    // folder and no icon. Each failed copy list, or list of uncached slots, adds a line and raises
    // Exclamation. Example: failed slots 3 and 5 add "These Presets could not be written : "
    // followed by their two copy names joined by ", ".
    QString text = result.copied.isEmpty() ? kNothingWritten : kWrittenTo + folder;
    MsgIcon icon = result.copied.isEmpty() ? MsgIcon::Information : MsgIcon::None;
    const std::pair<QString, QList<int>> notWritten[] = {
        {kCopiesFailed, result.failed}, {kNotCached, slotsCached(Cache::Failed)}};
    for (const auto& [why, which] : notWritten) {
        if (which.isEmpty()) continue;
        QStringList names;
        for (int slot : which) names << presetCopyName(slot);
        text += QStringLiteral("\n") + why + names.join(QStringLiteral(", "));
        icon = MsgIcon::Exclamation;
    }
    dialogs.message(text, MsgButtons::Ok, icon);
}

void Form_MEM::loadPresetFile() {
    Dialogs& dialogs = link_.dialogs();
    if (refusedWhileWaiting(link_, kLoadTitle)) return;
    const int slot = chooseSlot(comboBackup_, kLoadRule);
    if (slot < 0) return;
    if (!confirmOverwrite(slot, kLoadTitle)) return;
    const std::optional<QString> path = dialogs.openFile(FileRequest{kLoadFilter, {}, 1, {}});
    if (!path || path->isEmpty()) return;
    QFile file;
    const FileOpening opening = openFileToRead(file, *path);
    // Only NotAFile gets a message here; any other result that is not Opened ends without one.
    if (opening.result == FileOpening::Result::NotAFile)
        dialogs.message(notAFileText(*path), MsgButtons::Ok, MsgIcon::Critical, kLoadTitle);
    if (opening.result != FileOpening::Result::Opened) return;
    // The size is checked before reading, so a longer file is refused rather than cut to its first
    // kDumpSize bytes.
    if (file.size() != kDumpSize) {
        dialogs.message(kWrongSize, MsgButtons::Ok, MsgIcon::Critical, kLoadTitle);
        return;
    }
    const QByteArray data = file.read(kDumpSize);
    // A short read ends the load without a message.
    if (data.size() != kDumpSize) return;
    if (checkPresetFile(data) != PresetFileCheck::Ok) {
        dialogs.message(kNotSysEx, MsgButtons::Ok, MsgIcon::Critical, kLoadTitle);
        return;
    }
    {
        // The protection check is the only device request before the send; unlike storePreset,
        // nothing is read from the current settings.
        Exchange busy(exchanges_);
        if (refusedAsProtected(slot, kLoadTitle, kSilentLoad)) return;
    }
    // The file's dump is rewritten for this device id and the chosen slot before it goes to the
    // device.
    const Bytes dump = patchForLoad(Bytes(data.begin(), data.end()), link_.DeviceId, slot);
    link_.SendSysExtoDEQ(toSysExText(dump));
    offerReadAgain(kLoadDone, kLoadTitle);
}

}  // namespace veltrana
