// The main window's own costs on the in-process emulated device.
//
//  SettingsRead          one settings read (dump request, reply wait, image in its three
//                        forms) with every pause on the virtual clock: the program's own work
//                        per read. Counter: virtual milliseconds a read takes on the device's
//                        clock (its fixed pause and the reply time), not spent here.
//  AnalyserFrame         one analyser frame from its arrival as a received SysEx text to the
//                        open analyser window's bars set (the paint is Qt's, later).
//  AnalyserFrameLogged   the same in the developer view, with the frame's line in the log.

#include <benchmark/benchmark.h>

#include "app/mainwindow.h"
#include "link/protocol/sysextext.h"
#include "monitor/meter_bars.h"
#include "support/rig.h"

#include <QAbstractButton>
#include <QApplication>

using namespace veltrana;

namespace {

void SettingsRead(benchmark::State& state) {
    test::Rig rig;
    rig.lookup();
    const qint64 start = rig.clock.now();
    for (auto _ : state) {
        if (!rig.link.GetSettingsFromDEQ()) state.SkipWithError("settings read refused");
    }
    state.counters["device_ms_per_read"] =
        benchmark::Counter(double(rig.clock.now() - start) / double(state.iterations()));
}
BENCHMARK(SettingsRead)->Unit(benchmark::kMicrosecond);

// Received analyser frames (73 bytes, each followed by a blank) whose bands move from frame
// to frame, like the device's.
constexpr int kFrames = 64;
QString analyserText(int frame) {
    Bytes b{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x29, 0x00};
    for (int i = 0; i < 61; ++i) b.push_back(std::uint8_t((frame * 7 + i * 13) % 62));
    b.insert(b.end(), {0x00, 0x00, 0x00, 0xF7});
    return toSysExText(b, true);
}

void runAnalyserFrames(benchmark::State& state, bool developerView) {
    test::Rig rig;
    rig.link.NormalView = !developerView;
    Form1 form(rig.link, [](int code) { throw ProgramEnded{code}; });
    form.show();
    form.load();
    form.findChild<QAbstractButton*>(QStringLiteral("LookDLP"))->click();
    form.findChild<QAbstractButton*>(QStringLiteral("RTAButton"))->click();
    QStringList texts;
    for (int f = 0; f < kFrames; ++f) texts << analyserText(f);
    int frame = 0;
    for (auto _ : state) {
        form.SysExInput(texts[frame]);
        frame = (frame + 1) % kFrames;
    }
    state.SetItemsProcessed(state.iterations());
    const int last = (frame + kFrames - 1) % kFrames;
    auto* bars = form.findChild<MeterBars*>(QStringLiteral("RTABar"));
    if (!bars || bars->value(60) != (last * 7 + 60 * 13) % 62)
        state.SkipWithError("the bars were not set");
}

void AnalyserFrame(benchmark::State& state) { runAnalyserFrames(state, false); }
void AnalyserFrameLogged(benchmark::State& state) { runAnalyserFrames(state, true); }
BENCHMARK(AnalyserFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(AnalyserFrameLogged)->Unit(benchmark::kMicrosecond);

}  // namespace
