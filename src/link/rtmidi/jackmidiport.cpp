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
#include <mutex>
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

struct JackMidiPort::Shared {
    explicit Shared(Direction d) : direction(d), queue(d == Direction::In ? kInQueue : kOutQueue) {}
    ~Shared() {
        for (const int fd : {readyFd, stoppedFd})
            if (fd >= 0) ::close(fd);
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    void takeIn(void* buffer);   // JACK's thread
    void putOut(void* buffer);   // JACK's thread
    void stop() noexcept;        // a thread of JACK's, as a signal handler

    const Direction direction;
    ByteQueue queue;
    int readyFd = -1;              // an eventfd; inputs only
    int stoppedFd = -1;            // an eventfd
    std::atomic<bool> stopped{false};
    jack_port_t* port = nullptr;   // set once, before the client is activated
    std::atomic<bool> connected{false};  // open() has made its connection
    // Counted on JACK's thread, read on the other.
    std::atomic<std::uint64_t> cycles{0};
    std::atomic<std::uint64_t> dropped{0};
};

void JackMidiPort::Shared::stop() noexcept {
    stopped.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stoppedFd, &one, sizeof one);
}

JackMidiPort::JackMidiPort(const std::string& clientName, Direction direction)
    : direction_(direction), shared_(std::make_unique<Shared>(direction)) {
    // The descriptors first: JACK may call into the shared part as soon as the client exists.
    Shared& s = *shared_;
    s.stoppedFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s.stoppedFd >= 0 && direction_ == Direction::In)
        s.readyFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s.stoppedFd < 0 || (direction_ == Direction::In && s.readyFd < 0))
        throw JackMidiError(std::string("no eventfd for a JACK port: ") + std::strerror(errno));
    client_ = jack_client_open(clientName.c_str(), JackNoStartServer, nullptr);
    if (!client_) throw JackMidiError("no JACK server answers (is one running?)");
    jack_on_info_shutdown(
        client_, [](jack_status_t, const char*, void* shared) { static_cast<Shared*>(shared)->stop(); },
        shared_.get());
}

JackMidiPort::~JackMidiPort() {
    // A client whose server stopped is left, with the shared part its threads may still use.
    // The server may also stop while the end runs: JACK then refuses the calls below.
    const auto leave = [this] {
        if (!serverStopped()) return false;
        // Kept for the rest of the process, in plain sight (a leak checker sees it kept).
        static std::mutex mutex;
        static auto* left = new std::vector<Shared*>;
        const std::lock_guard lock(mutex);
        left->push_back(shared_.release());
        return true;
    };
    if (leave()) return;
    if (direction_ == Direction::Out) flush(kFlushTime);
    if (leave()) return;
    // The order is the point: once jack_deactivate returns, JACK has stopped this client's
    // process thread, so nothing calls process() any more and all it reads may go.
    if (active_) jack_deactivate(client_);
    jack_client_close(client_);
}

bool JackMidiPort::isOpen() const { return shared_->port != nullptr; }
bool JackMidiPort::serverStopped() const { return shared_->stopped.load(std::memory_order_acquire); }
int JackMidiPort::stoppedFd() const { return shared_->stoppedFd; }
int JackMidiPort::readyFd() const { return shared_->readyFd; }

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

std::string JackMidiPort::name() const {
    return shared_->port ? jack_port_name(shared_->port) : std::string();
}

