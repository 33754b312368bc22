/*
 * Builds the PEQ editor window and keeps its two band lists, the edit frame and the device image
 * in step. load() fills the combos, switches the device screen, fills each list's raw columns from
 * the image, then derives every text column from those raw values. Clicking a row copies its
 * values into the frame; Save clips the gain, copies the frame back into one or both rows and
 * sends it as a block or parameter write. The space key toggles a row's mode with one message,
 * Load Setting and Save Setting go through .peq files, and Reload refills everything from a fresh
 * device read.
 */
#include "peqwindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "editors/eq/eqfileread.h"
#include "editors/eq/peqfile.h"
#include "editors/eq/peqwrite.h"
#include "link/devicelink.h"
#include "link/parameterio.h"
#include "link/readrefusal.h"
#include "monitor/screenloader.h"
#include "platform/dialogs.h"
#include "platform/ui.h"
#include "tables/valuetables.h"

using namespace veltrana;

namespace {

// load() selects this bandwidth row when it fills the list.
constexpr int kDesignBandwidthRow = 10;  // "1/5  (Q 7.07)"
constexpr int kFileLoadPauseMs = 500;    // after a block load's dump
constexpr int kParamLoadPauseMs = 200;   // after a parameter load's messages

const QString kFileFilter = QStringLiteral("PEQ Settings (*.peq)|*.peq");
const QString kLoadTitle = QStringLiteral("Read local PEQ-Settings");
const QString kSaveTitle = QStringLiteral("Write PEQ-Settings");
const QString kLocalTip =
    QStringLiteral("These are local setting. They are not stored on the DEQ2496.");

// The bandwidth list: the octave widths with their Q (locale's decimal separator), then the
// shelf and cut types.
QStringList bandwidthTexts() {
    // The names set the count; names past the end of the octave table (shelf and cut types) get no
    // Q.
    const QStringList& names = PeqBandwidthTable();
    const QStringList& octaves = RewBWMap();
    QStringList texts;
    for (int k = 0; k < names.size(); ++k) {
        if (k < octaves.size()) {
            // Q is sqrt(2) divided by the table value, so a value of 2 would show as "0.71", or
            // "0,71" under a comma locale.
            const double q = std::sqrt(2.0) / octaves.at(k).toDouble();  // a point in the table
            texts.append(
                QStringLiteral("%1 (Q %2)").arg(names.at(k), QLocale().toString(q, 'f', 2)));
        } else {
            texts.append(names.at(k));
        }
    }
    return texts;
}

QString frequencyText(int index) {
    // An index outside the table gives an empty text, so the result is then just " hz".
    return FreqTable().value(index) + QLatin1String(" hz");
}

// A raw column: its leading number, 0 when it has none.
int rawValue(const QTreeWidgetItem* row, int column) {
    // The toggled mode text "01" reads back as 1 here.
    return row->text(column).toInt();
}

// The raw columns and the parameter each shows.
struct RawColumn {
    int column;
    Param param;
};
// rowValues, setRowValues and loadListData all walk this table, and peqBandMember maps each
// parameter to its PeqBand field.
constexpr RawColumn kRawColumns[] = {
    {Form_PEQ::ColMO, Param::PeqMode},
    {Form_PEQ::ColFQ, Param::PeqFrequency},
    {Form_PEQ::ColBW, Param::PeqBandwidth},
    {Form_PEQ::ColGA, Param::PeqGain},
};

// Positions and sizes are in twips, as placeTw takes them.
struct TextLayout {
    const char* name;
    const char* caption;
    bool inFrame;
    int left, top, width, height;
    double points;
    bool centred;
};
// The labels; positions inside the frame are the frame's own.
constexpr TextLayout kTexts[] = {
    {"PEQFrequencyText_0", "Frequency: 20 hz", true, 240, 240, 3135, 285, 9.75, false},
    {"PEQFrequencyText_1", "PEQ Mode:", true, 240, 960, 2175, 285, 9.75, false},
    {"PEQFrequencyText_2", "Bandwith:", true, 2640, 960, 2175, 285, 9.75, false},
    {"PEQFrequencyText_3", "Gain: 0 db", true, 4920, 960, 3255, 285, 9.75, false},
    {"PEQFrequencyText_4", "PEQ", true, 3480, 240, 2415, 330, 12, true},
    {"PEQLabel_0", "PEQ Left", false, 2880, 6480, 1815, 255, 9.75, true},
    {"PEQLabel_1", "PEQ Right", false, 7920, 6480, 1815, 255, 9.75, true},
    {"Label3", "+", false, 6120, 6480, 495, 255, 12, true},
    {"ChannelMode", "Stereo Link", false, 120, 6960, 2415, 375, 13.5, false},
};

struct ColumnLayout {
    const char* header;
    int width;
};
constexpr ColumnLayout kColumns[] = {
    {"No.", 500}, {"PEQ Mode", 1100}, {"Freq (hz)", 1100}, {"Bandwith", 1350}, {"Gain", 800},
    {"MO", 500},  {"FQ", 900},        {"BW", 500},         {"GA", 500},
};

}  // namespace

