// The REW import window on the emulated device.

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include "editors/eq/eqfileread.h"
#include "editors/eq/rewwindow.h"
#include "link/protocol/presetdump.h"
#include "rewsample.h"
#include "support/mouse.h"
#include "support/notafile.h"
#include "support/rig.h"
#include "support/textsfit.h"
#include "support/testfiles.h"

using namespace veltrana;
using veltrana::test::Rig;
using veltrana::test::writeFile;
using W = Rig::Write;

namespace {

// The same channel mode offset as in the write tests: 0 means dual mono, 1 stereo link.
constexpr int kChannelModeByte = 359;

// The bands the sample export becomes, rows 1..10 (mode, frequency, bandwidth, gain).
PeqBand sampleBand(int b) {
    // Entry b matches row b+1 of the sample's translation in the parse tests. Ticked rows end in
    // 1; the unticked rows 4, 5 and 10 end in 0 and hold 15, 0 and 30.
    static const PeqBand bands[] = {
        {15, 100, 40, 1}, {12, 175, 23, 1}, {24, 340, 60, 1}, {15, 0, 30, 0},   {15, 0, 30, 0},
        {0, 600, 60, 1},  {3, 0, 0, 1},     {17, 139, 30, 1}, {11, 420, 60, 1}, {15, 0, 30, 0},
    };
    return bands[b];
}

// Reads the emulated device's memory as a preset. If that fails, the test records a failure and
// goes on with the link's own bytes.
PresetDump deviceDump(Rig& rig) {
    const std::optional<PresetDump> dump = PresetDump::parse(rig.device().current());
    EXPECT_TRUE(dump.has_value());
    return dump.value_or(*PresetDump::parse(rig.link.SettingsBytes.data(), 378));
}

// The block write sends the whole image as one message of kDumpSize hex fields, while a parameter
// write is far shorter, so the field count tells them apart.
bool isDump(const QString& text) {
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() == DeviceLink::kDumpSize;
}

class RewWindowTest : public ::testing::Test {
  protected:
    // window is a QPointer, which turns null if the window has already been destroyed; this delete
    // then does nothing.
    ~RewWindowTest() override { delete window; }

    // Looks the device up in the channel mode asked for and opens the window; what the
    // opening sent stays in the log only when `keepLog` asks for it.
    void open(bool dualMono = false, bool keepLog = false) {
        // Reopening starts from a fresh window, so nothing from an earlier load carries over.
        delete window;
        emulator::Bytes dump = rig.device().current();
        dump[kChannelModeByte] = dualMono ? 0 : 1;
        rig.device().setMemory(0, dump);
        rig.lookup();
        rig.clearSent();
        // Showing and loading the window send the settings request and the screen switch that the
        // opening test checks.
        window = new Form_REW(rig.link);
        window->show();
        window->load();
        if (!keepLog) rig.clearSent();
        // Message requests from opening are dropped too, so later counts start at zero.
        rig.dialogs.messages.clear();
    }

