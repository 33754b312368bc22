// The bypass and relay window on the emulated device.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <array>
#include <functional>

#include "editors/dynamics/bypasswindow.h"
#include "support/editorfixture.h"
#include "support/offbutton.h"
#include "support/rig.h"

using namespace veltrana;
using veltrana::test::Rig;
using W = Rig::Write;

namespace {

constexpr int kFirstFlagByte = 343;  // box i is dump byte 343 + i
constexpr int kBoxes = Form_Bypass::kBoxes;
using Flags = std::array<int, kBoxes>;  // by box: even left, odd right

// The channel mode byte is 1 for stereo link and 0 for dual mono. The same number is expected as
// the selector of the flag and relay writes.
enum Mode { Stereo = 1, Dual = 0 };

// The twelve writes of one click: module 7, left flags at offsets 1..6, right at 7..12.
std::vector<W> flagWrites(int selector, const Flags& flags) {
    // Left flags come first, then right. For example, left PEQ (module 1, side 0) is box 2 and
    // goes to offset 2, while right PEQ is box 3 and goes to offset 8.
    std::vector<W> out;
    for (int side : {0, 1})
        for (int module = 0; module < 6; ++module)
            out.push_back({7, selector, 1 + 6 * side + module, flags[std::size_t(2 * module + side)]});
    return out;
}

class BypassWindowTest : public test::EditorWindowTest<Form_Bypass> {
  protected:
    // The cases of a test run on from one another on the same device.
    BypassWindowTest() { startAfresh = false; }

    // Sets the device's channel mode and flags (any byte value) and looks it up.
    void prepare(int modeByte, const Flags& flags,
                 const std::function<void(emulator::Bytes&)>& edit = {}) {
        // The dump is edited before the device is looked up, so the window opens on these bytes.
        // Flag values other than 0 or 1 are allowed.
        EditorWindowTest::prepare(false, [&](emulator::Bytes& dump) {
            dump[kChannelModeByte] = std::uint8_t(modeByte);
            for (int i = 0; i < kBoxes; ++i) dump[kFirstFlagByte + i] = std::uint8_t(flags[std::size_t(i)]);
            if (edit) edit(dump);
        });
    }
    void open(int modeByte, const Flags& flags) {
        prepare(modeByte, flags);
        openWindow();
        // The sent list is cleared, so a test sees only what its own clicks send.
        rig.clearSent();
    }

