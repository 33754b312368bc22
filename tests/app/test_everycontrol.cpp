// Every control of every window, clicked while another window's read waits for its reply. The
// controls are found by walking the windows' widgets, not listed: each enabled button, check box,
// option button, list, combo box, tab and scroll bar, at its place as the style draws it. The
// click waits for the read to end and then runs whole: nothing goes out while the read waits,
// nothing is refused, the read itself comes, and no write-protected memory is written.
//
// The walk opens the windows as the user does, through the main window's buttons (clicked inside
// a read too): one window that holds the main buttons at a time, beside the screen loaders, the
// VU meter and the test window, each closed once all its controls were clicked.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTreeWidget>

#include <map>
#include <optional>

#include "appfixture.h"
#include "editors/eq/geqsettings.h"
#include "editors/eq/peqfile.h"
#include "link/readrefusal.h"
#include "monitor/screenloader.h"
#include "platform/ui.h"
#include "support/insidewait.h"
#include "support/mouse.h"
#include "support/testfiles.h"
#include "support/userdata.h"

namespace veltrana::test {
namespace {

// Memories the device keeps write-protected.
constexpr int kProtectFlag = 376;

QString describe(const QWidget* w) {
    QString text;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    return QStringLiteral("%1: %2 %3 \"%4\"")
        .arg(w->window()->windowTitle(), QLatin1String(w->metaObject()->className()),
             w->objectName(), text);
}

// A control the user can click, found in a window, and the point the click goes to.
struct Control {
    QPointer<QWidget> widget;
    std::string name;
};

// The windows of the program that are shown, in no order; popups and tooltips are no windows.
QList<QWidget*> shownWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop)
            out << w;
    }
    return out;
}

// Whether the user can click `w` now, and so act with it.
bool clickable(QWidget* w) {
    if (!w->isVisible() || !w->isEnabled()) return false;
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->count() > 0;
    if (auto* view = qobject_cast<QAbstractItemView*>(w))
        return view->model() && view->model()->rowCount() > 0 && view->viewport()->isVisible();
    if (auto* tabs = qobject_cast<QTabBar*>(w)) return tabs->count() > 1;
    if (auto* bar = qobject_cast<VbScrollBar*>(w)) return bar->minimum() < bar->maximum();
    if (qobject_cast<QAbstractButton*>(w)) {
        // The arrows a tab bar keeps for tabs that do not fit are not the window's.
        return !qobject_cast<QTabBar*>(w->parentWidget());
    }
    return false;
}

// The window's own controls (not those of windows it opened), in the order it made them.
QList<QWidget*> controlsOf(QWidget* window) {
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->window() == window && clickable(w)) out << w;
    return out;
}

// The style's click area of a check box or an option button.
QRect clickRect(QAbstractButton* b, QStyle::SubElement element) {
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    return b->style()->subElementRect(element, &option, b);
}

// Before the wait: what a click needs to find in place (a combo box's list, open).
void prepare(QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxArrow, combo);
        click(combo, QRectF(arrow).center());
        QCoreApplication::processEvents();
    }
}

// The user's click on the control, where its style draws the part that acts.
void clickControl(QWidget* w) {
    if (auto* b = qobject_cast<QCheckBox*>(w))
        return click(b, QRectF(clickRect(b, QStyle::SE_CheckBoxClickRect)).center());
    if (auto* b = qobject_cast<QRadioButton*>(w))
        return click(b, QRectF(clickRect(b, QStyle::SE_RadioButtonClickRect)).center());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return clickCentre(b);
    if (auto* bar = qobject_cast<VbScrollBar*>(w)) {
        const bool atEnd = bar->QScrollBar::value() == bar->QScrollBar::maximum();
        return click(bar, QRectF(scrollBarPart(bar, atEnd ? QStyle::SC_ScrollBarSubLine
                                                          : QStyle::SC_ScrollBarAddLine))
                              .center());
    }
    if (auto* tabs = qobject_cast<QTabBar*>(w))
        return click(tabs, QRectF(tabs->tabRect((tabs->currentIndex() + 1) % tabs->count())).center());
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // An entry of the list that its click opened.
        QAbstractItemView* list = combo->view();
        const QModelIndex entry = list->model()->index(combo->count() > 1 ? 1 : 0, 0);
        return click(list->viewport(), QRectF(list->visualRect(entry)).center());
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        const QModelIndex row = view->model()->index(0, 0);
        return click(view->viewport(), QRectF(view->visualRect(row)).center());
    }
    FAIL() << "no way to click " << describe(w).toStdString();
}

