/*
 * Holds a small guide dialog, whose text is filled the first time it shows, and the REW import
 * window. The import window reads an export file, shows its lines, and turns parseRewText's rows
 * into list items whose FQ, BW and GA columns carry the codes; writeToDeq reads those codes back
 * from the list. The write goes out either as per-band messages or as one patched dump, as the
 * saved setting chooses, and ends with a read of the device. While it runs, writing_ keeps the
 * window open and the load and reload buttons off.
 */
#include "rewwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

#include "editors/eq/eqfileread.h"
#include "editors/eq/peqwrite.h"
#include "link/devicelink.h"
#include "link/readrefusal.h"
#include "platform/dialogs.h"
#include "platform/readfile.h"
#include "platform/ui.h"

using namespace veltrana;

namespace {

const QString kTitle = QStringLiteral("REW-Import");
const QString kFileFilter = QStringLiteral("REW-Import File (*.txt)|*.txt");
const QString kLeftCaption = QStringLiteral("Import to Left Channel");

constexpr int kRowPauseMs = 100;    // before each row of the block write
constexpr int kWritePauseMs = 500;  // after the last message, before the device is read

// The list's columns; FQ, BW and GA hold the values that are written.
enum Column { Nr, Frequency, Bandwidth, Gain, FQ, BW, GA };
// One list column: its header text and its width in twips, turned into pixels by twips() when the
// columns are sized.
struct ColumnLayout {
    const char* header;
    int width;  // twips
};
// Kept in the order of the Column enum: buildControls sizes columns by their position here, while
// showTranslation and writeRows address them by enum value.
constexpr ColumnLayout kColumns[] = {
    {"Nr.", 750}, {"Frequency", 1080}, {"Bandwidth", 1530}, {"Gain", 1020},
    {"FQ", 540},  {"BW", 480},         {"GA", 480},
};

// F1 in the given window opens the REW help topic; the lambda holds link by reference, so the link
// has to outlive the window.
void setHelpKey(QWidget* window, DeviceLink& link) {
    auto* f1 = new QShortcut(QKeySequence::HelpContents, window);
    // Window context: the guide and the import window each answer F1 only while they are the
    // active window.
    f1->setContext(Qt::WindowShortcut);
    QObject::connect(f1, &QShortcut::activated, window,
                     [&link] { link.dialogs().showHelp(Form_REW::kHelpTopic); });
}

}  // namespace

// ---- the guide ----------------------------------------------------------------------------

Form_REW_INFO::Form_REW_INFO(DeviceLink& link, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form_REW_INFO"));
    setWindowTitle(QStringLiteral("REW Import Quick-Start"));
    // Modal, so while it shows the import window takes no input, though show() itself returns at
    // once.
    setModal(true);
    fixWindowSizeTw(this, 7725, 5145);
    setFont(sansFont(8));

    // Left empty here; showEvent fills it on the first show.
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("guideText"));
    text_->setReadOnly(true);
    placeTw(text_, 120, 120, 7485, 4320);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ButonOK"));
    placeTw(ok, 3135, 4560, 1455, 420);
    // OK hides the dialog instead of deleting it, so showInfo can show the same one again.
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);
    setHelpKey(this, link);
}

QString Form_REW_INFO::guideText() {
    static const char* const kLines[] = {
        "REW-Import Quickstart-Guide (For more detailed help press F1)",
        "",
        "Here are the steps to do it:",
        "1. Start REW and set the 'Default Equaliser' in the Preferences to FBQ2496",
        "",
        "2. Open the REW-EQ Window and check the correct setting of the equalizer:",
        "",
        "3. Now you can set your filters or let REW to do it for you",
        "",
        "4. Check your filter settings:",
        "There are a view differences between FBQ2496 and DEQ2496.",
        "The FBQ can handle up to 20 PEQ -Settings per channel. The DEQ only 10 PEQs per channel.",
        "The Gain Limit is also different. The FBQ handles up to -36dB, the DEQ only -15dB. So "
        "every ",
        "gain value > -15dB will be set to -15dB.",
        "",
        "5. Now you can Export the Filter-Settings to a TXT File. ",
        "",
        "6. Now you can start Veltrana and easily import the REW-Textfile.",
    };
    QStringList lines;
    // Empty entries become blank lines once joined with newlines.
    for (const char* line : kLines) lines << QLatin1String(line);
    return lines.join(QLatin1Char('\n'));
}