// Only the controls are built here; the lists stay empty until load().
Form_PEQ::Form_PEQ(DeviceLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
    setUpWindow(this, {"Form_PEQ", QStringLiteral("PEQ-Settings"), 12420, 7440, editorLook(120)});
    buildControls();
}

void Form_PEQ::buildControls() {
    frame_ = new QGroupBox(QStringLiteral("PEQ Settings"), this);
    frame_->setObjectName(QStringLiteral("Frame1"));
    placeTw(frame_, 1320, 1200, 9855, 1935);
    // The frame stays disabled until a band row is clicked.
    frame_->setEnabled(false);

    QLabel* texts[std::size(kTexts)];
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        const TextLayout& t = kTexts[i];
        QLabel* label =
            new QLabel(QLatin1String(t.caption), t.inFrame ? static_cast<QWidget*>(frame_) : this);
        label->setObjectName(QLatin1String(t.name));
        label->setFont(sansFont(t.points, true));
        if (t.centred) label->setAlignment(Qt::AlignCenter);
        placeTw(label, t.left, t.top, t.width, t.height);
        texts[i] = label;
    }
    // These indexes follow the order of kTexts.
    frameTexts_ = {texts[0], texts[1], texts[2], texts[3], texts[4]};
    listLabels_ = {texts[5], texts[6]};
    linkToggle_ = texts[7];
    channelMode_ = texts[8];
    linkToggle_->setToolTip(QStringLiteral("Click to link both Channels!"));
    setBackColor(linkToggle_, kWhite);
    linkToggle_->setCursor(Qt::PointingHandCursor);
    // The event filter turns a left-button release on the "+" label into a link toggle.
    linkToggle_->installEventFilter(this);

    const auto readOnlyBox = [this](const char* name, const char* text, int left) {
        auto* box = new QLineEdit(QLatin1String(text), frame_);
        box->setObjectName(QLatin1String(name));
        box->setReadOnly(true);
        placeTw(box, left, 240, 375, 285);
        return box;
    };
    bandNumber_ = readOnlyBox("PeqNotext", "0", 8640);
    target_ = readOnlyBox("PEQLRSText", "", 9240);

    frequencyBar_ = new VbScrollBar(Qt::Horizontal, frame_);
    frequencyBar_->setObjectName(QStringLiteral("FlatScrollBar1"));
    frequencyBar_->setVbRange(0, kPeqMaxFrequency);
    frequencyBar_->setSingleStep(1);
    frequencyBar_->setPageStep(40);
    frequencyBar_->setValue(1);
    placeTw(frequencyBar_, 240, 600, 9375, 255);

    gainBar_ = new VbScrollBar(Qt::Horizontal, frame_);
    gainBar_->setObjectName(QStringLiteral("FlatScrollBar2"));
    gainBar_->setVbRange(kPeqMaxGain, 0);  // moving right raises the gain
    gainBar_->setSingleStep(1);
    gainBar_->setPageStep(2);
    gainBar_->setValue(0);
    placeTw(gainBar_, 4920, 1320, 3255, 255);
    // The labels follow the bars while connected; the design texts stand until then.
    connect(frequencyBar_, &VbScrollBar::change, this, &Form_PEQ::showFrequency);
    connect(frequencyBar_, &VbScrollBar::scroll, this, &Form_PEQ::showFrequency);
    connect(gainBar_, &VbScrollBar::change, this, &Form_PEQ::showGain);
    connect(gainBar_, &VbScrollBar::scroll, this, &Form_PEQ::showGain);

    const auto dropDown = [this](const char* name, int left) {
        auto* combo = new QComboBox(frame_);
        combo->setObjectName(QLatin1String(name));
        placeTw(combo, left, 1320, 2175, 315);
        return combo;
    };
    modeList_ = dropDown("PEQCombo1", 240);
    bandwidthList_ = dropDown("PEQCombo2", 2640);

    saveButton_ = new QPushButton(QStringLiteral("Save"), frame_);
    saveButton_->setObjectName(QStringLiteral("PEQSaveBut"));
    saveButton_->setToolTip(QStringLiteral("This writes the changes to the DEQ"));
    saveButton_->setEnabled(false);
    placeTw(saveButton_, 8520, 1320, 1095, 375);
    connect(saveButton_, &QPushButton::clicked, this, &Form_PEQ::saveBand);
    // Must run after all the frame's controls exist, since it acts on the frame's children.
    keepControlsInsideFrame(frame_);  // the rows below the frame's caption

    for (Side side : {Side::Left, Side::Right}) {
        auto* view = new QTreeWidget(this);
        view->setObjectName(side == Side::Left ? QStringLiteral("PEQLeft")
                                               : QStringLiteral("PEQRight"));
        view->setToolTip(QStringLiteral("Hint: Hit Spacebar to quickly toggle ON/OFF the entry"));
        view->setRootIsDecorated(false);
        view->setUniformRowHeights(true);
        view->setAllColumnsShowFocus(true);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setColumnCount(int(std::size(kColumns)));
        QStringList headers;
        for (const ColumnLayout& c : kColumns) headers.append(QLatin1String(c.header));
        view->setHeaderLabels(headers);
        view->header()->setStretchLastSection(false);
        for (int c = 0; c < int(std::size(kColumns)); ++c)
            view->setColumnWidth(c, twips(kColumns[c].width));
        placeTw(view, side == Side::Left ? 1320 : 6360, 3240, 4935, 3135);
        // The filter catches the space key on either list.
        view->installEventFilter(this);
        // Only a click loads the frame; moving the selection by keyboard does not.
        connect(view, &QTreeWidget::itemClicked, this,
                [this, side](QTreeWidgetItem* row) { chooseBand(side, row); });
        lists_[int(side)] = view;
    }

    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("Line1"));
    rule->setGeometry(twips(120), twips(6840), twips(12240 - 120), 3);
    setBackColor(rule, Qt::black);

    struct ButtonLayout {
        const char* name;
        const char* caption;
        int left, width;
        void (Form_PEQ::*action)();
        QPushButton* Form_PEQ::*member;
    };
    // Screen Loader keeps no member pointer; the other three buttons are stored for enabling and
    // tooltips.
    static constexpr ButtonLayout kButtons[] = {
        {"Command3", "Screen Loader", 5880, 1815, &Form_PEQ::openScreenLoader, nullptr},
        {"LoadLocal", "Load Setting", 7800, 1155, &Form_PEQ::loadLocal, &Form_PEQ::loadButton_},
        {"StoreLocal", "Save Setting", 9000, 1155, &Form_PEQ::saveLocal, &Form_PEQ::storeButton_},
        {"ReloadDEQValue", "Reload DEQ Values", 10680, 1620, &Form_PEQ::reload,
         &Form_PEQ::reloadButton_},
    };
    for (const ButtonLayout& b : kButtons) {
        auto* button = new QPushButton(QLatin1String(b.caption), this);
        button->setObjectName(QLatin1String(b.name));
        placeTw(button, b.left, 6960, b.width, 375);
        connect(button, &QPushButton::clicked, this, b.action);
        if (b.member) this->*b.member = button;
    }
    loadButton_->setToolTip(kLocalTip);
    storeButton_->setToolTip(kLocalTip);
    // The reload button is disabled while a request on the link waits.
    disableWhileWaiting(link_, reloadButton_);
}

