// The level bars of every window under the user's mouse, keys and wheel, on the emulated
// device: what the bar then shows, what its label says and what reaches the device.
//
// A reversed bar holds its larger code at the left, so that moving right raises the level:
// every input that moves a plain bar's thumb to the right moves a reversed bar's thumb to the
// right too, and the code then goes toward the bar's right end.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <stdexcept>

#include "editors/dynamics/dynwindow.h"
#include "editors/dynamics/iowindow.h"
#include "editors/dynamics/widthwindow.h"
#include "editors/eq/deqwindow.h"
#include "editors/eq/peqwindow.h"
#include "monitor/rtawindow.h"
#include "platform/ui.h"
#include "support/mouse.h"
#include "support/rig.h"

// Texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using namespace veltrana;
using veltrana::test::Rig;

namespace {

enum class Win { Deq, Peq, Dyn, Width, Io, Rta };

// Inputs a user gives a horizontal bar.
enum class Input {
    RightArrow,
    LeftArrow,
    TrackRightOfThumb,
    TrackLeftOfThumb,
    RightKey,
    LeftKey,
    WheelTowardUser,  // moves a plain horizontal bar to the right
    WheelAwayFromUser,
    DragToRightEnd,
};

const char* inputName(Input input) {
    static const char* const names[] = {"right arrow",
                                        "left arrow",
                                        "track right of thumb",
                                        "track left of thumb",
                                        "right key",
                                        "left key",
                                        "wheel toward the user",
                                        "wheel away from the user",
                                        "drag to the right end"};
    return names[int(input)];
}

// Which way the input moves the thumb when the bar can move.
int thumbDirection(Input input) {
    switch (input) {
        case Input::LeftArrow:
        case Input::TrackLeftOfThumb:
        case Input::LeftKey:
        case Input::WheelAwayFromUser:
            return -1;
        default:
            return +1;
    }
}

// A window as its opener shows it and runs its opening sequence.
template <class Window>
QWidget* opened(DeviceLink& link) {
    auto* w = new Window(link);
    w->show();
    w->load();
    return w;
}

struct WindowKind {
    Win win;
    const char* name;
    QWidget* (*open)(DeviceLink&);
};
const WindowKind kWindows[] = {
    {Win::Deq, "DEQ", opened<Form_DEQ>},  {Win::Peq, "PEQ", opened<Form_PEQ>},
    {Win::Dyn, "DYN", opened<Form_DYN2>}, {Win::Width, "WIDTH", opened<Form_WIDTH>},
    {Win::Io, "I/O", opened<Form_IO>},    {Win::Rta, "RTA", opened<Form_RTA>},
};

// Every bar of the table, with the label that shows its value.
struct Bar {
    Win win;
    const char* bar;
    const char* label;
    bool reversed;
};
// clang-format off
const Bar kBars[] = {
    {Win::Deq,   "FSBLeft_0",     "Label_DYNL_0",       true},   // gain
    {Win::Deq,   "FSBLeft_1",     "Label_DYNL_1",       true},   // threshold
    {Win::Deq,   "FSBRight_0",    "Label_DYNR_0",       true},
    {Win::Deq,   "FSBRight_1",    "Label_DYNR_1",       true},
    {Win::Deq,   "FSBLeft_2",     "Label_DYNL_2",       false},  // ratio
    {Win::Peq,   "FlatScrollBar2", "PEQFrequencyText_3", true},  // gain
    {Win::Peq,   "FlatScrollBar1", "PEQFrequencyText_0", false}, // frequency
    {Win::Dyn,   "FSBLeft_0",     "Label_DYNL_0",       true},   // gain
    {Win::Dyn,   "FSBLeft_1",     "Label_DYNL_1",       true},   // threshold
    {Win::Dyn,   "FSBLeft_7",     "Label_DYNL_7",       true},   // limiter threshold
    {Win::Dyn,   "FSBRight_0",    "Label_DYNR_0",       true},
    {Win::Dyn,   "FSBRight_1",    "Label_DYNR_1",       true},
    {Win::Dyn,   "FSBRight_7",    "Label_DYNR_7",       true},
    {Win::Dyn,   "FSBLeft_2",     "Label_DYNL_2",       false},  // ratio
    {Win::Width, "WIDTHfsb1_3",   "WIDTHSettings_3",    true},   // bass trim
    {Win::Width, "WIDTHfsb1_1",   "WIDTHSettings_1",    false},  // stereo width
    {Win::Io,    "PNGain",        "GAINSettings_0",     true},   // pink noise
    {Win::Io,    "MAINGain",      "GAINSettings_1",     true},   // gain offset EQ
    {Win::Io,    "FBDDepth",      "GAINSettings_2",     false},
    {Win::Rta,   "FBMain_0",      "GAINSettings_0",     true},   // max levels
    {Win::Rta,   "FBMain_1",      "GAINSettings_1",     true},
    {Win::Rta,   "FSBs_0",        "SEsettings_0",       false},  // sensitivity
};
// clang-format on

constexpr int kNothing = -1;  // nothing reached the device

// One input on one bar set to `start`: the code that reaches the device and the label after.
struct Case {
    Win win;
    const char* bar;
    int start;
    Input input;
    int sent;
    const char* label;
};

using I = Input;
// clang-format off
const Case kCases[] = {
    // Dynamic EQ (dual mono): gain and threshold run from 60 at the left to 0 at the right.
    {Win::Deq, "FSBLeft_0", 24, I::RightArrow,        23, "+3.5 dB"},
    {Win::Deq, "FSBLeft_0", 24, I::LeftArrow,         25, "+2.5 dB"},
    {Win::Deq, "FSBLeft_0", 24, I::TrackRightOfThumb, 23, "+3.5 dB"},
    {Win::Deq, "FSBLeft_0", 24, I::TrackLeftOfThumb,  25, "+2.5 dB"},
    {Win::Deq, "FSBLeft_1", 20, I::RightArrow,        19, "-19 dB"},
    {Win::Deq, "FSBLeft_1", 20, I::LeftArrow,         21, "-21 dB"},
    {Win::Deq, "FSBLeft_1", 20, I::TrackRightOfThumb, 19, "-19 dB"},
    {Win::Deq, "FSBLeft_1", 20, I::TrackLeftOfThumb,  21, "-21 dB"},
    {Win::Deq, "FSBRight_0", 60, I::RightArrow,        59, "-14.5 dB"},
    {Win::Deq, "FSBRight_0", 60, I::LeftArrow,         kNothing, "-15 dB"},
    {Win::Deq, "FSBRight_0", 60, I::TrackRightOfThumb, 59, "-14.5 dB"},
    {Win::Deq, "FSBRight_1", 0,  I::RightArrow,        kNothing, "-0 dB"},
    {Win::Deq, "FSBRight_1", 0,  I::LeftArrow,         1,  "-1 dB"},
    {Win::Deq, "FSBRight_1", 0,  I::TrackLeftOfThumb,  1,  "-1 dB"},
    {Win::Deq, "FSBLeft_2", 2,  I::RightArrow,        3,  "1:3.5"},
    {Win::Deq, "FSBLeft_2", 2,  I::LeftArrow,         1,  "1:2.5"},
    {Win::Deq, "FSBLeft_2", 2,  I::TrackRightOfThumb, 3,  "1:3.5"},
    {Win::Deq, "FSBLeft_2", 2,  I::TrackLeftOfThumb,  1,  "1:2.5"},
    // Parametric EQ, band 1 of the left list; the band goes out with "Save".
    {Win::Peq, "FlatScrollBar2", 30, I::RightArrow,        29, "Gain: +0.5 dB"},
    {Win::Peq, "FlatScrollBar2", 30, I::LeftArrow,         31, "Gain: -0.5 dB"},
    {Win::Peq, "FlatScrollBar2", 30, I::TrackRightOfThumb, 28, "Gain: +1 dB"},
    {Win::Peq, "FlatScrollBar2", 30, I::TrackLeftOfThumb,  32, "Gain: -1 dB"},
    {Win::Peq, "FlatScrollBar1", 30, I::RightArrow,        31, "Frequency: 28.6 hz"},
    {Win::Peq, "FlatScrollBar1", 30, I::LeftArrow,         29, "Frequency: 27.9 hz"},
    {Win::Peq, "FlatScrollBar1", 30, I::TrackRightOfThumb, 70, "Frequency: 44.8 hz"},
    {Win::Peq, "FlatScrollBar1", 30, I::TrackLeftOfThumb,  0,  "Frequency: 20 hz"},
    // Dynamics (dual mono): gain and threshold 60..0, the limiter's threshold 240..0.
    {Win::Dyn, "FSBLeft_0", 30, I::RightArrow,        29, "+0.5 dB"},
    {Win::Dyn, "FSBLeft_0", 30, I::LeftArrow,         31, "-0.5 dB"},
    {Win::Dyn, "FSBLeft_0", 30, I::TrackRightOfThumb, 29, "+0.5 dB"},
    {Win::Dyn, "FSBLeft_0", 30, I::TrackLeftOfThumb,  31, "-0.5 dB"},
    {Win::Dyn, "FSBLeft_1", 20, I::RightArrow,        19, "-19 dB"},
    {Win::Dyn, "FSBLeft_1", 20, I::LeftArrow,         21, "-21 dB"},
    {Win::Dyn, "FSBLeft_1", 20, I::TrackRightOfThumb, 19, "-19 dB"},
    {Win::Dyn, "FSBLeft_1", 20, I::TrackLeftOfThumb,  21, "-21 dB"},
    {Win::Dyn, "FSBLeft_7", 100, I::RightArrow,        99,  "-9.9"},
    {Win::Dyn, "FSBLeft_7", 100, I::LeftArrow,         101, "-10.1"},
    {Win::Dyn, "FSBLeft_7", 100, I::TrackRightOfThumb, 99,  "-9.9"},
    {Win::Dyn, "FSBLeft_7", 100, I::TrackLeftOfThumb,  101, "-10.1"},
    {Win::Dyn, "FSBRight_0", 0,   I::RightArrow,        kNothing, "+15 dB"},
    {Win::Dyn, "FSBRight_0", 0,   I::LeftArrow,         1,   "+14.5 dB"},
    {Win::Dyn, "FSBRight_0", 0,   I::TrackLeftOfThumb,  1,   "+14.5 dB"},
    {Win::Dyn, "FSBRight_1", 60,  I::RightArrow,        59,  "-59 dB"},
    {Win::Dyn, "FSBRight_1", 60,  I::LeftArrow,         kNothing, "-60 dB"},
    {Win::Dyn, "FSBRight_1", 60,  I::TrackRightOfThumb, 59,  "-59 dB"},
    {Win::Dyn, "FSBRight_7", 240, I::RightArrow,        239, "-23.9"},
    {Win::Dyn, "FSBRight_7", 240, I::LeftArrow,         kNothing, "-24.0"},
    {Win::Dyn, "FSBRight_7", 240, I::TrackRightOfThumb, 239, "-23.9"},
    {Win::Dyn, "FSBLeft_2", 5,   I::RightArrow,        6,   "1:2.5"},
    {Win::Dyn, "FSBLeft_2", 5,   I::LeftArrow,         4,   "1:1.8"},
    {Win::Dyn, "FSBLeft_2", 5,   I::TrackRightOfThumb, 6,   "1:2.5"},
    {Win::Dyn, "FSBLeft_2", 5,   I::TrackLeftOfThumb,  4,   "1:1.8"},
    // Stereo width: the bass trim runs from 36 at the left to 24 at the right.
    {Win::Width, "WIDTHfsb1_3", 28, I::RightArrow,        27, "+1.5"},
    {Win::Width, "WIDTHfsb1_3", 28, I::LeftArrow,         29, "+0.5"},
    {Win::Width, "WIDTHfsb1_3", 28, I::TrackRightOfThumb, 27, "+1.5"},
    {Win::Width, "WIDTHfsb1_3", 28, I::TrackLeftOfThumb,  29, "+0.5"},
    {Win::Width, "WIDTHfsb1_1", 10, I::RightArrow,        11, "1.1"},
    {Win::Width, "WIDTHfsb1_1", 10, I::LeftArrow,         9,  "0.9"},
    {Win::Width, "WIDTHfsb1_1", 10, I::TrackRightOfThumb, 11, "1.1"},
    {Win::Width, "WIDTHfsb1_1", 10, I::TrackLeftOfThumb,  9,  "0.9"},
    // I/O: pink noise and the EQ's gain offset run from 60 at the left to 0 at the right.
    {Win::Io, "PNGain", 60, I::RightArrow,        59, "-59"},
    {Win::Io, "PNGain", 60, I::LeftArrow,         kNothing, "-60"},
    {Win::Io, "PNGain", 60, I::TrackRightOfThumb, 59, "-59"},
    {Win::Io, "PNGain", 20, I::RightArrow,        19, "-19"},
    {Win::Io, "PNGain", 20, I::LeftArrow,         21, "-21"},
    {Win::Io, "PNGain", 20, I::TrackLeftOfThumb,  21, "-21"},
    {Win::Io, "MAINGain", 30, I::RightArrow,        29, "+0.5"},
    {Win::Io, "MAINGain", 30, I::LeftArrow,         31, "-0.5"},
    {Win::Io, "MAINGain", 30, I::TrackRightOfThumb, 29, "+0.5"},
    {Win::Io, "MAINGain", 30, I::TrackLeftOfThumb,  31, "-0.5"},
    {Win::Io, "FBDDepth", 80, I::RightArrow,        81, "-36"},
    {Win::Io, "FBDDepth", 80, I::LeftArrow,         79, "-34"},
    {Win::Io, "FBDDepth", 80, I::TrackRightOfThumb, 81, "-36"},
    {Win::Io, "FBDDepth", 80, I::TrackLeftOfThumb,  79, "-34"},
    // Analyser: the max levels run from 12 ("-60") at the left to 0 at the right.
    {Win::Rta, "FBMain_0", 12, I::RightArrow,        11, "-55"},
    {Win::Rta, "FBMain_0", 12, I::LeftArrow,         kNothing, "-60"},
    {Win::Rta, "FBMain_0", 12, I::TrackRightOfThumb, 11, "-55"},
    {Win::Rta, "FBMain_1", 6,  I::RightArrow,        5,  "-25"},
    {Win::Rta, "FBMain_1", 6,  I::LeftArrow,         7,  "-35"},
    {Win::Rta, "FBMain_1", 6,  I::TrackRightOfThumb, 5,  "-25"},
    {Win::Rta, "FBMain_1", 6,  I::TrackLeftOfThumb,  7,  "-35"},
    {Win::Rta, "FSBs_0", 20, I::RightArrow,        21, "-3.5"},
    {Win::Rta, "FSBs_0", 20, I::LeftArrow,         19, "-4.5"},
    {Win::Rta, "FSBs_0", 20, I::TrackRightOfThumb, 21, "-3.5"},
    {Win::Rta, "FSBs_0", 20, I::TrackLeftOfThumb,  19, "-4.5"},

    // Keys, the wheel and a drag of the thumb go the same way as the arrows.
    {Win::Deq, "FSBLeft_0", 24, I::RightKey,          23, "+3.5 dB"},
    {Win::Deq, "FSBLeft_0", 24, I::LeftKey,           25, "+2.5 dB"},
    {Win::Deq, "FSBLeft_0", 24, I::WheelTowardUser,   23, "+3.5 dB"},
    {Win::Deq, "FSBLeft_0", 24, I::WheelAwayFromUser, 25, "+2.5 dB"},
    {Win::Deq, "FSBLeft_0", 24, I::DragToRightEnd,    0,  "+15 dB"},
    {Win::Deq, "FSBLeft_2", 2,  I::RightKey,          3,  "1:3.5"},
    {Win::Deq, "FSBLeft_2", 2,  I::WheelTowardUser,   3,  "1:3.5"},
    {Win::Deq, "FSBLeft_2", 2,  I::DragToRightEnd,    10, "1:100"},
    {Win::Peq, "FlatScrollBar2", 30, I::RightKey,        29, "Gain: +0.5 dB"},
    {Win::Peq, "FlatScrollBar2", 30, I::WheelTowardUser, 28, "Gain: +1 dB"},
    {Win::Peq, "FlatScrollBar2", 30, I::DragToRightEnd,  0,  "Gain: +15 dB"},
    {Win::Dyn, "FSBLeft_7", 100, I::RightKey,        99, "-9.9"},
    {Win::Dyn, "FSBLeft_7", 100, I::WheelTowardUser, 99, "-9.9"},
    {Win::Dyn, "FSBLeft_7", 100, I::DragToRightEnd,  0,  "-0.0"},
    {Win::Width, "WIDTHfsb1_3", 28, I::RightKey,        27, "+1.5"},
    {Win::Width, "WIDTHfsb1_3", 28, I::WheelTowardUser, 27, "+1.5"},
    {Win::Width, "WIDTHfsb1_3", 28, I::DragToRightEnd,  24, "+3"},
    {Win::Io, "MAINGain", 30, I::RightKey,        29, "+0.5"},
    {Win::Io, "MAINGain", 30, I::WheelTowardUser, 29, "+0.5"},
    {Win::Io, "MAINGain", 30, I::DragToRightEnd,  0,  "+15"},
    {Win::Rta, "FBMain_0", 12, I::RightKey,        11, "-55"},
    {Win::Rta, "FBMain_0", 12, I::WheelTowardUser, 11, "-55"},
    {Win::Rta, "FBMain_0", 12, I::DragToRightEnd,  0,  "0"},
};
// clang-format on

const Bar& barOf(const Case& c) {
    for (const Bar& b : kBars)
        if (b.win == c.win && QLatin1String(b.bar) == QLatin1String(c.bar)) return b;
    throw std::logic_error(c.bar);
}

class LevelBars : public ::testing::Test {
  protected:
    ~LevelBars() override { closeWindow(); }