void Form_REW_INFO::showEvent(QShowEvent* event) {
    // Filled only while still empty, so the text is built once per dialog however often it is
    // shown.
    if (text_->document()->isEmpty()) text_->setPlainText(guideText());
    QDialog::showEvent(event);
}

// ---- the import window --------------------------------------------------------------------

Form_REW::Form_REW(DeviceLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
    // Name, title, size in twips and look of the top-level window, set before the controls are
    // placed in it.
    setUpWindow(this, {"Form_REW", kTitle, 12240, 7065, editorLook(120)});
    buildControls();
    setHelpKey(this, link_);
}

void Form_REW::buildControls() {
    struct Caption {
        const char* name;
        const char* text;
        int left;
    };
    for (const Caption& c : {Caption{"Label1", "REW TXT Import:", 120},
                             Caption{"Label2", "Translated DEQ Values :", 6000}}) {
        auto* label = new QLabel(QLatin1String(c.text), this);
        label->setObjectName(QLatin1String(c.name));
        placeTw(label, c.left, 1185, 3000, 255);
    }

    fileView_ = new QPlainTextEdit(this);
    fileView_->setObjectName(QStringLiteral("Text4"));
    fileView_->setReadOnly(true);
    // One line on screen for each line of the file, so that the export's columns stay aligned;
    // the long lines are reached with the horizontal scroll bar.
    fileView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    fileView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fileView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A fixed-pitch font, with the TypeWriter hint as fallback, so the export's fixed columns line
    // up on screen.
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPointSizeF(8.25);
    fileView_->setFont(courier);
    placeTw(fileView_, 120, 1440, 5760, 3840);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("PEQRight"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Texts cannot be edited, but each item's check box stays user-checkable, and writeRows reads
    // it as the band's mode.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList headers;
    for (const ColumnLayout& c : kColumns) headers << QLatin1String(c.header);
    list_->setHeaderLabels(headers);
    // Without stretching, the last column keeps its set width instead of filling the rest of the
    // list.
    list_->header()->setStretchLastSection(false);
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        list_->setColumnWidth(c, twips(kColumns[c].width));
    placeTw(list_, 6000, 1440, 6120, 3480);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    // Range 1..10 matches writeRows, which sets r + 1 for rows 0..9; the bar rests at 1 between
    // writes.
    progress_->setRange(1, kRewFilters);
    progress_->setValue(1);
    progress_->setTextVisible(false);
    placeTw(progress_, 6000, 5040, 6120, 240);

    struct ButtonLayout {
        const char* name;
        const char* caption;
        int left, top;
        // Slot and field pointers let one loop create, place, connect and store every button.
        void (Form_REW::*action)();
        QPushButton* Form_REW::*member;
    };
    static constexpr ButtonLayout kButtons[] = {
        {"LoadREWButon", "Load REW-Data", 120, 5520, &Form_REW::loadRewData,
         &Form_REW::loadButton_},
        {"WriteDEQButton", "Write to DEQ", 10305, 5520, &Form_REW::writeToDeq,
         &Form_REW::writeButton_},
        {"Command1", "Quick Info", 8400, 6360, &Form_REW::showInfo, nullptr},
        {"ReloadDEQValue", "Reload DEQ Values", 10305, 6360, &Form_REW::reload,
         &Form_REW::reloadButton_},
    };
    for (const ButtonLayout& b : kButtons) {
        auto* button = new QPushButton(QLatin1String(b.caption), this);
        button->setObjectName(QLatin1String(b.name));
        placeTw(button, b.left, b.top, 1815, 420);
        connect(button, &QPushButton::clicked, this, b.action);
        // Quick Info has no field, so only the other three buttons are kept for later enabling.
        if (b.member) this->*b.member = button;
    }
    // Stays off until a file has been translated without problems.
    writeButton_->setEnabled(false);
    // The reload reads the device: not while another request waits, nor while rows go out.
    followWaiting(link_, reloadButton_,
                  [this](bool waiting) { reloadButton_->setEnabled(!waiting && !writing_); });

    checkLeft_ = new QCheckBox(kLeftCaption, this);
    checkLeft_->setObjectName(QStringLiteral("CheckLeft"));
    placeTw(checkLeft_, 2160, 5520, 2760, 420);
    checkRight_ = new QCheckBox(QStringLiteral("Import to Right Channel"), this);
    checkRight_->setObjectName(QStringLiteral("CheckRight"));
    placeTw(checkRight_, 5040, 5520, 2760, 420);

    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("Line1"));
    // A 2-pixel black rule, inset 120 twips on each side of the 12240-twip window.
    rule->setGeometry(twips(120), twips(6180), twips(12240 - 240), 2);
    setBackColor(rule, Qt::black);

    channelMode_ = new QLabel(QStringLiteral("Stereo Link"), this);
    channelMode_->setObjectName(QStringLiteral("ChannelMode"));
    channelMode_->setFont(sansFont(13.5, true));
    placeTw(channelMode_, 120, 6360, 2760, 420);
}