    // All twelve boxes carry the prefix Bypassleft_, the right-channel ones too. Which frame holds
    // a box follows from i % 2.
    QCheckBox* box(int i) const { return child<QCheckBox>(QStringLiteral("Bypassleft_%1").arg(i)); }
    QGroupBox* frame(int side) const {
        return child<QGroupBox>(QStringLiteral("BPLeftFrame_%1").arg(side));
    }
    Flags shown() const {
        Flags f{};
        for (int i = 0; i < kBoxes; ++i) f[std::size_t(i)] = box(i)->isChecked() ? 1 : 0;
        return f;
    }
    Flags onDevice() {
        Flags f{};
        // These are the raw dump bytes, so a value of 2 stays 2 here while shown() reports 0.
        for (int i = 0; i < kBoxes; ++i) f[std::size_t(i)] = rig.device().current()[kFirstFlagByte + i];
        return f;
    }
};

// ---- opening ----------------------------------------------------------------------------

TEST_F(BypassWindowTest, OpeningReadsBeforeHoldingTheMainButtonsAndSendsOnlyTheScreenSwitch) {
    prepare(Stereo, {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0});
    test::OffButton vuOff;
    int sentAtStop = -1;
    // The send count is recorded when the VU off button is clicked. A count of 0 proves the stream
    // was stopped before anything was sent.
    QObject::connect(&vuOff, &QPushButton::clicked, [&] { sentAtStop = int(rig.sent().size()); });
    rig.link.VuOffButtonHandle = &vuOff;
    int disablesAtRead = -1;
    // The number of main-button disables is captured when the settings read completes.
    QObject::connect(&rig.link, &DeviceLink::settingsRead,
                     [&] { disablesAtRead = rig.view.disables; });
    rig.view.mainButtonsEnabled = true;

    openWindow();

    EXPECT_EQ(sentAtStop, 0) << "the stream stops before the dump request";
    EXPECT_EQ(disablesAtRead, 0) << "the main buttons are still enabled during the read";
    ASSERT_FALSE(rig.sent().isEmpty());
    EXPECT_TRUE(rig.sent().first().startsWith(QLatin1String("F0 00 20 32 7F 12 60 00")));
    // The only write is the screen switch to module 7. Opening the window never writes a flag.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{127, 1, 0, 7}})) << "no flag is written";
    EXPECT_EQ(rig.device().screenModule(), 7);
    EXPECT_TRUE(rig.link.BypassSendEnabled);
    EXPECT_FALSE(rig.view.mainButtonsEnabled);
    EXPECT_TRUE(rig.view.holders.contains(window.data()));
    EXPECT_EQ(window->windowTitle(), "Bypass-Settings");
    EXPECT_EQ(shown(), onDevice());

    window->close();
    EXPECT_TRUE(rig.view.mainButtonsEnabled);
    // BypassSendEnabled stays on after the window closes.
    EXPECT_TRUE(rig.link.BypassSendEnabled) << "the flag stays on after closing";
}

TEST_F(BypassWindowTest, ClosedDuringTheOpeningReadItLeavesTheMainButtonsAlone) {
    prepare(Stereo, {});
    // The window is built and loaded by hand, so the close can happen in the middle of load().
    window = new Form_Bypass(rig.link);
    // In the program the closed window's deletion waits for the outer event loop, so the
    // opening sequence goes on running on a live object; keep it alive here as well.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    // The read pumps events; the user closes the window meanwhile.
    test::OffButton vuOff;
    // The close happens at the VU off click, which load() makes before it reads.
    QObject::connect(&vuOff, &QPushButton::clicked, [&] { window->close(); });
    rig.link.VuOffButtonHandle = &vuOff;
    rig.view.mainButtonsEnabled = true;

    window->load();

    // A window closed during its opening must neither hold the main buttons nor send the screen
    // switch.
    EXPECT_TRUE(rig.view.mainButtonsEnabled);
    EXPECT_TRUE(rig.view.holders.isEmpty());
    EXPECT_TRUE(rig.writes().empty()) << "no screen switch from a closed window";
}

TEST_F(BypassWindowTest, FillShowsTheFlagsAndLaysOutForTheChannelMode) {
    struct Case {
        const char* name;
        int modeByte;
        Flags dump;
        Flags shown;
        const char* caption;
        bool rightEnabled, widthVisible;
    };
    // clang-format off
    const Case cases[] = {
        // The left-to-right copy made while filling is overwritten by the right byte.
        {"stereo, left and right differ", Stereo,
         {1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1}, {1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1},
         "Stereo Link", false, true},
        {"dual mono: width flags cleared", Dual,
         {0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1}, {0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1},
         "Dual Mono", true, false},
        {"a flag byte other than 0 or 1 shows clear", Dual,
         {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "Dual Mono", true, false},
        // An unknown channel mode leaves the designed layout.
        {"channel mode 2", 2,
         {0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0},
         "Stereo Link", true, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.modeByte, c.dump);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_TRUE(rig.writes().empty());
        EXPECT_EQ(child("ChannelMode")->text(), c.caption);
        // The right frame is always visible but is enabled only outside stereo link. The WIDTH
        // boxes 8 and 9 are hidden in dual mono.
        EXPECT_TRUE(frame(1)->isVisible());
        EXPECT_EQ(frame(1)->isEnabled(), c.rightEnabled);
        EXPECT_TRUE(frame(0)->isEnabled());
        for (int i : {8, 9}) EXPECT_EQ(box(i)->isVisible(), c.widthVisible) << i;
        for (int i : {0, 1, 10, 11}) EXPECT_TRUE(box(i)->isVisible()) << i;
        // Deleting the window lets the next case's open() build a new one on the same device.
        delete window;
    }
}

TEST_F(BypassWindowTest, BoxesCarryTheirModulesCaptionInTheirChannelsFrame) {
    open(Stereo, {});
    const char* captions[] = {"Bypass GEQ", "Bypass PEQ", "Bypass DEQ",
                              "Bypass DYN", "Bypass WIDTH", "Bypass LIMIT"};
    for (int i = 0; i < kBoxes; ++i) {
        // Boxes pair up by module, so the caption index is i / 2. Even boxes sit in the left frame
        // and odd boxes in the right frame.
        EXPECT_EQ(box(i)->text(), captions[i / 2]) << i;
        EXPECT_EQ(box(i)->parentWidget(), frame(i % 2)) << i;
        if (i >= 2) {
            // Within each frame, boxes go from top to bottom in module order.
            EXPECT_GT(box(i)->y(), box(i - 2)->y()) << "top to bottom";
        }
    }
    EXPECT_EQ(frame(0)->title(), "Left Bypass");
    EXPECT_EQ(frame(1)->title(), "Right Bypass");
}

// ---- clicks -------------------------------------------------------------------------------

TEST_F(BypassWindowTest, EachClickSendsAllTwelveFlagsGroupedByChannel) {
    struct Case {
        const char* name;
        int modeByte;
        Flags dump;
        int box;  // the box that changes
        bool tick;
        Flags after;                // the boxes afterwards
        std::vector<W> writes;      // empty: nothing sent
    };
    const Flags start = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0};  // DEQ bypassed on both sides
    // In dual mono the WIDTH flags 8 and 9 are set on the device but their boxes are hidden, so
    // every click must send them as 0.
    const Flags dualWidth = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0};
    // clang-format off
    const Case cases[] = {
        // Offset 2 is the left PEQ flag, offset 8 the right one.
        {"stereo, tick left PEQ: right PEQ follows", Stereo, start, 2, true,
         {0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0},
         flagWrites(1, {0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0})},
        {"stereo, untick left DEQ", Stereo, start, 4, false,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         flagWrites(1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"stereo, tick left WIDTH", Stereo, start, 8, true,
         {0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0},
         flagWrites(1, {0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0})},
        {"stereo, a right box changed by code sends nothing", Stereo, start, 11, true,
         {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1}, {}},
        // The hidden WIDTH boxes go as 0 although the device had them set.
        {"dual, tick left LIMIT", Dual, dualWidth, 10, true,
         {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0},
         flagWrites(0, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0})},
        {"dual, untick right DYN: the left one stays", Dual, {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0},
         7, false, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
         flagWrites(0, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0})},
        {"dual, tick right GEQ", Dual, start, 1, true,
         {0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0},
         flagWrites(0, {0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0})},
        {"unknown channel mode sends nothing", 3, start, 0, true,
         {1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.modeByte, c.dump);
        const Flags deviceBefore = onDevice();
        // The precondition is that the change really toggles the box; otherwise Qt would emit no
        // click.
        ASSERT_NE(box(c.box)->isChecked(), c.tick);
        // Right boxes sit in a disabled frame in stereo link, where click() does nothing, so they
        // are changed by setChecked instead.
        if (c.box % 2 == 0 || c.modeByte != Stereo)
            box(c.box)->click();  // as the user does
        else
            box(c.box)->setChecked(c.tick);  // the right frame is disabled in stereo link
        EXPECT_EQ(shown(), c.after);
        EXPECT_EQ(rig.writes(), c.writes);
        if (c.writes.empty()) {
            // When nothing was sent, the device's flag bytes must be unchanged.
            EXPECT_EQ(onDevice(), deviceBefore);
        } else {
            // The next read shows what was written.
            rig.clearSent();
            // The reload reads back from the device. It shows the written flags and writes nothing
            // itself.
            press("ReloadDEQValue");
            EXPECT_EQ(onDevice(), c.after);
            EXPECT_EQ(shown(), c.after);
            EXPECT_TRUE(rig.writes().empty()) << "the reload writes nothing back";
        }
        delete window;
    }
}

