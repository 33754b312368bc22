// The SysEx monitor: log rules, the send line, and the streams decoded into the VU meter and
// analyser windows.

#include "appfixture.h"

#include "app/streamdecode.h"
#include "link/protocol/sysextext.h"
#include "monitor/meter_bars.h"
#include "monitor/rtawindow.h"
#include "monitor/vuwindow.h"
#include "support/mouse.h"

#include <QCheckBox>
#include <QPointer>
#include <QTextCursor>

#include <optional>

namespace veltrana::test {
namespace {

// A received SysEx text (each byte followed by a blank) from the given bytes.
QString received(const Bytes& bytes) { return toSysExText(bytes, true); }

// Builds a 13-byte level frame: the maker header F0 00 20 32 00 12, function byte 26, a zero byte,
// left high, left low, right high and right low, then F7. The decoder reads each level as high *
// 128 + low; for example, 01 2C gives 128 + 44 = 172.
Bytes levelFrame(std::uint8_t lh, std::uint8_t ll, std::uint8_t rh, std::uint8_t rl) {
    return {0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x26, 0x00, lh, ll, rh, rl, 0xF7};
}

// 73 bytes: header, 61 bands counting up from `first`, three uninterpreted bytes, F7.
Bytes rtaFrame(int first = 0, std::size_t size = 73) {
    // These are the eight header bytes with function byte 29. Band bytes start at index 8, so band
    // i sits at index 8 + i; the tests rely on this when they write to loud[8 + n].
    Bytes b{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x29, 0x00};
    // Band values wrap at 62, so every generated band stays at or below 61. For example, first = 5
    // gives band 60 = (5 + 60) % 62 = 3.
    for (int i = 0; i < kRtaBands; ++i) b.push_back(std::uint8_t((first + i) % 62));
    while (b.size() < size - 1) b.push_back(0);
    // After the 8 header bytes and 61 bands there are 69 bytes. This trims the frame only when a
    // size below 70 is asked for. For 72 and 74 the loop has already filled the frame to size - 1.
    b.resize(size - 1);
    b.push_back(0xF7);
    return b;
}

// Text that ends in a newline splits into a trailing empty string, so that string is dropped and
// the count matches the real lines. An empty log gives [""], which becomes an empty list.
QStringList logLines(const QString& log) {
    QStringList lines = log.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// ---- decoding --------------------------------------------------------------------------------

TEST(StreamDecode, LevelFramesTakeHighAndLowBytes) {
    struct Case {
        Bytes bytes;
        StreamFrame::Kind kind;
        int left, right;
    };
    // This starts from a full 13-byte level frame. The erase below keeps the header, the zero byte
    // and the two left bytes, then the F7, so no right level is present.
    Bytes shortLevel = levelFrame(0, 1, 0, 2);
    shortLevel.erase(shortLevel.begin() + 10, shortLevel.end() - 1);  // 11 bytes
    // The expected levels are high * 128 + low: 1 * 128 + 44 = 172, 127 * 128 + 127 = 16383 and 2
    // * 128 + 0 = 256. A frame that is too short decodes as Other, with both levels left at 0.
    const Case cases[] = {
        {levelFrame(0x01, 0x2C, 0x00, 0x64), StreamFrame::Kind::Level, 172, 100},
        {levelFrame(0x7F, 0x7F, 0x02, 0x00), StreamFrame::Kind::Level, 16383, 256},
        {shortLevel, StreamFrame::Kind::Other, 0, 0},
    };
    for (const Case& c : cases) {
        // The decoder is fed the spaced hex text, the same form in which SysExInput receives it,
        // and not the raw bytes.
        const StreamFrame f = decodeStreamFrame(received(c.bytes));
        EXPECT_EQ(f.kind, c.kind) << received(c.bytes).toStdString();
        EXPECT_EQ(f.left, c.left);
        EXPECT_EQ(f.right, c.right);
    }
}

TEST(StreamDecode, AnalyserFramesMustHaveExactlySeventyThreeBytes) {
    const StreamFrame f = decodeStreamFrame(received(rtaFrame(3)));
    ASSERT_EQ(f.kind, StreamFrame::Kind::Rta);
    // The bands come out in order and unchanged: band i of rtaFrame(3) is (3 + i) % 62.
    for (int i = 0; i < kRtaBands; ++i) EXPECT_EQ(f.bands[i], (3 + i) % 62) << i;

    // One byte short or one byte extra is enough to make an analyser frame Other.
    EXPECT_EQ(decodeStreamFrame(received(rtaFrame(0, 72))).kind, StreamFrame::Kind::Other);
    EXPECT_EQ(decodeStreamFrame(received(rtaFrame(0, 74))).kind, StreamFrame::Kind::Other);

    Bytes loud = rtaFrame();
    // Index 8 + 10 is band 10. A band byte of 7F is expected to come out as kRtaBarMax, not as
    // 127.
    loud[8 + 10] = 0x7F;
    EXPECT_EQ(decodeStreamFrame(received(loud)).bands[10], kRtaBarMax);
}

TEST(StreamDecode, OtherTextsAreNoFrames) {
    // The cases are: an empty text, a bare F0 F7, a non-hex digit, another function byte, plain
    // words, a byte above 7F in a level position, and a 12-byte frame whose F7 lands where the
    // last level byte belongs.
    for (const char* text : {"", "F0 F7 ", "F0 00 20 32 00 12 26 00 0G 2C 00 64 F7 ",
                             "F0 00 20 32 7F 12 01 F7 ", "garbage",
                             "F0 00 20 32 00 12 26 00 D5 0A 00 64 F7 ",   // a level byte of D5
                             "F0 00 20 32 00 12 26 00 01 2C 7F F7 "}) {  // F7 as a level byte
        EXPECT_EQ(decodeStreamFrame(QLatin1String(text)).kind, StreamFrame::Kind::Other) << text;
    }
}

// ---- into the windows ----------------------------------------------------------------------

// Stand-ins for the VU meter and the analyser windows.
struct Meters {
    // QPointer turns null when the widget is destroyed. A test can therefore delete a window
    // early, and the destructor's delete of the null pointer then does nothing.
    QPointer<QWidget> vu = new QWidget(nullptr, Qt::Window);
    QPointer<QWidget> rta = new QWidget(nullptr, Qt::Window);
    // Each entry records one call of the level callback, in order of arrival.
    std::vector<std::pair<int, int>> levels;
    std::vector<std::array<std::uint8_t, kRtaBands>> bands;

    void attach(Form1& form) {
        form.setLevelTarget(vu, [this](int l, int r) { levels.emplace_back(l, r); });
        form.setBandTarget(rta, [this](const std::uint8_t* v) {
            bands.emplace_back();
            // The callback hands over a raw pointer, so exactly kRtaBands bytes are copied into a
            // new entry.
            std::copy(v, v + kRtaBands, bands.back().begin());
        });
    }
    ~Meters() {
        delete vu;
        delete rta;
    }
};

TEST_F(MainWindowTest, StreamsGoToTheOpenWindowsWhetherLoggedOrNot) {
    // A bare open() is the normal view, where nothing is logged.
    open();  // normal view: nothing is logged
    Meters meters;
    meters.attach(*form);
    form->SysExInput(received(levelFrame(0x01, 0x2C, 0x00, 0x64)));
    form->SysExInput(received(rtaFrame(5)));
    // This 72-byte analyser frame must be dropped, which is why only one band set is expected.
    form->SysExInput(received(rtaFrame(5, 72)));
    ASSERT_EQ(meters.levels.size(), 1u);
    EXPECT_EQ(meters.levels[0], std::make_pair(172, 100));
    ASSERT_EQ(meters.bands.size(), 1u);
    EXPECT_EQ(meters.bands[0][0], 5);
    // For band 60 the expected value is (5 + 60) % 62 = 3.
    EXPECT_EQ(meters.bands[0][60], (5 + 60) % 62);
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(MainWindowTest, StreamsAreDroppedWhenTheWindowsAreClosed) {
    open();
    // A level frame that arrives before any target is set must be dropped without harm.
    form->SysExInput(received(levelFrame(0, 1, 0, 2)));  // no window ever open
    Meters meters;
    meters.attach(*form);
    // The windows are deleted while they are still set as targets. The frames that follow must
    // reach neither callback.
    delete meters.vu;
    delete meters.rta;
    form->SysExInput(received(levelFrame(0, 1, 0, 2)));
    form->SysExInput(received(rtaFrame()));
    EXPECT_TRUE(meters.levels.empty());
    EXPECT_TRUE(meters.bands.empty());
}

TEST_F(MainWindowTest, TheDevicesStreamsReachTheWindows) {
    open();
    button("LookDLP")->click();
    Meters meters;
    meters.attach(*form);
    // The stream numbers 12 and 9 are 0C and 09, the same bytes that the send-line test uses for
    // the levels and the analyser. Each stream runs for 500 ms of emulated time.
    rig.link.streamSwitch(12, true);
    rig.clock.advance(500);
    rig.link.streamSwitch(12, false);
    rig.link.streamSwitch(9, true);
    rig.clock.advance(500);
    rig.link.streamSwitch(9, false);
    EXPECT_FALSE(meters.levels.empty());
    EXPECT_FALSE(meters.bands.empty());
}

TEST_F(MainWindowTest, StreamsFillTheRealVuMeterAndAnalyserBars) {
    open();
    button("LookDLP")->click();
    button("VUButton")->click();
    button("RTAButton")->click();
    auto* left = form->findChild<MeterBars*>(QStringLiteral("PegelL_0"));
    auto* leftLabel = form->findChild<QLabel*>(QStringLiteral("LabelPegel_0"));
    auto* rightLabel = form->findChild<QLabel*>(QStringLiteral("LabelPegel_1"));
    auto* bands = form->findChild<MeterBars*>(QStringLiteral("RTABar"));
    auto* vu = form->findChild<Form_VU*>();
    auto* rta = form->findChild<Form_RTA*>();
    ASSERT_TRUE(left && leftLabel && rightLabel && bands && vu && rta);
    // Each window's own on button is clicked with the mouse before any frame is fed in.
    clickCentre(vu->findChild<QAbstractButton*>(QStringLiteral("Command1")));  // "ON"
    clickCentre(rta->findChild<QAbstractButton*>(QStringLiteral("MidiON")));

    form->SysExInput(received(levelFrame(0x01, 0x2C, 0x00, 0x64)));
    EXPECT_EQ(left->value(0), 172);
    EXPECT_EQ(leftLabel->text(), QStringLiteral("172"));
    EXPECT_EQ(rightLabel->text(), QStringLiteral("100"));
    // A level above the bar's range fills the bar; the label keeps the true level.
    form->SysExInput(received(levelFrame(0x7F, 0x7F, 0x00, 0x64)));
    // 16383 is far above the bar's range, so the bar shows its top value of 255.
    EXPECT_EQ(left->value(0), 255);
    EXPECT_EQ(leftLabel->text(), QStringLiteral("16383"));

    Bytes loud = rtaFrame(1);
    // Band 60 is set to 7F. Band 0 = 1 and band 59 = (1 + 59) % 62 = 60 keep their generated
    // values.
    loud[8 + 60] = 0x7F;
    form->SysExInput(received(loud));
    EXPECT_EQ(bands->value(0), 1);
    EXPECT_EQ(bands->value(59), 60);
    EXPECT_EQ(bands->value(60), kRtaBarMax);
}

// Only the device's maker sends the streams: another maker's SysEx with the level or the
// analyser function byte, arriving at the MIDI input, moves no meter.
TEST_F(MainWindowTest, AnotherMakersFramesMoveNothing) {
    // open(true) gives the view in which the log is written.
    open(true);
    button("LookDLP")->click();
    button("Command1")->click();  // an empty log
    Meters meters;
    meters.attach(*form);
    const auto otherMaker = [](Bytes b) {
        // Only the three maker bytes after F0 are replaced. The function bytes 26 and 29 and the
        // frame lengths are left unchanged.
        b[1] = 0x41, b[2] = 0x10, b[3] = 0x42;
        return b;
    };
    // The frames enter at the host's MIDI input, which is the path a real device's frames take.
    rig.host.inject(otherMaker(levelFrame(0x01, 0x2C, 0x00, 0x64)));
    rig.host.inject(otherMaker(rtaFrame(5)));
    EXPECT_TRUE(meters.levels.empty());
    EXPECT_TRUE(meters.bands.empty());
    // Two lines are expected: the foreign frames are still logged, even though no meter moves.
    EXPECT_EQ(logLines(log()).size(), 2) << "logged all the same";
    // The same frames with the device's own maker header must reach both callbacks once each.
    rig.host.inject(levelFrame(0x01, 0x2C, 0x00, 0x64));
    rig.host.inject(rtaFrame(5));
    EXPECT_EQ(meters.levels.size(), 1u);
    EXPECT_EQ(meters.bands.size(), 1u);
}

// A stream switched on from the monitor's send line, with no meter window open to switch it
// off: reads of the settings, of a preset and of the screen still succeed at their first
// attempt, and the monitor logs the frames.
TEST_F(MainWindowTest, StreamsStartedFromTheMonitorFailNoRead) {
    open(true);
    button("LookDLP")->click();
    // This switches the emulated device to real line timing, so that stream frames and replies to
    // requests interleave.
    rig.device().setWireSpeed(true);
    rig.device().setStreamRate(1000);
    // These are the stream switch commands for the levels (0C) and the analyser (09), typed into
    // the send line as a user would.
    for (const char* on : {"F0 00 20 32 7F 12 22 0C 01 7F 01 01 F7",    // levels
                           "F0 00 20 32 7F 12 22 09 01 7F 01 01 F7"}) {  // analyser
        child<QLineEdit>("SysxText")->setText(QLatin1String(on));
        button("Send")->click();
    }
    // This gives the device time to act on both switches before the streams are checked.
    rig.clock.advance(100);
    ASSERT_TRUE(rig.device().levelStreamOn() && rig.device().rtaStreamOn());
    // This is the baseline, so that only the requests made by the reads below are counted.
    const int requests = rig.device().requestsReceived();
    button("Command1")->click();  // an empty log

    button("ReloadDEQValue")->click();
    // A retry count of 1 means the settings read succeeded at its first attempt, even with the
    // streams running.
    EXPECT_EQ(text("LabelRetry"), QStringLiteral("1"));
    EXPECT_TRUE(rig.link.DEQReadPreset(2) == rig.device().memory(2));
    EXPECT_EQ(rig.link.DEQReadScreen()[0], 0xF0);
    EXPECT_TRUE(rig.dialogs.messages.empty());
    // Three requests are expected: the settings, preset 2 and the screen, with no repeats.
    EXPECT_EQ(rig.device().requestsReceived() - requests, 3) << "one request each";
    // These lines prove the streams kept running and were logged during the reads: function 26 is
    // the level stream and 29 the analyser stream.
    EXPECT_TRUE(log().contains(QLatin1String("SYSEX:F0 00 20 32 05 12 26 ")));
    EXPECT_TRUE(log().contains(QLatin1String("SYSEX:F0 00 20 32 05 12 29 ")));
}

// ---- the log ----------------------------------------------------------------------------------

TEST_F(MainWindowTest, LogKeepsTheLinesItsBoxesAskFor) {
    open(true);
    auto* showMidi = child<QCheckBox>("showMidi");
    auto* showSysex = child<QCheckBox>("showSysex");
    // Each box gates only its own kind of line. The log keeps "F0 01" and the first MIDI line,
    // drops "F0 02" while showSysex is off, and drops MIDI 6 while showMidi is off.
    form->SysExInput(QStringLiteral("F0 01 F7 "));
    form->MidiInput(1234, 1, 144, 60, 100);
    showSysex->setChecked(false);
    form->SysExInput(QStringLiteral("F0 02 F7 "));
    form->MidiInput(1, 2, 3, 4, 5);
    showMidi->setChecked(false);
    showSysex->setChecked(true);
    form->MidiInput(6, 7, 8, 9, 10);
    form->SysExInput(QStringLiteral("F0 03 F7 "));
    EXPECT_EQ(logLines(log()),
              QStringList({"SYSEX:F0 01 F7 ", "MIDIIN:1234, 1, 144, 60, 100",
                           "MIDIIN:1, 2, 3, 4, 5", "SYSEX:F0 03 F7 "}));
    // After appending, the cursor sits at the end, so the newest line is in view.
    EXPECT_TRUE(child<QPlainTextEdit>("SysexInput")->textCursor().atEnd());

    // The identify wait's line replaces everything, whatever the boxes say.
    showSysex->setChecked(false);
    // replaceLog ignores the boxes and turns the CRLF ending into a single newline.
    form->replaceLog(QStringLiteral("IDENT:F0 00 F7 \r\n"));
    EXPECT_EQ(log(), QStringLiteral("IDENT:F0 00 F7 \n"));
    EXPECT_TRUE(child<QPlainTextEdit>("SysexInput")->textCursor().atEnd());

    // Command1 empties the log.
    button("Command1")->click();
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(MainWindowTest, LogKeepsTheNewestLinesOnly) {
    open(true);
    // kLogLines + 20 lines are written, so the oldest 20 must have been dropped. The first line
    // kept is number 20 and the last is number kLogLines + 19.
    const int extra = 20;
    for (int i = 0; i < SysExMonitor::kLogLines + extra; ++i)
        form->MidiInput(i, 0, 0, 0, 0);
    const QStringList lines = logLines(log());
    ASSERT_EQ(lines.size(), SysExMonitor::kLogLines);
    EXPECT_EQ(lines.first(), QStringLiteral("MIDIIN:%1, 0, 0, 0, 0").arg(extra));
    EXPECT_EQ(lines.last(),
              QStringLiteral("MIDIIN:%1, 0, 0, 0, 0").arg(SysExMonitor::kLogLines + extra - 1));
}

// ---- sending ------------------------------------------------------------------------------

TEST_F(MainWindowTest, SendSysExSendsOnlyWellFormedMessages) {
    struct Case {
        const char* typed;
        const char* sent;  // nullptr: refused
    };
    // Lowercase hex and surrounding blanks are accepted and sent uppercase and trimmed. Each
    // refused text is expected to give exactly one "not a valid SysEx" message and to send
    // nothing.
    const Case cases[] = {
        {"F0 00 20 32 7F 12 01 F7", "F0 00 20 32 7F 12 01 F7"},
        {" f0 00 20 32 7f 12 01 f7 ", "F0 00 20 32 7F 12 01 F7"},
        {"F0 00 20 32 7F 12 01", nullptr},     // no F7
        {"00 20 32 7F 12 01 F7", nullptr},     // no F0
        {"F0 00 80 32 F7", nullptr},           // a data byte of 80
        {"F0 0 20 F7", nullptr},               // one digit
        {"F0 00 2G F7", nullptr},              // not hex
        {"F0  00 F7", nullptr},                // two blanks
        {"", nullptr},
    };
    open(true);
    auto* line = child<QLineEdit>("SysxText");
    for (const Case& c : cases) {
        // The sent list and the messages are reset for each case, so every case is judged on its
        // own.
        rig.clearSent();
        rig.dialogs.messages.clear();
        line->setText(QLatin1String(c.typed));
        button("Send")->click();
        if (c.sent) {
            EXPECT_EQ(rig.sent(), QStringList{QLatin1String(c.sent)}) << c.typed;
            EXPECT_TRUE(rig.dialogs.messages.empty()) << c.typed;
        } else {
            EXPECT_TRUE(rig.sent().isEmpty()) << c.typed;
            ASSERT_EQ(rig.dialogs.messages.size(), 1u) << c.typed;
            EXPECT_TRUE(rig.dialogs.messages[0].text.contains(QLatin1String("not a valid SysEx")));
        }
    }
}

TEST_F(MainWindowTest, SettingWritesShowInTheSendLine) {
    open(true);
    // The written setting appears in the send line as hex, with 65 shown as 41 and 40 shown as 28.
    rig.link.WriteSettingToDEQ(0, 0, 1, 65, 1, 40);
    EXPECT_EQ(text("SysxText"), QStringLiteral("F0 00 20 32 7F 12 22 00 01 41 01 28 F7"));
}

}  // namespace
}  // namespace veltrana::test