bool Form_PEQ::stereoLink() const {
    // Channel mode code "01" is stereo link; trimming lets a padded code match.
    return link_.ChannelModeCode.trimmed() == QLatin1String("01");
}

// ---- opening, filling, closing ----------------------------------------------------------

void Form_PEQ::load() {
    // When the opening read is refused, nothing is filled.
    if (!link_.openingRead(this)) return;
    DeviceLink& link = link_;
    gengaindata();
    modeList_->clear();
    modeList_->addItems(PeqModeList());
    modeList_->setCurrentIndex(0);
    bandwidthTexts_ = bandwidthTexts();
    bandwidthList_->clear();
    bandwidthList_->addItems(bandwidthTexts_);
    bandwidthList_->setCurrentIndex(kDesignBandwidthRow);
    channelMode_->setText(channelModeCaption(link.ChannelModeCode, channelMode_->text()));
    link.screenSwitch(modules::kPeq);  // before the lists are filled
    loadOthers();
    fillListsFromImage();
    setFrameEnabled(false);
}

void Form_PEQ::gengaindata() {
    gainTexts_ = GainIndexScale();
}

void Form_PEQ::loadOthers() {
    const QString mode = link_.ChannelModeCode.trimmed();
    channelMode_->setText(channelModeCaption(mode, channelMode_->text()));
    // "01" (stereo link) disables the right list and hides the toggle, "00" (dual mono) restores
    // both. Any other code leaves the list and captions as they were.
    if (mode == QLatin1String("01")) {
        list(Side::Right)->setEnabled(false);
        linkToggle_->hide();
        listLabels_[0]->setText(QStringLiteral("PEQ Stereo Link"));
        listLabels_[1]->clear();
    } else if (mode == QLatin1String("00")) {
        list(Side::Right)->setEnabled(true);
        listLabels_[0]->setText(QStringLiteral("PEQ Left"));
        listLabels_[1]->setText(QStringLiteral("PEQ Right"));
        linkToggle_->show();
    }
    // Every load and reload starts with the channels unlinked.
    setLinkChannels(false);
}

