// The analyser window under a fast stream: what one analyser frame costs the user-interface
// thread, from its arrival to painted bars, with the window open on the offscreen platform.
//
//  RtaStream      the whole road at 10 times the device's default rate (200 frames a second):
//                 the emulated device's frame through the MIDI host, decoded as the main window
//                 does, into the window's bars, and the paint. Time per iteration = one frame.
//  RtaFrames/N    N frames set between two passes of the event loop (N > 1: frames arriving in
//                 a burst, e.g. behind a click), then the paint; items = frames.
//  ProgressBars/N the same with 61 QProgressBars in place of the one bar widget, for comparison.
//
// Counters: paints per pass of the event loop (Qt folds the repaints of a burst into one).

#include <benchmark/benchmark.h>

#include "app/streamdecode.h"
#include "monitor/meter_bars.h"
#include "monitor/rtawindow.h"
#include "support/rig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QProgressBar>

#include <array>
#include <memory>
#include <vector>

using namespace veltrana;

namespace {

constexpr double kDefaultRate = 20.0;  // the device's frames per second

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    long paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Band values that move from frame to frame, like the device's.
std::array<std::uint8_t, Form_RTA::kBands> frameValues(long frame) {
    std::array<std::uint8_t, Form_RTA::kBands> v{};
    for (int i = 0; i < Form_RTA::kBands; ++i)
        v[std::size_t(i)] = std::uint8_t((frame * 7 + i * 13) % 62);
    return v;
}

void RtaStream(benchmark::State& state) {
    test::Rig rig;
    rig.lookup();
    auto* rta = new Form_RTA(rig.link);
    rta->show();
    rta->load();
    QObject::connect(&rig.host, &MidiHost::SysExInput, rta, [rta](const QString& text) {
        const StreamFrame frame = decodeStreamFrame(text);
        if (frame.kind == StreamFrame::Kind::Rta) rta->setBands(frame.bands.data());
    });
    PaintCounter counter(rta->findChild<MeterBars*>(QStringLiteral("RTABar")));
    const double rate = kDefaultRate * 10;
    rig.device().setStreamRate(rate);
    rta->findChild<QAbstractButton*>(QStringLiteral("MidiON"))->click();
    rig.clock.advance(100);
    const int frameMs = int(1000 / rate);
    counter.paints = 0;
    for (auto _ : state) rig.clock.advance(frameMs);  // one frame, then the paint
    state.counters["paints_per_frame"] =
        benchmark::Counter(double(counter.paints) / double(state.iterations()));
    rta->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(RtaStream)->Unit(benchmark::kMicrosecond);

// Sets `burst` frames between two passes of the event loop through `setFrame`, then lets Qt
// paint; reports per frame.
template <class SetFrame>
void runFrames(benchmark::State& state, QWidget* painted, SetFrame setFrame) {
    const long burst = state.range(0);
    PaintCounter counter(painted);
    long frame = 0;
    QCoreApplication::processEvents();
    counter.paints = 0;
    for (auto _ : state) {
        for (long i = 0; i < burst; ++i) {
            const auto values = frameValues(++frame);
            setFrame(values.data());
        }
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * burst);
    state.counters["paints_per_pass"] =
        benchmark::Counter(double(counter.paints) / double(state.iterations()));
}

void RtaFrames(benchmark::State& state) {
    test::Rig rig;
    auto* rta = new Form_RTA(rig.link);
    rta->show();
    rta->load();
    rta->findChild<QAbstractButton*>(QStringLiteral("MidiON"))->click();  // frames shown from ON
    runFrames(state, rta->findChild<MeterBars*>(QStringLiteral("RTABar")),
              [rta](const std::uint8_t* v) { rta->setBands(v); });
    rta->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(RtaFrames)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// The bars as 61 progress bars of the same size.
void ProgressBars(benchmark::State& state) {
    QWidget window;
    window.resize(700, 220);
    std::vector<QProgressBar*> bars;
    for (int i = 0; i < Form_RTA::kBands; ++i) {
        auto* bar = new QProgressBar(&window);
        bar->setOrientation(Qt::Vertical);
        bar->setRange(0, Form_RTA::kBarMax);
        bar->setTextVisible(false);
        bar->setGeometry(8 + 11 * i, 16, 11, 193);
        bars.push_back(bar);
    }
    window.show();
    runFrames(state, bars.front(), [&bars](const std::uint8_t* v) {
        for (int i = 0; i < Form_RTA::kBands; ++i) bars[std::size_t(i)]->setValue(v[i]);
    });
}
BENCHMARK(ProgressBars)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