    // A missing child fails the test with its object name and comes back as null.
    template <class T>
    T* child(const char* name) const {
        T* c = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QTreeWidget* list() const { return child<QTreeWidget>("PEQRight"); }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QCheckBox* check(const char* name) const { return child<QCheckBox>(name); }
    QString fileView() const { return child<QPlainTextEdit>("Text4")->toPlainText(); }

    // Loads a file through "Load REW-Data".
    void loadFile(const QByteArray& bytes, const QString& name = QStringLiteral("rew.txt")) {
        const QString path = rig.path(name);
        writeFile(path, bytes);
        rig.dialogs.files.push_back(path);
        button("LoadREWButon")->click();
    }
    void loadSample() {
        rig.dialogs.files.push_back(rewtest::samplePath());
        button("LoadREWButon")->click();
    }
    void setPeqMode(const char* value) {
        rig.settings.SaveSetting(QStringLiteral("IO"), QStringLiteral("PEQMode"),
                                 QLatin1String(value));
    }
    // Keeps only module 1 writes, the parametric bands, so the screen switch to module 127 sent on
    // opening is left out.
    std::vector<W> peqWrites() const {
        std::vector<W> out;
        for (const W& w : rig.writes())
            if (w.module == 1) out.push_back(w);
        return out;
    }

    Rig rig;
    QPointer<Form_REW> window;
};

// ---- opening ------------------------------------------------------------------------------

TEST_F(RewWindowTest, OpeningReadsTheDeviceAndShowsTheChannelMode) {
    struct Case {
        bool dualMono;
        const char* leftCaption;
        bool leftTicked, rightShown;
        const char* mode;
        int selector;
    };
    for (const Case& c : {Case{false, "Stereo", true, false, "Stereo Link", 1},
                          Case{true, "Import to Left Channel", false, true, "Dual Mono", 0}}) {
        SCOPED_TRACE(c.mode);
        // keepLog keeps the opening's own messages, so they can be checked.
        open(c.dualMono, true);
        // The main window's buttons stay disabled while this window is open and come back when it
        // closes.
        EXPECT_FALSE(rig.view.mainButtonsEnabled);
        // The settings request, then the screen switch to the parametric equaliser.
        ASSERT_EQ(rig.sent().size(), 2);
        EXPECT_FALSE(rig.sent()[0].contains(QLatin1String(" 22 ")));
        // The one write is the screen switch: module 127, selector 1 in stereo link and 0 in dual
        // mono.
        EXPECT_EQ(rig.writes(), (std::vector<W>{{127, c.selector, 0, 1}}));
        EXPECT_EQ(check("CheckLeft")->text(), QLatin1String(c.leftCaption));
        // In stereo link one box covers both channels and starts ticked. In dual mono each channel
        // has its own box, and neither starts ticked.
        EXPECT_EQ(check("CheckLeft")->isChecked(), c.leftTicked);
        EXPECT_EQ(check("CheckRight")->isVisible(), c.rightShown);
        EXPECT_FALSE(check("CheckRight")->isChecked());
        EXPECT_EQ(child<QLabel>("ChannelMode")->text(), QLatin1String(c.mode));
        EXPECT_FALSE(button("WriteDEQButton")->isEnabled());
        EXPECT_EQ(list()->topLevelItemCount(), 0);
        EXPECT_TRUE(fileView().isEmpty());
        window->close();
        EXPECT_TRUE(rig.view.mainButtonsEnabled);
    }
}

// ---- loading and translating --------------------------------------------------------------

TEST_F(RewWindowTest, SampleExportIsShownAndTranslated) {
    open();
    loadSample();
    ASSERT_EQ(rig.dialogs.fileRequests.size(), 1u);
    // The dialog gets the filter in its "name|pattern" form, with the first filter chosen.
    EXPECT_EQ(rig.dialogs.fileRequests[0].filter, "REW-Import File (*.txt)|*.txt");
    EXPECT_EQ(rig.dialogs.fileRequests[0].filterIndex, 1);
    EXPECT_TRUE(rig.dialogs.messages.empty()) << rig.dialogs.texts().join('\n').toStdString();

    // The file unchanged, each line ended.
    EXPECT_EQ(fileView(), rewLines(rewtest::sampleBytes()).join('\n') + '\n');
    EXPECT_TRUE(fileView().contains("Filter  3: ON  PEQ       Fc   1000 Hz  Gain -20.0 dB"));

    QTreeWidget* l = list();
    ASSERT_EQ(l->topLevelItemCount(), 10);
    QStringList headers;
    for (int c = 0; c < l->columnCount(); ++c) headers << l->headerItem()->text(c);
    EXPECT_EQ(headers, QStringList({"Nr.", "Frequency", "Bandwidth", "Gain", "FQ", "BW", "GA"}));
    struct Row {
        int r;
        const char *nr, *frequency, *bandwidth, *gain, *fq, *bw, *ga;
        bool ticked, red;
    };
    // Frequencies show the grid row's text, not the file's, so 63.0 Hz shows as 63.2 Hz. Rows 3
    // and 9, limited from -20 and -45 dB, show their gain in red, while row 6 at exactly -15 dB
    // stays black. Unticked rows show no texts but keep their default indices.
    const Row rows[] = {
        {0, "  1", "63.2 Hz", "1  (Q 1.41)", "-05.0dB", "100", "15", "40", true, false},
        {1, "  2", "149 Hz", "1/3  (Q 4.25)", "03.5dB", "175", "12", "23", true, false},
        {2, "  3", "1002 Hz", "10 (Q 0.14)", "-15.0dB", "340", "24", "60", true, true},
        {3, "  4", "", "", "", "0", "15", "30", false, false},
        {4, "  5", "", "", "", "0", "15", "30", false, false},
        {5, "  6", "20000 Hz", "1/60  (Q 83.19)", "-15.0dB", "600", "0", "60", true, false},
        {8, "  9", "2517 Hz", "1/4  (Q 5.66)", "-15.0dB", "420", "11", "60", true, true},
    };
    for (const Row& e : rows) {
        SCOPED_TRACE(e.r);
        QTreeWidgetItem* item = l->topLevelItem(e.r);
        EXPECT_EQ(item->text(0), e.nr);
        EXPECT_EQ(item->checkState(0) == Qt::Checked, e.ticked);
        EXPECT_EQ(item->text(1), e.frequency);
        EXPECT_EQ(item->text(2), e.bandwidth);
        EXPECT_EQ(item->text(3), e.gain);
        EXPECT_EQ(item->text(4), e.fq);
        EXPECT_EQ(item->text(5), e.bw);
        EXPECT_EQ(item->text(6), e.ga);
        // Colour is checked only on ticked rows.
        if (e.ticked) {
            EXPECT_EQ(item->foreground(3).color(), e.red ? QColor(255, 0, 0) : QColor(Qt::black));
        }
    }
    // A translated text turns writing on, yet nothing has been sent.
    EXPECT_TRUE(button("WriteDEQButton")->isEnabled());
    EXPECT_TRUE(rig.sent().isEmpty());  // loading writes nothing
}

// The file view shows each line of the file on one line, so that the columns of the filter
// lines stand one under the other, and the wheel turned sideways brings in their ends.
TEST_F(RewWindowTest, FileViewKeepsOneLinePerLineOfTheFile) {
    open(true);
    loadSample();
    auto* view = child<QPlainTextEdit>("Text4");
    QTextDocument* document = view->document();
    // The trailing line end leaves an empty last block, hence one block more than there are line
    // ends.
    EXPECT_EQ(document->blockCount(), fileView().count(QLatin1Char('\n')) + 1);
    for (QTextBlock line = document->begin(); line.isValid(); line = line.next()) {
        // Asking for the bounding rectangle lays out blocks outside the view as well, so lineCount
        // is real for every block.
        document->documentLayout()->blockBoundingRect(line);  // laid out also when out of view
        EXPECT_EQ(line.lineCount(), 1) << "line " << line.blockNumber();
    }

    // Where a column of the filter lines (character column 61 and the line's end) stands.
    auto columnX = [view, document](int line, int column) {
        QTextCursor at(document->findBlockByNumber(line));
        if (column < 0)
            at.movePosition(QTextCursor::EndOfBlock);
        else
            at.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column - 1);
        return view->cursorRect(at).x();
    };
    QSet<int> widthColumn, lineEnds;
    // Blocks 9 to 17 hold filters 1 to 9 of the sample. Equal x positions across them show that
    // the lines neither wrap nor shift against each other.
    for (int line = 9; line <= 17; ++line) {
        widthColumn << columnX(line, 61);
        lineEnds << columnX(line, -1);
    }
    EXPECT_EQ(widthColumn.size(), 1) << "the widths stand one under the other";
    EXPECT_EQ(lineEnds.size(), 1);
    const int lineEnd = *lineEnds.begin();
    EXPECT_GT(lineEnd, view->viewport()->width()) << "the filter lines are longer than the view";

