/*
 * Drives the quick preset change window on the rig's emulated device. The fixture opens it, loads
 * it and clears the sent log, and each test picks a slot in CB1 and clicks RecallButton. They
 * check that the window is modal and holds the main buttons off while open. They also check the
 * question it asks, the messages a recall sends, and what happens on an empty slot, on Cancel and
 * with no choice at all.
 */
#include "presets/quickwindow.h"

#include "presets/dumps.h"
#include "support/rig.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPointer>
#include <QPushButton>

using namespace veltrana;
using veltrana::presets::test::makeDump;

namespace {

class QuickWindow : public ::testing::Test {
protected:
    void SetUp() override {
        rig.lookup();
        w = new Form_QUICK(rig.link);
        w->show();
        w->load();
        rig.clearSent();
    }
    void TearDown() override { delete w; }

    QComboBox* cb1() { return w->findChild<QComboBox*>("CB1"); }
    void recall(int slot) {
        cb1()->setCurrentIndex(slot);
        w->findChild<QPushButton*>("RecallButton")->click();
    }
    // Only a message starting "C0 " counts as a program change.
    bool programChangeSent() const {
        for (const QString& m : rig.sent())
            if (m.startsWith("C0 ")) return true;
        return false;
    }

    test::Rig rig;
    // The QPointer turns null once a test deletes the window, so TearDown's delete and the check
    // in the recall loop both see that.
    QPointer<Form_QUICK> w;
};

TEST_F(QuickWindow, OpensModalWithPreset01Chosen) {
    EXPECT_TRUE(w->isModal());
    EXPECT_EQ(w->windowTitle(), "Quick-Preset Change");
    EXPECT_FALSE(rig.view.mainButtonsEnabled);
    // Slot 0 and presets 1 to 64.
    ASSERT_EQ(cb1()->count(), 65);
    EXPECT_EQ(cb1()->itemText(0), "INITIAL DATA");
    EXPECT_EQ(cb1()->itemText(1), "Preset 01");
    EXPECT_EQ(cb1()->itemText(64), "Preset 64");
    EXPECT_EQ(cb1()->currentIndex(), 1);
}

TEST_F(QuickWindow, ConfirmationNamesThePresetThenRecallsAndCloses) {
    struct Case {
        int slot;
        const char* question;
        const char* program;
    } cases[] = {
        {3, "This will recall preset [VOCAL]. Continue?", "C0 03"},
        {0, "This will recall preset [INITIAL DATA]. Continue?", "C0 00"},
        {30, "This will recall preset []. Continue?", "C0 1E"},
    };
    // Slot 30 holds a preset with a blank name, so the question shows "[]" and not an empty-slot
    // message.
    rig.device().setMemory(30, makeDump("", 1, 0, 30));
    for (const Case& c : cases) {
        // A recall closes the window and each case deletes it, so every case after the first opens
        // a new one.
        if (!w) {
            w = new Form_QUICK(rig.link);
            w->show();
            w->load();
            rig.clearSent();
        }
        recall(c.slot);
        EXPECT_EQ(rig.dialogs.messages.back().text.toStdString(), c.question);
        EXPECT_EQ(rig.dialogs.messages.back().title, "Recall Preset");
        EXPECT_EQ(rig.dialogs.messages.back().buttons, MsgButtons::OkCancel);
        // Read the slot, the program change, then the settings.
        ASSERT_EQ(rig.sent().size(), 3) << c.slot;
        // The program number is the slot in hex: slot 30 gives 1E.
        EXPECT_EQ(rig.sent().at(1).toStdString(), c.program);
        EXPECT_EQ(rig.sent().at(2), "F0 00 20 32 7F 12 60 00 F7");
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(rig.view.mainButtonsEnabled);
        delete w;
    }
    // The settings read after the last recall, of slot 30, are held as hex text.
    EXPECT_EQ(rig.link.SettingsImage[360], "20");  // the blank name of slot 30
}

TEST_F(QuickWindow, EmptySlotSendsNothingAndCloses) {
    // Slot 20 holds no preset on the rig's device, so no question is asked.
    recall(20);
    EXPECT_EQ(rig.dialogs.messages.back().text, "Preset in empty!");
    EXPECT_EQ(rig.dialogs.messages.back().icon, MsgIcon::Information);
    EXPECT_FALSE(programChangeSent());
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(rig.view.mainButtonsEnabled);
}

TEST_F(QuickWindow, CancelKeepsTheWindowOpen) {
    // The queued Cancel is the answer to the confirmation.
    rig.dialogs.answers = {MsgResult::Cancel};
    recall(4);
    EXPECT_FALSE(programChangeSent());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(rig.view.mainButtonsEnabled);

    // With no entry chosen the window asks for a choice and stays open.
    cb1()->setCurrentIndex(-1);
    w->findChild<QPushButton*>("RecallButton")->click();
    EXPECT_EQ(rig.dialogs.messages.back().text, "Please choose a Preset at first.");
    EXPECT_TRUE(w->isVisible());
}

}  // namespace