    // Opens the window of `win` unless it is open: the device in dual mono, so that each bar
    // sends only its own channel. The parametric EQ edits band 1 of its left list.
    void show(Win win) {
        if (window && shown_ == win) return;
        closeWindow();
        emulator::Bytes dump = rig.device().current();
        dump[kChannelModeByte] = 0;
        rig.device().setMemory(0, dump);
        ASSERT_NO_FATAL_FAILURE(rig.lookup());
        for (const WindowKind& k : kWindows)
            if (k.win == win) window = k.open(rig.link);
        shown_ = win;
        if (win == Win::Peq) {
            auto* list = window->findChild<QTreeWidget*>(QStringLiteral("PEQLeft"));
            ASSERT_NE(list, nullptr);
            test::click(list->viewport(), list->visualItemRect(list->topLevelItem(0)).center());
        }
    }
    void closeWindow() {
        if (!window) return;
        window->close();
        delete window;
    }

    // The code the bar's move sent: the value of the last setting written, or, in the
    // parametric EQ, what band 1 holds on the device after "Save".
    int sent(const Bar& bar) {
        if (bar.win == Win::Peq) {
            window->findChild<QPushButton*>(QStringLiteral("PEQSaveBut"))->click();
            const emulator::Bytes now = rig.device().current();
            constexpr int kBand1 = 82;  // bandwidth, frequency (2 bytes), gain, mode
            return QLatin1String(bar.bar) == QLatin1String("FlatScrollBar2")
                       ? now[kBand1 + 3]
                       : now[kBand1 + 1] * 128 + now[kBand1 + 2];
        }
        const std::vector<Rig::Write> writes = rig.writes();
        return writes.empty() ? kNothing : writes.back().value;
    }

