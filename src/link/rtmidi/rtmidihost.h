#pragma once
// The MIDI host over RtMidi: ALSA or JACK ports of this machine.
//
// RtMidi hands input over on a thread of its own. Each message is put whole into a queue
// there (SysEx that arrives in pieces is joined first) and handed to the MIDI host on the
// user-interface thread, in the order it arrived.

#include "link/midihost.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace veltrana {

enum class RtMidiApi { Alsa, Jack };

// Joins the pieces of a SysEx into one message. Real-time bytes (F8 to FF) inside a SysEx
// come out on their own; a SysEx cut short by another status byte, or longer than
// kMaxSysEx, is dropped. Other messages pass as the API gave them.
class MidiAssembler {
public:
    static constexpr int kMaxSysEx = 65536;
    std::vector<QByteArray> push(const std::uint8_t* data, std::size_t size);

private:
    QByteArray partial_;
    bool inSysEx_ = false;
    bool overflow_ = false;
};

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
    static void onInput(double deltaTime, std::vector<unsigned char>* message, void* userData);
    void arrived(Input& input, const std::vector<unsigned char>& message);  // RtMidi's thread
    void deliverPending();                                                  // user-interface thread
    void send(int port, const std::vector<unsigned char>& message);

    RtMidiApi api_;
    QElapsedTimer elapsed_;

    std::mutex mutex_;  // guards pending_ and deliveryPosted_
    std::deque<Pending> pending_;
    bool deliveryPosted_ = false;

    std::vector<std::unique_ptr<Input>> inputs_;
    std::vector<std::unique_ptr<Output>> outputs_;
    QStringList inNames_;
    QStringList outNames_;
};

}  // namespace veltrana
