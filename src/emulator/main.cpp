// veltrana-emulator: the emulated DEQ2496 on a virtual MIDI input and output port.
//
//   veltrana-emulator [--api jack|alsa] [--name NAME] [--id N] [--log FILE] [--wire-speed]
//                     [--no-echo] [--stream-rate FPS|max] [--reply-delay MS] [--delay N:MS]
//                     [--drop N] [--cut N:BYTES] [--lengthen N:BYTES] [--foreign N]
//
// Without --api the ALSA sequencer is tried first, then JACK. Runs until SIGINT, SIGTERM or
// SIGHUP (exit status 0), or until the JACK server stops under it (one line on standard error,
// exit status 1).
// --help (or -h) prints the usage and every option to standard output and ends with 0.
// --log appends one line per message received (hex bytes, as SysEx texts are written).
// --no-echo sends 0 in byte 7 of every dump instead of the number of the memory it holds.
// The fault options act on the reply to the N-th request (identify, preset and screen
// requests, counted from 1 since the start), so that a fault seen once can be had again.
// N may also be a range FROM-TO (every request from FROM to TO) or FROM-TO/STEP (FROM, then
// every STEP-th request up to TO).

#include "emulator/device.h"
#include "link/protocol/sysextext.h"
#include "link/rtmidi/jackmidiport.h"

#include <rtmidi/RtMidi.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using veltrana::emulator::Bytes;
using veltrana::emulator::Device;
using Fault = Device::Fault;
using veltrana::JackMidiError;
using veltrana::JackMidiMessage;
using veltrana::JackMidiPort;

std::atomic<bool> stopRequested{false};

void onSignal(int) { stopRequested = true; }

struct PlannedFault {
    Fault fault;
    int amount;
};

struct Options {
    std::optional<RtMidi::Api> api;  // none: ALSA, else JACK
    std::string name = "DEQ2496 Emulator";
    int id = 0;
    std::string logPath;
    bool wireSpeed = false;
    bool echoSlot = true;
    double streamRate = Device::kDefaultStreamRate;
    int replyDelay = 0;
    std::map<int, PlannedFault> faults;  // by request number
    std::set<int> foreign;               // request numbers
    bool help = false;                   // --help or -h: the options are printed, nothing runs
};

constexpr const char* kUsage =
    "usage: veltrana-emulator [--api jack|alsa] [--name NAME] [--id N] [--log FILE] "
    "[--wire-speed] [--no-echo]\n"
    "                         [--stream-rate FPS|max] [--reply-delay MS]\n"
    "                         [--delay N:MS] [--drop N] [--cut N:BYTES] [--lengthen N:BYTES] "
    "[--foreign N]\n"
    "  N counts the identify, preset and screen requests received, from 1; FROM-TO or\n"
    "  FROM-TO/STEP names several.\n";

// What --help prints after the usage.
constexpr const char* kHelp =
    "\n"
    "Opens a virtual MIDI input and output port and answers as the DEQ2496 until Ctrl+C.\n"
    "  --api jack|alsa     the MIDI system (default: ALSA, else JACK)\n"
    "  --name NAME         the ports' name (default \"DEQ2496 Emulator\")\n"
    "  --id N              answers as device ID N (0 to 127; program changes on MIDI\n"
    "                      channel N + 1)\n"
    "  --log FILE          appends every message it receives to FILE, one line each, as hex\n"
    "                      bytes\n"
    "  --wire-speed        takes as long to send as MIDI's 3125 bytes a second (a dump:\n"
    "                      121 ms), one message after the other\n"
    "  --no-echo           sends 0 in byte 7 of every dump instead of the number of the\n"
    "                      memory it comes from\n"
    "  --stream-rate FPS   sends the level and analyser streams at FPS frames a second\n"
    "                      (0.1 to 1000; default 20)\n"
    "  --reply-delay MS    answers every request MS ms late\n"
    "  -h, --help          prints this and ends\n"
    "Faults for the reply to request N (a request to an empty memory counts too; one fault a\n"
    "request, --foreign beside it):\n"
    "  --delay N:MS        comes MS ms late (0 to 60000)\n"
    "  --drop N            does not come\n"
    "  --cut N:BYTES       lacks its last BYTES bytes before the closing F7\n"
    "  --lengthen N:BYTES  has BYTES zero bytes more before the closing F7\n"
    "  --foreign N         comes after a SysEx of another maker (F0 41 10 42 ...) of its own\n"
    "                      length\n";

std::optional<Options> refuse(const std::string& why) {
    std::cerr << "veltrana-emulator: " << why << "\n" << kUsage;
    return std::nullopt;
}

// A whole decimal number in low..high.
std::optional<long> number(const std::string& text, long low, long high) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < low || n > high) return std::nullopt;
    return n;
}