    // Gives the input; returns how many settings were written while the thumb was dragged.
    int give(VbScrollBar* bar, Input input) {
        auto part = [bar](QStyle::SubControl sc) { return test::scrollBarPart(bar, sc).center(); };
        auto key = [bar](Qt::Key k) {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QApplication::sendEvent(bar, &press);
        };
        int writtenDuringDrag = 0;
        switch (input) {
            case Input::RightArrow:
                return test::click(bar, part(QStyle::SC_ScrollBarAddLine)), 0;
            case Input::LeftArrow:
                return test::click(bar, part(QStyle::SC_ScrollBarSubLine)), 0;
            case Input::TrackRightOfThumb:
                return test::click(bar, part(QStyle::SC_ScrollBarAddPage)), 0;
            case Input::TrackLeftOfThumb:
                return test::click(bar, part(QStyle::SC_ScrollBarSubPage)), 0;
            case Input::RightKey:
                return key(Qt::Key_Right), 0;
            case Input::LeftKey:
                return key(Qt::Key_Left), 0;
            case Input::WheelTowardUser:
                return test::wheelNotch(bar, false), 0;
            case Input::WheelAwayFromUser:
                return test::wheelNotch(bar, true), 0;
            case Input::DragToRightEnd: {
                const QMetaObject::Connection c = QObject::connect(bar, &VbScrollBar::scroll, [&] {
                    writtenDuringDrag += int(rig.writes().size());
                });
                const QPointF from = part(QStyle::SC_ScrollBarSlider);
                test::drag(bar, from, QPointF(bar->width() + 40, from.y()));
                QObject::disconnect(c);
                return writtenDuringDrag;
            }
        }
        return 0;
    }