class EveryControl : public MainWindowTest {
protected:
    EveryControl() : MainWindowTest(0) {}

    void SetUp() override {
        // A combo box's list takes the click that picks an entry at once.
        QApplication::setDoubleClickInterval(0);
        prepareFiles();
        for (int slot = 1; slot <= 64; ++slot)
            if (rig.device().memory(slot).size() > kProtectFlag &&
                rig.device().memory(slot)[kProtectFlag] == 2)
                protectedMemories_[slot] = rig.device().memory(slot);
        ASSERT_FALSE(protectedMemories_.empty());
        open(true);  // the developer view: every window's button
        clickCentre(button("LookDLP"));
        ASSERT_TRUE(form->mainButtonsEnabled());
        // The screen dump takes 1.2 s over the line: a click has time to come inside.
        rig.device().setWireSpeed(true);
    }
    void TearDown() override {
        QApplication::setDoubleClickInterval(400);
        for (QWidget* w : shownWindows())
            if (w != form.get()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Files for every open dialog, by the extension its filter names; a save goes to a new
    // file, a folder to the rig's.
    void prepareFiles() {
        GeqCodes geq;
        geq.fill(kGeqNeutralCode);
        ASSERT_TRUE(saveGeqFile(rig.path("in.geq"), geq).isEmpty());
        QList<PeqFileLine> peq;
        for (Side side : {Side::Left, Side::Right})
            for (int band = 1; band <= 10; ++band)
                peq.append({side, band, "1", QString::number(100 + 20 * band), "15", "36"});
        ASSERT_TRUE(savePeqFile(rig.path("in.peq"), peq).isEmpty());
        const Bytes preset = rig.device().memory(3);
        writeFile(rig.path("in.bin"),
                  QByteArray(reinterpret_cast<const char*>(preset.data()), qsizetype(preset.size())));
        QDir().mkpath(rig.path("folder"));
        const std::map<QString, QString> opened = {
            {"geq", rig.path("in.geq")},
            {"peq", rig.path("in.peq")},
            {"bin", rig.path("in.bin")},
            {"txt", QStringLiteral(REW_TEST_DATA "/fbq2496_export.txt")},
        };
        rig.dialogs.fileAnswer = [this, opened](const FileRequest& r) -> std::optional<QString> {
            const QString ext = r.filter.section(QLatin1String("*."), -1).section(QLatin1Char(')'), 0, 0);
            if (r.kind == FileDialogKind::Save)
                return rig.path(QStringLiteral("saved-%1.%2").arg(++saves_).arg(ext));
            const auto it = opened.find(ext);
            EXPECT_NE(it, opened.end()) << "no file for " << r.filter.toStdString();
            return it == opened.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        rig.dialogs.folderAnswer = [this](const QString&) { return rig.path("folder"); };
    }

    // The read of another window inside which `control` is clicked: the screen loader's (true),
    // or the main window's settings read for the screen loader's own controls.
    std::pair<QAbstractButton*, bool> otherRead(QWidget* control) const {
        if (screen_ && control->window() != screen_)
            return {screen_->findChild<QPushButton*>(QStringLiteral("ButtonGet")), true};
        return {button("ReloadDEQValue"), false};
    }

    // Clicks `control` inside another window's read and checks that it waited for the read
    // and then ran whole.
    void clickInsideAnotherRead(QWidget* control) {
        const std::string name = describe(control).toStdString();
        SCOPED_TRACE(name);
        reached_.insert(QString::fromLatin1(control->window()->metaObject()->className())
                            .section(QLatin1String("::"), -1));
        const int failuresBefore = failures();
        const auto [start, screenRead] = otherRead(control);
        ASSERT_TRUE(start && start->isEnabled()) << "no other window reads";
        prepare(control);
        const std::size_t shownBefore = rig.dialogs.messages.size();
        QAbstractButton* reader = start;
        const QStringList sentInside = withoutRequests(
            insideTheWait(rig, [reader] { clickCentre(reader); }, [&] { clickControl(control); }),
            {kIdentifyFunction, screenRead ? kScreenFunction : kDumpFunction});
        // Nothing of the click went out while the other read waited.
        EXPECT_TRUE(sentInside.isEmpty())
            << "sent while the other read waited: " << sentInside.join(", ").toStdString();
        for (std::size_t i = shownBefore; i < rig.dialogs.messages.size(); ++i) {
            const QString& text = rig.dialogs.messages[i].text;
            EXPECT_NE(text, kAnotherReadRunning) << "refused instead of waiting its turn";
            EXPECT_FALSE(text.startsWith(QLatin1String("Error while reading")))
                << "the other read was spoiled: " << text.toStdString();
        }
        for (const auto& [slot, dump] : protectedMemories_)
            EXPECT_EQ(rig.device().memory(slot), dump) << "protected memory " << slot << " written";
        if (failures() > failuresBefore) failed_ << QString::fromStdString(name);
    }
    static int failures() {
        const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        int n = 0;
        for (int i = 0; i < result->total_part_count(); ++i) n += result->GetTestPartResult(i).failed();
        return n;
    }

    QPointer<Form_SCREEN> screen_;  // the first screen loader: its read is the other read
    std::map<int, Bytes> protectedMemories_;
    int saves_ = 0;
    QStringList failed_;
    QSet<QString> reached_;  // the classes of the windows whose controls were clicked
    TestUserData userData;
};

TEST_F(EveryControl, EveryControlClickedInsideAnotherReadWaitsForItAndRunsWhole) {
    // The windows that stand beside the others first: the test window, the VU meter and the
    // screen loader, whose controls are clicked inside the main window's read. Then every
    // other window as its button opens it, the newest window's controls first.
    QList<QPointer<QWidget>> windows = {form.get()};  // in the order they appeared
    for (const char* name : {"TestButton", "VUButton", "ScreenButton"}) {
        const QList<QWidget*> before = shownWindows();
        clickCentre(button(name));
        for (QWidget* w : shownWindows())
            if (!before.contains(w)) windows << w;
    }
    screen_ = form->findChild<Form_SCREEN*>();
    ASSERT_NE(screen_, nullptr);
    ASSERT_EQ(windows.size(), 4);
    QList<QPointer<QWidget>> holders;  // those that took the main buttons
    QList<QPointer<QWidget>> visited;
    int clicks = 0;
    for (int step = 0; step < 3000; ++step) {
        // Windows that appeared since: one that came while the main buttons went off holds them.
        for (QWidget* w : shownWindows())
            if (!windows.contains(w)) windows << w;
        windows.removeIf([](const QPointer<QWidget>& w) { return !w || !w->isVisible(); });
        visited.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });

        QWidget* next = nullptr;
        QWidget* exhausted = nullptr;
        for (auto it = windows.rbegin(); it != windows.rend() && !next; ++it) {
            for (QWidget* c : controlsOf(*it))
                if (!visited.contains(c)) {
                    next = c;
                    break;
                }
            if (!next && !exhausted && holders.contains(*it)) exhausted = *it;
        }
        if (!next && exhausted) {
            // All its controls clicked: it goes, and gives the main buttons back.
            SCOPED_TRACE(exhausted->windowTitle().toStdString());
            const QPointer<QWidget> closing(exhausted);
            closing->close();
            QCoreApplication::processEvents();
            EXPECT_TRUE(!closing || !closing->isVisible());
            EXPECT_TRUE(form->mainButtonsEnabled());
            continue;
        }
        if (!next) break;
        visited << next;
        const bool mainButtonsBefore = form->mainButtonsEnabled();
        const QList<QWidget*> before = shownWindows();
        clickInsideAnotherRead(next);
        ++clicks;
        for (QWidget* w : shownWindows())
            if (!before.contains(w) && mainButtonsBefore && !form->mainButtonsEnabled())
                holders << w;
    }
    EXPECT_TRUE(failed_.isEmpty()) << "failed: " << failed_.join(QLatin1String("; ")).toStdString();
    // Every window of the program was open on the way.
    const QSet<QString> windowsOfTheProgram = {
        "Form1",     "Form_SCREEN", "Form_VU",  "Form_TEST",  "Form_GEQR",     "Form_PEQ",
        "Form_DEQ",  "Form_WIDTH",  "Form_IO",  "Form_DYN2",  "Form_DELAY",    "Form_Bypass",
        "Form_MEM",  "Form_RTA",    "Form_Meter", "Form_REW", "Form_REW_INFO", "Form_QUICK",
        "Form_Byte"};
    EXPECT_EQ(windowsOfTheProgram - reached_, QSet<QString>{}) << "never reached";
    std::printf("clicked %d controls in %lld windows\n", clicks, qlonglong(reached_.size()));
}


// Every window closed while a handler of its own lets events run (at the first wait for the
// device, and at the first moment before one), and while another window's read waits; the
// close discards the window at once, as the window loop may. The handler ends without touching
// the closed window, and once the window is gone the main buttons are back on.
class ClosedInsideAWait : public EveryControl {
protected:
    // The main window's buttons that open a window of their own.
    std::vector<QPointer<QAbstractButton>> openers() {
        std::vector<QPointer<QAbstractButton>> out;
        for (QAbstractButton* b : form->findChildren<QPushButton*>()) {
            if (b->window() != form.get() || !clickable(b)) continue;
            const QList<QWidget*> before = shownWindows();
            clickCentre(b);
            bool opened = false;
            for (QWidget* w : shownWindows())
                if (!before.contains(w)) {
                    opened = true;
                    w->close();
                }
            if (opened) out.emplace_back(b);
        }
        settle();
        return out;
    }