constexpr long kMaxRequest = 1000000;

constexpr long kMaxRange = 100000;  // request numbers in one range

// The request numbers of "N", "FROM-TO" or "FROM-TO/STEP"; empty when refused.
std::vector<int> requestNumbers(const std::string& text) {
    const auto dash = text.find('-');
    if (dash == std::string::npos) {
        const auto n = number(text, 1, kMaxRequest);
        return n ? std::vector<int>{int(*n)} : std::vector<int>{};
    }
    const auto slash = text.find('/', dash);
    const auto from = number(text.substr(0, dash), 1, kMaxRequest);
    const auto to = number(text.substr(dash + 1, slash == std::string::npos ? slash : slash - dash - 1),
                           1, kMaxRequest);
    const auto step = slash == std::string::npos ? std::optional<long>(1)
                                                 : number(text.substr(slash + 1), 1, kMaxRequest);
    if (!from || !to || !step || *to < *from || (*to - *from) / *step >= kMaxRange) return {};
    std::vector<int> numbers;
    for (long n = *from; n <= *to; n += *step) numbers.push_back(int(n));
    return numbers;
}
const std::string kRequestRule =
    "the request number must be 1 to " + std::to_string(kMaxRequest) +
    ", or FROM-TO or FROM-TO/STEP of at most " + std::to_string(kMaxRange) + " of them";

// The fault options: what each does to the reply, and the range of its amount (none: the
// option takes the request number alone).
struct FaultOption {
    const char* flag;
    Fault fault;
    long lowest, highest;
    const char* unit;
};
constexpr FaultOption kFaultOptions[] = {
    {"--delay", Fault::Delay, 0, 60000, "MS"},
    {"--drop", Fault::Drop, 0, 0, nullptr},
    {"--cut", Fault::Cut, 1, 65536, "BYTES"},
    {"--lengthen", Fault::Lengthen, 1, 65536, "BYTES"},
};

// "N" or "N:AMOUNT" of a fault option into `o`; the reason when refused.
std::optional<std::string> takeFault(const FaultOption& option, const std::string& value,
                                     Options& o) {
    const std::string flag = option.flag;
    const auto colon = value.find(':');
    const bool wantsAmount = option.unit != nullptr;
    if (wantsAmount != (colon != std::string::npos))
        return flag + " takes " + (wantsAmount ? "N:" + std::string(option.unit) : "N");
    const std::vector<int> requests = requestNumbers(value.substr(0, colon));
    if (requests.empty()) return flag + ": " + kRequestRule;
    long amount = 0;
    if (wantsAmount) {
        const auto a = number(value.substr(colon + 1), option.lowest, option.highest);
        if (!a)
            return flag + ": " + option.unit + " must be " + std::to_string(option.lowest) +
                   " to " + std::to_string(option.highest);
        amount = *a;
    }
    for (const int request : requests)
        if (!o.faults.emplace(request, PlannedFault{option.fault, int(amount)}).second)
            return "request " + std::to_string(request) + " has two faults";
    return std::nullopt;
}

// nullopt after printing what is wrong.
std::optional<Options> parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            return o;
        }
        if (arg == "--wire-speed") {
            o.wireSpeed = true;
            continue;
        }
        if (arg == "--no-echo") {
            o.echoSlot = false;
            continue;
        }
        const FaultOption* fault = nullptr;
        for (const FaultOption& f : kFaultOptions)
            if (arg == f.flag) fault = &f;
        if (!fault && arg != "--api" && arg != "--name" && arg != "--id" && arg != "--log" &&
            arg != "--stream-rate" && arg != "--reply-delay" && arg != "--foreign")
            return refuse("unknown option \"" + arg + "\"");
        if (i + 1 >= argc) return refuse(arg + " needs a value");
        const std::string value = argv[++i];
        if (fault) {
            if (const auto why = takeFault(*fault, value, o)) return refuse(*why);
        } else if (arg == "--api") {
            if (value == "jack")
                o.api = RtMidi::UNIX_JACK;
            else if (value == "alsa")
                o.api = RtMidi::LINUX_ALSA;
            else
                return refuse("unknown MIDI API \"" + value + "\"");
        } else if (arg == "--name") {
            if (value.empty()) return refuse("the port name is empty");
            o.name = value;
        } else if (arg == "--id") {
            const auto id = number(value, 0, 127);
            if (!id) return refuse("the ID must be 0 to 127");
            o.id = int(*id);
        } else if (arg == "--stream-rate") {
            char* end = nullptr;
            const double rate =
                value == "max" ? Device::kMaxStreamRate : std::strtod(value.c_str(), &end);
            if (value.empty() || (end && *end != '\0') ||
                !(rate >= 0.1 && rate <= Device::kMaxStreamRate))
                return refuse("the stream rate must be 0.1 to 1000 frames a second, or max");
            o.streamRate = rate;
        } else if (arg == "--reply-delay") {
            const auto ms = number(value, 0, 60000);
            if (!ms) return refuse("the reply delay must be 0 to 60000 ms");
            o.replyDelay = int(*ms);
        } else if (arg == "--foreign") {
            const std::vector<int> requests = requestNumbers(value);
            if (requests.empty()) return refuse("--foreign: " + kRequestRule);
            o.foreign.insert(requests.begin(), requests.end());
        } else {
            o.logPath = value;
        }
    }
    return o;
}