    static constexpr int kChannelModeByte = 359;
    Rig rig;
    QPointer<QWidget> window;

  private:
    Win shown_{};
};

TEST_F(LevelBars, EveryInputMovesTheThumbItsWayAndSendsTheCodeThere) {
    // Cases of one window follow one another in the table; the window stays open for them.
    for (const Case& c : kCases) {
        const Bar& b = barOf(c);
        SCOPED_TRACE(testing::Message() << kWindows[int(c.win)].name << " " << c.bar << " at "
                                        << c.start << ", " << inputName(c.input));
        ASSERT_NO_FATAL_FAILURE(show(c.win));
        auto* bar = window->findChild<VbScrollBar*>(QLatin1String(c.bar));
        auto* label = window->findChild<QLabel*>(QLatin1String(b.label));
        ASSERT_TRUE(bar && label);
        ASSERT_TRUE(bar->isEnabled());
        ASSERT_EQ(bar->reversed(), b.reversed);
        bar->setValue(c.start);
        rig.clearSent();
        // Where the style draws the thumb: the bar's position underneath, and the pixels.
        auto thumb = [bar] {
            return std::pair{static_cast<QScrollBar*>(bar)->sliderPosition(),
                             test::scrollBarPart(bar, QStyle::SC_ScrollBarSlider).center().x()};
        };
        const auto before = thumb();

        EXPECT_EQ(give(bar, c.input), 0) << "a drag sends nothing before the release";

        const auto after = thumb();
        auto sign = [](int d) { return (d > 0) - (d < 0); };
        const int way = c.sent == kNothing ? 0 : thumbDirection(c.input);
        EXPECT_EQ(sign(after.first - before.first), way) << "the thumb's way";
        if (way == 0)
            EXPECT_EQ(after.second, before.second) << "the thumb stays";
        else
            EXPECT_NE(sign(after.second - before.second), -way) << "the thumb's way on the screen";
        EXPECT_EQ(bar->value(), c.sent == kNothing ? c.start : c.sent) << "the value read back";
        EXPECT_EQ(label->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(sent(b), c.sent) << "the code sent";
    }
}

}  // namespace
