// The main window's buttons that start a device read, while a request of another window waits
// for its reply (the screen loader stands beside the main window and leaves its buttons on):
// they show off, and a click at one runs once that request has ended.

#include <QApplication>
#include <QPushButton>

#include "appfixture.h"
#include "monitor/screenloader.h"
#include "support/insidewait.h"
#include "support/mouse.h"

namespace veltrana::test {
namespace {

// The main buttons that start a read: "Reload DEQ Values" and the windows that read as they
// open; the others do not.
const char* const kReadButtons[] = {"GEQButton", "PEQButton", "DEQButton",     "WIDTHButton",
                                    "IOButton",  "DYNButton", "DelayButton",   "BPButton",
                                    "MEMButton", "REWButton", "ReloadDEQValue"};
const char* const kOtherButtons[] = {"RTAButton", "MeterButton", "ScreenButton",
                                     "VUButton",  "QuickButton", "ShowSysxButton"};

int openWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible();
    return n;
}

TEST_F(MainWindowTest, ReadButtonsClickedWhileTheScreenLoaderReadsRunAfterIt) {
    open();
    clickCentre(button("LookDLP"));
    ASSERT_TRUE(form->mainButtonsEnabled());
    EXPECT_FALSE(button("LookDLP")->isEnabled());
    clickCentre(button("ScreenButton"));
    auto* screen = form->findChild<Form_SCREEN*>();
    ASSERT_NE(screen, nullptr);
    rig.device().setWireSpeed(true);  // the screen takes 1.2 s over the line
    rig.clearSent();
    const int windowsBefore = openWindows();

    const QStringList sentInside = insideTheWait(
        rig, [&] { clickCentre(screen->findChild<QPushButton*>(QStringLiteral("ButtonGet"))); },
        [&] {
            for (const char* name : kReadButtons) EXPECT_FALSE(button(name)->isEnabled()) << name;
            for (const char* name : kOtherButtons) EXPECT_TRUE(button(name)->isEnabled()) << name;
            EXPECT_FALSE(button("LookDLP")->isEnabled());
            clickCentre(button("ReloadDEQValue"));
            clickCentre(button("MEMButton"));
            EXPECT_EQ(openWindows(), windowsBefore);
        });

    // Only the screen was asked for while it was read; then the settings were read again and
    // the memory window opened, reading them once more, and nothing was told.
    EXPECT_TRUE(withoutRequests(sentInside, {kIdentifyFunction, kScreenFunction}).isEmpty())
        << sentInside.join('\n').toStdString();
    const QString settingsRequest = QStringLiteral("F0 00 20 32 7F 12 60 00 F7");
    ASSERT_GE(rig.sent().size(), 3);
    EXPECT_EQ(rig.sent().mid(0, 3),
              (QStringList{"F0 00 20 32 00 12 76 F7", settingsRequest, settingsRequest}));
    EXPECT_EQ(openWindows(), windowsBefore + 1);
    EXPECT_TRUE(rig.dialogs.messages.empty());
    EXPECT_FALSE(form->mainButtonsEnabled()) << "the memory window holds them";
    EXPECT_FALSE(button("LookDLP")->isEnabled()) << "found: no second lookup";
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != form.get()) w->close();
    for (const char* name : kReadButtons) EXPECT_TRUE(button(name)->isEnabled()) << name;
}

}  // namespace
}  // namespace veltrana::test
