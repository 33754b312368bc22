// The device link's reply waits, black-box: DEQReadPreset, GetIdentifier, DEQReadScreen and
// GetSettingsFromDEQ run on a virtual clock against a MIDI host whose input is the fuzz
// input. Nothing here knows how a wait collects or judges its input, so the target holds
// whatever the waits become.
//
// Input: one byte choosing four requests (two bits each: preset read, identify, screen
// read, settings read), one byte for the preset number, then the messages to arrive. Each
// message: a timing byte (bit 7: after the next request, else after the message before it;
// bits 0..6: the delay in 4 ms steps), a kind byte, and a piece (length byte, bytes):
//   kind & 7 = 0, 6, 7  the piece as raw MIDI bytes, cut into messages as the RtMidi host's
//                       assembler cuts them (so only what a host can deliver arrives)
//   kind & 7 = 1..5     a SysEx of the length of a dump, an identify reply, a screen, a
//                       level frame or an analyser frame: F0, the maker 00 20 32 (another
//                       maker with kind bit 3), the model, the kind's function byte, the
//                       piece's bytes cycled as data, F7; kind bit 4 cuts the last data
//                       byte, kind bit 5 adds one.
// Besides crashes and sanitizer reports it checks what holds for any input: a preset read
// gives 378 bytes, all zero or framed F0 .. F7; a screen read 3688 bytes; an identity is
// "No DEQ2496 found." or 14 characters, with DeviceFound saying which; a settings read that
// succeeds leaves a framed dump in the image; no request is left waiting; the program ends
// only from the settings read, after its failures.

#include <QByteArray>
#include <QTemporaryDir>
#include <cstdint>
#include <deque>
#include <memory>

#include "fuzzsupport.h"
#include "link/devicelink.h"
#include "link/midihost.h"
#include "link/protocol/messages.h"
#include "link/rtmidi/rtmidihost.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/savedsettings.h"

using namespace veltrana;
using veltrana::fuzz::Reader;

namespace {

struct Arrival {
    bool afterRequest = false;
    int delayMs = 0;
    QByteArray bytes;
};

// A MIDI host whose input is a script of arrivals. An arrival waits for its turn; once it is
// first in line its time is set: its delay after the next request sent, or after the moment
// it became first. It is then delivered when the clock reaches that time.
class ScriptedHost : public MidiHost {
  public:
    ScriptedHost(Clock& clock, std::deque<Arrival> script)
        : clock_(clock), script_(std::move(script)) {
        clock_.addBusyProbe([this] { return hasQueuedInput(); });
        arm();
    }

    QString TransportVersion() const override { return QStringLiteral("fuzz"); }
    QStringList inputPorts() const override { return {QStringLiteral("fuzz")}; }
    QStringList outputPorts() const override { return {QStringLiteral("fuzz")}; }
    void SendShortMessage(int, int, int, int) override { sent(); }
    void SendSysExText(const QString&) override { sent(); }

  protected:
    void collectInput() override {
        while (dueAt_ >= 0 && dueAt_ <= clock_.now()) {
            received(script_.front().bytes, int(clock_.now()));
            script_.pop_front();
            dueAt_ = -1;
            requestSent_ = false;  // only a request from now on counts for the next one
            arm();
        }
        due_.aim(dueAt_);
    }

  private:
    void sent() {
        requestSent_ = true;
        arm();
    }
    void arm() {
        if (dueAt_ >= 0 || script_.empty()) return;
        const Arrival& next = script_.front();
        if (next.afterRequest && !requestSent_) return;
        dueAt_ = clock_.now() + next.delayMs;
        due_.aim(dueAt_);
    }

