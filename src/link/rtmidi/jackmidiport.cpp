#include "jackmidiport.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>

namespace veltrana {

// ---- ByteQueue ------------------------------------------------------------------------------

ByteQueue::ByteQueue(std::size_t capacity)
    : bytes_(std::make_unique<std::uint8_t[]>(std::bit_ceil(capacity))),
      mask_(std::bit_ceil(capacity) - 1) {}

bool ByteQueue::write(const void* a, std::size_t na, const void* b, std::size_t nb) {
    const std::uint64_t at = written_.load(std::memory_order_relaxed);
    if (capacity() - (at - read_.load(std::memory_order_acquire)) < na + nb) return false;
    const auto copy = [this](std::uint64_t to, const void* from, std::size_t n) {
        const std::size_t start = std::size_t(to) & mask_;
        const std::size_t first = std::min(n, capacity() - start);
        std::memcpy(bytes_.get() + start, from, first);
        std::memcpy(bytes_.get(), static_cast<const std::uint8_t*>(from) + first, n - first);
    };
    copy(at, a, na);
    copy(at + na, b, nb);
    written_.store(at + na + nb, std::memory_order_release);  // the record is whole before this
    return true;
}

std::size_t ByteQueue::readable() const {
    return std::size_t(written_.load(std::memory_order_acquire) -
                       read_.load(std::memory_order_relaxed));
}

void ByteQueue::peek(void* out, std::size_t n, std::size_t offset) const {
    const std::size_t start = std::size_t(read_.load(std::memory_order_relaxed) + offset) & mask_;
    const std::size_t first = std::min(n, capacity() - start);
    std::memcpy(out, bytes_.get() + start, first);
    std::memcpy(static_cast<std::uint8_t*>(out) + first, bytes_.get(), n - first);
}

void ByteQueue::consume(std::size_t n) {
    read_.store(read_.load(std::memory_order_relaxed) + n, std::memory_order_release);
}

// ---- JackMidiPort ---------------------------------------------------------------------------

namespace {

// What stands before each message in the queue.
struct InRecord {
    std::uint32_t size;
    std::uint32_t lostBefore;  // messages lost just before this one
    std::int64_t arrivedNs;    // steady_clock
};
using OutRecord = std::uint32_t;  // the size

// Room for far more than the reader can fall behind at MIDI's pace; the output queue takes a
// few screen dumps at once.
constexpr std::size_t kInQueue = 1 << 20;
constexpr std::size_t kOutQueue = 1 << 16;

// Clock, time code and active sensing: no use to anyone here, and many.
bool skipped(std::uint8_t status) { return status == 0xF1 || status == 0xF8 || status == 0xFE; }

}  // namespace

JackMidiPort::JackMidiPort(const std::string& clientName, Direction direction)
    : direction_(direction), queue_(direction == Direction::In ? kInQueue : kOutQueue) {
    // The descriptors first: JACK may call into this object as soon as the client exists.
    stoppedFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stoppedFd_ >= 0 && direction_ == Direction::In)
        readyFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stoppedFd_ < 0 || (direction_ == Direction::In && readyFd_ < 0)) {
        const std::string why = std::strerror(errno);
        closeDescriptors();
        throw JackMidiError("no eventfd for a JACK port: " + why);
    }
    client_ = jack_client_open(clientName.c_str(), JackNoStartServer, nullptr);
    if (!client_) {
        closeDescriptors();
        throw JackMidiError("no JACK server answers (is one running?)");
    }
    jack_on_info_shutdown(
        client_,
        [](jack_status_t, const char*, void* self) { static_cast<JackMidiPort*>(self)->stopped(); },
        this);
}

JackMidiPort::~JackMidiPort() {
    // Once the server has stopped, closing the client is all JACK allows; it may stop at any
    // moment, though, and JACK then refuses the calls below on a client it no longer has.
    if (direction_ == Direction::Out && !serverStopped()) flush(kFlushTime);
    // The order is the point: once jack_deactivate returns, JACK has stopped this client's
    // process thread, so nothing calls process() any more and all it reads may go.
    if (active_ && !serverStopped()) jack_deactivate(client_);
    // Also ends the threads that call process() and stopped().
    jack_client_close(client_);
    closeDescriptors();
}

void JackMidiPort::closeDescriptors() {
    for (int* fd : {&readyFd_, &stoppedFd_})
        if (*fd >= 0) ::close(std::exchange(*fd, -1));
}

void JackMidiPort::stopped() noexcept {
    serverStopped_.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stoppedFd_, &one, sizeof one);
}

void JackMidiPort::quietLibrary() {
    const auto drop = [](const char*) {};
    jack_set_error_function(drop);
    jack_set_info_function(drop);
}

std::vector<std::string> JackMidiPort::peers() const {
    std::vector<std::string> names;
    const unsigned long flags = direction_ == Direction::In ? JackPortIsOutput : JackPortIsInput;
    const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    for (const char** p = ports; p && *p; ++p) names.emplace_back(*p);
    if (ports) jack_free(ports);
    return names;
}

std::string JackMidiPort::name() const { return port_ ? jack_port_name(port_) : std::string(); }