bool JackMidiPort::open(const std::string& portName, const std::string& peer) {
    if (shared_->port) {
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
    shared_->port = port;
    if (jack_set_process_callback(client_, &JackMidiPort::process, shared_.get()) != 0) {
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
        const std::string own = jack_port_name(port);
        const bool in = direction_ == Direction::In;
        const int result = jack_connect(client_, in ? peer.c_str() : own.c_str(),
                                        in ? own.c_str() : peer.c_str());
        if (result != 0 && result != EEXIST) {
            error_ = "JACK could not connect \"" + own + "\" with \"" + peer + "\"";
            return false;
        }
    }
    // JACK puts a new connection in effect at the start of one of its cycles, and what the
    // output puts out before then goes nowhere. Two cycles of this client's counted from here
    // end in one that began after the connection was made. A server too busy to run them in
    // time gets the messages all the same, and may lose the first.
    if (!peer.empty()) cyclesPass(2, Clock::now() + kFlushTime);
    // An output sends from here on: what was queued before waits for the connection.
    shared_->connected.store(true, std::memory_order_release);
    return true;
}

int JackMidiPort::process(jack_nframes_t frames, void* shared) {
    Shared& s = *static_cast<Shared*>(shared);
    // Once the server has stopped, nothing of JACK's is touched any more.
    if (s.stopped.load(std::memory_order_acquire)) return 0;
    if (void* buffer = jack_port_get_buffer(s.port, frames)) {
        if (s.direction == Direction::In)
            s.takeIn(buffer);
        else
            s.putOut(buffer);
    }
    s.cycles.fetch_add(1, std::memory_order_release);
    return 0;
}

void JackMidiPort::Shared::takeIn(void* buffer) {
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
        if (queue.write(&record, sizeof record, event.buffer, event.size)) {
            queued = true;
            lost = 0;
        } else {
            ++lost;
            dropped.fetch_add(1, std::memory_order_relaxed);
        }
    }
    if (queued) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(readyFd, &one, sizeof one);
    }
}

void JackMidiPort::Shared::putOut(void* buffer) {
    jack_midi_clear_buffer(buffer);
    if (!connected.load(std::memory_order_acquire)) return;
    bool reserved = false;
    while (queue.readable() >= sizeof(OutRecord)) {
        OutRecord size = 0;
        queue.peek(&size, sizeof size);
        if (size > jack_midi_max_event_size(buffer)) {
            if (reserved) break;  // in the next cycle, on an empty buffer
            // Never fits: dropped whole.
            queue.consume(sizeof size + size);
            dropped.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        jack_midi_data_t* data = jack_midi_event_reserve(buffer, 0, size);
        if (!data) break;
        queue.peek(data, size, sizeof size);
        queue.consume(sizeof size + size);
        reserved = true;
    }
}

bool JackMidiPort::send(const std::uint8_t* data, std::size_t size) {
    if (serverStopped()) return false;
    if (size == 0 || size > std::numeric_limits<OutRecord>::max()) return false;
    const OutRecord record = OutRecord(size);
    return shared_->queue.write(&record, sizeof record, data, size);
}

bool JackMidiPort::flush(std::chrono::milliseconds timeout) {
    if (!shared_->connected.load(std::memory_order_acquire)) return shared_->queue.readable() == 0;
    const auto end = Clock::now() + timeout;
    if (!waitUntil(end, [this] { return shared_->queue.readable() == 0; })) return false;
    // The cycle that took the last message may still run; the one after it has finished it.
    return cyclesPass(2, end);
}

template <typename Done>
bool JackMidiPort::waitUntil(Clock::time_point end, const Done& done) const {
    while (!done()) {
        if (Clock::now() >= end || serverStopped()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool JackMidiPort::cyclesPass(std::uint64_t count, Clock::time_point end) const {
    const std::uint64_t seen = shared_->cycles.load(std::memory_order_acquire);
    return waitUntil(end, [this, seen, count] {
        return shared_->cycles.load(std::memory_order_acquire) >= seen + count;
    });
}

std::vector<JackMidiMessage> JackMidiPort::receive() {
    std::vector<JackMidiMessage> out;
    if (shared_->readyFd < 0) return out;
    // Cleared first: what arrives from here on makes it readable again.
    std::uint64_t signalled = 0;
    [[maybe_unused]] const ssize_t read = ::read(shared_->readyFd, &signalled, sizeof signalled);
    while (shared_->queue.readable() >= sizeof(InRecord)) {
        InRecord record{};
        shared_->queue.peek(&record, sizeof record);
        std::vector<std::uint8_t> bytes(record.size);
        shared_->queue.peek(bytes.data(), bytes.size(), sizeof record);
        shared_->queue.consume(sizeof record + bytes.size());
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
    const std::uint64_t total = shared_->dropped.load(std::memory_order_relaxed);
    return total - std::exchange(droppedTaken_, total);
}

}  // namespace veltrana
