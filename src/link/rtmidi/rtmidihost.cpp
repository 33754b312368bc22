#include "rtmidihost.h"

#include "link/hostselect.h"
#include "link/protocol/sysextext.h"
#include "link/rtmidi/jackmidiport.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QtDebug>

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

namespace veltrana {

// ---- endpoints ------------------------------------------------------------------------------

namespace rtmidihost_impl {

// With an error callback set, RtMidi reports its errors there instead of throwing, and also
// reports what it would only print.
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

template <typename Midi>
QStringList portNames(Midi& midi) {
    QStringList names;
    const unsigned n = midi.getPortCount();
    for (unsigned i = 0; i < n; ++i) names << QString::fromStdString(midi.getPortName(i));
    return names;
}

// One RtMidi object on ALSA with its error sink. Throws MidiHostError when ALSA does not
// answer. The sink, declared first, outlives the port that reports into it.
template <typename Midi>
struct AlsaEndpoint {
    std::unique_ptr<ErrorSink> errors = std::make_unique<ErrorSink>();
    std::unique_ptr<Midi> midi;
    QStringList ports;  // what ALSA offered when the endpoint was made

    AlsaEndpoint() {
        std::vector<RtMidi::Api> apis;
        RtMidi::getCompiledApi(apis);
        if (std::find(apis.begin(), apis.end(), RtMidi::LINUX_ALSA) == apis.end())
            throw MidiHostError("RtMidi was built without ALSA");
        try {
            midi = std::make_unique<Midi>(RtMidi::LINUX_ALSA, kClientName);
        } catch (const RtMidiError& e) {
            throw MidiHostError(e.getMessage());
        }
        midi->setErrorCallback(&ErrorSink::callback, errors.get());
        ports = portNames(*midi);
        if (!errors->ok()) throw MidiHostError(errors->lastText());
    }

    // Opens the port named `name` as ALSA lists it now; false when that fails.
    bool open(const QString& name, const std::string& ownPortName) {
        const int index = int(portNames(*midi).indexOf(name));
        if (index < 0 || !errors->ok()) return false;
        midi->openPort(unsigned(index), ownPortName);
        return errors->ok() && midi->isPortOpen();
    }
};

// A JACK client of ours for one port. Throws MidiHostError when no JACK server answers.
std::unique_ptr<JackMidiPort> jackPort(JackMidiPort::Direction direction) {
    try {
        return std::make_unique<JackMidiPort>(kClientName, direction);
    } catch (const JackMidiError& e) {
        throw MidiHostError(e.what());
    }
}

// The ports of `api` that an input (or output) of ours can be connected to, taken with a
// client of its own that is closed again.
QStringList offeredPorts(RtMidiApi api, JackMidiPort::Direction direction) {
    if (api == RtMidiApi::Alsa) {
        if (direction == JackMidiPort::Direction::In) return AlsaEndpoint<RtMidiIn>().ports;
        return AlsaEndpoint<RtMidiOut>().ports;
    }
    QStringList names;
    for (const std::string& name : jackPort(direction)->peers())
        names << QString::fromStdString(name);
    return names;
}

}  // namespace rtmidihost_impl

using rtmidihost_impl::AlsaEndpoint;
using Direction = JackMidiPort::Direction;

// ---- RtMidiHost -----------------------------------------------------------------------------

// The members go in the reverse order of their declaration: each port stops the thread that
// calls into this Input (RtMidi's input thread, JACK's process thread) before the assembler
// and the host it uses go; the notifier goes before the descriptor it watches.
struct RtMidiHost::Input {
    RtMidiHost* host;
    MidiAssembler assembler;  // ALSA: used on RtMidi's thread only
    std::unique_ptr<AlsaEndpoint<RtMidiIn>> alsa;
    std::unique_ptr<JackMidiPort> jack;
    std::unique_ptr<QSocketNotifier> notifier;  // JACK: input ready to take
    std::unique_ptr<QSocketNotifier> stop;      // JACK: the server stopped
};

struct RtMidiHost::Output {
    std::unique_ptr<AlsaEndpoint<RtMidiOut>> alsa;
    std::unique_ptr<JackMidiPort> jack;  // lets what was sent go out before it closes
    std::unique_ptr<QSocketNotifier> stop;
};

QString RtMidiHost::apiName(RtMidiApi api) {
    return api == RtMidiApi::Jack ? QStringLiteral("JACK") : QStringLiteral("ALSA");
}

bool RtMidiHost::canOpen(RtMidiApi api) {
    try {
        if (api == RtMidiApi::Jack) return rtmidihost_impl::jackPort(Direction::In) != nullptr;
        AlsaEndpoint<RtMidiIn> in;
        AlsaEndpoint<RtMidiOut> out;
        return true;
    } catch (const MidiHostError&) {
        return false;
    }
}

RtMidiHost::RtMidiHost(RtMidiApi api, const QString& inFilter, const QString& outFilter,
                       QObject* parent)
    : MidiHost(parent), api_(api) {
    // Both lists are taken before any port of ours exists, so that none of ours is chosen.
    const QStringList chosenIn =
        choosePorts(rtmidihost_impl::offeredPorts(api, Direction::In), inFilter);
    const QStringList chosenOut =
        choosePorts(rtmidihost_impl::offeredPorts(api, Direction::Out), outFilter);
    const auto couldNotOpen = [](const char* what, const QString& name, const std::string& why) {
        qWarning("Veltrana: MIDI %s \"%s\" could not be opened%s%s", what, qPrintable(name),
                 why.empty() ? "" : ": ", why.c_str());
    };
    for (const QString& name : chosenIn) {
        auto input = std::make_unique<Input>();
        input->host = this;
        if (api == RtMidiApi::Jack) {
            input->jack = rtmidihost_impl::jackPort(Direction::In);
            if (!input->jack->open("in", name.toStdString())) {
                couldNotOpen("input", name, input->jack->error());
                continue;
            }
            Input* raw = input.get();
            input->notifier =
                std::make_unique<QSocketNotifier>(input->jack->readyFd(), QSocketNotifier::Read);
            connect(input->notifier.get(), &QSocketNotifier::activated, this,
                    [this, raw] { takeJackInput(*raw); });
            input->stop = watchStop(*input->jack);
        } else {
            input->alsa = std::make_unique<AlsaEndpoint<RtMidiIn>>();
            RtMidiIn& in = *input->alsa->midi;
            in.setBufferSize(4096, 4);          // room for the 3688-byte screen dump in one piece
            in.ignoreTypes(false, true, true);  // SysEx in; clock and active sensing out
            in.setCallback(&RtMidiHost::onInput, input.get());
            if (!input->alsa->open(name, "in")) {
                couldNotOpen("input", name, {});
                continue;
            }
        }
        inputs_.push_back(std::move(input));
        inNames_ << name;
    }
    for (const QString& name : chosenOut) {
        auto output = std::make_unique<Output>();
        if (api == RtMidiApi::Jack) {
            output->jack = rtmidihost_impl::jackPort(Direction::Out);
            if (!output->jack->open("out", name.toStdString())) {
                couldNotOpen("output", name, output->jack->error());
                continue;
            }
            output->stop = watchStop(*output->jack);
        } else {
            output->alsa = std::make_unique<AlsaEndpoint<RtMidiOut>>();
            if (!output->alsa->open(name, "out")) {
                couldNotOpen("output", name, {});
                continue;
            }
        }
        outputs_.push_back(std::move(output));
        outNames_ << name;
    }
}

RtMidiHost::~RtMidiHost() {
    // The outputs first: the last messages sent (a stream switched off) go out while the
    // inputs still take what answers them. Each port ends the thread that calls into it
    // before anything of that thread goes (see Input).
    outputs_.clear();
    inputs_.clear();
}

std::unique_ptr<QSocketNotifier> RtMidiHost::watchStop(JackMidiPort& port) {
    // A server that stopped before this is seen at the first pass of the event loop: the
    // descriptor stays readable.
    auto notifier = std::make_unique<QSocketNotifier>(port.stoppedFd(), QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &RtMidiHost::stopped);
    return notifier;
}

void RtMidiHost::stopped() {
    // Each port says so, and stays readable: heard once, then no more.
    for (const auto& input : inputs_)
        if (input->stop) input->stop->setEnabled(false);
    for (const auto& output : outputs_)
        if (output->stop) output->stop->setEnabled(false);
    if (std::exchange(stopped_, true)) return;
    emit systemStopped(apiName(api_));
}

QString RtMidiHost::TransportVersion() const { return versionText(apiName(api_)); }

int RtMidiHost::sinceStart(TimePoint at) const {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(at - start_).count());
}

