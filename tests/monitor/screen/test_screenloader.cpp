/*
 * Tests the screen-loader window against the in-process emulated device. They cover how it lists
 * modules, switches the device's display and page through writes, reads the screen dump, and
 * paints it both one to one and doubled. They also cover saving the picture or copying it to the
 * clipboard. Each fixture test starts with a looked-up Rig and one Form_SCREEN built on the rig's
 * link. Helpers pick drop-down rows the way a user does, so the window's own handlers run. Sent
 * messages are cleared before each action, so expectations see only that action's writes.
 */
#include "support/filesizelimit.h"
#include "monitor/screenloader.h"

#include "link/protocol/screendump.h"
#include "support/offbutton.h"
#include "support/rig.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>

#include <csignal>
#include <memory>
#include <optional>

#include <sys/resource.h>

using namespace veltrana;
using veltrana::test::Rig;
using Write = Rig::Write;

namespace {

// The screen request as SysEx text: deviceScreen hands it to the device directly, and
// ReadStopsARunningStreamFirst looks for it among the link's sent messages.
const QString kScreenRequest = QStringLiteral("F0 00 20 32 00 12 76 F7");
// The exact text the window must show when a screen reply comes back incomplete.
const QString kReadError =
    QStringLiteral("Error while reading Screen. Check MIDI-OX Settings and start again.");

// Gives the item texts in list order; a box with no items gives an empty list.
QStringList itemsOf(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The screen as the emulated device shows it now, asked for straight from the device.
ScreenDump deviceScreen(Rig& rig) {
    // The device answers at the rig clock's current time, so its reply is already due and takeDue
    // returns it without advancing the clock; the last due message is taken as the dump.
    rig.device().receive(*fromSysExText(kScreenRequest), rig.clock.now());
    const auto due = rig.device().takeDue(rig.clock.now());
    // When nothing is due or the dump does not parse, the test is marked failed and a dark dump is
    // returned, so callers still get a value to compare against.
    EXPECT_FALSE(due.empty());
    auto dump = ScreenDump::parse(due.empty() ? Bytes{} : due.back());
    EXPECT_TRUE(dump.has_value());
    return dump ? *dump : ScreenDump::dark();
}

// Only pixels exactly equal to kScreenOrange count as lit; the background or any other colour
// counts as unlit.
int litPixels(const QImage& image) {
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += image.pixelColor(x, y) == kScreenOrange;
    return lit;
}

class ScreenLoader : public ::testing::Test {
protected:
    // Every test begins with the lookup done and one window open.
    void SetUp() override {
        rig.lookup();
        open();
    }
    void open() {
        // Clearing happens before the window is built, so anything the constructor sends stays in
        // the sent list; LoadListsModulesAndSendsNothing relies on that.
        rig.clearSent();
        // Assigning replaces an earlier window, which is deleted once the new one exists;
        // AlwaysOnTopFollowsTheSavedSetting reopens this way to see what the first window saved.
        window = std::make_unique<Form_SCREEN>(rig.link);
    }
    template <typename T>
    T* child(const char* name) {
        // A missing child, or one of another type, returns nullptr and records a failure that
        // names it.
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Picks a row of a drop-down list as the user does.
    void choose(const char* list, const QString& text) {
        QComboBox* box = child<QComboBox>(list);
        // findText gives -1 for text not in the list, which ends choose with a failure naming the
        // text and the list.
        const int row = box->findText(text);
        ASSERT_GE(row, 0) << text.toStdString() << " not in " << list;
        box->setCurrentIndex(row);
        // setCurrentIndex does not emit activated, a signal Qt raises only for user picks, so it
        // is emitted here by hand to run the window's choice handler.
        emit box->activated(row);
    }
    void click(const char* button) { child<QPushButton>(button)->click(); }
    // Reads the screen after switching the display to a module, so the picture has content.
    void readModule(const QString& module) {
        choose("ComboScreen", module);
        click("ButtonGet");
    }

    Rig rig;
    std::unique_ptr<Form_SCREEN> window;
};

TEST_F(ScreenLoader, LoadListsModulesAndSendsNothing) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Screen-Loader"));
    const QComboBox* modules = child<QComboBox>("ComboScreen");
    EXPECT_EQ(itemsOf(modules),
              QStringList({"GEQ", "PEQ", "DEQ", "WIDTH", "DYN", "I/O", "FBD", "BYPASS", "UTIL",
                           "RTA", "-", "MEMORY", "METER"}));
    EXPECT_EQ(modules->currentIndex(), -1);
    EXPECT_EQ(child<QComboBox>("ComboPage")->count(), 0);
    EXPECT_TRUE(rig.sent().isEmpty());
}

TEST_F(ScreenLoader, ModuleChoiceSwitchesDisplayAndListsPages) {
    const QStringList threePages = {"PAGE 1", "PAGE 2", "PAGE 3"};
    // Page lists can depend on the channel mode: GEQ has no pages with code "01" but LEFT and
    // RIGHT with "00".
    const struct {
        const char* module;
        const char* channelMode;
        int data;
        QStringList pages;
    } cases[] = {
        {"GEQ", "01", 0, {}},
        {"GEQ", "00", 0, {"LEFT", "RIGHT"}},
        {"PEQ", "01", 1, {"PAGE 1 LEFT", "PAGE 1 RIGHT", "PAGE 2 LEFT", "PAGE 2 RIGHT"}},
        {"DEQ", "01", 2, threePages},
        {"WIDTH", "01", 3, {"PAGE 1", "PAGE 2"}},
        {"I/O", "00", 5, {"PAGE 1", "PAGE 2", "PAGE 3", "PAGE 4"}},
        {"BYPASS", "01", 7, {}},
        {"RTA", "01", 9, threePages},
        {"-", "01", 10, {}},
        {"MEMORY", "01", 11, {"PAGE 1", "PAGE 2"}},
        {"METER", "00", 12, threePages},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        rig.setChannelModeCode(QString::fromLatin1(c.channelMode));
        rig.clearSent();
        choose("ComboScreen", QString::fromLatin1(c.module));
        // The selector is the channel-mode code read as a number ("00" gives 0, "01" gives 1); the
        // switch is one write {127, selector, 0, data}, where data is the module's row in the
        // list.
        const int selector = rig.link.ChannelModeCode.toInt();
        EXPECT_EQ(rig.writes(), std::vector<Write>({{127, selector, 0, c.data}}));
        const QComboBox* pages = child<QComboBox>("ComboPage");
        EXPECT_EQ(itemsOf(pages), c.pages);
        EXPECT_EQ(pages->currentIndex(), -1);
        if (c.data != 10) {  // 10 names no module: the device keeps its display
            EXPECT_EQ(rig.device().screenModule(), c.data);
        }
    }
}

TEST_F(ScreenLoader, ModuleSwitchGoesOutEvenWithSwitchingOff) {
    rig.settings.SaveSetting("IO", "DEQSwitching", "1");
    choose("ComboScreen", "-");
    choose("ComboScreen", "PEQ");
    EXPECT_EQ(rig.writes(), std::vector<Write>({{127, 1, 0, 10}, {127, 1, 0, 1}}));
}

TEST_F(ScreenLoader, PageChoiceSendsItsMessages) {
    // PEQ sends two writes, page then side: PAGE 2 RIGHT with code "01" gives {1,1,0,2} then
    // {1,1,1,1}, and PAGE 1 LEFT with "00" gives {1,0,0,1} then {1,0,1,0}; GEQ sends only the
    // side, RIGHT 1 and LEFT 0.
    const struct {
        const char* module;
        const char* page;
        const char* channelMode;
        std::vector<Write> writes;
    } cases[] = {
        {"PEQ", "PAGE 2 RIGHT", "01", {{1, 1, 0, 2}, {1, 1, 1, 1}}},
        {"PEQ", "PAGE 1 LEFT", "00", {{1, 0, 0, 1}, {1, 0, 1, 0}}},
        {"I/O", "PAGE 4", "01", {{5, 1, 0, 4}}},
        {"GEQ", "RIGHT", "00", {{0, 0, 0, 1}}},
        {"GEQ", "LEFT", "00", {{0, 0, 0, 0}}},
        {"DYN", "PAGE 1", "01", {{4, 1, 0, 1}}},
        {"MEMORY", "PAGE 2", "01", {{11, 1, 0, 2}}},
        {"METER", "PAGE 3", "00", {{12, 0, 0, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.page);
        rig.setChannelModeCode(QString::fromLatin1(c.channelMode));
        choose("ComboScreen", QString::fromLatin1(c.module));
        // Cleared after the module choice, so only the page's own writes are compared.
        rig.clearSent();
        choose("ComboPage", QString::fromLatin1(c.page));
        // No display switch with a page: the module choice made it.
        EXPECT_EQ(rig.writes(), c.writes);
    }
}

TEST_F(ScreenLoader, ReadPaintsTheDeviceScreenAndDoublesIt) {
    readModule("PEQ");
    EXPECT_TRUE(rig.dialogs.messages.empty());
    const QImage& screen = window->screenImage();
    ASSERT_EQ(screen.size(), QSize(322, 80));
    const ScreenDump expected = deviceScreen(rig);
    const QColor back = child<QLabel>("Picture2")->palette().color(QPalette::Window);
    int lit = 0;
    // The dump is addressed row first while pixelColor takes x first; each lit dump pixel must be
    // orange, and each unlit one must match Picture2's background.
    for (int r = 0; r < 80; ++r)
        for (int c = 0; c < 322; ++c) {
            const bool on = expected.pixel(r, c);
            lit += on;
            ASSERT_EQ(screen.pixelColor(c, r), on ? kScreenOrange : back) << c << "," << r;
        }
    EXPECT_GT(lit, 100);  // the device's picture really shows something

    const QLabel* picture1 = child<QLabel>("Picture1");
    const QLabel* picture2 = child<QLabel>("Picture2");
    EXPECT_EQ(picture1->pixmap().size(), QSize(322, 80));
    // Each view pixel must equal the screen pixel at half its coordinates, so every screen pixel
    // becomes a 2×2 block; for example, view (5,3) comes from screen (2,1).
    EXPECT_EQ(picture2->size(), 2 * picture1->size());
    const QImage view = picture2->pixmap().toImage();
    ASSERT_EQ(view.size(), QSize(644, 160));
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            ASSERT_EQ(view.pixelColor(x, y), screen.pixelColor(x / 2, y / 2)) << x << "," << y;
    // The whole view lies inside the window.
    EXPECT_TRUE(window->rect().contains(picture2->geometry()));
}

TEST_F(ScreenLoader, CutReplyGivesMessageAndUnlitPicture) {
    // A good read first leaves lit pixels, so a picture left unlit after the faulted read proves
    // that the window cleared it and did not just keep an empty one.
    readModule("DEQ");
    ASSERT_GT(litPixels(window->screenImage()), 0);
    rig.device().faultNextReply(emulator::Device::Fault::Cut, 1);  // 3687 bytes
    click("ButtonGet");
    // Exactly one message, critical, and both the screen image and the doubled view end with no
    // orange pixel.
    EXPECT_EQ(rig.dialogs.texts(), QStringList{kReadError});
    EXPECT_EQ(rig.dialogs.messages.at(0).icon, MsgIcon::Critical);
    EXPECT_EQ(litPixels(window->screenImage()), 0);
    EXPECT_EQ(litPixels(child<QLabel>("Picture2")->pixmap().toImage()), 0);
}

TEST_F(ScreenLoader, ReadStopsARunningStreamFirst) {
    // The VU meter's off button, as that window wires it.
    test::OffButton vuOff;
    // Wired the way the VU window wires its off button: a click sends the level-stream switch for
    // 12 with false.
    QObject::connect(&vuOff, &QPushButton::clicked, [&] { rig.link.streamSwitch(12, false); });
    // The read finds the running stream's off button through this handle and clicks it before
    // asking for the screen.
    rig.link.VuOffButtonHandle = &vuOff;
    rig.link.streamSwitch(12, true);
    rig.clock.advance(500);
    ASSERT_TRUE(rig.device().levelStreamOn());

    rig.clearSent();
    click("ButtonGet");
    EXPECT_FALSE(rig.device().levelStreamOn());
    EXPECT_TRUE(rig.dialogs.messages.empty());
    const QStringList& sent = rig.sent();
    const auto& times = rig.host.sentTimes();
    const qsizetype request = sent.indexOf(kScreenRequest);
    // Exactly two messages go out, the stream-off first and the screen request second, with at
    // least 200 on the rig clock between them.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(request, 1);
    EXPECT_GE(times[request] - times[0], 200);  // the pause between stop and request
    EXPECT_GT(litPixels(window->screenImage()), 0);

    rig.clock.advance(1000);
    // After the read, the stream stays off even as time passes.
    EXPECT_FALSE(rig.device().levelStreamOn());  // not restarted
}

// Each case sets one byte in a 3688-byte dump framed by F0 and F7. The cases fit 46 bytes per row
// from position 7, each byte holding 7 pixels with 0x40 leftmost. So 0x01 at 52 ends row 0 at x
// 321, row 79 starts at 7+46*79, and 0x20 at 8 is the second byte's second pixel, x 8.
TEST(ScreenPainting, CornerPixels) {
    const QColor back(0, 0, 0);
    const struct {
        int position;
        std::uint8_t byte;
        int x, y;
    } cases[] = {
        {7, 0x40, 0, 0},
        {52, 0x01, 321, 0},
        {7 + 46 * 79, 0x40, 0, 79},
        {3686, 0x01, 321, 79},
        {8, 0x20, 8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        Bytes bytes(3688, 0);
        bytes.front() = 0xF0;
        bytes.back() = 0xF7;
        bytes[c.position] = c.byte;
        QImage image(322, 80, QImage::Format_RGB32);
        // White is a colour the painter never uses, so a pixel the painter skips would show up as
        // neither orange nor back.
        image.fill(Qt::white);
        DEQPaintScreen(DEQScreenMakeBin(bytes), image, back);
        EXPECT_EQ(image.pixelColor(c.x, c.y), kScreenOrange);
        EXPECT_EQ(litPixels(image), 1);
        // The pixel next to the lit one, in the same row, must be painted with the background
        // colour given to the painter.
        EXPECT_EQ(image.pixelColor(c.x == 0 ? 1 : 0, c.y), back);
    }
}

TEST_F(ScreenLoader, SaveWritesTheOneToOneBitmap) {
    readModule("DYN");
    const QString file = rig.path("shot.bmp");
    // The queued path stands in for the user's choice in the save dialog.
    rig.dialogs.files.push_back(file);
    click("ButtonSave");

    ASSERT_EQ(rig.dialogs.fileRequests.size(), 1u);
    const FileRequest& request = rig.dialogs.fileRequests.front();
    EXPECT_EQ(request.filter, QStringLiteral("Windows BMP (*.bmp)|*.bmp"));
    EXPECT_EQ(request.proposedName, QStringLiteral("ScreenShot.bmp"));
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(rig.dialogs.texts(), QStringList{file});  // the chosen path, shown once

    QImageReader reader(file);
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    const QImage saved = reader.read();
    // The file holds the one-to-one image, 322 by 80 and pixel for pixel the screen image, not the
    // doubled view.
    ASSERT_EQ(saved.size(), QSize(322, 80));
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), window->screenImage());
    EXPECT_GT(litPixels(saved), 0);
}

TEST_F(ScreenLoader, SaveOntoAnExistingFile) {
    const struct {
        const char* name;
        bool cancel;
        MsgResult answer;
        bool asked;
        bool writeFails;
    } cases[] = {
        {"cancelled", true, MsgResult::Yes, false, false},
        {"refused", false, MsgResult::No, true, false},
        {"agreed", false, MsgResult::Yes, true, false},
        {"agreed, write fails", false, MsgResult::Yes, true, true},
    };
    readModule("UTIL");
    const QByteArray old = "an older file";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = rig.path(QStringLiteral("%1.bmp").arg(c.name));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        rig.dialogs.messages.clear();
        // The first answer closes the message showing the chosen path; the second answers the
        // overwrite question when it is asked.
        rig.dialogs.answers = {MsgResult::Ok, c.answer};
        // An empty entry makes the save dialog return no file, as when the user cancels it.
        rig.dialogs.files.push_back(c.cancel ? std::nullopt : std::optional<QString>(file));
        {
            std::optional<test::FileSizeLimit> full;
            // A size limit just above the old file, held only while the button is clicked, makes
            // writing the bitmap fail.
            if (c.writeFails)
                full.emplace(old.size() + 100);
            click("ButtonSave");
        }
        test::expectSaveDialogAsksNothing(rig.dialogs.fileRequests.back());

        QStringList shown;
        if (!c.cancel)
            shown << file;
        if (c.asked)
            shown << "File already exists. Overwrite ?";
        const QStringList texts = rig.dialogs.texts();
        EXPECT_EQ(texts.mid(0, shown.size()), shown);
        // A failed write adds exactly one message beyond the path and the question.
        EXPECT_EQ(texts.size(), shown.size() + (c.writeFails ? 1 : 0));
        if (c.asked) {
            const MessageRequest& question = rig.dialogs.messages.at(1);
            EXPECT_EQ(question.title, QStringLiteral("Write Screenshot to Disk"));
            EXPECT_EQ(question.buttons, MsgButtons::YesNo);
        }
        if (c.writeFails) {
            EXPECT_EQ(rig.dialogs.messages.back().icon, MsgIcon::Critical);
            EXPECT_TRUE(rig.dialogs.messages.back().text.contains(file));
        }
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        // The old content is replaced only when the user agreed and the write succeeded;
        // cancelling, refusing or a failed write must leave it byte for byte.
        if (c.answer == MsgResult::Yes && !c.cancel && !c.writeFails)
            EXPECT_EQ(QImage::fromData(content, "BMP").size(), QSize(322, 80));
        else
            EXPECT_EQ(content, old);
        // Nothing half-written is left beside it.
        EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::Files).filter(c.name).size(), 1);
    }
}

TEST_F(ScreenLoader, ClipboardGetsTheOneToOnePicture) {
    readModule("RTA");
    click("ButtonClip");
    // The clipboard gets the unscaled image, not the doubled view.
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(322, 80));
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), window->screenImage());
}

TEST_F(ScreenLoader, AlwaysOnTopFollowsTheSavedSetting) {
    // First opening (SetUp): ticked, applied and saved.
    EXPECT_TRUE(child<QCheckBox>("CheckOT")->isChecked());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(rig.settings.GetSetting("Screen", "OnTop", ""), QStringLiteral("1"));

    child<QCheckBox>("CheckOT")->click();
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(rig.settings.GetSetting("Screen", "OnTop", ""), QStringLiteral("0"));

    // The new window reads back the "0" the click saved, and ticking again applies the hint and
    // saves "1".
    open();
    EXPECT_FALSE(child<QCheckBox>("CheckOT")->isChecked());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    child<QCheckBox>("CheckOT")->click();
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(rig.settings.GetSetting("Screen", "OnTop", ""), QStringLiteral("1"));
}

}  // namespace