bool JackMidiPort::open(const std::string& portName, const std::string& peer) {
    if (port_) {
        error_ = "the port is open already";
        return false;
    }
    const unsigned long flags = direction_ == Direction::In ? JackPortIsInput : JackPortIsOutput;
    jack_port_t* port =
        jack_port_register(client_, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
    if (!port) {
        error_ = "JACK could not make the port \"" + portName + "\"";
        return false;
    }
    port_ = port;
    if (jack_set_process_callback(client_, &JackMidiPort::process, this) != 0) {
        error_ = "JACK took no process callback";
        return false;
    }
    // Deactivated at the end whatever activation says: a failed one may have started the
    // process thread all the same.
    active_ = true;
    if (jack_activate(client_) != 0) {
        error_ = "JACK could not start the client";
        return false;
    }
    if (!peer.empty()) {
        const std::string own = jack_port_name(port_);
        const bool in = direction_ == Direction::In;
        const int result = jack_connect(client_, in ? peer.c_str() : own.c_str(),
                                        in ? own.c_str() : peer.c_str());
        if (result != 0 && result != EEXIST) {
            error_ = "JACK could not connect \"" + own + "\" with \"" + peer + "\"";
            return false;
        }
    }
    // An output sends from here on: what was queued before waits for the connection.
    connected_.store(true, std::memory_order_release);
    return true;
}

int JackMidiPort::process(jack_nframes_t frames, void* self) {
    auto* port = static_cast<JackMidiPort*>(self);
    if (void* buffer = jack_port_get_buffer(port->port_, frames)) {
        if (port->direction_ == Direction::In)
            port->takeIn(buffer);
        else
            port->putOut(buffer);
    }
    port->cycles_.fetch_add(1, std::memory_order_release);
    return 0;
}

void JackMidiPort::takeIn(void* buffer) {
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    std::uint32_t lost = 0;
    bool queued = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
        if (skipped(event.buffer[0])) continue;
        const InRecord record{std::uint32_t(event.size), lost, now};
        if (queue_.write(&record, sizeof record, event.buffer, event.size)) {
            queued = true;
            lost = 0;
        } else {
            ++lost;
            dropped_.fetch_add(1, std::memory_order_relaxed);
        }
    }
    if (queued) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(readyFd_, &one, sizeof one);
    }
}

void JackMidiPort::putOut(void* buffer) {
    jack_midi_clear_buffer(buffer);
    if (!connected_.load(std::memory_order_acquire)) return;
    bool reserved = false;
    while (queue_.readable() >= sizeof(OutRecord)) {
        OutRecord size = 0;
        queue_.peek(&size, sizeof size);
        if (size > jack_midi_max_event_size(buffer)) {
            if (reserved) break;  // in the next cycle, on an empty buffer
            // Never fits: dropped whole.
            queue_.consume(sizeof size + size);
            dropped_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        jack_midi_data_t* data = jack_midi_event_reserve(buffer, 0, size);
        if (!data) break;
        queue_.peek(data, size, sizeof size);
        queue_.consume(sizeof size + size);
        reserved = true;
    }
}

bool JackMidiPort::send(const std::uint8_t* data, std::size_t size) {
    if (serverStopped()) return false;
    if (size == 0 || size > std::numeric_limits<OutRecord>::max()) return false;
    const OutRecord record = OutRecord(size);
    return queue_.write(&record, sizeof record, data, size);
}

bool JackMidiPort::flush(std::chrono::milliseconds timeout) {
    if (!connected_.load(std::memory_order_acquire)) return queue_.readable() == 0;
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + timeout;
    const auto waitUntil = [this, end](const auto& done) {
        while (!done()) {
            if (Clock::now() >= end || serverStopped()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };
    if (!waitUntil([this] { return queue_.readable() == 0; })) return false;
    // The cycle that took the last message may still run; the one after it has finished it.
    const std::uint64_t seen = cycles_.load(std::memory_order_acquire);
    return waitUntil([this, seen] { return cycles_.load(std::memory_order_acquire) >= seen + 2; });
}

std::vector<JackMidiMessage> JackMidiPort::receive() {
    std::vector<JackMidiMessage> out;
    if (readyFd_ < 0) return out;
    // Cleared first: what arrives from here on makes it readable again.
    std::uint64_t signalled = 0;
    [[maybe_unused]] const ssize_t read = ::read(readyFd_, &signalled, sizeof signalled);
    while (queue_.readable() >= sizeof(InRecord)) {
        InRecord record{};
        queue_.peek(&record, sizeof record);
        std::vector<std::uint8_t> bytes(record.size);
        queue_.peek(bytes.data(), bytes.size(), sizeof record);
        queue_.consume(sizeof record + bytes.size());
        if (record.lostBefore) assembler_.reset();  // a piece of it may be what was lost
        const std::chrono::steady_clock::time_point arrived{
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::nanoseconds(record.arrivedNs))};
        for (QByteArray& m : assembler_.push(bytes.data(), bytes.size()))
            out.push_back(JackMidiMessage{std::move(m), arrived});
    }
    return out;
}

std::uint64_t JackMidiPort::takeDropped() {
    const std::uint64_t total = dropped_.load(std::memory_order_relaxed);
    return total - std::exchange(droppedTaken_, total);
}

}  // namespace veltrana
