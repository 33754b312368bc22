// The main window's buttons that start a device read, while a request of another window waits
// for its reply (the screen loader stands beside the main window and leaves its buttons on).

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

TEST_F(MainWindowTest, ReadButtonsAreOffWhileTheScreenLoaderReads) {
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

    insideTheWait(
        rig, [&] { clickCentre(screen->findChild<QPushButton*>(QStringLiteral("ButtonGet"))); },
        [&] {
            for (const char* name : kReadButtons) EXPECT_FALSE(button(name)->isEnabled()) << name;
            for (const char* name : kOtherButtons) EXPECT_TRUE(button(name)->isEnabled()) << name;
            EXPECT_FALSE(button("LookDLP")->isEnabled());
            clickCentre(button("ReloadDEQValue"));
            clickCentre(button("MEMButton"));
            EXPECT_EQ(openWindows(), windowsBefore);
        });

    // Only the screen was asked for; nothing else opened or was told.
    EXPECT_EQ(rig.sent(), QStringList{"F0 00 20 32 00 12 76 F7"});
    EXPECT_EQ(openWindows(), windowsBefore);
    EXPECT_TRUE(rig.dialogs.messages.empty());
    for (const char* name : kReadButtons) EXPECT_TRUE(button(name)->isEnabled()) << name;
    EXPECT_FALSE(button("LookDLP")->isEnabled()) << "found: no second lookup";
    screen->close();
}

}  // namespace
}  // namespace veltrana::test
