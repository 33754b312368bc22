#include "rtmidihost.h"

#include "link/hostselect.h"
#include "link/protocol/sysextext.h"
#include "link/rtmidi/outputclose.h"

#include <QMetaObject>
#include <QtDebug>

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace veltrana {

// ---- MidiAssembler --------------------------------------------------------------------------

std::vector<QByteArray> MidiAssembler::push(const std::uint8_t* data, std::size_t size) {
    std::vector<QByteArray> out;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t b = data[i];
        if (!inSysEx_) {
            if (b != 0xF0) {
                // A whole message as the API gave it; data bytes with no SysEx open are stray.
                if (b >= 0x80)
                    out.emplace_back(reinterpret_cast<const char*>(data + i), qsizetype(size - i));
                break;
            }
            inSysEx_ = true;
            overflow_ = false;
            partial_ = QByteArray(1, char(b));
            ++i;
            continue;
        }
        if (b >= 0xF8) {  // real time: may stand inside a SysEx
            out.emplace_back(1, char(b));
            ++i;
            continue;
        }
        if (b >= 0x80 && b != 0xF7) {  // cut short by the next message: drop it, read that one
            inSysEx_ = false;
            partial_.clear();
            continue;
        }
        if (!overflow_ && partial_.size() >= kMaxSysEx) {
            overflow_ = true;
            partial_.clear();
        }
        if (!overflow_) partial_.append(char(b));
        if (b == 0xF7) {
            if (!overflow_) out.push_back(partial_);
            partial_.clear();
            inSysEx_ = false;
        }
        ++i;
    }
    return out;
}

// ---- endpoints ------------------------------------------------------------------------------

namespace rtmidihost_impl {

RtMidi::Api rtApi(RtMidiApi api) {
    return api == RtMidiApi::Jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
}

// With an error callback set, RtMidi reports its errors there instead of throwing, and also
// reports what it would only print (a JACK server that does not run is a mere warning).
struct ErrorSink {
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::string text;

    static void callback(RtMidiError::Type type, const std::string& errorText, void* user) {
        if (type == RtMidiError::DEBUG_WARNING) return;
        auto* sink = static_cast<ErrorSink*>(user);
        std::lock_guard lock(sink->mutex);
        sink->text = errorText;
        sink->failed = true;
    }
    // True when nothing failed since the last call.
    bool ok() { return !failed.exchange(false); }
    std::string lastText() {
        std::lock_guard lock(mutex);
        return text;
    }
};

const std::string kClientName = "Veltrana";

bool compiled(RtMidiApi api) {
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    return std::find(apis.begin(), apis.end(), rtApi(api)) != apis.end();
}

template <typename Midi>
QStringList portNames(Midi& midi) {
    QStringList names;
    const unsigned n = midi.getPortCount();
    for (unsigned i = 0; i < n; ++i) names << QString::fromStdString(midi.getPortName(i));
    return names;
}

// One RtMidi object with its error sink. Throws MidiHostError when the API does not answer.
template <typename Midi>
struct Endpoint {
    std::unique_ptr<ErrorSink> errors = std::make_unique<ErrorSink>();
    std::unique_ptr<Midi> midi;
    QStringList ports;  // what the API offered when the endpoint was made

    explicit Endpoint(RtMidiApi api) {
        if (!compiled(api))
            throw MidiHostError("RtMidi was built without " +
                                RtMidiHost::apiName(api).toStdString());
        try {
            midi = std::make_unique<Midi>(rtApi(api), kClientName);
        } catch (const RtMidiError& e) {
            throw MidiHostError(e.getMessage());
        }
        midi->setErrorCallback(&ErrorSink::callback, errors.get());
        ports = portNames(*midi);  // connects again when the first try failed, reporting why
        if (!errors->ok()) throw MidiHostError(errors->lastText());
    }

    // Opens the port named `name` as the API lists it now; false when that fails.
    bool open(const QString& name, const std::string& ownPortName) {
        const int index = int(portNames(*midi).indexOf(name));
        if (index < 0 || !errors->ok()) return false;
        midi->openPort(unsigned(index), ownPortName);
        return errors->ok() && midi->isPortOpen();
    }
};

}  // namespace rtmidihost_impl

using rtmidihost_impl::Endpoint;

// ---- RtMidiHost -----------------------------------------------------------------------------

struct RtMidiHost::Input {
    RtMidiHost* host;
    Endpoint<RtMidiIn> endpoint;
    MidiAssembler assembler;  // used on RtMidi's thread only

    Input(RtMidiHost* h, RtMidiApi api) : host(h), endpoint(api) {}
};

struct RtMidiHost::Output {
    Endpoint<RtMidiOut> endpoint;

    explicit Output(RtMidiApi api) : endpoint(api) {}
};

QString RtMidiHost::apiName(RtMidiApi api) {
    return api == RtMidiApi::Jack ? QStringLiteral("JACK") : QStringLiteral("ALSA");
}