bool Form_REW::stereoLink() const {
    return link_.ChannelModeCode.trimmed() == QLatin1String("01");
}

// ---- opening, channel mode, closing -------------------------------------------------------

void Form_REW::load() {
    // When the opening read fails, the window shows no channel mode and the device screen is not
    // switched.
    if (!link_.openingRead(this)) return;
    showChannelMode();
    link_.screenSwitch(modules::kPeq);
}

void Form_REW::showChannelMode() {
    const QString mode = link_.ChannelModeCode.trimmed();
    if (mode == QLatin1String("01")) {
        checkLeft_->setText(QStringLiteral("Stereo"));
        checkLeft_->setChecked(true);
        // A hidden box must not choose a channel: in stereo link only the linked pair
        // (the left addresses) is written.
        checkRight_->setChecked(false);
        checkRight_->hide();
    } else if (mode == QLatin1String("00")) {
        checkLeft_->setText(kLeftCaption);
        // The right box comes back unticked after stereo link; any other code leaves both boxes as
        // they are.
        checkRight_->show();
    }
    channelMode_->setText(channelModeCaption(link_.ChannelModeCode, channelMode_->text()));
}

void Form_REW::closeEvent(QCloseEvent* event) {
    if (writing_) {  // a write in progress finishes first
        event->ignore();
        return;
    }
    // Gives the main window its buttons back; this runs only when no write is in progress.
    link_.view().EnableMainButtons(this);
    event->accept();
}

// ---- reading a file -----------------------------------------------------------------------