void RtMidiHost::onInput(double deltaTime, std::vector<unsigned char>* message, void* userData) {
    Q_UNUSED(deltaTime);
    auto* input = static_cast<Input*>(userData);
    if (message) input->host->arrived(*input, *message);
}

void RtMidiHost::arrived(Input& input, const std::vector<unsigned char>& message) {
    const int now = sinceStart(std::chrono::steady_clock::now());
    std::vector<Pending> whole;
    for (QByteArray& m : input.assembler.push(message.data(), message.size()))
        whole.push_back(Pending{std::move(m), now});
    enqueue(std::move(whole));
}

void RtMidiHost::takeJackInput(Input& input) {
    std::vector<Pending> whole;
    for (JackMidiMessage& m : input.jack->receive())
        whole.push_back(Pending{std::move(m.bytes), sinceStart(m.arrived)});
    if (const auto lost = input.jack->takeDropped())
        qWarning("Veltrana: %llu MIDI messages lost: the program fell behind",
                 static_cast<unsigned long long>(lost));
    enqueue(std::move(whole));
}

void RtMidiHost::enqueue(std::vector<Pending> messages) {
    if (messages.empty()) return;
    bool post = false;
    {
        std::lock_guard lock(mutex_);
        for (Pending& m : messages) pending_.push_back(std::move(m));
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
    for (const auto& input : inputs_)
        if (input->jack) takeJackInput(*input);
    deliverPending();
}

void RtMidiHost::send(int port, const std::vector<unsigned char>& message) {
    for (int i = 0; i < int(outputs_.size()); ++i) {
        if (port >= 0 && port < int(outputs_.size()) && port != i) continue;
        Output& out = *outputs_[i];
        std::string failure;
        if (out.jack && out.jack->serverStopped()) continue;  // systemStopped() says so
        if (out.jack) {
            if (!out.jack->send(message)) failure = "the JACK output queue is full";
        } else {
            out.alsa->midi->sendMessage(&message);
            if (!out.alsa->errors->ok()) failure = out.alsa->errors->lastText();
        }
        if (!failure.empty())
            qWarning("Veltrana: sending on \"%s\" failed: %s", qPrintable(outNames_[i]),
                     failure.c_str());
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
