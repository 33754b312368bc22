// The graphic equaliser window on the emulated device.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <optional>

#include "editors/eq/geqwindow.h"
#include "localescope.h"
#include "toolargefile.h"
#include "platform/ui.h"
#include "support/editorfixture.h"
#include "support/mouse.h"
#include "support/notafile.h"
#include "support/offbutton.h"
#include "support/rig.h"
#include "support/testfiles.h"

using namespace veltrana;
using veltrana::test::Rig;
using veltrana::test::readFile;
using veltrana::test::writeFile;
using W = Rig::Write;

namespace {

// Drives the graphic equaliser window against an emulated device and checks what it shows, what it
// sends and in what order, and how its buttons and .geq files behave. The fixture finds each
// slider, gain bar and label by object name, and it reads the same 64 codes from the window
// (shown) and from the device dump (onDevice) in file order, so one comparison covers both. Cases
// inside a test share one device because startAfresh is off, and most loops reopen the window with
// open and delete it after each case. rig records sent messages, writes as W values and dialogs,
// and it takes queued answers and chosen files.
enum Side { L = 0, R = 1 };

// Dump positions of the graphic equaliser.
constexpr int bandByte(Side side, int band) {
    // The left and right bytes of each band sit side by side from byte 13. Band 5 is at 23 (L) and
    // 24 (R) and band 30 at 73 and 74, so the two gains follow at 75 and 76.
    return 13 + 2 * band + side;
}
constexpr int gainByte(Side side) {
    return 75 + side;
}

class GeqWindowTest : public test::EditorWindowTest<Form_GEQR> {
  protected:
    // The cases of a test run on from one another on the same device.
    GeqWindowTest() { startAfresh = false; }