void Form_PEQ::loadListData(Side side) {
    QTreeWidget* view = list(side);
    view->clear();
    for (int band = 0; band < kPeqBandCount; ++band) {
        // Column 0 holds the band number 1..10; the raw columns come from the device image.
        auto* row = new QTreeWidgetItem(view, {QString::number(band + 1)});
        for (const RawColumn& c : kRawColumns)
            row->setText(c.column, QString::number(imageValue(link_, c.param, side, band)));
    }
}

void Form_PEQ::showListTexts(Side side) {
    // Row by row, each becoming the selected one: the walk ends on row 10.
    QTreeWidget* view = list(side);
    for (int n = 0; n < view->topLevelItemCount(); ++n) {
        QTreeWidgetItem* row = view->topLevelItem(n);
        view->setCurrentItem(row);
        showRowTexts(row);
    }
}

// The text columns are always derived from the raw columns, never kept on their own.
void Form_PEQ::showRowTexts(QTreeWidgetItem* row) {
    // Values outside the tables show no text; the raw columns still show them.
    const PeqBand v = rowValues(row);
    // QStringList::value gives an empty text for an index outside the list.
    row->setText(ColMode, PeqModeList().value(v.mode));
    // Frequency needs its own bound check because frequencyText would still append " hz" to an
    // empty text.
    row->setText(ColFreq, v.frequency <= kPeqMaxFrequency ? frequencyText(v.frequency) : QString());
    row->setText(ColBandwidth, bandwidthTexts_.value(v.bandwidth));
    row->setText(ColGain, gainTexts_.value(v.gain));
}