// The emulator's input and output port on one MIDI API.
class Ports {
public:
    virtual ~Ports() = default;
    // What arrived until `deadline`: waits until a message has arrived or the deadline passed.
    virtual std::deque<Bytes> waitUntil(std::chrono::steady_clock::time_point deadline) = 0;
    // Sends one message; why that failed, or nothing.
    virtual std::string send(const Bytes& message) = 0;
    // Why the ports can no longer be used (their MIDI system has stopped); empty while they can.
    virtual std::string gone() const { return {}; }
};

// Messages from RtMidi's input thread, taken by the main loop.
class InputQueue {
public:
    void push(Bytes message) {
        {
            std::lock_guard lock(mutex_);
            messages_.push_back(std::move(message));
        }
        ready_.notify_one();
    }
    std::deque<Bytes> waitUntil(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        ready_.wait_until(lock, deadline, [this] { return !messages_.empty(); });
        return std::exchange(messages_, {});
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Bytes> messages_;
};

void onMidiIn(double, std::vector<unsigned char>* message, void* queue) {
    if (message && !message->empty()) static_cast<InputQueue*>(queue)->push(*message);
}

// RtMidi reports some failures as warnings only: they are shown, and the first one that
// leaves no working port is kept so that opening can fail.
void onMidiError(RtMidiError::Type type, const std::string& text, void* sink) {
    const bool warning = type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING;
    auto* errors = static_cast<std::string*>(sink);
    if (warning && text.find("not running") == std::string::npos)
        std::cerr << "veltrana-emulator: " << text << "\n";
    else if (errors->empty())
        *errors = text;
}

// RtMidi on ALSA. The members go in the reverse order of their declaration: the output, then
// the input, whose closing ends RtMidi's input thread, and only then the queue that thread
// pushes into and the error sink both report into.
class AlsaPorts : public Ports {
public:
    // Throws std::runtime_error, saying why, when ALSA cannot be used.
    explicit AlsaPorts(const std::string& name) {
        in_ = open<RtMidiIn>(name);
        in_->ignoreTypes(false, true, true);  // SysEx in, timing and active sensing out
        in_->setBufferSize(4096, 4);          // a screen dump arrives whole
        in_->setCallback(onMidiIn, &queue_);
        out_ = open<RtMidiOut>(name);
    }
    std::deque<Bytes> waitUntil(std::chrono::steady_clock::time_point deadline) override {
        return queue_.waitUntil(deadline);
    }
    std::string send(const Bytes& message) override {
        out_->sendMessage(&message);  // failures go to onMidiError
        return std::exchange(errors_, {});
    }

private:
    template <typename Port>
    std::unique_ptr<Port> open(const std::string& name) {
        std::unique_ptr<Port> port;
        try {
            port = std::make_unique<Port>(RtMidi::LINUX_ALSA, name);
            port->setErrorCallback(onMidiError, &errors_);
            port->getPortCount();  // connects to the sequencer, reporting a missing one
            if (errors_.empty()) port->openVirtualPort(name);
        } catch (const RtMidiError& e) {
            if (errors_.empty()) errors_ = e.getMessage();
        }
        if (!errors_.empty()) throw std::runtime_error(errors_);
        return port;
    }

