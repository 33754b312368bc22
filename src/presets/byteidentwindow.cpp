#include "byteidentwindow.h"

#include "link/devicelink.h"
#include "link/readrefusal.h"
#include "platform/dialogs.h"
#include "platform/safefile.h"
#include "platform/savedsettings.h"
#include "platform/ui.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace veltrana {

namespace {

const QString kSection = QStringLiteral("ByteIdent");
const QString kStoredKey = QStringLiteral("StoredSetup");
// The default of "StoredSetup"; it also means that no snapshot is stored.
const QString kNoSnapshot = QStringLiteral("00 00");
const QString kBinaryFilter = QStringLiteral("Binary Settings (*.bin)|*.bin");

constexpr int kDumpSize = DeviceLink::kDumpSize;

// Layout in twips: banner, list, a row of buttons, a line, then channel mode and reload.
constexpr int kWindowW = 12255, kWindowH = 6585;
constexpr int kMargin = 120;
constexpr int kListTop = 1200, kListH = 3840;
constexpr int kColumnW = 1200;
constexpr int kButtonRow = kListTop + kListH + 120;
constexpr int kLineTop = kButtonRow + 495;
constexpr int kBottomRow = kLineTop + 150;
constexpr int kButtonW = 2400, kButtonH = 375;

struct Column {
    const char* heading;
    Qt::Alignment alignment;
};
const Column kColumns[] = {
    {"Byte Position", Qt::AlignLeft | Qt::AlignVCenter},
    {"Saved Bytes", Qt::AlignCenter},
    {"Current Bytes", Qt::AlignCenter},
};

// One row of the list: the texts of the two byte columns and whether the position is red.
struct Row {
    QString saved;
    QString current;
    bool red = false;
};

// Lists the 378 positions with the rows `rowAt` gives.
void fillList(QTreeWidget* list, const std::function<Row(int)>& rowAt) {
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < kDumpSize; ++i) {
        const Row row = rowAt(i);
        auto* item = new QTreeWidgetItem({QString::number(i), row.saved, row.current});
        for (int c = 0; c < int(std::size(kColumns)); ++c)
            item->setTextAlignment(c, kColumns[c].alignment);
        if (row.red) item->setForeground(0, kRed);
        items << item;
    }
    list->clear();
    list->addTopLevelItems(items);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int left,
                        int top) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    placeTw(b, left, top, kButtonW, kButtonH);
    return b;
}

}  // namespace

Form_Byte::Form_Byte(DeviceLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
    setUpWindow(this, {"Form_Byte", QStringLiteral("DEQ 2496 Byte Identiifier"), kWindowW, kWindowH,
                       kPresetToolLook});

    listView1_ = new QTreeWidget(this);
    listView1_->setObjectName(QStringLiteral("ListView1"));
    listView1_->setRootIsDecorated(false);
    listView1_->setUniformRowHeights(true);
    listView1_->setSelectionMode(QAbstractItemView::SingleSelection);
    listView1_->setColumnCount(int(std::size(kColumns)));
    auto* header = new QTreeWidgetItem;
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
        header->setText(c, QLatin1String(kColumns[c].heading));
        header->setTextAlignment(c, kColumns[c].alignment);
    }
    listView1_->setHeaderItem(header);
    listView1_->header()->setStretchLastSection(false);
    // Each column at least as wide as its heading.
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        listView1_->setColumnWidth(
            c, std::max(twips(kColumnW), listView1_->header()->sectionSizeHint(c)));
    placeTw(listView1_, kMargin, kListTop, kWindowW - 2 * kMargin, kListH);

    command2_ = makeButton(this, "Command2", QStringLiteral("Copy Settings to Stored"), kMargin,
                           kButtonRow);
    check1_ = new QCheckBox(QStringLiteral("Show Changes only"), this);
    check1_->setObjectName(QStringLiteral("Check1"));
    check1_->setChecked(true);
    placeTw(check1_, (kWindowW - kButtonW) / 2, kButtonRow + 45, kButtonW, 285);
    command3_ = makeButton(this, "Command3", QStringLiteral("Save Binary"),
                           kWindowW - kMargin - kButtonW, kButtonRow);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    placeTw(line, kMargin, kLineTop, kWindowW - 2 * kMargin, 30);

    channelMode_ = new QLabel(QStringLiteral("Stereo Link"), this);
    channelMode_->setObjectName(QStringLiteral("ChannelMode"));
    channelMode_->setFont(sansFont(13.5, true));
    placeTw(channelMode_, kMargin, kBottomRow, 2775, 375);
    reloadDEQValue_ = makeButton(this, "ReloadDEQValue", QStringLiteral("Reload DEQ Values"),
                                 kWindowW - kMargin - kButtonW, kBottomRow);
    reloadDEQValue_->setEnabled(false);

    // Both buttons read the device: not while another request waits for its reply.
    followWaiting(link_, this, [this](bool) { updateButtons(); });

    connect(command2_, &QPushButton::clicked, this, &Form_Byte::copyToStored);
    connect(command3_, &QPushButton::clicked, this, &Form_Byte::saveBinary);
    connect(reloadDEQValue_, &QPushButton::clicked, this, &Form_Byte::reload);
}

