#include "monitor/screenloader.h"

#include "link/devicelink.h"
#include "link/protocol/screendump.h"
#include "link/readrefusal.h"
#include "platform/dialogs.h"
#include "platform/safefile.h"
#include "platform/savedsettings.h"
#include "platform/ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QBuffer>

#include <vector>

namespace veltrana {

namespace {

const QString kSection = QStringLiteral("Screen");
const QString kOnTopKey = QStringLiteral("OnTop");
const QString kSaveTitle = QStringLiteral("Write Screenshot to Disk");

// How a module's display pages are chosen.
enum class PageKind {
    None,      // no pages
    Sides,     // "LEFT", "RIGHT" (dual mono only): (module, 0, side)
    PeqPages,  // "PAGE n LEFT/RIGHT": (module, 0, n), then (module, 1, side)
    Numbered,  // "PAGE n": (module, 0, n)
};

struct ScreenModule {
    const char* name;
    PageKind kind;
    int pages;
};

// Row index = the device module number; 10 names no module but still switches the display.
constexpr ScreenModule kScreenModules[] = {
    {"GEQ", PageKind::Sides, 2},      {"PEQ", PageKind::PeqPages, 2},
    {"DEQ", PageKind::Numbered, 3},   {"WIDTH", PageKind::Numbered, 2},
    {"DYN", PageKind::Numbered, 3},   {"I/O", PageKind::Numbered, 4},
    {"FBD", PageKind::Numbered, 3},   {"BYPASS", PageKind::None, 0},
    {"UTIL", PageKind::Numbered, 3},  {"RTA", PageKind::Numbered, 3},
    {"-", PageKind::None, 0},         {"MEMORY", PageKind::Numbered, 2},
    {"METER", PageKind::Numbered, 3},
};

struct PageWrite {
    int module, offset, value;
};

struct Page {
    QString text;
    std::vector<PageWrite> writes;
};

QString sideName(int side) {
    return side == 0 ? QStringLiteral("LEFT") : QStringLiteral("RIGHT");
}

// The page rows of a module and the messages each sends.
std::vector<Page> pagesOf(int module, const QString& channelModeCode) {
    std::vector<Page> pages;
    const ScreenModule& m = kScreenModules[module];
    switch (m.kind) {
    case PageKind::None:
        break;
    case PageKind::Sides:
        if (channelModeCode.trimmed() == QLatin1String("00"))
            for (int side = 0; side < m.pages; ++side)
                pages.push_back({sideName(side), {{module, 0, side}}});
        break;
    case PageKind::PeqPages:
        for (int page = 1; page <= m.pages; ++page)
            for (int side = 0; side < 2; ++side)
                pages.push_back({QStringLiteral("PAGE %1 %2").arg(page).arg(sideName(side)),
                                 {{module, 0, page}, {module, 1, side}}});
        break;
    case PageKind::Numbered:
        for (int page = 1; page <= m.pages; ++page)
            pages.push_back({QStringLiteral("PAGE %1").arg(page), {{module, 0, page}}});
        break;
    }
    return pages;
}

}  // namespace

void DEQPaintScreen(const QStringList& abinary, QImage& oPB, const QColor& back) {
    oPB.fill(back);
    const int rows = qMin<qsizetype>(abinary.size(), oPB.height());
    for (int b = 0; b < rows; ++b) {
        const QString& row = abinary.at(b);
        const int columns = qMin<qsizetype>(row.size(), oPB.width());
        for (int i = 0; i < columns; ++i)
            if (row.at(i) == QLatin1Char('1'))
                oPB.setPixelColor(i, b, kScreenOrange);
    }
}

Form_SCREEN::Form_SCREEN(DeviceLink& link, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      link_(link),
      // Both pictures take the menu-text colour as their back colour.
      back_(QApplication::palette("QMenu").color(QPalette::WindowText)),
      screen_(kScreenWidth, kScreenHeight, QImage::Format_RGB32) {
    // Wide enough for the whole double view (644 x 160 pixels) above the control row.
    setUpWindow(this, {"Form_SCREEN", QStringLiteral("Screen-Loader"), 9660, 2895, {}});
    screen_.fill(back_);

    Picture2 = new QLabel(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackColor(Picture2, back_);
    Picture2->setGeometry(0, 0, 2 * kScreenWidth, 2 * kScreenHeight);

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    setBackColor(Picture1, back_);
    Picture1->setGeometry(0, 0, kScreenWidth, kScreenHeight);
    Picture1->hide();

    ComboScreen = new QComboBox(this);
    ComboScreen->setObjectName(QStringLiteral("ComboScreen"));
    placeTw(ComboScreen, 120, 2475, 1455, 345);
    ComboPage = new QComboBox(this);
    ComboPage->setObjectName(QStringLiteral("ComboPage"));
    placeTw(ComboPage, 1680, 2475, 1815, 345);

    const auto button = [this](const char* name, const char* caption, int left) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        placeTw(b, left, 2475, 1335, 345);
        return b;
    };
    ButtonGet = button("ButtonGet", "Read Screen", 3600);
    ButtonSave = button("ButtonSave", "Save Screen", 5040);
    ButtonClip = button("ButtonClip", "Clipboard", 6480);
    CheckOT = new QCheckBox(QStringLiteral("Always on Top"), this);
    CheckOT->setObjectName(QStringLiteral("CheckOT"));
    placeTw(CheckOT, 7920, 2475, 1695, 345);

    connect(ComboScreen, &QComboBox::activated, this, &Form_SCREEN::ComboScreen_Click);
    connect(ComboPage, &QComboBox::activated, this, &Form_SCREEN::ComboPage_Click);
    connect(ButtonGet, &QPushButton::clicked, this, &Form_SCREEN::ButtonGet_Click);
    // A read of the screen waits while another request waits for its reply.
    followWaiting(link_, ButtonGet, [this](bool waiting) { ButtonGet->setEnabled(!waiting); });
    connect(ButtonSave, &QPushButton::clicked, this, &Form_SCREEN::ButtonSave_Click);
    connect(ButtonClip, &QPushButton::clicked, this, &Form_SCREEN::ButtonClip_Click);
    connect(CheckOT, &QCheckBox::toggled, this, &Form_SCREEN::CheckOT_Click);

    // Load: the module list with nothing chosen, no pages; nothing is sent.
    for (const ScreenModule& m : kScreenModules)
        ComboScreen->addItem(QString::fromLatin1(m.name));
    ComboScreen->setCurrentIndex(-1);
    // Setting the saved value runs the click handler when it changes the box, which applies
    // "Always on Top" at once.
    CheckOT->setChecked(link_.settings().GetBool(kSection, kOnTopKey, true));
    showScreen();
}

void Form_SCREEN::ComboScreen_Click(int row) {
    if (row < 0)
        return;
    link_.screenSwitchAlways(row);
    fillPageList();
}

void Form_SCREEN::fillPageList() {
    ComboPage->clear();
    pageModule_ = ComboScreen->currentIndex();
    if (pageModule_ < 0)
        return;
    for (const Page& page : pagesOf(pageModule_, link_.ChannelModeCode))
        ComboPage->addItem(page.text);
    ComboPage->setCurrentIndex(-1);
}

void Form_SCREEN::ComboPage_Click(int row) {
    if (pageModule_ < 0)
        return;
    const std::vector<Page> pages = pagesOf(pageModule_, link_.ChannelModeCode);
    if (row < 0 || row >= int(pages.size()))
        return;
    for (const PageWrite& w : pages[row].writes)
        link_.writeSetting(w.module, w.offset, 1, w.value);
}

void Form_SCREEN::ButtonGet_Click() {
    // Another request waits (a click inside its wait): the picture stays as it is.
    if (refusedWhileWaiting(link_)) return;
    // The window may be closed, and discarded, while events run: nothing of it is touched then.
    const QPointer<Form_SCREEN> self(this);
    DeviceLink& link = link_;
    // A running level or analyser stream would mix its frames into the reply.
    link.stopStreams();
    link.pumpEvents();
    if (!self) return;
    link.pause(200);
    const std::vector<std::uint8_t> bytes = link.DEQReadScreen();
    if (!self) return;
    DEQPaintScreen(DEQScreenMakeBin(bytes), screen_, back_);
    showScreen();
}

void Form_SCREEN::showScreen() {
    const QPixmap pixmap = QPixmap::fromImage(screen_);
    Picture1->resize(pixmap.size());
    Picture1->setPixmap(pixmap);
    Picture2->resize(2 * Picture1->size());
    Picture2->setPixmap(pixmap.scaled(Picture2->size(), Qt::IgnoreAspectRatio,
                                      Qt::FastTransformation));
}

void Form_SCREEN::ButtonSave_Click() {
    Dialogs& dialogs = link_.dialogs();
    FileRequest request;
    request.filter = QStringLiteral("Windows BMP (*.bmp)|*.bmp");
    request.proposedName = QStringLiteral("ScreenShot.bmp");
    request.filterIndex = 1;
    const std::optional<QString> chosen = dialogs.chooseSaveTarget(request, kSaveTitle);
    if (!chosen) return;
    const QString path = *chosen;
    // The old file is replaced only once the new one is completely written.
    QByteArray bitmap;
    QBuffer buffer(&bitmap);
    const bool saved = buffer.open(QIODevice::WriteOnly) && screen_.save(&buffer, "BMP") &&
                       writeFileSafely(path, bitmap).isEmpty();
    if (!saved)
        dialogs.message(QStringLiteral("The screenshot could not be written to %1.").arg(path),
                        MsgButtons::Ok, MsgIcon::Critical, kSaveTitle);
}

void Form_SCREEN::ButtonClip_Click() { QApplication::clipboard()->setImage(screen_); }

void Form_SCREEN::CheckOT_Click(bool checked) {
    link_.settings().SaveSetting(kSection, kOnTopKey,
                                 checked ? QStringLiteral("1") : QStringLiteral("0"));
    setAlwaysOnTop(this, checked);
}

}  // namespace veltrana