    // Opens the window of `opener` and returns it; `closeInWait`: closes it inside its opening
    // wait, if it has one (nullptr then).
    QWidget* openWith(QAbstractButton* opener, bool closeInWait = false) {
        const QList<QWidget*> before = shownWindows();
        QPointer<QWidget> opened;
        auto newWindow = [&]() -> QWidget* {
            for (QWidget* w : shownWindows())
                if (!before.contains(w)) return w;
            return nullptr;
        };
        if (!closeInWait) {
            clickCentre(opener);
            return newWindow();
        }
        closeAtTheFirstWait([&] { return newWindow(); }, [&] { clickCentre(opener); });
        return newWindow();
    }

    // Runs `act`; at its first wait for the device closes what `window` gives then.
    void closeAtTheFirstWait(const std::function<QWidget*()>& window,
                             const std::function<void()>& act) {
        bool closed = false;
        auto timer = std::make_shared<Clock::TimerId>(0);
        *timer = rig.clock.startTimer(10, [&, timer] {
            if (closed || !rig.link.waiting()) return;
            closed = true;
            rig.clock.stopTimer(*timer);
            closeAndDiscard(window());
        });
        act();
        if (!closed) rig.clock.stopTimer(*timer);
        settle();
    }

    static void closeAndDiscard(QWidget* window) {
        if (!window) return;
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Lets held input run; then every window but the main window closes, and the main buttons
    // are back on.
    void settle() {
        runHeldInput(rig);
        for (QWidget* w : shownWindows())
            if (w != form.get() && w != other_.get()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* w : shownWindows())
            EXPECT_TRUE(w == form.get() || w == other_.get()) << "still open: " << describe(w).toStdString();
        EXPECT_TRUE(form->mainButtonsEnabled()) << "the main buttons stay off";
    }

    // A screen loader that no main button opened: its read is another window's.
    QPointer<Form_SCREEN> other_;
};

TEST_F(ClosedInsideAWait, EveryWindowClosedInsideAWaitEndsItsHandlerAndGivesTheButtonsBack) {
    const auto buttons = openers();
    ASSERT_GE(buttons.size(), 15u);
    other_ = new Form_SCREEN(rig.link);
    other_->setAttribute(Qt::WA_DeleteOnClose, false);
    other_->show();
    QPushButton* otherRead = other_->findChild<QPushButton*>(QStringLiteral("ButtonGet"));
    int closes = 0;
    for (const QPointer<QAbstractButton>& opener : buttons) {
        SCOPED_TRACE(opener->objectName().toStdString());
        // Its opening read.
        openWith(opener, true);
        settle();
        // Every control of the window: closed at the first wait, and at the first moment
        // events run, of what the click does.
        for (int i = 0;; ++i) {
            QPointer<QWidget> window = openWith(opener);
            ASSERT_TRUE(window);
            const QList<QWidget*> controls = controlsOf(window);
            if (i >= controls.size()) break;
            const QPointer<QWidget> control = controls[i];
            SCOPED_TRACE(describe(control).toStdString());
            prepare(control);
            closeAtTheFirstWait([&] { return window.data(); }, [&] { clickControl(control); });
            ++closes;
            window = openWith(opener);
            const QPointer<QWidget> again = controlsOf(window).value(i);
            if (!again) continue;
            prepare(again);
            QMetaObject::invokeMethod(qApp, [window] { closeAndDiscard(window); }, Qt::QueuedConnection);
            clickControl(again);
            settle();
            ++closes;
        }
        // Inside another window's read.
        QPointer<QWidget> window = openWith(opener);
        closeAtTheFirstWait([&] { return window.data(); }, [&] { clickCentre(otherRead); });
        ++closes;
    }
    std::printf("closed %d windows\n", closes);
}

}  // namespace
}  // namespace veltrana::test
