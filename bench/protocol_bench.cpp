// The protocol's hot paths: a whole preset dump to text and back, dump parsing, and the
// screen decoding.

#include <benchmark/benchmark.h>

#include "link/protocol/presetdump.h"
#include "link/protocol/sampledata.h"
#include "link/protocol/screendump.h"
#include "link/protocol/sysextext.h"
#include "link/protocol/texthelpers.h"

using namespace veltrana;

namespace {

// A screen with a busy picture: every byte a different 7-bit pattern.
Bytes busyScreen() {
    Bytes bytes = testdata::darkScreen();
    for (int i = 7; i < ScreenDump::kSize - 1; ++i) bytes[i] = std::uint8_t((i * 37) & 0x7F);
    return bytes;
}

void DumpToText(benchmark::State& state) {
    const PresetDump dump = PresetDump::parse(testdata::patternDump()).value();
    for (auto _ : state) benchmark::DoNotOptimize(aBuildSysex(dump.bytes()));
    state.SetBytesProcessed(state.iterations() * PresetDump::kSize);
}
BENCHMARK(DumpToText);

void TextToDump(benchmark::State& state) {
    // As received: every byte followed by a blank.
    const QString text = toSysExText(testdata::patternDump(), true);
    for (auto _ : state) benchmark::DoNotOptimize(fromSysExText(text));
    state.SetBytesProcessed(state.iterations() * PresetDump::kSize);
}
BENCHMARK(TextToDump);

void DumpParse(benchmark::State& state) {
    const Bytes bytes = testdata::patternDump();
    for (auto _ : state) {
        const auto dump = PresetDump::parse(bytes);
        benchmark::DoNotOptimize(dump->peqBand(Side::Right, 9));
        benchmark::DoNotOptimize(dump->value(Param::Delay, Side::Left));
    }
    state.SetBytesProcessed(state.iterations() * PresetDump::kSize);
}
BENCHMARK(DumpParse);

void ScreenToBits(benchmark::State& state) {
    const ScreenDump screen = ScreenDump::parse(busyScreen()).value();
    for (auto _ : state) benchmark::DoNotOptimize(screen.bits());
    state.SetBytesProcessed(state.iterations() * ScreenDump::kSize);
}
BENCHMARK(ScreenToBits);

void ScreenToRows(benchmark::State& state) {
    const Bytes bytes = busyScreen();
    for (auto _ : state) benchmark::DoNotOptimize(DEQScreenMakeBin(bytes));
    state.SetBytesProcessed(state.iterations() * ScreenDump::kSize);
}
BENCHMARK(ScreenToRows);

}  // namespace