    Clock& clock_;
    std::deque<Arrival> script_;
    qint64 dueAt_ = -1;
    bool requestSent_ = false;
    DueTimer due_{clock_, [this] { collectInput(); }};  // as a host's input thread would post it
};

QByteArray shaped(std::uint8_t kind, const std::vector<std::uint8_t>& piece) {
    static constexpr struct {
        int size;
        std::uint8_t function;
    } kShapes[] = {{0, 0},
                   {DeviceLink::kDumpSize, 0x20},
                   {22, 0x02},
                   {DeviceLink::kScreenSize, 0x77},
                   {12, sysex::kLevelStream},
                   {73, sysex::kRtaStream}};
    const auto& shape = kShapes[kind & 7];
    int size = shape.size - ((kind & 0x10) ? 1 : 0) + ((kind & 0x20) ? 1 : 0);
    QByteArray m(size, '\0');
    for (int i = 1; !piece.empty() && i + 1 < size; ++i)
        m[i] = char(piece[(i - 1) % piece.size()] & 0x7F);
    m[0] = char(sysex::kStart);
    if (!(kind & 0x08))
        for (int i = 0; i < 3; ++i) m[1 + i] = char(sysex::kManufacturer[i]);
    m[5] = char(sysex::kModel);
    m[6] = char(shape.function);
    m[size - 1] = char(sysex::kEnd);
    return m;
}

std::deque<Arrival> readScript(Reader& in) {
    std::deque<Arrival> script;
    MidiAssembler assembler;
    while (!in.empty()) {
        const std::uint8_t timing = in.byte();
        const std::uint8_t kind = in.byte();
        const std::vector<std::uint8_t> piece = in.piece();
        Arrival a{bool(timing & 0x80), (timing & 0x7F) * 4, {}};
        const int k = kind & 7;
        if (k >= 1 && k <= 5) {
            a.bytes = shaped(kind, piece);
            script.push_back(a);
            continue;
        }
        // Raw bytes: what the assembler makes of them, all at the arrival's time.
        for (QByteArray& m : assembler.push(piece.data(), piece.size())) {
            a.bytes = std::move(m);
            script.push_back(a);
            a.afterRequest = false;
            a.delayMs = 0;
        }
    }
    return script;
}

bool framedDump(const std::uint8_t* bytes) {
    return bytes[0] == sysex::kStart && bytes[DeviceLink::kDumpSize - 1] == sysex::kEnd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    static QTemporaryDir dir;
    static SavedSettings settings(dir.filePath(QStringLiteral("settings.ini")));

    Reader in(data, size);
    const std::uint8_t requests = in.byte();
    const int preset = in.byte() % 66;  // 65 is no preset: refused without a request
    VirtualClock clock;
    ScriptedHost host(clock, readScript(in));
    ScriptedDialogs dialogs;
    DeviceLink link(host, clock, settings, dialogs);
    host.setInputEvents(0);

    for (int r = 0; r < 4; ++r) {
        switch ((requests >> (2 * r)) & 3) {
            case 0: {
                const std::vector<std::uint8_t> dump = link.DEQReadPreset(preset);
                REQUIRE(dump.size() == std::size_t(DeviceLink::kDumpSize));
                const bool none =
                    std::all_of(dump.begin(), dump.end(), [](std::uint8_t b) { return b == 0; });
                REQUIRE(none || framedDump(dump.data()));
                if (preset > 64)
                    REQUIRE(none);  // refused
                else
                    REQUIRE(host.InputEvents() == 1);  // events again after the wait
                break;
            }
            case 1: {
                const QString identity = link.GetIdentifier();
                REQUIRE(link.DeviceFound ? identity.size() == 14
                                         : identity == QLatin1String("No DEQ2496 found."));
                REQUIRE(link.DeviceFound || link.DeviceId == 99);
                break;
            }
            case 2: {
                const std::size_t boxes = dialogs.messages.size();
                const std::vector<std::uint8_t> screen = link.DEQReadScreen();
                REQUIRE(screen.size() == std::size_t(DeviceLink::kScreenSize));
                // A failed read says so; a read that gave a screen does not.
                const bool none = std::all_of(screen.begin(), screen.end(),
                                              [](std::uint8_t b) { return b == 0; });
                REQUIRE(dialogs.messages.size() == boxes + (none ? 1 : 0));
                break;
            }
            case 3: {
                const std::size_t boxes = dialogs.messages.size();
                try {
                    REQUIRE(link.GetSettingsFromDEQ());
                    REQUIRE(framedDump(link.SettingsBytes.data()));
                    REQUIRE(link.ChannelModeCode == link.SettingsImage[359]);
                    REQUIRE(link.ImageValue(4) == link.DeviceId);
                    REQUIRE(dialogs.messages.size() == boxes);
                } catch (const ProgramEnded&) {
                    REQUIRE(dialogs.messages.size() == boxes + 1);  // the settings message first
                }
                break;
            }
        }
        REQUIRE(!link.waiting());
    }
    return 0;
}