    std::string errors_;
    InputQueue queue_;
    std::unique_ptr<RtMidiIn> in_;
    std::unique_ptr<RtMidiOut> out_;
};

// JACK through clients of our own (link/rtmidi/jackmidiport.h): each ends JACK's process
// thread of its port before anything that thread reads goes.
class JackPorts : public Ports {
public:
    // Throws std::runtime_error, saying why, when JACK cannot be used.
    explicit JackPorts(const std::string& name)
        : in_(name, JackMidiPort::Direction::In), out_(name, JackMidiPort::Direction::Out) {
        for (JackMidiPort* port : {&in_, &out_})
            if (!port->open(name)) throw std::runtime_error(port->error());
        // From here on the emulator says itself what goes wrong with its ports.
        JackMidiPort::quietLibrary();
    }
    std::deque<Bytes> waitUntil(std::chrono::steady_clock::time_point deadline) override {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A signal ends it too.
        pollfd ready[] = {{in_.readyFd(), POLLIN, 0}, {in_.stoppedFd(), POLLIN, 0},
                          {out_.stoppedFd(), POLLIN, 0}};
        ::poll(ready, std::size(ready), int(std::max<std::int64_t>(0, left.count())));
        std::deque<Bytes> messages;
        for (const JackMidiMessage& m : in_.receive())
            messages.emplace_back(m.bytes.begin(), m.bytes.end());
        if (const auto lost = in_.takeDropped())
            std::cerr << "veltrana-emulator: " << lost << " messages lost: input fell behind\n";
        return messages;
    }
    std::string send(const Bytes& message) override {
        // Once the server has stopped, gone() says so.
        if (out_.send(message) || out_.serverStopped()) return {};
        return "the JACK output queue is full";
    }
    std::string gone() const override {
        return in_.serverStopped() || out_.serverStopped() ? "the JACK server has stopped" : "";
    }

private:
    JackMidiPort in_;
    JackMidiPort out_;
};

std::unique_ptr<Ports> openPorts(RtMidi::Api api, const std::string& name) {
    try {
        if (api == RtMidi::UNIX_JACK) return std::make_unique<JackPorts>(name);
        return std::make_unique<AlsaPorts>(name);
    } catch (const JackMidiError& e) {
        throw std::runtime_error(e.what());
    }
}

const char* apiTitle(RtMidi::Api api) { return api == RtMidi::UNIX_JACK ? "JACK" : "ALSA"; }

}  // namespace

int main(int argc, char** argv) {
    // First of all: a signal while the ports open, or at any time after, ends the emulator
    // with 0 once its ports are closed again.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);

    const auto options = parseOptions(argc, argv);
    if (!options) return 2;
    if (options->help) {
        std::cout << kUsage << kHelp;
        return 0;
    }

    std::ofstream log;
    if (!options->logPath.empty()) {
        log.open(options->logPath, std::ios::app);
        if (!log) {
            std::cerr << "veltrana-emulator: cannot open the log file " << options->logPath
                      << "\n";
            return 1;
        }
    }

    const std::vector<RtMidi::Api> apis =
        options->api ? std::vector{*options->api}
                     : std::vector{RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK};
    std::unique_ptr<Ports> ports;
    std::optional<RtMidi::Api> opened;
    for (RtMidi::Api api : apis) {
        try {
            ports = openPorts(api, options->name);
            opened = api;
            break;
        } catch (const std::runtime_error& e) {
            std::cerr << "veltrana-emulator: cannot open the " << apiTitle(api)
                      << " MIDI API: " << e.what() << "\n";
        }
    }
    if (!opened) return 1;

    Device device(options->id);
    device.setWireSpeed(options->wireSpeed);
    device.setEchoSlot(options->echoSlot);
    device.setStreamRate(options->streamRate);
    device.setReplyDelay(options->replyDelay);
    for (const auto& [request, planned] : options->faults)
        device.planFault(request, planned.fault, planned.amount);
    for (const int request : options->foreign) device.planForeignBefore(request);
    std::cout << "DEQ2496 emulator, ID " << options->id << ", on the " << apiTitle(*opened)
              << " ports \"" << options->name << "\". Stop with Ctrl+C." << std::endl;

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto nowMs = [&] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
                          .count());
    };
    constexpr qint64 kIdleWakeMs = 50;  // how soon a stop request is seen
    std::string lastFailure;            // said once for a run of sends that fail alike
    while (!stopRequested) {
        if (const std::string why = ports->gone(); !why.empty()) {
            std::cerr << "veltrana-emulator: " << why << "\n";
            ports.reset();  // closing the clients is all that is left to do
            return 1;
        }
        const qint64 now = nowMs();
        const qint64 due = device.nextDue();
        const qint64 wake = due < 0 ? now + kIdleWakeMs : std::min(due, now + kIdleWakeMs);
        for (const Bytes& message : ports->waitUntil(start + std::chrono::milliseconds(wake))) {
            if (log.is_open())
                log << veltrana::toSysExText(message).toStdString() << std::endl;  // flushed
            device.receive(message, nowMs());
        }
        device.clearReceived();
        for (const Bytes& message : device.takeDue(nowMs())) {
            const std::string failed = ports->send(message);
            if (!failed.empty() && failed != lastFailure)
                std::cerr << "veltrana-emulator: " << failed << "\n";
            lastFailure = failed;
        }
    }
    // Each port ends the thread that feeds or drains it before anything of that thread goes.
    ports.reset();
    std::cout << "DEQ2496 emulator stopped." << std::endl;
    return 0;
}