// ---- relays -----------------------------------------------------------------------------

TEST_F(BypassWindowTest, RelayButtonsWriteOneMessageWhateverTheSendFlag) {
    struct Case {
        const char* button;
        int offset, value;
        bool warns;
    };
    // Left relays use offset 17 and right relays offset 18, with 1 for on and 0 for off. Only the
    // on buttons carry the warning tooltip.
    const Case cases[] = {{"RelaisLeft", 17, 1, true},
                          {"RelaisLeftOFF", 17, 0, false},
                          {"RelaisRight", 18, 1, true},
                          {"RelaisRightOff", 18, 0, false}};
    const Flags flags = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1};
    for (Mode mode : {Stereo, Dual}) {
        open(mode, flags);
        for (bool sendFlag : {true, false}) {
            // The relay writes do not depend on BypassSendEnabled; both values are tried.
            rig.link.BypassSendEnabled = sendFlag;
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.button) + (mode == Stereo ? ", stereo" : ", dual") +
                             (sendFlag ? "" : ", flag off"));
                const Flags before = shown();
                auto* button = child<QPushButton>(QLatin1String(c.button));
                EXPECT_TRUE(button->isVisible());
                button->click();
                // The selector of a relay write is the channel mode byte.
                EXPECT_EQ(rig.writes(), (std::vector<W>{{7, int(mode), c.offset, c.value}}));
                EXPECT_EQ(shown(), before) << "the window shows no relay state";
                EXPECT_EQ(button->toolTip().isEmpty(), !c.warns);
                if (c.warns) {
                    EXPECT_EQ(button->toolTip(),
                              "Warning: The status of the relais can't be read from DEQ. So take "
                              "care of them.");
                }
                // The sent list is cleared after each click, so every click is checked for its
                // single write.
                rig.clearSent();
            }
        }
        delete window;
    }
}