void Form_PEQ::fillListsFromImage() {
    // Both lists get their raw columns before any texts are derived.
    loadListData(Side::Left);
    loadListData(Side::Right);
    showListTexts(Side::Left);
    showListTexts(Side::Right);
}

PeqBand Form_PEQ::rowValues(const QTreeWidgetItem* row) const {
    PeqBand v;
    for (const RawColumn& c : kRawColumns) v.*peqBandMember(c.param) = rawValue(row, c.column);
    return v;
}

void Form_PEQ::setRowValues(QTreeWidgetItem* row, const PeqBand& v) {
    for (const RawColumn& c : kRawColumns)
        row->setText(c.column, QString::number(v.*peqBandMember(c.param)));
    showRowTexts(row);
}

void Form_PEQ::closeEvent(QCloseEvent* event) {
    // Gives the main window its buttons back before the window closes.
    link_.view().EnableMainButtons(this);
    event->accept();
}

// ---- edit frame ---------------------------------------------------------------------------

void Form_PEQ::chooseBand(Side side, QTreeWidgetItem* row) {
    if (!row) return;
    const PeqBand v = rowValues(row);
    // Values the controls cannot show are taken to their nearest end.
    frequencyBar_->setValue(v.frequency);
    gainBar_->setValue(v.gain);
    modeList_->setCurrentIndex(std::clamp(v.mode, 0, kPeqMaxMode));
    bandwidthList_->setCurrentIndex(std::clamp(v.bandwidth, 0, kPeqMaxBandwidth));
    // The labels show the band even where a bar kept its value and raised no change.
    showFrequency(frequencyBar_->value());
    showGain(gainBar_->value());

    const QString n = row->text(ColNo);
    bandNumber_->setText(n);
    // The right list always targets "R"; the left targets "S" in stereo link, else "L". targets()
    // and updateBandRow read this letter back.
    const char* letter = side == Side::Right ? "R" : stereoLink() ? "S" : "L";
    const char* title = side == Side::Right ? "RIGHT" : stereoLink() ? "STEREO" : "LEFT";
    target_->setText(QLatin1String(letter));
    frameTexts_[4]->setText(QStringLiteral("PEQ %1 / %2").arg(n, QLatin1String(title)));
    setFrameEnabled(true);
}

void Form_PEQ::showFrequency(int value) {
    const QString text = frequencyText(value);
    frameTexts_[0]->setText(QStringLiteral("Frequency: ") + text);
    frequencyBar_->setToolTip(text);
}

void Form_PEQ::showGain(int value) {
    QString text = gainTexts_.value(value);
    if (value > kPeqMaxParametricGain) text += QLatin1String(" (FBD)");
    frameTexts_[3]->setText(QStringLiteral("Gain: ") + text);
    gainBar_->setToolTip(text);
}

void Form_PEQ::setFrameEnabled(bool on) {
    frame_->setEnabled(on);
    saveButton_->setEnabled(on);
}

PeqBand Form_PEQ::frameValues() const {
    return {bandwidthList_->currentIndex(), frequencyBar_->value(), gainBar_->value(),
            modeList_->currentIndex()};
}

PeqTargets Form_PEQ::targets() const {
    const QString t = target_->text();
    // "S" or "L" writes the left band and "R" the right; linked channels add both. With link on in
    // dual mono, editing left band 3 also writes right band 3.
    return {t == QLatin1String("S") || t == QLatin1String("L") || linkChannels_,
            t == QLatin1String("R") || linkChannels_};
}