void Form_Byte::load() {
    if (!link_.openingPause(this)) return;
    const bool read = readSettings();
    updateChannelMode();
    updateButtons();
    // Opened inside another window's read: nothing read, nothing listed.
    if (!read) {
        sayAnotherReadRuns(link_);
        return;
    }

    // Whatever snapshot exists, the list opens with "00" as saved byte and nothing red.
    fillList(listView1_, [this](int i) { return Row{QStringLiteral("00"), link_.SettingsImage[i]}; });
}

void Form_Byte::ReloadList() {
    if (refusedWhileWaiting(link_)) return;  // the list stays as it was
    listView1_->clear();
    readSettings();

    // A stored value that is cut short (the program never writes one) leaves positions
    // without a stored byte: they count as changed.
    const QStringList pieces = storedSetup().split(QLatin1Char(' '));
    const bool changesOnly = check1_->isChecked();
    fillList(listView1_, [&](int i) {
        const QString& current = link_.SettingsImage[i];
        const bool differs = i >= pieces.size() || pieces[i] != current;
        if (changesOnly && !differs) return Row{};
        return Row{pieces.value(i), current, differs};
    });
    listView1_->viewport()->update();
}

void Form_Byte::copyToStored() {
    // The list that follows reads the device; the snapshot waits for it.
    if (refusedWhileWaiting(link_)) return;
    SavedSettings& settings = link_.settings();
    settings.SaveSetting(kSection, kStoredKey, link_.SettingsHexText);
    updateButtons();
    if (storedSetup() == kNoSnapshot) return;
    check1_->setChecked(true);
    ReloadList();
}

void Form_Byte::reload() {
    ReloadList();
    updateChannelMode();
}

void Form_Byte::saveBinary() {
    Dialogs& dialogs = link_.dialogs();
    FileRequest request;
    request.filter = kBinaryFilter;
    const std::optional<QString> path = dialogs.saveFile(request);
    if (!path || path->isEmpty()) return;
    dialogs.message(*path);
    QByteArray bytes(kDumpSize, '\0');
    for (int i = 0; i < kDumpSize; ++i) bytes[i] = char(link_.ImageByte(i));
    // An existing file is replaced only once the new one is completely written.
    const QString error = writeFileSafely(*path, bytes);
    if (!error.isEmpty())
        dialogs.message(QStringLiteral("The binary settings could not be saved to\n%1\n(%2).\n"
                                       "An existing file was left as it was.")
                            .arg(*path, error),
                        MsgButtons::Ok, MsgIcon::Critical);
}

void Form_Byte::updateButtons() {
    const bool free = !link_.waiting();
    command2_->setEnabled(free);
    reloadDEQValue_->setEnabled(free && storedSetup() != kNoSnapshot);
}

void Form_Byte::updateChannelMode() {
    channelMode_->setText(channelModeCaption(link_.ChannelModeCode, channelMode_->text()));
}

QString Form_Byte::storedSetup() const {
    return link_.settings().GetSetting(kSection, kStoredKey, kNoSnapshot);
}

bool Form_Byte::readSettings() {
    const QScopedValueRollback busy(reading_, true);
    return link_.GetSettingsFromDEQ();
}

void Form_Byte::closeEvent(QCloseEvent* event) {
    if (reading_) {
        event->ignore();
        return;
    }
    link_.view().EnableMainButtons(this);
    event->accept();
}

}  // namespace veltrana