    // The names run "SliderLeftChannel_5", "SliderRightChannel_5" and so on, one per band and
    // side.
    VbScrollBar* slider(Side side, int band) const {
        return child<VbScrollBar>(QStringLiteral("%1_%2")
                                      .arg(side == L ? "SliderLeftChannel" : "SliderRightChannel")
                                      .arg(band));
    }
    VbScrollBar* gainBar(Side side) const {
        // The gain bars are numbered by side, FlatScrollBar1_0 for left and FlatScrollBar1_1 for
        // right.
        return child<VbScrollBar>(QStringLiteral("FlatScrollBar1_%1").arg(side));
    }
    QLabel* valueLabel(Side side, int band) const {
        return child(
            QStringLiteral("%1_%2").arg(side == L ? "GEQSettingsL" : "GEQSettingsR").arg(band));
    }
    QLabel* gainLabel(Side side) const {
        return child(QStringLiteral("GAINSettings_%1").arg(side));
    }
    // The 64 codes the window shows, in file order.
    GeqCodes shown() const {
        GeqCodes codes{};
        for (int band = 0; band < kGeqBands; ++band) {
            codes[geqLeftBand(band)] = slider(L, band)->value();
            codes[geqRightBand(band)] = slider(R, band)->value();
        }
        for (Side k : {L, R}) codes[geqGain(k)] = gainBar(k)->value();
        return codes;
    }
    // The 64 codes the device holds, in file order.
    GeqCodes onDevice() {
        // current() is the device's present memory, which the window's writes update, as the
        // reload test shows for byte 23.
        const emulator::Bytes& dump = rig.device().current();
        GeqCodes codes{};
        for (int band = 0; band < kGeqBands; ++band) {
            codes[geqLeftBand(band)] = dump[bandByte(L, band)];
            codes[geqRightBand(band)] = dump[bandByte(R, band)];
        }
        for (Side k : {L, R}) codes[geqGain(k)] = dump[gainByte(k)];
        return codes;
    }
};

// Every band and gain at 30 but a few.
void flatExcept(emulator::Bytes& dump, std::initializer_list<std::pair<int, int>> bytes) {
    // Every band and gain is set to 30 first, so a pair in bytes overrides the flat value. Its
    // first number is a dump index from bandByte or gainByte.
    for (int band = 0; band < kGeqBands; ++band)
        dump[bandByte(L, band)] = dump[bandByte(R, band)] = 30;
    dump[gainByte(L)] = dump[gainByte(R)] = 30;
    // Values are narrowed to uint8_t, the type of a dump byte.
    for (auto [index, value] : bytes) dump[index] = std::uint8_t(value);
}

// ---- opening and filling ------------------------------------------------------------------

TEST_F(GeqWindowTest, OpeningStopsStreamsReadsSwitchesTheScreenThenFillsWithoutSending) {
    // The window is built by hand here, rather than through open, so the VU off button and a
    // slider watcher can be attached before load runs.
    prepare(false);
    test::OffButton vuOff;
    int sentAtStop = -1;
    // The click samples how many messages had gone out at the moment the stream was stopped.
    QObject::connect(&vuOff, &QPushButton::clicked, [&] { sentAtStop = int(rig.sent().size()); });
    rig.link.VuOffButtonHandle = &vuOff;

    window = new Form_GEQR(rig.link);
    // The watcher starts at 99 and keeps the smallest write count seen at any value change of left
    // band 0. A result of 1 means exactly the screen switch had gone out before the fill moved a
    // slider.
    size_t writesAtFill = 99;
    QObject::connect(slider(L, 0), &QScrollBar::valueChanged,
                     [&] { writesAtFill = std::min(writesAtFill, rig.writes().size()); });
    window->show();
    window->load();

    EXPECT_EQ(sentAtStop, 0) << "the stream stops before the dump request";
    ASSERT_FALSE(rig.sent().isEmpty());
    EXPECT_TRUE(rig.sent().first().startsWith(QLatin1String("F0 00 20 32 7F 12 60 00")))
        << rig.sent().first().toStdString();
    // The screen switch is the only write, and it went out before the first slider moved.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{127, 1, 0, 0}}));
    EXPECT_EQ(writesAtFill, 1u);
    // Sending is enabled after the fill, but the fill itself wrote nothing beyond the screen
    // switch.
    EXPECT_TRUE(rig.link.GeqSendEnabled);
    EXPECT_EQ(rig.device().screenModule(), 0);
    EXPECT_FALSE(rig.view.mainButtonsEnabled);
    EXPECT_TRUE(rig.view.holders.contains(window.data()));

    // The start state: bands +2, +1, 0, -1, -2 dB over and over, both gains +1 dB.
    EXPECT_EQ(shown(), onDevice());
    EXPECT_EQ(valueLabel(L, 0)->text(), "+2");
    EXPECT_EQ(valueLabel(R, 4)->toolTip(), "-2 db");
    EXPECT_EQ(gainLabel(R)->text(), "+1");
    EXPECT_EQ(gainLabel(R)->toolTip(), "0 db");
    EXPECT_EQ(child("ChannelMode")->text(), "Stereo Link");
    EXPECT_FALSE(child("Label3")->isVisible());

    window->close();
    // Closing hands the main buttons back exactly once.
    EXPECT_TRUE(rig.view.mainButtonsEnabled);
    EXPECT_EQ(rig.view.enables, 1);
}

TEST_F(GeqWindowTest, FillShowsEachChannelsBandsAndInStereoLinkTheRightGainOnBothBars) {
    // In stereo link, the left gain bar shows the right gain, 40, so its label reads (30 - 40) / 2
    // = -5. In dual mono it shows its own 20, which reads +5.
    for (bool dual : {false, true}) {
        SCOPED_TRACE(dual ? "dual mono" : "stereo link");
        open(dual, [](emulator::Bytes& dump) {
            for (int band = 0; band < kGeqBands; ++band) {
                dump[bandByte(L, band)] = std::uint8_t(band);
                dump[bandByte(R, band)] = std::uint8_t(60 - band);
            }
            dump[gainByte(L)] = 20;
            dump[gainByte(R)] = 40;
        });
        for (int band = 0; band < kGeqBands; ++band) {
            EXPECT_EQ(slider(L, band)->value(), band);
            EXPECT_EQ(slider(R, band)->value(), 60 - band);
            EXPECT_EQ(valueLabel(R, band)->text(), buildGEQstr(60 - band));
        }
        EXPECT_EQ(gainBar(L)->value(), dual ? 20 : 40);
        EXPECT_EQ(gainBar(R)->value(), 40);
        EXPECT_EQ(gainLabel(L)->text(), dual ? "+5" : "-5");
        EXPECT_EQ(gainLabel(R)->text(), "-5");
        // Filling the window from the dump sends no writes in either mode.
        EXPECT_TRUE(rig.writes().empty());
        EXPECT_EQ(child("ChannelMode")->text(), dual ? "Dual Mono" : "Stereo Link");
        // Label3 is shown only in dual mono; it is red while the link is off, and clicking it
        // turns the link on.
        EXPECT_EQ(child("Label3")->isVisible(), dual);
        if (dual) {
            EXPECT_EQ(child("Label3")->palette().color(QPalette::Window), kRed);
        }
        delete window;
    }
}

// ---- what each kind of move sends ---------------------------------------------------------

TEST_F(GeqWindowTest, MessageOrderOfClicksAndDrags) {
    // Set calls setValue, Arrow takes one single step, and Drag moves the bar and then releases
    // it, so the writes can be checked both mid-drag and after the drop.
    enum class Move { Set, Arrow, Drag };
    struct Case {
        const char* name;
        bool dual, link;
        Move move;
        Side side;
        // A band of -1 selects the gain bars instead of band sliders.
        int band;                   // -1: the gain bar of `side`
        std::vector<W> duringDrag;  // writes after the first step (Drag only)
        std::vector<W> all;
        bool otherFollows;
    };
    // Band 5 and both gains start at code 26 / 28; every move goes one step up to 27 / 29.
    // clang-format off
    const Case cases[] = {
        {"stereo, left band set",        false, false, Move::Set,   L, 5,  {},               {{0, 1, 39, 27}, {0, 1, 8, 27}},  true},
        {"stereo, left band arrow",      false, false, Move::Arrow, L, 5,  {},               {{0, 1, 39, 27}, {0, 1, 8, 27}},  true},
        {"stereo, left band drag",       false, false, Move::Drag,  L, 5,  {{0, 1, 39, 27}}, {{0, 1, 39, 27}, {0, 1, 8, 27}},  true},
        {"stereo, right band arrow",     false, false, Move::Arrow, R, 5,  {},               {{0, 1, 39, 27}},                 false},
        {"stereo, right band drag",      false, false, Move::Drag,  R, 5,  {{0, 1, 8, 27}},  {{0, 1, 8, 27}, {0, 1, 39, 27}},  true},
        {"dual, left band set",          true,  false, Move::Set,   L, 5,  {},               {{0, 0, 8, 27}},                  false},
        {"dual, left band drag",         true,  false, Move::Drag,  L, 5,  {},               {{0, 0, 8, 27}},                  false},
        {"dual, right band drag",        true,  false, Move::Drag,  R, 5,  {},               {{0, 0, 39, 27}},                 false},
        {"dual linked, left band arrow", true,  true,  Move::Arrow, L, 5,  {},               {{0, 0, 8, 27}},                  false},
        {"dual linked, right band arrow",true,  true,  Move::Arrow, R, 5,  {},               {{0, 0, 39, 27}},                 false},
        {"dual linked, left band drag",  true,  true,  Move::Drag,  L, 5,  {{0, 0, 39, 27}}, {{0, 0, 39, 27}, {0, 0, 8, 27}},  true},
        {"dual linked, right band drag", true,  true,  Move::Drag,  R, 5,  {{0, 0, 8, 27}},  {{0, 0, 8, 27}, {0, 0, 39, 27}},  true},
        {"stereo, left gain arrow",      false, false, Move::Arrow, L, -1, {},               {{0, 1, 66, 29}, {0, 1, 65, 29}}, true},
        {"stereo, right gain arrow",     false, false, Move::Arrow, R, -1, {},               {{0, 1, 65, 29}, {0, 1, 66, 29}}, true},
        {"stereo, left gain drag",       false, false, Move::Drag,  L, -1, {{0, 1, 66, 29}}, {{0, 1, 66, 29}, {0, 1, 65, 29}}, true},
        {"dual, left gain arrow",        true,  false, Move::Arrow, L, -1, {},               {{0, 0, 65, 29}},                 false},
        {"dual linked, left gain drag",  true,  true,  Move::Drag,  L, -1, {},               {{0, 0, 65, 29}},                 false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // In the expected writes, the third number is 3 + band for left bands and 34 + band for
        // right bands, so band 5 gives 8 and 39; 65 and 66 are the left and right gains. The
        // second number is 1 in stereo link and 0 in dual mono.
        SCOPED_TRACE(c.name);
        // flatExcept puts band 5 back to 26 and both gains back to 28 in each case, since the
        // previous case moved them.
        open(c.dual, [](emulator::Bytes& dump) {  // the device keeps the last case's edits
            flatExcept(
                dump,
                {{bandByte(L, 5), 26}, {bandByte(R, 5), 26}, {gainByte(L), 28}, {gainByte(R), 28}});
        });
        // Only the linked dual cases click Label3, and the assert checks that the window took the
        // click.
        if (c.link) test::clickCentre(child("Label3"));
        ASSERT_EQ(window->linkChannels(), c.link);
        const Side other = c.side == L ? R : L;
        VbScrollBar* bar = c.band >= 0 ? slider(c.side, c.band) : gainBar(c.side);
        VbScrollBar* otherBar = c.band >= 0 ? slider(other, c.band) : gainBar(other);
        const int start = bar->value();
        const int otherStart = otherBar->value();
        // Every move is one code up from the start value, so target is 27 for band 5 and 29 for a
        // gain.
        const int target = start + 1;
        switch (c.move) {
            case Move::Set:
                bar->setValue(target);
                break;
            case Move::Arrow:
                bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                break;
            case Move::Drag:
                bar->dragTo(target);
                // Per the table, unlinked dual drags and the linked gain drag send nothing until
                // release. The other drags send one message mid-drag and the rest after
                // finishDrag.
                EXPECT_EQ(rig.writes(), c.duringDrag);
                bar->finishDrag();
                break;
        }
        EXPECT_EQ(rig.writes(), c.all);
        EXPECT_EQ(bar->value(), target);
        // The other side's bar follows only where the case says so; elsewhere it stays at its
        // start value.
        EXPECT_EQ(otherBar->value(), c.otherFollows ? target : otherStart);
        delete window;
    }
}

TEST_F(GeqWindowTest, LeftBandMoveShowsItsGainText) {
    open(true);
    // Dual mono: code 27 reads +1.5, and the single write is parameter 8 (left band 5) in mode 0.
    slider(L, 5)->setValue(27);
    EXPECT_EQ(valueLabel(L, 5)->text(), "+1.5");
    EXPECT_EQ(valueLabel(L, 5)->toolTip(), "+1.5 db");
    EXPECT_EQ(child("Label5")->text(), "L: +1.5 dB");
    EXPECT_EQ(rig.writes(), (std::vector<W>{{0, 0, 8, 27}}));
}

TEST_F(GeqWindowTest, LabelsAndTooltipsFollowTheCodeAndTheLocale) {
    open(true);
    struct Case {
        int code;
        const char* point;
        const char* comma;
    };
    const Case cases[] = {{0, "+15", "+15"},
                          {29, "+0.5", "+0,5"},
                          {30, "0", "0"},
                          {31, "-0.5", "-0,5"},
                          {60, "-15", "-15"}};
    for (bool german : {false, true}) {
        // An optional scope holds the German locale for the whole inner loop in the second pass
        // and releases it at the end of that pass.
        std::optional<LocaleScope> scope;
        if (german) scope.emplace(QLocale(QLocale::German));
        for (const Case& c : cases) {
            const QString text = QLatin1String(german ? c.comma : c.point);
            SCOPED_TRACE(text.toStdString());
            slider(L, 5)->setValue(c.code);
            slider(R, 7)->setValue(c.code);
            // The right gain bar drives both its own label and the R last-value text in Label6.
            gainBar(R)->setValue(c.code);
            EXPECT_EQ(valueLabel(L, 5)->text(), text);
            EXPECT_EQ(valueLabel(L, 5)->toolTip(), text + " db");
            EXPECT_EQ(valueLabel(R, 7)->text(), text);
            EXPECT_EQ(valueLabel(R, 7)->toolTip(), text + " db");
            EXPECT_EQ(child("Label5")->text(), "L: " + text + " dB");
            EXPECT_EQ(gainLabel(R)->text(), text);
            EXPECT_EQ(gainLabel(R)->toolTip(), "0 db");  // gain tooltips never change
            EXPECT_EQ(child("Label6")->text(), "R: " + text + " dB");
        }
    }
    // The slider's top end is +15 dB.
    EXPECT_EQ(slider(L, 0)->minimum(), 0);
    EXPECT_EQ(slider(L, 0)->maximum(), 60);

    // The frequency captions are checked on the right-side labels, named GEQFrequencyR_ plus the
    // band number.
    EXPECT_EQ(child("GEQFrequencyR_0")->text(), "20");
    EXPECT_EQ(child("GEQFrequencyR_0")->toolTip(), "20");
    EXPECT_EQ(child("GEQFrequencyR_18")->text(), "1.25K");
    EXPECT_EQ(child("GEQFrequencyR_18")->toolTip(), "1.25K hz");
    EXPECT_EQ(child("GEQFrequencyR_20")->text(), "2K");
}

// ---- the buttons --------------------------------------------------------------------------

TEST_F(GeqWindowTest, ClearSendsOnlyForControlsWhoseCodeChanges) {
    struct Case {
        const char* name;
        bool dual;
        std::initializer_list<std::pair<int, int>> bytes;
        std::vector<W> writes;
    };
    const Case cases[] = {
        {"dual mono",
         true,
         {{bandByte(L, 3), 10}, {bandByte(R, 7), 50}, {gainByte(R), 20}},
         {{0, 0, 6, 30}, {0, 0, 41, 30}, {0, 0, 66, 30}}},
        // Right first, then left; the left one's mirror moves nothing more.
        {"stereo link",
         false,
         {{bandByte(L, 3), 10}, {bandByte(R, 3), 12}},
         {{0, 1, 37, 30}, {0, 1, 6, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda captures by reference because it reads c.bytes.
        open(c.dual, [&](emulator::Bytes& dump) { flatExcept(dump, c.bytes); });
        const GeqCodes before = shown();

        // One Cancel is queued for the first press; the second press finds no queued answer and is
        // taken as OK.
        rig.dialogs.answers.push_back(MsgResult::Cancel);
        press("Command2");
        EXPECT_TRUE(rig.sent().isEmpty());
        EXPECT_EQ(shown(), before);

        press("Command2");  // OK
        // Message 0 is the cancelled question and message 1 is the accepted one.
        ASSERT_EQ(rig.dialogs.messages.size(), 2u);
        EXPECT_EQ(rig.dialogs.messages[1].text, "Do you rearly want to set all EQ's to zero?");
        EXPECT_EQ(rig.dialogs.messages[1].title, "Reset all Equalizers?");
        EXPECT_EQ(rig.dialogs.messages[1].buttons, MsgButtons::OkCancel);
        // In dual mono, left band 3 sends parameter 6, right band 7 sends 41, and the right gain
        // sends 66. Controls already at 30 send nothing.
        EXPECT_EQ(rig.writes(), c.writes);
        GeqCodes flat;
        flat.fill(30);
        EXPECT_EQ(shown(), flat);
        EXPECT_EQ(onDevice(), flat);
        rig.dialogs.messages.clear();
        delete window;
    }
}

TEST_F(GeqWindowTest, ReloadShowsTheDevicesValuesAndTurnsTheLinkOff) {
    open(true);
    QLabel* plus = child("Label3");
    test::clickCentre(plus);
    EXPECT_TRUE(window->linkChannels());
    EXPECT_EQ(plus->palette().color(QPalette::Window), kGreen);

    slider(L, 5)->setValue(27);  // an edit: it reaches the device
    EXPECT_EQ(rig.device().current()[bandByte(L, 5)], 27);
    // With sending off, the move to 40 changes only the window, so the device still holds 27 and
    // the reload has something to restore.
    rig.link.GeqSendEnabled = false;  // the window and the device drift apart
    slider(L, 5)->setValue(40);
    rig.link.GeqSendEnabled = true;
    rig.clearSent();

    // Command1 reads the device again and refills the window from it.
    press("Command1");
    EXPECT_EQ(slider(L, 5)->value(), 27);
    EXPECT_EQ(valueLabel(L, 5)->text(), "+1.5");
    EXPECT_EQ(shown(), onDevice());
    EXPECT_TRUE(rig.writes().empty()) << "no screen switch, nothing written back";
    EXPECT_FALSE(window->linkChannels());
    EXPECT_EQ(plus->palette().color(QPalette::Window), kRed);
    EXPECT_TRUE(plus->isVisible());
    EXPECT_TRUE(rig.link.GeqSendEnabled);
}

// ---- settings files -----------------------------------------------------------------------

TEST_F(GeqWindowTest, SavedFileLoadsBackAndSavesAgainByteForByte) {
    // The same pattern as the settings tests. Only slot 13 holds 30 (13 * 7 = 91, and 91 - 61 =
    // 30), so after Clear, 63 codes differ and 63 writes follow the load.
    GeqCodes pattern{};
    for (int k = 0; k < kGeqFileCodes; ++k) pattern[k] = (k * 7) % 61;
    open(true, [&](emulator::Bytes& dump) {
        for (int band = 0; band < kGeqBands; ++band) {
            dump[bandByte(L, band)] = std::uint8_t(pattern[geqLeftBand(band)]);
            dump[bandByte(R, band)] = std::uint8_t(pattern[geqRightBand(band)]);
        }
        for (Side k : {L, R}) dump[gainByte(k)] = std::uint8_t(pattern[geqGain(k)]);
    });
    ASSERT_EQ(shown(), pattern);

    const QString first = rig.path("first.geq");
    rig.dialogs.files.push_back(first);
    // StoreLocal asks for a path through the file dialog and writes geqFileText of the shown codes
    // there.
    press("StoreLocal");
    ASSERT_EQ(rig.dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(rig.dialogs.fileRequests[0].filter, "GEQ Settings (*.geq)|*.geq");
    EXPECT_EQ(rig.dialogs.texts(), QStringList{first});  // the path, nothing else
    EXPECT_EQ(readFile(first), geqFileText(pattern));

    // Clear takes the default answer, so every control goes to 30 before the load.
    press("Command2");  // everything to 0 dB
    rig.clearSent();
    rig.dialogs.messages.clear();
    rig.dialogs.files.push_back(first);
    // LoadLocal asks before it overwrites, then reads the file and says "Ready!" when it is done.
    press("LoadLocal");
    EXPECT_EQ(rig.dialogs.texts(),
              (QStringList{"This overwrites to current GEQ Settings. Continue?", "Ready!"}));
    EXPECT_EQ(rig.dialogs.messages[0].title, "Read local GEQ-Settings");
    EXPECT_EQ(shown(), pattern);
    EXPECT_EQ(onDevice(), pattern);                             // each change went out
    EXPECT_EQ(rig.writes().size(), size_t(kGeqFileCodes - 1));  // all but the one code 30

    const QString second = rig.path("second.geq");
    rig.dialogs.files.push_back(second);
    press("StoreLocal");
    // A second save after the load gives the same bytes as the first.
    EXPECT_EQ(readFile(second), readFile(first));
}

TEST_F(GeqWindowTest, LoadInStereoLinkMovesTheRightBandWithTheLeftFirst) {
    open(false, [](emulator::Bytes& dump) { flatExcept(dump, {}); });
    GeqCodes codes;
    codes.fill(30);
    codes[geqLeftBand(0)] = 10;
    codes[geqRightBand(0)] = 12;
    const QString path = rig.path("stereo.geq");
    writeFile(path, geqFileText(codes));
    rig.dialogs.files.push_back(path);
    press("LoadLocal");
    // Item 1 (left band 0 = 10) goes out as the right mirror, parameter 34, and then the left
    // band, parameter 3. Item 32, right band 0 = 12, then sets the right band with its own write.
    EXPECT_EQ(rig.writes(), (std::vector<W>{{0, 1, 34, 10}, {0, 1, 3, 10}, {0, 1, 34, 12}}));
    EXPECT_EQ(shown(), codes);
}

// Each item counts by the number it begins with, rounded to the nearest whole with halves to
// the even neighbour; the control takes that code and sends it. Case k stands at item k (left
// band k); every other item and every control on the device is at 45.
TEST_F(GeqWindowTest, ItemsCountByTheirLeadingNumberRoundedHalfToEven) {
    const struct {
        QByteArray item;
        int code;
    } cases[] = {
        {"\"12\"", 12},
        {"\"12.5\"", 12},  // a half goes to the even neighbour: down
        {"\"13.5\"", 14},  // and up
        {"\"30.0\"", 30},
        {"\"59.5\"", 60},
        {"\"60.5\"", 60},  // rounds into the range
        {"\"-0.5\"", 0},   // rounded before the range is checked
        {"\"0.4\"", 0},
        {"\"+3\"", 3},
        {"\"012\"", 12},
        {"  \" 7 \"  ", 7},  // blanks outside and inside the quotes
        {"9", 9},            // no quotes
        {"\"12dB\"", 12},  // what follows the number is ignored
        {"\"7 8\"", 7},    // a blank ends the number
        {"\"3e1\"", 30},   // an exponent belongs to the number
        {"\"4.4E1\"", 44},
        {"\"3e\"", 3},     // an e without digits does not
        {"\".5e2\"", 50},
        {"\"5.\"", 5},
    };
    GeqCodes file;
    file.fill(45);
    open(true, [](emulator::Bytes& dump) {
        for (int band = 0; band < kGeqBands; ++band) dump[bandByte(L, band)] = dump[bandByte(R, band)] = 45;
        dump[gainByte(L)] = dump[gainByte(R)] = 45;
    });
    QByteArray text;
    // The 19 cases fill items 1..19, and every other line is a quoted 45, equal to the device, so
    // those lines send nothing.
    for (int k = 0; k < kGeqFileCodes; ++k)
        text += (k < int(std::size(cases)) ? cases[k].item : QByteArray("\"45\"")) + "\r\n";
    const QString path = rig.path("numbers.geq");
    writeFile(path, text);
    rig.dialogs.files.push_back(path);
    LocaleScope german{QLocale(QLocale::German)};  // a point whatever the locale
    press("LoadLocal");

    std::vector<W> sent;
    for (int k = 0; k < int(std::size(cases)); ++k) {
        SCOPED_TRACE(cases[k].item.toStdString());
        EXPECT_EQ(slider(L, k)->value(), cases[k].code);
        EXPECT_EQ(rig.device().current()[bandByte(L, k)], cases[k].code);
        // Left band k is parameter 3 + k in dual mono, mode 0.
        sent.push_back({0, 0, 3 + k, cases[k].code});
    }
    EXPECT_EQ(rig.writes(), sent) << "each band once, in file order, nothing else";
    EXPECT_EQ(rig.dialogs.texts().last(), "Ready!");
}

TEST_F(GeqWindowTest, RefusedFileLeavesDeviceAndWindowAsTheyWere) {
    GeqCodes zeros;
    zeros.fill(0);
    GeqCodes with61 = zeros;
    // Slot 11 is item 12 counted from 1, the position the message names.
    with61[11] = 61;
    const QByteArray lines40 = geqFileText(zeros).left(40 * 5);  // "0" CR LF: 5 bytes a line
    const struct {
        const char* name;
        QByteArray text;
        // In the last case, left(60) is 12 lines of five bytes and mid(65) drops 13 lines, so
        // "60.6" is item 13 of 64.
        const char* reason;
    } cases[] = {
        {"an item of 61", geqFileText(with61), "value 12 (\"61\")"},
        {"a word in 40 lines", lines40 + "hello\r\n", "value 41 (\"hello\")"},
        {"64 lines of words", QByteArray("hello\r\n").repeated(64), "value 1 (\"hello\")"},
        {"64 lines of nan", QByteArray("\"nan\"\r\n").repeated(64), "value 1 (\"nan\")"},
        {"an empty item among codes", "\"\"\r\n" + geqFileText(zeros).mid(5), "value 1 (\"\")"},
        {"60.6 among codes", geqFileText(zeros).left(60) + "\"60.6\"\r\n" + geqFileText(zeros).mid(65),
         "value 13 (\"60.6\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(false);
        const GeqCodes before = shown();
        const emulator::Bytes device = rig.device().current();
        const QString path = rig.path(QStringLiteral("bad.geq"));
        writeFile(path, c.text);
        rig.dialogs.messages.clear();
        rig.dialogs.files.push_back(path);
        press("LoadLocal");
        // The whole file is checked before anything is sent, so a bad item late in the file sends
        // nothing, not even the items before it.
        EXPECT_TRUE(rig.sent().isEmpty());
        EXPECT_EQ(shown(), before);
        EXPECT_EQ(rig.device().current(), device);
        // Message 0 is the load question and message 1 is the refusal.
        ASSERT_EQ(rig.dialogs.messages.size(), 2u);
        const MessageRequest& refusal = rig.dialogs.messages[1];
        EXPECT_EQ(refusal.icon, MsgIcon::Critical);
        EXPECT_EQ(refusal.title, "Read local GEQ-Settings");
        EXPECT_TRUE(refusal.text.contains(path));
        EXPECT_TRUE(refusal.text.contains(QLatin1String(c.reason))) << refusal.text.toStdString();
        delete window;
    }
}

// A file that ends early sets what it holds, in file order, and no more: 40 lines set the 31
// left bands and right bands 0..8; an empty file changes nothing. Neither says "Ready!".
TEST_F(GeqWindowTest, AShortFileSetsWhatItHolds) {
    for (const int lines : {40, 0}) {
        SCOPED_TRACE(lines);
        open(true);  // dual mono: one message a control
        const GeqCodes before = shown();
        GeqCodes zeros;
        zeros.fill(0);
        const QString path = rig.path(QStringLiteral("short.geq"));
        writeFile(path, geqFileText(zeros).left(lines * 5));  // "0" CR LF: 5 bytes a line
        rig.clearSent();
        rig.dialogs.messages.clear();
        rig.dialogs.files.push_back(path);
        press("LoadLocal");
        GeqCodes expected = before;
        std::vector<W> sent;
        for (int k = 0; k < lines; ++k) {
            expected[k] = 0;
            // A write is expected only where the old code was not 0. Item index 35, for example,
            // is right band 4 and parameter 34 + 4 = 38.
            if (before[k] != 0) sent.push_back({0, 0, k < 31 ? 3 + k : 34 + (k - 31), 0});
        }
        EXPECT_EQ(shown(), expected);
        EXPECT_EQ(rig.writes(), sent);
        ASSERT_EQ(rig.dialogs.messages.size(), 1u) << "no \"Ready!\" after the question";
        delete window;
    }
}

// A file far larger than a settings file (a real one padded to 300 MB) is refused before it is
// read: memory stays small and nothing is sent.
TEST_F(GeqWindowTest, FileTooLargeIsRefusedWithoutBeingRead) {
    GeqCodes zeros;
    zeros.fill(0);
    const QString padded = rig.path("padded.geq");
    // The padded file starts with a real settings text and is then padded far past any settings
    // size.
    test::writePaddedFile(padded, geqFileText(zeros));

    open(true);
    const GeqCodes before = shown();
    const emulator::Bytes device = rig.device().current();
    test::expectLoadRefusesAsTooLarge(rig, [&] { press("LoadLocal"); }, padded,
                                      "GEQ settings file", "Read local GEQ-Settings");
    EXPECT_TRUE(rig.sent().isEmpty());
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(rig.device().current(), device);
}

// A pipe, a device or a folder picked in the dialog is refused before it is opened (opening a
// pipe would wait for a writer for good): a message, nothing sent, nothing moved. The window
// then takes the next click and loads a file.
TEST_F(GeqWindowTest, WhatIsNoFileIsRefusedAtOnceAndTheWindowGoesOn) {
    open(true);
    QPushButton* load = child<QPushButton>("LoadLocal");
    const GeqCodes before = shown();
    // Each path that is not a plain file must draw a refusal with this title and ending, and the
    // callback checks after each refusal that nothing was sent or moved.
    test::expectEachRefused(
        rig.dialogs, test::notFilesIn(rig.path("chosen")), [&] { test::clickCentre(load); }, 2,
        "Read local GEQ-Settings", "\nNothing was changed.", [&] {
            EXPECT_TRUE(rig.sent().isEmpty());
            EXPECT_EQ(shown(), before);
        });

    GeqCodes zeros;
    zeros.fill(0);
    const QString path = rig.path("zeros.geq");
    writeFile(path, geqFileText(zeros));
    rig.dialogs.files.push_back(path);
    // The same load button then takes a real file and loads it fully.
    test::clickCentre(load);
    EXPECT_EQ(shown(), zeros);
    EXPECT_EQ(rig.dialogs.texts().last(), "Ready!");
}

// A UTF-8 byte-order mark, which some editors put before a text they save, is no part of the
// first item: the file loads as it does without it.
TEST_F(GeqWindowTest, AFileWithAByteOrderMarkLoadsAsWithout) {
    GeqCodes pattern{};
    // A different pattern from the save test, (k*11 + 25) % 61, so no slot keeps its start value
    // by chance.
    for (int k = 0; k < kGeqFileCodes; ++k) pattern[k] = (k * 11 + 25) % 61;
    open(true);
    const QString path = rig.path("marked.geq");
    // These three bytes are the UTF-8 byte-order mark placed before the first item.
    writeFile(path, "\xEF\xBB\xBF" + geqFileText(pattern));
    rig.dialogs.messages.clear();
    rig.dialogs.files.push_back(path);
    press("LoadLocal");
    EXPECT_EQ(rig.dialogs.texts(),
              (QStringList{"This overwrites to current GEQ Settings. Continue?", "Ready!"}));
    EXPECT_EQ(shown(), pattern);
    EXPECT_EQ(onDevice(), pattern);
}

TEST_F(GeqWindowTest, CancelledLoadAndSaveStaySilent) {
    open(false);
    rig.dialogs.answers.push_back(MsgResult::Cancel);
    press("LoadLocal");
    // Cancelling the question ends the load before any file dialog opens.
    EXPECT_TRUE(rig.dialogs.fileRequests.empty());
    press("LoadLocal");   // OK, then Cancel in the file dialog
    press("StoreLocal");  // Cancel in the file dialog
    EXPECT_EQ(rig.dialogs.fileRequests.size(), 2u);
    EXPECT_EQ(rig.dialogs.messages.size(), 2u);  // the two load questions
    EXPECT_TRUE(rig.sent().isEmpty());
    // Neither cancelled save left a .geq file in the folder.
    EXPECT_TRUE(QDir(rig.dir.path()).entryList({"*.geq"}).isEmpty());
}

TEST_F(GeqWindowTest, OverwriteIsAskedAndNoLeavesTheFileUntouched) {
    open(false);
    const QString path = rig.path("old.geq");
    writeFile(path, "keep me");
    for (MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        rig.dialogs.messages.clear();
        rig.dialogs.files.push_back(path);
        // The first answer is Ok and the second answers the overwrite question; Yes writes the
        // codes the window shows.
        rig.dialogs.answers = {MsgResult::Ok, answer};
        press("StoreLocal");
        test::expectSaveDialogAsksNothing(rig.dialogs.fileRequests.back());
        ASSERT_EQ(rig.dialogs.messages.size(), 2u);
        EXPECT_EQ(rig.dialogs.messages[1].text, "File already exists. Overwrite ?");
        EXPECT_EQ(rig.dialogs.messages[1].title, "Write GEQ-Settings");
        EXPECT_EQ(rig.dialogs.messages[1].buttons, MsgButtons::YesNo);
        EXPECT_EQ(readFile(path),
                  answer == MsgResult::No ? QByteArray("keep me") : geqFileText(shown()));
    }
}

TEST_F(GeqWindowTest, FailedSaveSaysSo) {
    open(false);
    // The folder does not exist, as in the settings test, so the save fails.
    const QString path = rig.path("missing/eq.geq");
    rig.dialogs.files.push_back(path);
    press("StoreLocal");
    ASSERT_EQ(rig.dialogs.messages.size(), 2u);
    const MessageRequest& failure = rig.dialogs.messages[1];
    EXPECT_EQ(failure.icon, MsgIcon::Critical);
    EXPECT_EQ(failure.title, "Write GEQ-Settings");
    EXPECT_TRUE(failure.text.contains(path));
    EXPECT_FALSE(QFile::exists(path));
}

// ---- what users see -----------------------------------------------------------------------

// Every text fits its control with the widest values shown, in both channel modes.
TEST_F(GeqWindowTest, TextsFit) {
    for (bool dual : {false, true}) {
        SCOPED_TRACE(dual ? "dual mono" : "stereo link");
        open(dual, [](emulator::Bytes& dump) { flatExcept(dump, {}); });
        // Code 1 gives (30 - 1) / 2 = +14.5 and code 59 gives -14.5, the longest value texts.
        slider(L, 3)->setValue(1);    // "+14.5": the widest value text
        slider(R, 18)->setValue(59);  // "-14.5"
        gainBar(R)->setValue(1);
        test::expectTextsFit(window);
        delete window;
    }
}

}  // namespace