void Form_PEQ::updateBandRow() {
    // Before any row was chosen the box holds "0", so no row is touched.
    const int n = bandNumber_->text().toInt();
    if (n < 1 || n > kPeqBandCount) return;
    const PeqBand v = frameValues();
    const PeqTargets written = targets();
    // In stereo link both rows take the values, though only the left band is written.
    const bool stereo = target_->text() == QLatin1String("S");
    if (written.left) setRowValues(list(Side::Left)->topLevelItem(n - 1), v);
    if (written.right || stereo) setRowValues(list(Side::Right)->topLevelItem(n - 1), v);
}

void Form_PEQ::saveBand() {
    // Only the FBD modes keep gains below -15 dB.
    if (modeList_->currentIndex() <= 1 && gainBar_->value() > kPeqMaxParametricGain)
        gainBar_->setValue(kPeqMaxParametricGain);
    // The frame is locked during the write so no control changes under it.
    setFrameEnabled(false);
    updateBandRow();
    const int band = bandNumber_->text().toInt() - 1;
    // The settings choose a block write or one message per parameter.
    if (peqBlockWriteChosen(link_.settings()))
        writeBandBlock(link_, band, frameValues(), targets());
    else
        writeBandParams(link_, band, frameValues(), targets());
    setFrameEnabled(true);
}

void Form_PEQ::toggleMode(Side side) {
    QTreeWidget* view = list(side);
    QTreeWidgetItem* row = view->currentItem();
    // A disabled list (the right one in stereo link) ignores the space key.
    if (!view->isEnabled() || !row) return;
    const int band = view->indexOfTopLevelItem(row);
    const int mode = rawValue(row, ColMO);
    // Only Off (0) and Parametric (1) toggle; other modes just get their texts refreshed.
    if (mode == 0 || mode == 1) {
        const int toggled = 1 - mode;
        // Written as two digits, "00" or "01", matching how the list shows a toggled mode;
        // rawValue reads it back as 0 or 1.
        row->setText(ColMO, QStringLiteral("0%1").arg(toggled));
        // One message to this list's channel, whatever the write mode and the link say.
        writeParam(link_, Param::PeqMode, side, band, toggled);
    }
    // showListTexts leaves the last row current, so the toggled row is selected again.
    showListTexts(side);
    view->setCurrentItem(row);
}