void Form_REW::loadRewData() {
    Dialogs& dialogs = link_.dialogs();
    // A cancelled or empty choice returns with the view, list and buttons unchanged.
    const std::optional<QString> path = dialogs.openFile({kFileFilter, {}, 1, {}});
    if (!path || path->isEmpty()) return;
    QFile file;
    const FileOpening opening = openFileToRead(file, *path);
    if (opening.result == FileOpening::Result::NotAFile) {
        dialogs.message(notAFileText(*path), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    if (opening.result != FileOpening::Result::Opened) {
        dialogs.message(
            QStringLiteral("The file could not be opened:\n%1\n(%2)").arg(*path, opening.error),
            MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // Only a byte-order mark's length plus the mark's is read first, so a file of another kind is
    // refused before it is read whole.
    QByteArray bytes = file.read(kUtf8ByteOrderMark.size() + kRewFileMark.size());
    if (!beginsAsRewExport(bytes)) {
        dialogs.message(QStringLiteral("Wrong Filetype. Please use 'Export Filter to TXT."),
                        MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // readEqFile is given the head already read along with the file.
    const EqFileBytes whole = readEqFile(file, bytes);
    if (whole.result == EqFileBytes::Result::TooLarge) {
        dialogs.message(eqFileTooLargeText(QStringLiteral("REW filter export"), *path),
                        MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    if (whole.result != EqFileBytes::Result::Read) {
        dialogs.message(
            QStringLiteral("The file could not be read:\n%1\n(%2)").arg(*path, file.errorString()),
            MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    const QStringList lines = rewLines(whole.bytes);
    // The view shows the file even when the translation below fails, so its lines can be checked.
    fileView_->setPlainText(rewViewText(lines));

    const RewTranslation t = parseRewText(lines);
    switch (t.result) {
        case RewTranslation::Result::Translated:
            showTranslation(t.rows);
            // Only a full translation enables writing; the other results leave the earlier list
            // and button state as they were.
            writeButton_->setEnabled(true);
            return;
        case RewTranslation::Result::NotFbq2496:
            dialogs.message({QStringLiteral("Wrong REW-Equalizer Setting. Set REW-Equalizer to "
                                            "FBQ2496."),
                             kTitle, MsgIcon::Critical, MsgButtons::OkHelp, kHelpTopic});
            return;
        case RewTranslation::Result::TooShort:
            dialogs.message(QStringLiteral("This REW-Export ends before the line of filter 10. "
                                           "Please export the filters again."),
                            MsgButtons::Ok, MsgIcon::Critical, kTitle);
            return;
        case RewTranslation::Result::BadFilters:
            dialogs.message(QStringLiteral("These filters cannot be set on the DEQ2496:\n%1\n\n"
                                           "Nothing was translated.")
                                .arg(t.problems.join(QLatin1Char('\n'))),
                            MsgButtons::Ok, MsgIcon::Critical, kTitle);
            return;
    }
}

void Form_REW::showTranslation(const std::vector<RewRow>& rows) {
    // Rows replace the earlier list; unticked rows show only their number, but their FQ, BW and GA
    // still carry the off codes that writeRows sends.
    list_->clear();
    for (const RewRow& r : rows) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(Nr, r.number);
        item->setCheckState(Nr, r.ticked ? Qt::Checked : Qt::Unchecked);
        if (r.ticked) {
            item->setText(Frequency, rewFrequencyText(r.fq));
            item->setText(Bandwidth, rewBandwidthText(r.bw));
            item->setText(Gain, rewGainText(r.ga));
            // A gain that was limited to the device's range shows in red.
            item->setForeground(Gain, r.limited ? kRed : QColor(Qt::black));
        }
        item->setText(FQ, QString::number(r.fq));
        item->setText(BW, QString::number(r.bw));
        item->setText(GA, QString::number(r.ga));
    }
}

// ---- writing ------------------------------------------------------------------------------

void Form_REW::setWriting(bool on) {
    writing_ = on;
    // Nothing may change the list or the dump while the rows go out.
    loadButton_->setEnabled(!on);
    // Same rule as the followWaiting callback, so turning writing off brings reload back only when
    // no request waits.
    reloadButton_->setEnabled(!on && !link_.waiting());
    if (on) writeButton_->setEnabled(false);
}

void Form_REW::writeToDeq() {
    // The write ends with a read of the device: while another request waits, nothing goes out.
    if (refusedWhileWaiting(link_, kTitle)) return;
    // Read once before anything goes out, so one write uses one way throughout even if the setting
    // changes meanwhile.
    const bool block = peqBlockWriteChosen(link_.settings());
    setWriting(true);  // the window cannot close before the write has ended
    if (!writeAllowed()) {
        setWriting(false);
        // A refused write leaves the translation in the list, so writing is offered again.
        writeButton_->setEnabled(true);
        return;
    }
    if (block)
        writeRewBlock();
    else
        writeRewParams();
    // False when another read is already running; then the user is told so instead of seeing
    // Ready.
    const bool readBack = link_.GetSettingsFromDEQ();
    progress_->setValue(1);
    setWriting(false);  // "Write to DEQ" stays off until another file is translated
    if (!readBack) return sayAnotherReadRuns(link_, kTitle);
    link_.dialogs().message(QStringLiteral("Ready!"));
}

bool Form_REW::writeAllowed() {
    // Streams stop and pending events are handled, with a 100 ms pause, before either question is
    // asked.
    link_.stopStreams();
    link_.pumpEvents();
    link_.pause(100);
    Dialogs& dialogs = link_.dialogs();
    // The channel check comes first; the confirmation is asked only when at least one box is
    // ticked, and only Ok allows the write.
    if (!checkLeft_->isChecked() && !checkRight_->isChecked()) {
        dialogs.message(QStringLiteral("You have to select at least one Channel."), MsgButtons::Ok,
                        MsgIcon::Exclamation, kTitle);
        return false;
    }
    return dialogs.message(QStringLiteral("This overwrites your PEQ Settings on the selected "
                                          "Channel. Continue?"),
                           MsgButtons::OkCancel, MsgIcon::None, kTitle) == MsgResult::Ok;
}

void Form_REW::writeRows(bool block) {
    // Every band of each chosen channel is written; an unticked row switches its band off.
    for (int r = 0; r < list_->topLevelItemCount() && r < kRewFilters; ++r) {
        if (block) {
            // Only block mode pauses here; parameter writes are paced by the link itself.
            link_.pause(kRowPauseMs);
            link_.pumpEvents();  // the window repaints while the rows are patched
        }
        progress_->setValue(r + 1);
        QTreeWidgetItem* item = list_->topLevelItem(r);
        list_->setCurrentItem(item);
        PeqBand band;
        band.mode = item->checkState(Nr) == Qt::Checked ? 1 : 0;
        // Codes come back from the list texts, and a text that is not a number gives 0. List row 3
        // ticked with FQ 40, BW 15 and GA 60 becomes band 3 with mode 1, frequency 40, bandwidth
        // 15 and gain 60.
        band.frequency = item->text(FQ).toInt();
        band.bandwidth = item->text(BW).toInt();
        band.gain = item->text(GA).toInt();
        // Left before right; in stereo link the right box is unticked, so only the left addresses
        // are written.
        for (Side side : {Side::Left, Side::Right}) {
            if (!(side == Side::Left ? checkLeft_ : checkRight_)->isChecked()) continue;
            // Results are not checked: a band the peq functions refuse is skipped for that
            // channel, with nothing sent or patched.
            if (block)
                patchPeqBand(link_, side, r, band);
            else
                writePeqBandParams(link_, side, r, band);
        }
    }
}

// Every chosen band is patched before the single dump goes out, then the link waits 500 ms.
void Form_REW::writeRewBlock() {
    writeRows(true);
    sendPeqDump(link_, kWritePauseMs);  // all ten bands of both channels in one message
}

void Form_REW::writeRewParams() {
    writeRows(false);  // each message held back by the link's own 50 ms
    link_.pause(kWritePauseMs);
}

// ---- the other buttons --------------------------------------------------------------------

void Form_REW::reload() {
    if (refusedWhileWaiting(link_)) return;  // another request waits: nothing read or filled
    // If the window is destroyed while the read runs, showChannelMode is not called on it.
    QPointer<Form_REW> self(this);
    link_.GetSettingsFromDEQ();
    if (self) showChannelMode();
}

void Form_REW::showInfo() {
    // Created on first use as a child of this window and reused afterwards.
    if (!info_) info_ = new Form_REW_INFO(link_, this);
    info_->show();  // modal: the import window waits until "OK"
}
