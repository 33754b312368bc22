// The input gate: the user's input is held while a wait lasts and runs after it, in the order it
// came; input to a window closed meanwhile is dropped; a modal box opened during the wait takes
// its answer at once.

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "platform/inputgate.h"
#include "support/mouse.h"

namespace veltrana {
namespace {

class InputGateTest : public ::testing::Test {
protected:
    // A shown window with the buttons "a" and "b" and a line edit; clicks are logged by name.
    std::unique_ptr<QWidget> makeWindow(Qt::WindowModality modality = Qt::NonModal,
                                        bool dialog = false) {
        std::unique_ptr<QWidget> w(dialog ? new QDialog : new QWidget);
        w->setWindowModality(modality);
        auto* layout = new QVBoxLayout(w.get());
        for (const char* name : {"a", "b"}) {
            auto* b = new QPushButton(QLatin1String(name), w.get());
            b->setObjectName(QLatin1String(name));
            layout->addWidget(b);
            QObject::connect(b, &QPushButton::clicked, [this, name] { log << name; });
        }
        layout->addWidget(new QLineEdit(w.get()));
        w->show();
        return w;
    }
    static QPushButton* button(QWidget* w, const char* name) {
        return w->findChild<QPushButton*>(QLatin1String(name));
    }
    static void type(QWidget* w, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QApplication::sendEvent(w, &release);
        }
    }
    void runHeld() {
        for (int i = 0; gate.pending() && i < 10; ++i) QCoreApplication::processEvents();
    }

    InputGate gate;
    QStringList log;
};

TEST_F(InputGateTest, HeldInputRunsAfterTheWaitInTheOrderItCame) {
    auto window = makeWindow();
    auto* edit = window->findChild<QLineEdit*>();
    gate.setHolding(true);
    test::clickCentre(button(window.get(), "b"));
    type(edit, "12");
    test::clickCentre(button(window.get(), "a"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(edit->text().isEmpty());

    gate.setHolding(false);
    runHeld();
    EXPECT_EQ(log, (QStringList{"b", "a"}));
    EXPECT_EQ(edit->text(), "12");
    EXPECT_FALSE(gate.pending());
}

// A wait that starts before the held input has run holds it again, until that wait ends too.
TEST_F(InputGateTest, InputReplayedIntoANewWaitIsHeldAgain) {
    auto window = makeWindow();
    gate.setHolding(true);
    test::clickCentre(button(window.get(), "a"));
    gate.setHolding(false);
    gate.setHolding(true);
    test::clickCentre(button(window.get(), "b"));
    runHeld();
    EXPECT_TRUE(log.isEmpty());
    gate.setHolding(false);
    runHeld();
    EXPECT_EQ(log, (QStringList{"a", "b"}));
}

// Closed while its click was held: the click goes nowhere; deleted: the same.
TEST_F(InputGateTest, InputForAWindowClosedDuringTheWaitIsDropped) {
    auto closed = makeWindow();
    auto deleted = makeWindow();
    auto open = makeWindow();
    gate.setHolding(true);
    test::clickCentre(button(closed.get(), "a"));
    test::clickCentre(button(deleted.get(), "a"));
    test::clickCentre(button(open.get(), "b"));
    closed->close();
    deleted.reset();
    gate.setHolding(false);
    runHeld();
    EXPECT_EQ(log, QStringList{"b"});
    EXPECT_FALSE(gate.pending());
}

// A box opened inside the wait (the wait's own) is answered at once; any other window, modal
// or not, waits.
TEST_F(InputGateTest, AModalBoxOpenedDuringTheWaitTakesInputAtOnce) {
    gate.setHolding(true);
    auto box = makeWindow(Qt::ApplicationModal, true);
    auto modalWindow = makeWindow(Qt::ApplicationModal, false);
    test::clickCentre(button(box.get(), "a"));
    test::clickCentre(button(modalWindow.get(), "b"));
    EXPECT_EQ(log, QStringList{"a"});
    box->close();
    test::clickCentre(button(modalWindow.get(), "a"));
    EXPECT_EQ(log, QStringList{"a"}) << "held again once the box has gone";
    gate.setHolding(false);
    runHeld();
    EXPECT_EQ(log, (QStringList{"a", "b", "a"}));
}

// The pointer passing over a window is no input; a drag's moves go with its press.
TEST_F(InputGateTest, MovesWithoutAButtonGoOnAndADragWaitsWhole) {
    auto window = makeWindow();
    QWidget* target = button(window.get(), "a");
    target->setMouseTracking(true);
    struct Moves : QObject {
        int seen = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            seen += e->type() == QEvent::MouseMove;
            return false;
        }
    } moves;
    target->installEventFilter(&moves);
    gate.setHolding(true);
    QMouseEvent hover(QEvent::MouseMove, QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &hover);
    EXPECT_EQ(moves.seen, 1);
    test::drag(target, QPointF(2, 2), QPointF(5, 5));
    EXPECT_EQ(moves.seen, 1);
    EXPECT_TRUE(log.isEmpty());
    gate.setHolding(false);
    runHeld();
    EXPECT_EQ(moves.seen, 5);
    EXPECT_EQ(log, QStringList{"a"});
}

}  // namespace
}  // namespace veltrana
