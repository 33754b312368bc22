#pragma once
// The MIDI host on this machine's MIDI system: ALSA through RtMidi, or JACK through JACK
// clients of its own (link/rtmidi/jackmidiport.h).
//
// Input arrives on a thread of the MIDI system: RtMidi's input thread for ALSA, where each
// message is put whole into a queue (SysEx that arrives in pieces is joined first); for JACK
// the process thread queues it and the user-interface thread takes it. Either way it is
// handed to the MIDI host on the user-interface thread, in the order it arrived. Each port
// stops the thread that feeds it before anything that thread uses goes.
//
// A JACK server that stops says so on each port; the first one raises systemStopped() on the
// user-interface thread, and the host sends nothing from then on.

#include "link/midihost.h"
#include "link/rtmidi/midiassembler.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class QSocketNotifier;

namespace veltrana {

class JackMidiPort;

enum class RtMidiApi { Alsa, Jack };

class RtMidiHost : public MidiHost {
    Q_OBJECT
public:
    // Opens the input and output ports of `api` that choosePorts() (link/hostselect.h) picks
    // with `inFilter` and `outFilter`. A port that fails to open is left out of the lists.
    // Throws MidiHostError when the API itself cannot be opened.
    RtMidiHost(RtMidiApi api, const QString& inFilter, const QString& outFilter,
               QObject* parent = nullptr);
    ~RtMidiHost() override;

    // True when the API's MIDI system is there and answers (for JACK: its server runs).
    static bool canOpen(RtMidiApi api);
    static QString apiName(RtMidiApi api);  // "ALSA" or "JACK"

    QString TransportVersion() const override;
    QStringList inputPorts() const override { return inNames_; }
    QStringList outputPorts() const override { return outNames_; }
    void SendShortMessage(int port, int status, int data1, int data2) override;
    void SendSysExText(const QString& text) override;

protected:
    void collectInput() override;

private:
    struct Input;
    struct Output;
    struct Pending {
        QByteArray bytes;
        int timestampMs;
    };
    using TimePoint = std::chrono::steady_clock::time_point;
    static void onInput(double deltaTime, std::vector<unsigned char>* message, void* userData);
    void arrived(Input& input, const std::vector<unsigned char>& message);  // RtMidi's thread
    void takeJackInput(Input& input);                                       // user-interface thread
    void enqueue(std::vector<Pending> messages);                            // either
    void deliverPending();                                                  // user-interface thread
    int sinceStart(TimePoint at) const;
    void send(int port, const std::vector<unsigned char>& message);
    // Watches `port` for its server's stop.
    std::unique_ptr<QSocketNotifier> watchStop(JackMidiPort& port);
    void stopped();

    RtMidiApi api_;
    TimePoint start_ = std::chrono::steady_clock::now();

    std::mutex mutex_;  // guards pending_ and deliveryPosted_
    std::deque<Pending> pending_;
    bool deliveryPosted_ = false;

    std::vector<std::unique_ptr<Input>> inputs_;
    std::vector<std::unique_ptr<Output>> outputs_;
    QStringList inNames_;
    QStringList outNames_;
    bool stopped_ = false;
};

}  // namespace veltrana