    QScrollBar* sideways = view->horizontalScrollBar();
    EXPECT_TRUE(sideways->isVisible());
    const QPoint inside = view->viewport()->rect().center();
    // A sideways wheel turn of -1200 angle units is large enough that the scroll bar must end at
    // its maximum.
    QWheelEvent wheel(inside, view->viewport()->mapToGlobal(inside), QPoint(), QPoint(-1200, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_EQ(sideways->value(), sideways->maximum());
    EXPECT_LE(columnX(9, -1), view->viewport()->width()) << "the line ends come into view";
}

TEST_F(RewWindowTest, FilesThatAreNoExportAreRefusedBeforeAnythingChanges) {
    open();
    loadSample();
    const QString shown = fileView();
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* text;
    };
    QByteArray large = rewtest::sampleBytes();
    // The sample plus kEqFileMaxBytes blanks is over the size limit by the sample's own length.
    large += QByteArray(int(kEqFileMaxBytes), ' ');
    // The first line must be exactly the export's heading. Another text, a cut heading, an empty
    // file and the heading in lower case are all refused with the same message.
    const Case cases[] = {
        {"other.txt", "Some other text file\r\n",
         "Wrong Filetype. Please use 'Export Filter to TXT."},
        {"short.txt", "Filter Settings", "Wrong Filetype. Please use 'Export Filter to TXT."},
        {"empty.txt", "", "Wrong Filetype. Please use 'Export Filter to TXT."},
        {"lower.txt", "filter settings file\r\n",
         "Wrong Filetype. Please use 'Export Filter to TXT."},
        {"large.txt", large, "This file is too large for a REW filter export:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.dialogs.messages.clear();
        loadFile(c.bytes, QLatin1String(c.name));
        ASSERT_EQ(rig.dialogs.messages.size(), 1u);
        EXPECT_TRUE(rig.dialogs.messages[0].text.startsWith(QLatin1String(c.text)))
            << rig.dialogs.messages[0].text.toStdString();
        EXPECT_EQ(rig.dialogs.messages[0].icon, MsgIcon::Critical);
        EXPECT_EQ(rig.dialogs.messages[0].title, "Veltrana");
        // After each refusal the view, the list and the write button are as the sample left them.
        EXPECT_EQ(fileView(), shown);
        EXPECT_EQ(list()->topLevelItemCount(), 10);
        EXPECT_TRUE(button("WriteDEQButton")->isEnabled());
    }

    // A name that names no file: reported, and no file is created.
    rig.dialogs.messages.clear();
    const QString missing = rig.path(QStringLiteral("missing.txt"));
    rig.dialogs.files.push_back(missing);
    button("LoadREWButon")->click();
    ASSERT_EQ(rig.dialogs.messages.size(), 1u);
    EXPECT_TRUE(rig.dialogs.messages[0].text.startsWith("The file could not be opened:"));
    // Opening the file for reading must not create it.
    EXPECT_FALSE(QFile::exists(missing));

    // Cancel: nothing at all.
    rig.dialogs.messages.clear();
    // No file is queued, so the dialog returns no name.
    button("LoadREWButon")->click();
    EXPECT_TRUE(rig.dialogs.messages.empty());
    EXPECT_EQ(fileView(), shown);
}

// A pipe, a device or a folder picked in the dialog is refused before it is opened (opening a
// pipe would wait for a writer for good): a message, and the window as it was. It then takes
// the next click and loads an export.
TEST_F(RewWindowTest, WhatIsNoFileIsRefusedAtOnceAndTheWindowGoesOn) {
    open();
    loadSample();
    const QString shown = fileView();
    QPushButton* load = button("LoadREWButon");
    // Each item in the chosen folder that is no file is picked in turn; after each, the window
    // must still show the sample and keep writing on.
    test::expectEachRefused(
        rig.dialogs, test::notFilesIn(rig.path("chosen")), [&] { test::clickCentre(load); }, 1,
        "Veltrana", QString(), [&] {
            EXPECT_EQ(fileView(), shown);
            EXPECT_EQ(list()->topLevelItemCount(), 10);
            EXPECT_TRUE(button("WriteDEQButton")->isEnabled());
        });
    // Refusing them sent nothing to the device.
    EXPECT_TRUE(rig.sent().isEmpty());

    const QStringList other = rewtest::exportLines(
        {rewtest::filterLine(1, "ON", "PEQ", "1000", "-5.0", "1.000")});
    const QString path = rig.path("other.txt");
    writeFile(path, rewtest::exportBytes(other));
    rig.dialogs.messages.clear();
    rig.dialogs.files.push_back(path);
    test::clickCentre(load);
    EXPECT_TRUE(rig.dialogs.messages.empty()) << rig.dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(fileView(), other.join('\n') + '\n');
    // The new export replaces the sample, and its 1000 Hz filter lands on grid row 340.
    EXPECT_EQ(list()->topLevelItem(0)->text(4), "340");
}

// A UTF-8 byte-order mark, which some editors put before a text they save, is no part of the
// export's first line: the file is taken, shown and translated as without it.
TEST_F(RewWindowTest, AnExportWithAByteOrderMarkLoadsAsWithout) {
    // Collects every cell row by row: 10 rows of 7 columns, hence 70 texts.
    const auto listTexts = [this] {
        QStringList texts;
        for (int r = 0; r < list()->topLevelItemCount(); ++r)
            for (int c = 0; c < list()->columnCount(); ++c) texts << list()->topLevelItem(r)->text(c);
        return texts;
    };
    open();
    loadSample();
    const QString shown = fileView();
    const QStringList rows = listTexts();
    ASSERT_EQ(rows.size(), 70);

    // A fresh window, so equal texts can only come from the marked file.
    open();
    loadFile("\xEF\xBB\xBF" + rewtest::sampleBytes(), QStringLiteral("marked.txt"));
    EXPECT_TRUE(rig.dialogs.messages.empty()) << rig.dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(fileView(), shown);
    EXPECT_EQ(listTexts(), rows);
    EXPECT_TRUE(button("WriteDEQButton")->isEnabled());
}

TEST_F(RewWindowTest, OtherEqualiserKeepsTheEarlierTranslation) {
    open();
    loadSample();
    const QString firstRow = list()->topLevelItem(0)->text(1);
    const QByteArray other = rewtest::exportBytes(
        rewtest::exportLines({rewtest::filterLine(1, "ON", "PEQ", "500", "-3.0", "1.000")},
                             QStringLiteral("Equaliser: Generic")));
    loadFile(other);
    ASSERT_EQ(rig.dialogs.messages.size(), 1u);
    const MessageRequest& m = rig.dialogs.messages[0];
    // A wrong equaliser gives an error that offers help on its own topic. The file view already
    // shows the new text, yet the list and the write button keep the earlier translation.
    EXPECT_EQ(m.text, "Wrong REW-Equalizer Setting. Set REW-Equalizer to FBQ2496.");
    EXPECT_EQ(m.title, "REW-Import");
    EXPECT_EQ(m.icon, MsgIcon::Critical);
    EXPECT_EQ(m.buttons, MsgButtons::OkHelp);
    EXPECT_EQ(m.helpTopic, 3100);
    // The new text is shown; the list and the write button stay as they were.
    EXPECT_TRUE(fileView().contains("Equaliser: Generic"));
    EXPECT_EQ(list()->topLevelItem(0)->text(1), firstRow);
    EXPECT_TRUE(button("WriteDEQButton")->isEnabled());
}

TEST_F(RewWindowTest, TextsNoBandCanHoldAreReportedAndNotTranslated) {
    open();
    const struct {
        QStringList lines;
        const char* expected;
    } cases[] = {
        {rewtest::exportLines({rewtest::filterLine(2, "ON", "PEQ", "500", "-3.0", "0.33")}),
         "These filters cannot be set on the DEQ2496:\nFilter 2: the width \"0.33\""},
        {rewtest::exportLines({}).mid(0, 15), "This REW-Export ends before the line of filter 10."},
    };
    // The first export has an on PEQ filter whose width is not in the table. The second stops at
    // 15 lines, after filter 6. Each must leave the list empty and writing off.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        rig.dialogs.messages.clear();
        loadFile(rewtest::exportBytes(c.lines));
        ASSERT_EQ(rig.dialogs.messages.size(), 1u);
        EXPECT_TRUE(rig.dialogs.messages[0].text.startsWith(QLatin1String(c.expected)))
            << rig.dialogs.messages[0].text.toStdString();
        EXPECT_EQ(rig.dialogs.messages[0].title, "REW-Import");
        EXPECT_EQ(list()->topLevelItemCount(), 0);
        EXPECT_FALSE(button("WriteDEQButton")->isEnabled());
    }
}

// ---- writing ------------------------------------------------------------------------------

TEST_F(RewWindowTest, BlockWriteSendsOneDumpWithTheBandsAndAReadShowsThem) {
    open();
    const auto before = rig.link.SettingsBytes;
    loadSample();
    button("WriteDEQButton")->click();  // "PEQMode" absent: the block write

    // The question, then "Ready!".
    ASSERT_EQ(rig.dialogs.messages.size(), 2u);
    EXPECT_EQ(rig.dialogs.messages[0].text,
              "This overwrites your PEQ Settings on the selected Channel. Continue?");
    EXPECT_EQ(rig.dialogs.messages[0].title, "REW-Import");
    EXPECT_EQ(rig.dialogs.messages[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(rig.dialogs.messages[1].text, "Ready!");
    EXPECT_EQ(rig.dialogs.messages[1].title, "Veltrana");
    EXPECT_EQ(rig.dialogs.messages[1].buttons, MsgButtons::Ok);

    // Exactly one message has the size of a whole image.
    QStringList dumps;
    for (const QString& s : rig.sent())
        if (isDump(s)) dumps << s;
    ASSERT_EQ(dumps.size(), 1);
    // The dump carries all bands at once, so no parameter write is logged.
    EXPECT_TRUE(rig.writes().empty());

    // Stereo link: the linked pair through the left bands; every other byte as it was read.
    const PresetDump device = deviceDump(rig);
    const PresetDump old = *PresetDump::parse(before.data(), before.size());
    for (int b = 0; b < 10; ++b) {
        EXPECT_EQ(device.peqBand(Side::Left, b), sampleBand(b)) << b;
        EXPECT_EQ(device.peqBand(Side::Right, b), old.peqBand(Side::Right, b)) << b;
    }
    // Bytes 82..131 are the ten left bands, five bytes each; every other byte must be as it was
    // read.
    for (int i = 0; i < 378; ++i) {
        const bool leftBand = i >= 82 && i < 132;
        if (!leftBand) {
            EXPECT_EQ(device.byte(i), before[i]) << i;
        }
    }
    // The window read the device again: its bytes are the device's.
    EXPECT_EQ(PresetDump::parse(rig.link.SettingsBytes.data(), 378)->peqBand(Side::Left, 2),
              sampleBand(2));
    // After a write the write button is off, and the list's current item is the last row, band 10.
    EXPECT_FALSE(button("WriteDEQButton")->isEnabled());
    EXPECT_EQ(child<QProgressBar>("ProgressBar1")->value(), 1);
    EXPECT_EQ(list()->currentItem(), list()->topLevelItem(9));
}

TEST_F(RewWindowTest, ParameterWritesFourMessagesPerBandAndChannel) {
    struct Case {
        bool dualMono, right;
        int selector;
    };
    for (const Case& c : {Case{false, false, 1}, Case{true, true, 0}}) {
        SCOPED_TRACE(c.dualMono);
        setPeqMode("0");
        open(c.dualMono);
        loadSample();
        check("CheckLeft")->setChecked(true);
        check("CheckRight")->setChecked(c.right);
        button("WriteDEQButton")->click();

        // Bands go in order, and within each band the left channel comes before the right. Each
        // sends mode, bandwidth, gain, frequency at 83+b, 3+b, 63+b and 23+2b; the right channel
        // is 10 higher for the first three and 20 higher for the frequency.
        std::vector<W> expected;
        for (int b = 0; b < 10; ++b) {
            const PeqBand v = sampleBand(b);
            for (int side = 0; side < (c.right ? 2 : 1); ++side) {
                const int r = 10 * side;
                expected.push_back({1, c.selector, 83 + r + b, v.mode});
                expected.push_back({1, c.selector, 3 + r + b, v.bandwidth});
                expected.push_back({1, c.selector, 63 + r + b, v.gain});
                expected.push_back({1, c.selector, 23 + 2 * r + 2 * b, v.frequency});
            }
        }
        EXPECT_EQ(peqWrites(), expected);
        // No whole image is sent in this mode.
        for (const QString& s : rig.sent()) EXPECT_FALSE(isDump(s));
        const PresetDump device = deviceDump(rig);
        for (int b = 0; b < 10; ++b) {
            EXPECT_EQ(device.peqBand(Side::Left, b), sampleBand(b)) << b;
            if (c.right) {
                EXPECT_EQ(device.peqBand(Side::Right, b), sampleBand(b)) << b;
            }
        }
        EXPECT_EQ(rig.dialogs.texts().last(), "Ready!");
    }
}

TEST_F(RewWindowTest, UntickedRowSwitchesItsBandOffWithItsValues) {
    open();
    loadSample();
    // Unticking the second row writes its band with mode 0 and its other values unchanged.
    list()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    button("WriteDEQButton")->click();
    PeqBand off = sampleBand(1);
    off.mode = 0;
    EXPECT_EQ(deviceDump(rig).peqBand(Side::Left, 1), off);
}

TEST_F(RewWindowTest, NoChannelOrCancelWritesNothing) {
    // Both write modes must check the channel choice before anything else.
    for (const char* mode : {"1", "0"}) {
        SCOPED_TRACE(mode);
        setPeqMode(mode);
        open(true);  // dual mono: both boxes unticked
        loadSample();
        button("WriteDEQButton")->click();
        // With no box ticked, the window asks for a channel before it asks to overwrite.
        ASSERT_EQ(rig.dialogs.messages.size(), 1u);
        EXPECT_EQ(rig.dialogs.messages[0].text, "You have to select at least one Channel.");
        EXPECT_EQ(rig.dialogs.messages[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(rig.dialogs.messages[0].title, "REW-Import");

        check("CheckRight")->setChecked(true);
        // The overwrite question gets Cancel, so nothing is sent and both buttons stay usable.
        rig.dialogs.answers.push_back(MsgResult::Cancel);
        button("WriteDEQButton")->click();
        // Only the question was added.
        EXPECT_EQ(rig.dialogs.messages.size(), 2u);
        EXPECT_TRUE(rig.writes().empty());
        for (const QString& s : rig.sent()) EXPECT_FALSE(isDump(s));
        EXPECT_TRUE(button("WriteDEQButton")->isEnabled());
        EXPECT_TRUE(button("LoadREWButon")->isEnabled());
    }
}

// A right box ticked in dual mono must not write right bands after the device went to
// stereo link: the box is hidden there.
TEST_F(RewWindowTest, ReloadIntoStereoLinkClearsTheHiddenRightChoice) {
    setPeqMode("0");
    open(true);
    check("CheckLeft")->setChecked(true);
    check("CheckRight")->setChecked(true);

    // The device switches to stereo link behind the window, and the reload must pick that up.
    emulator::Bytes dump = rig.device().current();
    dump[kChannelModeByte] = 1;
    rig.device().setMemory(0, dump);
    button("ReloadDEQValue")->click();
    EXPECT_FALSE(check("CheckRight")->isVisible());
    EXPECT_FALSE(check("CheckRight")->isChecked());
    EXPECT_EQ(check("CheckLeft")->text(), "Stereo");
    EXPECT_EQ(child<QLabel>("ChannelMode")->text(), "Stereo Link");

    loadSample();
    rig.clearSent();
    button("WriteDEQButton")->click();
    const std::vector<W> writes = peqWrites();
    // Ten bands times four messages, for the left channel only.
    ASSERT_EQ(writes.size(), 40u);
    for (const W& w : writes) {
        EXPECT_EQ(w.selector, 1);
        // Every offset must lie in the left ranges: bandwidth 3..12, frequency 23..42, gain
        // 63..72, mode 83..92.
        EXPECT_TRUE(w.offset < 13 || (w.offset >= 23 && w.offset < 43) ||
                    (w.offset >= 63 && w.offset < 73) || (w.offset >= 83 && w.offset < 93))
            << w.offset;
    }

    // Back to dual mono: the left box gets its own caption again and keeps its tick.
    dump[kChannelModeByte] = 0;
    rig.device().setMemory(0, dump);
    button("ReloadDEQValue")->click();
    EXPECT_EQ(check("CheckLeft")->text(), "Import to Left Channel");
    // The left tick survives both reloads.
    EXPECT_TRUE(check("CheckLeft")->isChecked());
    EXPECT_TRUE(check("CheckRight")->isVisible());
    EXPECT_EQ(child<QLabel>("ChannelMode")->text(), "Dual Mono");
}

TEST_F(RewWindowTest, WindowStaysOpenUntilTheWriteHasEnded) {
    open();
    loadSample();
    // A close asked for while the write pumps the window messages.
    QTimer::singleShot(0, window, [this] {
        // While the write runs, the close is held off, and the load and reload buttons are off.
        window->close();
        EXPECT_FALSE(button("LoadREWButon")->isEnabled());
        EXPECT_FALSE(button("ReloadDEQValue")->isEnabled());
    });
    button("WriteDEQButton")->click();
    // The QPointer is still set, so the window was not destroyed. It stays visible until the test
    // closes it after the write.
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(deviceDump(rig).peqBand(Side::Left, 0), sampleBand(0));
    EXPECT_TRUE(button("LoadREWButon")->isEnabled());
    window->close();
    // Only a close after the write gives the main window its buttons back.
    EXPECT_TRUE(rig.view.mainButtonsEnabled);
}

// ---- guide --------------------------------------------------------------------------------

TEST_F(RewWindowTest, QuickInfoShowsTheGuideModalAndOkHidesIt) {
    open();
    button("Command1")->click();
    auto* info = window->findChild<Form_REW_INFO*>();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    EXPECT_TRUE(info->isModal());
    EXPECT_EQ(info->windowTitle(), "REW Import Quick-Start");
    const QString text = info->findChild<QPlainTextEdit*>()->toPlainText();
    const QStringList lines = text.split('\n');
    // The guide has 18 lines; a few are checked as written, trailing spaces included.
    ASSERT_EQ(lines.size(), 18);
    EXPECT_EQ(lines[0], "REW-Import Quickstart-Guide (For more detailed help press F1)");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[12],
              "The Gain Limit is also different. The FBQ handles up to -36dB, the "
              "DEQ only -15dB. So every ");
    EXPECT_EQ(lines[15], "5. Now you can Export the Filter-Settings to a TXT File. ");
    EXPECT_EQ(lines[17], "6. Now you can start Veltrana and easily import the REW-Textfile.");

    info->findChild<QPushButton*>(QStringLiteral("ButonOK"))->click();
    EXPECT_FALSE(info->isVisible());
    button("Command1")->click();
    // A second click shows the same guide again instead of making a new one.
    EXPECT_EQ(window->findChildren<Form_REW_INFO*>().size(), 1);
    EXPECT_TRUE(info->isVisible());
    info->hide();
}

// Every text fits its control with the sample translated, and in the guide.
TEST_F(RewWindowTest, TextsFit) {
    // Dual mono shows both channel boxes with their own captions, so each of them is checked with
    // its text in place.
    open(true);
    loadSample();
    check("CheckLeft")->setChecked(true);
    test::expectTextsFit(window);
    button("Command1")->click();
    auto* info = window->findChild<Form_REW_INFO*>();
    ASSERT_NE(info, nullptr);
    test::expectTextsFit(info);
    info->hide();
}

}  // namespace
