/*
 * Tests the Form_TEST window against the test rig. Each test opens the window on the rig's link,
 * then clicks its buttons by object name or sends it keys. It then checks what the rig recorded:
 * sent messages, setting writes, stream state and message boxes. SetUp runs rig.lookup() before
 * any test opens the window. The window is held in a QPointer, so TearDown's delete does nothing
 * once the window has already been destroyed.
 */
#include "monitor/testwindow.h"

#include "support/rig.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

using namespace veltrana;
using Write = test::Rig::Write;

namespace {

class TestWindow : public ::testing::Test {
protected:
    void SetUp() override { rig.lookup(); }
    void TearDown() override { delete w; }

    void open() {
        w = new Form_TEST(rig.link);
        w->show();
        w->load();
        // load() may itself send traffic, so the sent log is cleared after it and each test checks
        // only what its own clicks send.
        rig.clearSent();
    }
    void click(const char* name) {
        QPushButton* b = w->findChild<QPushButton*>(name);
        // An ASSERT in a void helper ends only this helper, not the test; the name goes into the
        // failure message so the missing button is identified.
        ASSERT_TRUE(b) << name;
        b->click();
    }

    test::Rig rig;
    QPointer<Form_TEST> w;
};

TEST_F(TestWindow, OpensWithEightButtonsAndLeavesTheMainButtonsAlone) {
    open();
    EXPECT_EQ(w->windowTitle(), "Test Varnel");
    const std::pair<const char*, const char*> captions[] = {
        {"Command3", "MIDI NRPN Test"},      {"Command2", "ZIEL"},
        {"Command1", "SendMessage Test"},    {"MidiON", "Send Meter Value ON"},
        {"MidiOff", "Send Meter Value OFF"}, {"Command4", "Auto Configure"},
        {"Command5", "Contrast"},            {"Command6", "Minimize MIDI-OX"},
    };
    // Exactly eight buttons means the window has none beyond the captions listed above.
    EXPECT_EQ(w->findChildren<QPushButton*>().size(), 8);
    for (const auto& [name, caption] : captions) {
        const QPushButton* b = w->findChild<QPushButton*>(name);
        ASSERT_TRUE(b) << name;
        EXPECT_EQ(b->text(), caption);
    }
    // Opening, and later closing, leaves the rig untouched: nothing sent, both view counters at
    // zero and no boxes.
    EXPECT_TRUE(rig.sent().isEmpty());
    EXPECT_EQ(rig.view.disables, 0);
    w->close();
    EXPECT_EQ(rig.view.enables, 0);
    EXPECT_TRUE(rig.dialogs.messages.empty());
}

TEST_F(TestWindow, ButtonsSendTheirSettingWrites) {
    struct Case {
        const char* button;
        bool dualMono;
        std::vector<Write> writes;
    };
    // Each write is four numbers compared whole with rig.writes(). Only the second number follows
    // the channel mode: code "01" gives 1 and "00" gives 0, for example Contrast as {8, 1, 1, 30}
    // against {8, 0, 1, 30}.
    const Case cases[] = {
        {"Command4", false,
         {{8, 1, 5, 0}, {8, 1, 6, 0}, {8, 1, 7, 0}, {8, 1, 8, 0}, {8, 1, 9, 0}, {8, 1, 10, 0},
          {8, 1, 11, 0}, {8, 1, 5, 1}}},
        {"Command5", false, {{8, 1, 1, 30}}},
        {"Command5", true, {{8, 0, 1, 30}}},
        {"MidiON", false, {{9, 1, 127, 1}}},
        {"MidiOff", false, {{9, 1, 127, 0}}},
        {"MidiON", true, {{9, 0, 127, 1}}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.dualMono ? " dual mono" : ""));
        // The expected writes differ by mode code, so the code is set for each case before its
        // click.
        rig.setChannelModeCode(c.dualMono ? "00" : "01");
        // Cleared per case so each comparison covers one click only.
        rig.clearSent();
        click(c.button);
        EXPECT_EQ(rig.writes(), c.writes);
        // Nothing else: no screen switch, no page select.
        EXPECT_EQ(rig.sent().size(), qsizetype(c.writes.size()));
    }
    EXPECT_TRUE(rig.dialogs.messages.empty());
}

TEST_F(TestWindow, StreamButtonsSwitchTheAnalyserStream) {
    open();
    click("MidiON");
    EXPECT_TRUE(rig.device().rtaStreamOn());
    EXPECT_FALSE(rig.device().levelStreamOn());
    // Frames arrive with no analyser window to take them.
    rig.clock.advance(500);
    click("MidiOff");
    EXPECT_FALSE(rig.device().rtaStreamOn());
}

TEST_F(TestWindow, NrpnTestSendsTheEightControlChanges) {
    open();
    click("Command3");
    // Two NRPN sequences on status B0. Each uses controllers 63 and 62 (parameter number MSB, LSB)
    // followed by 06 and 26 (data entry MSB, LSB).
    EXPECT_EQ(rig.sent(), QStringList({"B0 63 01", "B0 62 1D", "B0 06 02", "B0 26 14", "B0 63 01",
                                       "B0 62 25", "B0 06 01", "B0 26 66"}));
}

TEST_F(TestWindow, SendMessageTestShowsTheSameBoxAsZiel) {
    open();
    click("Command2");
    click("Command1");
    ASSERT_EQ(rig.dialogs.messages.size(), 2u);
    for (const MessageRequest& m : rig.dialogs.messages) {
        EXPECT_EQ(m.text, "STOP");
        EXPECT_EQ(m.title, "Veltrana");
        EXPECT_EQ(m.buttons, MsgButtons::Ok);
        EXPECT_EQ(m.icon, MsgIcon::None);
    }
    EXPECT_TRUE(rig.sent().isEmpty());
}

TEST_F(TestWindow, MinimizeFindsNoOutsideMidiProgram) {
    open();
    click("Command6");
    // Three boxes in this order, all with an Ok button, while the window itself stays visible.
    EXPECT_EQ(rig.dialogs.texts(), QStringList({"0", "HIDE", "SHOW"}));
    for (const MessageRequest& m : rig.dialogs.messages) EXPECT_EQ(m.buttons, MsgButtons::Ok);
    EXPECT_TRUE(rig.sent().isEmpty());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(TestWindow, TypedKeysDoNothing) {
    open();
    w->activateWindow();
    // Keys go where a typed key goes: the control with the focus, else the window.
    QWidget* target = w->focusWidget() ? w->focusWidget() : w.data();
    for (const QString& text : {QString("a"), QString("Z"), QString("7"), QString("\r")}) {
        // For letters and digits, Qt key codes equal the uppercase character code: "a" becomes
        // 'A', which is Qt::Key_A.
        const int key = text == "\r" ? int(Qt::Key_Return) : text.toUpper().at(0).unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
    EXPECT_TRUE(rig.sent().isEmpty());
    EXPECT_TRUE(rig.dialogs.messages.empty());
    EXPECT_TRUE(w->isVisible());
}

}  // namespace