// ---- reload -------------------------------------------------------------------------------

TEST_F(BypassWindowTest, ReloadShowsTheDevicesFlagsAndLayoutWithoutWriting) {
    open(Dual, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_FALSE(box(8)->isVisible());

    // The device changes behind the window: stereo link, WIDTH and LIMIT bypassed.
    emulator::Bytes dump = rig.device().current();
    dump[kChannelModeByte] = 1;
    const Flags changed = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    for (int i = 0; i < kBoxes; ++i) dump[kFirstFlagByte + i] = std::uint8_t(changed[std::size_t(i)]);
    rig.device().setMemory(0, dump);

    press("ReloadDEQValue");
    EXPECT_EQ(shown(), changed);
    EXPECT_TRUE(box(8)->isVisible());
    EXPECT_TRUE(box(9)->isVisible());
    EXPECT_FALSE(frame(1)->isEnabled());
    EXPECT_EQ(child("ChannelMode")->text(), "Stereo Link");
    EXPECT_TRUE(rig.writes().empty()) << "no screen switch, nothing written back";
    EXPECT_TRUE(rig.link.BypassSendEnabled);

    // And back to dual mono: the WIDTH boxes go and are cleared.
    dump[kChannelModeByte] = 0;
    rig.device().setMemory(0, dump);
    press("ReloadDEQValue");
    // Back in dual mono, the WIDTH flags 8 and 9 show as 0 although the device keeps them at 1.
    EXPECT_EQ(shown(), (Flags{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
    EXPECT_FALSE(box(8)->isVisible());
    EXPECT_TRUE(frame(1)->isEnabled());
    EXPECT_EQ(child("ChannelMode")->text(), "Dual Mono");
    EXPECT_TRUE(rig.writes().empty());
}

// Every text fits its control, in both channel modes.
TEST_F(BypassWindowTest, TextsFit) {
    open(Stereo, {0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0});
    veltrana::test::expectTextsFit(window);
    // The first window is deleted so that open() builds a new window for the dual mono check.
    delete window;
    open(Dual, {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0});
    veltrana::test::expectTextsFit(window);
}

}  // namespace