bool Form_PEQ::eventFilter(QObject* watched, QEvent* event) {
    // Only a release inside the label counts, so dragging off it cancels the click.
    if (watched == linkToggle_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        linkToggle_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        setLinkChannels(!linkChannels_);
        // Returning true keeps the event from the label.
        return true;
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        for (Side side : {Side::Left, Side::Right}) {
            // Space on any other widget falls through to the default handling.
            if (watched != list(side)) continue;
            toggleMode(side);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form_PEQ::setLinkChannels(bool on) {
    linkChannels_ = on;
    // The label's colour shows the link state: green linked, red not.
    setBackColor(linkToggle_, on ? kGreen : kRed);
}

// ---- buttons ------------------------------------------------------------------------------

void Form_PEQ::reload() {
    if (refusedWhileWaiting(link_)) return;  // another request waits: nothing read or filled
    // The window may be gone when the device read returns, so it is checked before touching
    // controls.
    QPointer<Form_PEQ> self(this);
    link_.GetSettingsFromDEQ();
    if (!self) return;
    loadOthers();
    fillListsFromImage();
    setFrameEnabled(false);
}

void Form_PEQ::openScreenLoader() {
    (new Form_SCREEN(link_, nullptr))->show();
}

void Form_PEQ::loadLocal() {
    // The load reads the device before and after it writes: while another request waits,
    // nothing is asked and nothing goes out.
    if (refusedWhileWaiting(link_, kLoadTitle)) return;
    QPointer<Form_PEQ> self(this);
    // The three file and reload buttons stay disabled for the whole load and come back only while
    // the window exists.
    const std::array<QPushButton*, 3> buttons = {loadButton_, storeButton_, reloadButton_};
    for (QPushButton* b : buttons) b->setEnabled(false);
    loadPeqFile(peqBlockWriteChosen(link_.settings()));
    if (self)
        for (QPushButton* b : buttons) b->setEnabled(true);
}

void Form_PEQ::loadPeqFile(bool block) {
    QPointer<Form_PEQ> self(this);
    DeviceLink& link = link_;
    Dialogs& dialogs = link.dialogs();
    // Cancelling returns before any stream stops or request goes out.
    if (dialogs.message({QStringLiteral("This overwrites to current PEQ Settings. Continue?"),
                         kLoadTitle, MsgIcon::None, MsgButtons::OkCancel}) != MsgResult::Ok)
        return;
    // Streams are stopped and pending events handled before the device read.
    link.stopStreams();
    link.pumpEvents();
    if (!self) return;
    link.pause(100);
    // Every write starts from the device's current dump; without it nothing is written.
    if (!link.GetSettingsFromDEQ() || !self) return;
    const std::optional<QString> path = dialogs.openFile({kFileFilter, {}, 1, {}});
    // An empty path counts as a cancelled choice.
    if (!self || !path || path->isEmpty()) return;
    const std::optional<QByteArray> text =
        readSettingsFileToLoad(dialogs, *path, QStringLiteral("PEQ settings file"), kLoadTitle);
    if (!text) return;
    // The whole file is checked before anything is patched or sent.
    const PeqFileContents contents = parsePeqFile(*text);
    // A refused file shows its path and reason; nothing has been patched or sent.
    if (!contents.records) {
        dialogs.message({QStringLiteral("%1\n\n%2").arg(*path, contents.error), kLoadTitle,
                         MsgIcon::Critical, MsgButtons::Ok});
        return;
    }
    // A block load patches each record into the image and sends one dump after the loop; a
    // parameter load sends each record's messages at once.
    for (const PeqRecord& r : *contents.records) {
        if (block)
            patchPeqBand(link, r.side, r.band, r.values);
        else
            writePeqBandParams(link, r.side, r.band, r.values);
    }
    if (block)
        sendPeqDump(link, kFileLoadPauseMs);
    else
        link.pause(kParamLoadPauseMs);
    // Reading again makes the lists show what the device now holds.
    if (!link.GetSettingsFromDEQ() || !self) return;
    fillListsFromImage();
    dialogs.message(QStringLiteral("Ready!"));
}

void Form_PEQ::saveLocal() {
    QPointer<Form_PEQ> self(this);
    Dialogs& dialogs = link_.dialogs();
    loadButton_->setEnabled(false);
    storeButton_->setEnabled(false);
    // done re-enables the buttons only while the window still exists.
    const auto done = [&] {
        if (!self) return;
        loadButton_->setEnabled(true);
        storeButton_->setEnabled(true);
    };
    const std::optional<QString> path =
        dialogs.chooseSaveTarget({kFileFilter, {}, 1, {}}, kSaveTitle);
    if (!self) return;
    // A cancelled choice still gives the buttons back.
    if (!path) return done();
    // The lists as shown, row by row, each becoming the selected one.
    QList<PeqFileLine> lines;
    for (Side side : {Side::Left, Side::Right}) {
        QTreeWidget* view = list(side);
        for (int n = 0; n < view->topLevelItemCount(); ++n) {
            QTreeWidgetItem* row = view->topLevelItem(n);
            view->setCurrentItem(row);
            // The raw column texts go out as shown, so a toggled mode stays "00" or "01", with
            // band numbers 1..10.
            lines.append({side, n + 1, row->text(ColMO), row->text(ColFQ), row->text(ColBW),
                          row->text(ColGA)});
        }
    }
    // An empty text means the file was written.
    const QString error = savePeqFile(*path, lines);
    if (!error.isEmpty())
        dialogs.message({QStringLiteral("The PEQ settings could not be saved to\n%1\n(%2).\n"
                                        "An existing file was left as it was.")
                             .arg(*path, error),
                         kSaveTitle, MsgIcon::Critical, MsgButtons::Ok});
    done();
}
