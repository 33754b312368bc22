// The preset windows on a slow and lossy line, over many seeds on the virtual clock: every
// request and reply may be lost, any reply may come late (the replies behind it wait for it).
// Through the user's clicks: the memory window's opening read and "Read all Settings", then
// Quick Change's recall. On every seed no list entry, cache file or settings image holds
// another request's reply, and a slot the device holds is listed empty only when a message
// was lost or late. A failing seed names itself; VELTRANA_FAULT_SEED=N runs it alone.

#include "emulator/device.h"
#include "link/protocol/sysextext.h"
#include "presets/memorywindow.h"
#include "presets/presetlogic.h"
#include "presets/quickwindow.h"
#include "support/mouse.h"
#include "support/rig.h"
#include "support/userdata.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace veltrana;
using Device = emulator::Device;

namespace {

std::string where(quint32 seed, const std::string& what) {
    return "seed " + std::to_string(seed) + " (VELTRANA_FAULT_SEED=" + std::to_string(seed) +
           " to replay): " + what;
}

// A view that runs `onSettingsRead` as each settings read starts.
class SettingsReadView : public test::RecordingView {
public:
    std::function<void()> onSettingsRead;
    void setLabelRetry(const QString& t) override {
        RecordingView::setLabelRetry(t);
        if (t == QLatin1String("0") && onSettingsRead) onSettingsRead();
    }
};

// One seed. A settings read that ends the program ends it (the link's own tests hold it to when
// it may).
void runSeed(quint32 seed) {
    const test::TestUserData userData;
    test::Rig rig;
    SettingsReadView view;
    rig.link.setView(&view);
    rig.lookup();
    const bool echo = seed % 2 == 0;
    rig.device().setWireSpeed(true);
    rig.device().setEchoSlot(echo);
    const double loss = 0.01 + 0.29 * double(seed % 30) / 29.0;
    rig.device().setRandomFaults({seed, loss, loss, 0.02, 11000});
    const auto own = [&](int slot) {
        Bytes d = rig.device().memory(slot);
        if (!echo && !d.empty()) d[7] = 0;
        return d;
    };

    // The windows delete themselves when closed.
    const QPointer<Form_MEM> memory = new Form_MEM(rig.link);
    const auto closeAll = qScopeGuard([&] { delete memory.data(); });
    memory->show();
    try {
        memory->load();
        test::clickCentre(memory->findChild<QPushButton*>(QStringLiteral("ButtonRead")));
    } catch (const ProgramEnded&) {
        return;
    }
    ASSERT_TRUE(memory->readingDone()) << where(seed, "the read did not end");
    const auto* files = memory->findChild<QComboBox*>(QStringLiteral("ComboBackup"));
    ASSERT_EQ(files->count(), Device::kSlots);
    int listedEmpty = 0;
    for (int slot = 0; slot < Device::kSlots; ++slot) {
        const Bytes mine = own(slot);
        const bool listed = !files->itemText(slot).contains(QStringLiteral("--EMPTY--"));
        const Bytes shown = listed && !mine.empty() ? mine : Bytes(Device::kDumpSize, 0);
        EXPECT_EQ(files->itemText(slot),
                  presets::PresetListEntry(presets::PresetList::Files, slot, shown))
            << where(seed, "slot " + std::to_string(slot) + " lists another reply");
        if (!mine.empty() && !listed) ++listedEmpty;
        QFile cache(rig.path(QStringLiteral("AutoBackup/") + presets::cacheFileName(slot)));
        // Slot 00's entry is fixed; its cache file tells whether it was read.
        if (cache.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = cache.readAll();
            EXPECT_TRUE(listed && Bytes(bytes.begin(), bytes.end()) == mine)
                << where(seed, "the cache file of slot " + std::to_string(slot) +
                                   " holds another reply");
        } else if (slot > 0) {
            EXPECT_FALSE(listed) << where(seed, "slot " + std::to_string(slot) + " has no cache file");
        }
    }
    if (listedEmpty > 0) {
        EXPECT_FALSE(rig.device().faultsMade().empty())
            << where(seed, "presets listed empty without a fault");
    }
    memory->close();

    // Quick Change: recalls a preset after asking it, then reads the settings.
    const int slot = 1 + int(seed % 10);
    const QPointer<Form_QUICK> quick = new Form_QUICK(rig.link);
    const auto closeQuick = qScopeGuard([&] { delete quick.data(); });
    quick->show();
    quick->load();
    quick->findChild<QComboBox*>(QStringLiteral("CB1"))->setCurrentIndex(slot);
    const std::size_t boxes = rig.dialogs.messages.size();
    // The preset is asked on the faulty line; the settings read after the recall on a clean
    // one: the test's view ends the program by throwing, and a throw through Qt's own code
    // (built without exceptions) would leak what its frames hold.
    view.onSettingsRead = [&] { rig.device().setRandomFaults({}); };
    try {
        test::clickCentre(quick->findChild<QPushButton*>(QStringLiteral("RecallButton")));
    } catch (const ProgramEnded&) {
        ADD_FAILURE() << where(seed, "the settings read on a clean line ended the program");
        return;
    }
    const bool recalled = rig.dialogs.messages.size() > boxes &&
                          rig.dialogs.messages[boxes].text.startsWith(QStringLiteral("This will recall"));
    if (recalled) {
        EXPECT_EQ(rig.link.SettingsHexText, toSysExText(own(0), true))
            << where(seed, "the settings image holds another reply after the recall");
        EXPECT_TRUE(rig.device().current() == [&] {
            Bytes d = rig.device().memory(slot);
            d[7] = 0;
            return d;
        }()) << where(seed, "another preset was recalled");
    } else {
        ASSERT_GT(rig.dialogs.messages.size(), boxes) << where(seed, "Quick Change said nothing");
        EXPECT_FALSE(rig.device().faultsMade().empty()) << where(seed, "not recalled without a fault");
    }
}

TEST(FaultyLine, WindowsListAndRecallOnlyTheirOwnReplies) {
    if (const QByteArray v = qgetenv("VELTRANA_FAULT_SEED"); !v.isEmpty()) {
        runSeed(v.toUInt());
        return;
    }
    for (quint32 seed = 1; seed <= 150; ++seed) {
        runSeed(seed);
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
