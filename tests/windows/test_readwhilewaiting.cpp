// Clicks made while another window's request waits for its reply. The waits keep every window
// on the screen, so the user can reach a read button of another window inside one: that button
// shows off for as long as the wait lasts, the click waits for the wait to end and then runs
// whole, the other request is not spoiled, and nothing is listed, stored, sent or filled from a
// request that was not made.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <memory>

#include "editors/dynamics/bypasswindow.h"
#include "editors/dynamics/delaywindow.h"
#include "editors/dynamics/dynwindow.h"
#include "editors/dynamics/iowindow.h"
#include "editors/dynamics/widthwindow.h"
#include "editors/eq/deqwindow.h"
#include "editors/eq/geqwindow.h"
#include "editors/eq/peqwindow.h"
#include "editors/eq/rewwindow.h"
#include "link/protocol/sysextext.h"
#include "link/readrefusal.h"
#include "monitor/screenloader.h"
#include "presets/byteidentwindow.h"
#include "presets/memorywindow.h"
#include "presets/quickwindow.h"
#include "support/insidewait.h"
#include "support/mouse.h"
#include "support/rig.h"
#include "support/userdata.h"

// Texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using namespace veltrana;
using veltrana::test::Rig;
using Fault = emulator::Device::Fault;

namespace {

const QString kPresetRequest = QStringLiteral("F0 00 20 32 7F 12 60 ");  // then the slot, F7

template <class T = QPushButton>
T* named(QWidget* window, const char* name) {
    T* w = window->findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

QStringList entries(QWidget* memory, const char* list) {
    QStringList out;
    const auto* box = named<QComboBox>(memory, list);
    for (int i = 0; box && i < box->count(); ++i) out << box->itemText(i);
    return out;
}

int lit(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == kScreenOrange;
    return n;
}

class ReadWhileWaiting : public ::testing::Test {
  protected:
    void SetUp() override {
        rig.lookup();
        // The screen dump takes 1.2 s over the line: the user has time to click elsewhere.
        rig.device().setWireSpeed(true);
        screen = std::make_unique<Form_SCREEN>(rig.link);
        screen->show();
    }
    void TearDown() override { windows.clear(); }

    template <class W>
    W* open() {
        auto window = std::make_unique<W>(rig.link);
        W* w = window.get();
        w->show();
        w->load();
        windows.push_back(std::move(window));
        return w;
    }

    // Clicks `button` at its middle and, within a second, `inside` while its request waits
    // (the screen read's, or a dump read's). What was sent from `inside` on until that wait
    // ended, but the waiting read's own requests, comes into sentInside.
    void clickAndInsideTheWait(QPushButton* button, const std::function<void()>& inside) {
        const bool screenRead = button->objectName() == QLatin1String("ButtonGet");
        sentInside = test::withoutRequests(
            test::insideTheWait(rig, [button] { test::clickCentre(button); }, inside),
            {test::kIdentifyFunction, screenRead ? test::kScreenFunction : test::kDumpFunction});
    }
    void insideAScreenRead(const std::function<void()>& inside) {
        clickAndInsideTheWait(named(screen.get(), "ButtonGet"), inside);
    }
    // The screen read was not spoiled by what happened inside it: its picture came.
    void expectTheScreenCame() {
        EXPECT_GT(lit(screen->screenImage()), 0);
        EXPECT_FALSE(rig.dialogs.texts().contains(
            QStringLiteral("Error while reading Screen. Check MIDI-OX Settings and start again.")));
    }
    int presetRequests() const { return int(rig.sent().filter(kPresetRequest).size()); }
    std::vector<Bytes> sentDumps() const {
        std::vector<Bytes> dumps;
        for (const QString& text : rig.sent())
            if (auto bytes = fromSysExText(text); bytes && bytes->size() == 378)
                dumps.push_back(*bytes);
        return dumps;
    }

    test::TestUserData userData;
    Rig rig;
    QStringList sentInside;
    std::unique_ptr<Form_SCREEN> screen;
    std::vector<std::unique_ptr<QWidget>> windows;
};

// "Read Screen", then within a second "Read all Settings" in the memory window: the button shows
// off, no slot is asked while the screen comes, and once it has come all slots are read and
// listed, whether they were read before or not.
TEST_F(ReadWhileWaiting, ReadAllSettingsClickedWhileTheScreenIsReadRunsAfterIt) {
    for (const bool readBefore : {false, true}) {
        SCOPED_TRACE(readBefore ? "lists read before" : "lists not read yet");
        windows.clear();
        auto* memory = open<Form_MEM>();
        QPushButton* readAll = named(memory, "ButtonRead");
        if (readBefore) test::clickCentre(readAll);
        rig.clearSent();

        insideAScreenRead([&] {
            EXPECT_FALSE(readAll->isEnabled());
            test::clickCentre(readAll);
        });
        expectTheScreenCame();
        EXPECT_TRUE(sentInside.isEmpty()) << sentInside.join('\n').toStdString();
        EXPECT_TRUE(rig.dialogs.messages.empty());
        // The read of all slots came after the screen, whole.
        EXPECT_EQ(presetRequests(), 65);
        EXPECT_EQ(entries(memory, "ComboLoad").size(), 65);
        EXPECT_EQ(entries(memory, "ComboLoad").value(3), "03: VOCAL           ");
        EXPECT_TRUE(named<QGroupBox>(memory, "FrameBackup")->isEnabled());
        EXPECT_TRUE(readAll->isEnabled());
    }
}

// Memory 01 holds the protected FLAT, but a late reply listed it empty. "Load Preset" into it
// inside another read (the screen's, or a recall's settings read) sends nothing while that read
// waits; once it has ended the load runs, and the device's own memory refuses it.
TEST_F(ReadWhileWaiting, LoadPresetInsideAnotherReadNeverOverwritesAProtectedPreset) {
    const Bytes flat = rig.device().memory(1);
    ASSERT_EQ(flat[376], 2);
    auto* memory = open<Form_MEM>();
    // The reads of all slots ask slot 1 with their second request.
    rig.device().planFault(rig.device().requestsReceived() + 2, Fault::Delay, 250);
    test::clickCentre(named(memory, "ButtonRead"));
    ASSERT_EQ(entries(memory, "ComboBackup").value(1), "01: --EMPTY--");

    const QString file = rig.path("other.bin");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        Bytes other = flat;
        other[360] = 'X';
        other[376] = 1;
        f.write(reinterpret_cast<const char*>(other.data()), qsizetype(other.size()));
    }
    named<QComboBox>(memory, "ComboBackup")->setCurrentIndex(1);
    named<QComboBox>(memory, "ComboLoad")->setCurrentIndex(3);
    QPushButton* load = named(memory, "ButtonRest");

    struct Case {
        const char* what;
        QPushButton* start;
    } cases[] = {
        {"inside the screen read", named(screen.get(), "ButtonGet")},
        {"inside a recall's settings read", named(memory, "BuutonAct")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.dialogs.messages.clear();
        rig.dialogs.fileRequests.clear();
        rig.dialogs.files = {file};
        rig.clearSent();
        clickAndInsideTheWait(c.start, [&] {
            EXPECT_FALSE(load->isEnabled());
            test::clickCentre(load);
        });
        EXPECT_TRUE(sentInside.isEmpty()) << sentInside.join('\n').toStdString();
        // After the other read: asked, the file chosen, and the device's memory decides.
        EXPECT_EQ(rig.dialogs.fileRequests.size(), 1u);
        ASSERT_FALSE(rig.dialogs.messages.empty());
        EXPECT_EQ(rig.dialogs.messages.back().text, "Preset is write protected !");
        EXPECT_FALSE(rig.dialogs.texts().contains(kAnotherReadRunning));
        EXPECT_TRUE(sentDumps().empty());
        EXPECT_EQ(rig.device().memory(1), flat);
    }
    expectTheScreenCame();
}

// A read asked for by code while another request waits (here the memory window's read of all
// slots) is refused, not taken for "no dump": nothing listed, and one word once the other
// request has ended, which itself is not held up by it.
TEST_F(ReadWhileWaiting, AReadReachedInsideAnotherIsRefusedWithAWordAfterIt) {
    auto* memory = open<Form_MEM>();
    rig.clearSent();
    insideAScreenRead([&] {
        memory->readAllPresets();
        memory->readAllPresets();
        EXPECT_TRUE(rig.dialogs.messages.empty()) << "no box inside the screen's wait";
    });
    expectTheScreenCame();
    EXPECT_EQ(presetRequests(), 0);
    EXPECT_TRUE(entries(memory, "ComboLoad").isEmpty());
    ASSERT_EQ(rig.dialogs.messages.size(), 1u);
    EXPECT_EQ(rig.dialogs.messages[0].text, kAnotherReadRunning);
    EXPECT_EQ(rig.dialogs.messages[0].icon, MsgIcon::Exclamation);
}

// Every button that reads the device, in every window, shows off while another window's request
// waits, a click at it sends nothing while it waits, and it is back once that request has ended,
// when the click runs. A window opened inside the wait opens with it off.
TEST_F(ReadWhileWaiting, EveryReadButtonClickedInsideAnotherWindowsReadRunsAfterIt) {
    rig.settings.SaveSetting("ByteIdent", "StoredSetup", "F0 00 20");  // a snapshot exists
    struct Case {
        const char* window;
        std::function<QWidget*()> open;
        std::vector<const char*> buttons;
        bool openedInside = false;
    } cases[] = {
        {"GEQ", [&] { return open<Form_GEQR>(); }, {"Command1"}},
        {"PEQ", [&] { return open<Form_PEQ>(); }, {"ReloadDEQValue"}},
        {"DEQ", [&] { return open<Form_DEQ>(); }, {"ReloadDEQValue"}},
        {"WIDTH", [&] { return open<Form_WIDTH>(); }, {"ReloadDEQValue"}},
        {"I/O", [&] { return open<Form_IO>(); }, {"ReloadDEQValue"}},
        {"DYN", [&] { return open<Form_DYN2>(); }, {"ReloadDEQValue"}},
        {"DELAY", [&] { return open<Form_DELAY>(); }, {"ReloadDEQValue"}},
        {"BYPASS", [&] { return open<Form_Bypass>(); }, {"ReloadDEQValue"}},
        {"REW-Import", [&] { return open<Form_REW>(); }, {"ReloadDEQValue"}},
        {"Byte Identifier", [&] { return open<Form_Byte>(); }, {"ReloadDEQValue", "Command2"}},
        {"Quick Change", [&] { return open<Form_QUICK>(); }, {"RecallButton"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        windows.clear();
        QWidget* window = c.openedInside ? nullptr : c.open();
        rig.clearSent();
        insideAScreenRead([&] {
            if (c.openedInside) window = c.open();
            for (const char* name : c.buttons) {
                QPushButton* b = named(window, name);
                EXPECT_FALSE(b->isEnabled()) << name;
                test::clickCentre(b);
            }
        });
        expectTheScreenCame();
        EXPECT_TRUE(sentInside.filter(kPresetRequest).isEmpty())
            << sentInside.join('\n').toStdString();
        // Each click read the device once the screen had come: nothing was refused.
        EXPECT_GE(presetRequests(), int(c.buttons.size()));
        EXPECT_FALSE(rig.dialogs.texts().contains(kAnotherReadRunning));
        if (window && window->isVisible()) {
            for (const char* name : c.buttons) EXPECT_TRUE(named(window, name)->isEnabled()) << name;
        }
        rig.dialogs.messages.clear();
    }
}

// The I/O window's ">> TO MONO" writes the channel mode and then reads the device back. Clicked
// inside another read (the screen's, or the window's own reload), it sends nothing while that
// read waits, then switches and reads back whole: the device is in dual mono and the window
// shows it.
TEST_F(ReadWhileWaiting, AnIoSwitchInsideAnotherReadSwitchesWholeAfterIt) {
    for (const char* during : {"ButtonGet", "ReloadDEQValue"}) {
        SCOPED_TRACE(during);
        windows.clear();
        Bytes stereo = rig.device().current();
        stereo[359] = 1;
        rig.device().setMemory(0, stereo);
        auto* io = open<Form_IO>();
        ASSERT_EQ(named<QLabel>(io, "labelLRS")->text(), "STEREO");
        QWidget* reader = QLatin1String(during) == QLatin1String("ButtonGet")
                              ? static_cast<QWidget*>(screen.get())
                              : io;
        rig.clearSent();
        rig.dialogs.messages.clear();
        clickAndInsideTheWait(named(reader, during),
                              [&] { test::clickCentre(named(io, "ButtonLRS")); });
        EXPECT_TRUE(sentInside.filter(QStringLiteral(" 12 22 ")).isEmpty())
            << sentInside.join('\n').toStdString();
        EXPECT_EQ(rig.writes().back(), (Rig::Write{11, 1, 1, 2}));
        EXPECT_EQ(rig.device().current()[359], 0) << "dual mono";
        EXPECT_EQ(named<QLabel>(io, "labelLRS")->text(), "MONO");
        EXPECT_EQ(named(io, "ButtonLRS")->text(), ">> TO STEREO");
        EXPECT_EQ(named<QLabel>(io, "ChannelMode")->text(), "Dual Mono");
        EXPECT_TRUE(rig.dialogs.messages.empty());
    }
}

// And the other way round: "Read Screen" shows off while an editor's reload waits; clicked, the
// screen is asked for once the reload has ended, and comes.
TEST_F(ReadWhileWaiting, ReadScreenClickedWhileAnEditorReloadsRunsAfterIt) {
    auto* geq = open<Form_GEQR>();
    QPushButton* readScreen = named(screen.get(), "ButtonGet");
    rig.clearSent();
    clickAndInsideTheWait(named(geq, "Command1"), [&] {
        EXPECT_FALSE(readScreen->isEnabled());
        test::clickCentre(readScreen);
    });
    EXPECT_FALSE(sentInside.contains(QStringLiteral("F0 00 20 32 00 12 76 F7")));
    EXPECT_TRUE(rig.sent().contains(QStringLiteral("F0 00 20 32 00 12 76 F7")));
    expectTheScreenCame();
    EXPECT_TRUE(rig.dialogs.messages.empty());
    EXPECT_TRUE(readScreen->isEnabled());
}

}  // namespace
