/*
 * Form_QUICK is a modal tool window that recalls one device memory slot. load fills the list so
 * that each row index equals its slot number, with row 0 for the initial data and rows 1 to 64 for
 * the presets. recall reads the chosen slot's dump, asks before it goes on, then activates the
 * slot and reads the device settings back. exchanging_ is set across each device exchange, and
 * closeEvent refuses to close while it is set, so the window cannot close in the middle of a read
 * or a recall.
 */
#include "quickwindow.h"

#include "link/devicelink.h"
#include "link/readrefusal.h"
#include "platform/dialogs.h"
#include "platform/ui.h"
#include "presetlogic.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace veltrana {

using namespace presets;

namespace {
const QString kTitle = QStringLiteral("Recall Preset");
const QString kInitialData = QStringLiteral("INITIAL DATA");
const QString kSilent = QStringLiteral("The DEQ2496 does not answer. Nothing has been recalled.");
}  // namespace

Form_QUICK::Form_QUICK(DeviceLink& link, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint),
      link_(link) {
    setUpWindow(this, {"Form_QUICK", QStringLiteral("Quick-Preset Change"), 2265, 1065, {}});
    setWindowModality(Qt::ApplicationModal);

    cb1_ = new QComboBox(this);
    cb1_->setObjectName(QStringLiteral("CB1"));
    cb1_->setEditable(false);
    cb1_->setMaxVisibleItems(20);
    placeTw(cb1_, 120, 120, 2025, 315);
    recallButton_ = new QPushButton(QStringLiteral("Recall Preset"), this);
    recallButton_->setObjectName(QStringLiteral("RecallButton"));
    placeTw(recallButton_, 120, 555, 2025, 375);
    connect(recallButton_, &QPushButton::clicked, this, &Form_QUICK::recall);
    // The recall reads the device: not while another request waits for its reply.
    disableWhileWaiting(link_, recallButton_);

    // Centred on the primary screen's free area; with no primary screen the window keeps its
    // default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Form_QUICK::load() {
    // When openingPause returns false the list stays empty, so recall finds index -1.
    if (!link_.openingPause(this)) return;
    cb1_->addItem(kInitialData);
    for (int slot = 1; slot < kSlots; ++slot)
        cb1_->addItem(QStringLiteral("Preset %1").arg(slot, 2, 10, QLatin1Char('0')));
    // Row 1 ("Preset 01") is selected first, not the initial data in row 0.
    cb1_->setCurrentIndex(1);
}

void Form_QUICK::recall() {
    Dialogs& dialogs = link_.dialogs();
    if (refusedWhileWaiting(link_, kTitle)) return;
    // The row index is the slot number, for example row 7 "Preset 07" is slot 7; it is -1 only
    // when the list is empty.
    const int slot = cb1_->currentIndex();
    if (slot < 0) {
        dialogs.message(QStringLiteral("Please choose a Preset at first."), MsgButtons::Ok,
                        MsgIcon::Exclamation, kTitle);
        return;
    }
    // Set before the read so that a close requested during its wait is ignored.
    exchanging_ = true;
    // Asked again while no dump comes, so that a device that does not answer is not taken
    // for an empty memory.
    const std::optional<Bytes> read = readPresetOrSay(link_, slot, kTitle, kSilent);
    exchanging_ = false;
    if (!read) return;  // after its message; the window stays for another try
    const Bytes& d = *read;
    if (dumpReceived(d)) {
        // Slot 0 is named by the fixed text, not by the name bytes of its dump.
        const QString name = slot == 0 ? kInitialData : dumpName(d);
        const QString question =
            QStringLiteral("This will recall preset [") + name.trimmed() + QStringLiteral("]. Continue?");
        if (dialogs.message(question, MsgButtons::OkCancel, MsgIcon::None, kTitle) != MsgResult::Ok)
            return;
        // Held again for the activation, the 100 ms pause and the settings read that follow it.
        exchanging_ = true;
        link_.ActivateDEQSetting(slot);
        link_.pause(100);
        link_.GetSettingsFromDEQ();
        exchanging_ = false;
    } else {
        dialogs.message(QStringLiteral("Preset in empty!"), MsgButtons::Ok, MsgIcon::Information,
                        kTitle);
    }
    // Reached after a recall or the empty message. A Cancel or a failed read returns earlier, so
    // the window stays open.
    close();
}

void Form_QUICK::closeEvent(QCloseEvent* event) {
    // The close is dropped, not deferred: the user must close the window again once the exchange
    // has ended.
    if (exchanging_) {
        event->ignore();
        return;
    }
    link_.view().EnableMainButtons(this);
    event->accept();
}

}  // namespace veltrana