bool RtMidiHost::canOpen(RtMidiApi api) {
    try {
        Endpoint<RtMidiIn> in(api);
        Endpoint<RtMidiOut> out(api);
        return true;
    } catch (const MidiHostError&) {
        return false;
    }
}

RtMidiHost::RtMidiHost(RtMidiApi api, const QString& inFilter, const QString& outFilter,
                       QObject* parent)
    : MidiHost(parent), api_(api) {
    elapsed_.start();
    // Both lists are taken before any port of ours exists, so that none of ours is chosen.
    QStringList chosenIn, chosenOut;
    {
        Endpoint<RtMidiIn> in(api);
        Endpoint<RtMidiOut> out(api);
        chosenIn = choosePorts(in.ports, inFilter);
        chosenOut = choosePorts(out.ports, outFilter);
    }
    for (const QString& name : chosenIn) {
        auto input = std::make_unique<Input>(this, api);
        RtMidiIn& in = *input->endpoint.midi;
        in.setBufferSize(4096, 4);          // room for the 3688-byte screen dump in one piece
        in.ignoreTypes(false, true, true);  // SysEx in; clock and active sensing out
        in.setCallback(&RtMidiHost::onInput, input.get());
        if (!input->endpoint.open(name, "in")) {
            qWarning("Veltrana: MIDI input \"%s\" could not be opened", qPrintable(name));
            continue;
        }
        inputs_.push_back(std::move(input));
        inNames_ << name;
    }
    for (const QString& name : chosenOut) {
        auto output = std::make_unique<Output>(api);
        if (!output->endpoint.open(name, "out")) {
            qWarning("Veltrana: MIDI output \"%s\" could not be opened", qPrintable(name));
            continue;
        }
        outputs_.push_back(std::move(output));
        outNames_ << name;
    }
}

RtMidiHost::~RtMidiHost() {
    // Closing the inputs ends RtMidi's input threads before anything they use goes away.
    inputs_.clear();
    std::vector<RtMidiOut*> outputs;
    for (const auto& o : outputs_) outputs.push_back(o->endpoint.midi.get());
    closeOutputsBeforeTheyGo(outputs);
    outputs_.clear();
}

QString RtMidiHost::TransportVersion() const { return versionText(apiName(api_)); }

void RtMidiHost::onInput(double deltaTime, std::vector<unsigned char>* message, void* userData) {
    Q_UNUSED(deltaTime);
    auto* input = static_cast<Input*>(userData);
    if (message) input->host->arrived(*input, *message);
}

void RtMidiHost::arrived(Input& input, const std::vector<unsigned char>& message) {
    const auto whole = input.assembler.push(message.data(), message.size());
    if (whole.empty()) return;
    const int now = int(elapsed_.elapsed());
    bool post = false;
    {
        std::lock_guard lock(mutex_);
        for (const QByteArray& m : whole) pending_.push_back(Pending{m, now});
        post = !deliveryPosted_;
        deliveryPosted_ = true;
    }
    if (post)
        QMetaObject::invokeMethod(
            this, [this] { deliverPending(); }, Qt::QueuedConnection);
}

// One message at a time: a handler that pumps events and so comes back here still sees the
// messages in the order they arrived.
void RtMidiHost::deliverPending() {
    for (;;) {
        Pending next;
        {
            std::lock_guard lock(mutex_);
            deliveryPosted_ = false;
            if (pending_.empty()) return;
            next = std::move(pending_.front());
            pending_.pop_front();
        }
        received(next.bytes, next.timestampMs);
    }
}

void RtMidiHost::collectInput() {
    deliverPending();
}

void RtMidiHost::send(int port, const std::vector<unsigned char>& message) {
    for (int i = 0; i < int(outputs_.size()); ++i) {
        if (port >= 0 && port < int(outputs_.size()) && port != i) continue;
        Endpoint<RtMidiOut>& out = outputs_[i]->endpoint;
        out.midi->sendMessage(&message);
        if (!out.errors->ok())
            qWarning("Veltrana: sending on \"%s\" failed: %s", qPrintable(outNames_[i]),
                     out.errors->lastText().c_str());
    }
}

void RtMidiHost::SendShortMessage(int port, int status, int data1, int data2) {
    std::vector<unsigned char> bytes{static_cast<unsigned char>(status & 0xFF),
                                     static_cast<unsigned char>(data1 & 0x7F)};
    // Program and channel-pressure changes carry one data byte.
    const int kind = status & 0xF0;
    if (kind != 0xC0 && kind != 0xD0) bytes.push_back(static_cast<unsigned char>(data2 & 0x7F));
    send(port, bytes);
}

void RtMidiHost::SendSysExText(const QString& text) {
    const auto bytes = fromSysExText(text);
    if (!bytes) {
        qWarning("Veltrana: not sent, not a SysEx text: %s", qPrintable(text.left(60)));
        return;
    }
    send(-1, std::vector<unsigned char>(bytes->begin(), bytes->end()));
}

}  // namespace veltrana
