#pragma once
// One MIDI port on JACK, through a JACK client of its own.
//
// JACK calls the port's process callback on a thread of its own. That callback touches the
// client's port and one queue of bytes, both owned by this object, and nothing else: it takes
// no lock and allocates nothing, so JACK may stop that thread anywhere in it. The end is safe
// by its order alone: the destructor first deactivates the client, which returns only once
// JACK has stopped that thread, then closes the client, and the queue goes last. (RtMidi's
// JACK backend frees its buffers while its client still runs, and unregisters a port that a
// cycle under way may still be using.)
//
// Input is queued in the process cycle and taken on the reader's thread with receive();
// readyFd() becomes readable when something arrived. Output is queued by send() and goes out
// in the next process cycle. Each port has one reader (or one sender) thread.
//
// When the server stops (or drops the client), JACK says so on a thread of its own, in a
// callback that must act as a signal handler does: it sets a flag and makes stoppedFd()
// readable, nothing else. From then on the port sends nothing and its process callback
// touches nothing. Such a client is not closed at the end: JACK's library can hang for good
// in jack_client_close then (jack2 1.9.21, now and then). It is left as it is, with all that
// JACK's threads may touch, until the process ends, which for a program whose MIDI system
// has gone is soon.

#include "link/rtmidi/midiassembler.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace veltrana {

struct JackMidiError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct JackMidiMessage {
    QByteArray bytes;
    std::chrono::steady_clock::time_point arrived;  // in the process cycle that took it in
};

// Bytes from one thread to one other, without a lock: the writer publishes whole records.
class ByteQueue {
public:
    explicit ByteQueue(std::size_t capacity);  // rounded up to a power of two
    std::size_t capacity() const { return mask_ + 1; }
    // Writer: `a` then `b` as one record, or nothing when there is no room for both.
    bool write(const void* a, std::size_t na, const void* b, std::size_t nb);
    // Reader: what can be read, copies of it from `offset` on, and taking it away.
    std::size_t readable() const;
    void peek(void* out, std::size_t n, std::size_t offset = 0) const;
    void consume(std::size_t n);

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t mask_;
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> read_{0};
};

class JackMidiPort {
public:
    enum class Direction { In, Out };

    // Opens a JACK client named `clientName` (JACK makes it "-01" and so on when the name is
    // taken) for one port of `direction`. Starts no server: throws JackMidiError, saying why,
    // when none answers.
    JackMidiPort(const std::string& clientName, Direction direction);
    // Deactivates the client (JACK has stopped its process thread when that returns), closes
    // it, then frees the queue. An output first lets what was sent go out, for at most
    // kFlushTime: for the delivery of the last messages only, never for the end's safety.
    // Once the server has stopped, the client is left instead (see above).
    ~JackMidiPort();
    JackMidiPort(const JackMidiPort&) = delete;
    JackMidiPort& operator=(const JackMidiPort&) = delete;

    static constexpr std::chrono::milliseconds kFlushTime{500};

    // JACK's library writes lines of its own to standard error, a burst of them when the
    // server stops ("Cannot read socket", "Server is not running"). A program that says what
    // went wrong itself turns them off, for the whole process.
    static void quietLibrary();

    // The full names of the server's MIDI ports this port can connect to: outputs for an
    // input, inputs for an output (this client's own port among them once it is open).
    std::vector<std::string> peers() const;

    // Registers the port `portName` and starts processing; connects it to the port `peer`
    // unless that is empty, and then waits until JACK has the connection in effect (a few
    // milliseconds, at most kFlushTime), so that the first message sent is not lost. False,
    // with error(), when either fails.
    bool open(const std::string& portName, const std::string& peer = {});
    bool isOpen() const;
    const std::string& error() const { return error_; }
    // The port's full name ("client:port"); empty until it is open.
    std::string name() const;

    // True once the server has stopped or dropped this client; stoppedFd() is readable from
    // then on. Nothing goes out or comes in any more.
    bool serverStopped() const;
    int stoppedFd() const;

    // Output: queues one message for the next process cycle. False when it is empty, when
    // the queue has no room for it (it is then dropped whole), or once the server stopped.
    bool send(const std::uint8_t* data, std::size_t size);
    bool send(const std::vector<std::uint8_t>& message) {
        return send(message.data(), message.size());
    }
    // Output: waits until every message queued has gone out in a finished process cycle, for
    // at most `timeout`. False when the time ran out, or at once when the server stopped.
    bool flush(std::chrono::milliseconds timeout);

    // Input: a descriptor that becomes readable when messages have arrived.
    int readyFd() const;
    // Input: every whole message that arrived since the last call, in order. SysEx that JACK
    // hands over in pieces comes out joined; clock, time code and active sensing are dropped.
    std::vector<JackMidiMessage> receive();
    // Input: messages lost since the last call because the reader fell behind.
    std::uint64_t takeDropped();

private:
    // What JACK's threads touch: the process cycle's port, queue and counts, and what the
    // stop notice sets. Owned here, and left with a client whose server stopped.
    struct Shared;
    static int process(std::uint32_t frames, void* shared);  // JACK's thread
    using Clock = std::chrono::steady_clock;
    // Polls `done` each millisecond: false when `end` came first or the server stopped.
    template <typename Done>
    bool waitUntil(Clock::time_point end, const Done& done) const;
    // Waits until this client has finished `count` more process cycles.
    bool cyclesPass(std::uint64_t count, Clock::time_point end) const;

    Direction direction_;
    std::string error_;
    std::unique_ptr<Shared> shared_;
    jack_client_t* client_ = nullptr;
    bool active_ = false;
    std::uint64_t droppedTaken_ = 0;
    MidiAssembler assembler_;  // the reader's
};

}  // namespace veltrana
