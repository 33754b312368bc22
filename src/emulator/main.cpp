// veltrana-emulator: the emulated DEQ2496 on a virtual MIDI input and output port.
//
//   veltrana-emulator [--api jack|alsa] [--name NAME] [--id N] [--log FILE] [--wire-speed]
//                     [--no-echo] [--stream-rate FPS|max] [--reply-delay MS] [--delay N:MS]
//                     [--drop N] [--cut N:BYTES] [--lengthen N:BYTES] [--foreign N]
//
// Without --api the ALSA sequencer is tried first, then JACK. Runs until SIGINT or SIGTERM.
// --log appends one line per message received (hex bytes, as SysEx texts are written).
// --no-echo sends 0 in byte 7 of every dump instead of the number of the memory it holds.
// The fault options act on the reply to the N-th request (identify, preset and screen
// requests, counted from 1 since the start), so that a fault seen once can be had again.
// N may also be a range FROM-TO (every request from FROM to TO) or FROM-TO/STEP (FROM, then
// every STEP-th request up to TO).

#include "emulator/device.h"
#include "link/protocol/sysextext.h"
#include "link/rtmidi/outputclose.h"

#include <rtmidi/RtMidi.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using veltrana::emulator::Bytes;
using veltrana::emulator::Device;
using Fault = Device::Fault;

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
};

constexpr const char* kUsage =
    "usage: veltrana-emulator [--api jack|alsa] [--name NAME] [--id N] [--log FILE] "
    "[--wire-speed] [--no-echo]\n"
    "                         [--stream-rate FPS|max] [--reply-delay MS]\n"
    "                         [--delay N:MS] [--drop N] [--cut N:BYTES] [--lengthen N:BYTES] "
    "[--foreign N]\n"
    "  N counts the identify, preset and screen requests received, from 1; FROM-TO or\n"
    "  FROM-TO/STEP names several.\n";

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

// RtMidi reports some failures (a JACK server that is not running) as warnings only: they
// are shown, and those that leave no working port are kept so that opening can fail.
void onMidiError(RtMidiError::Type type, const std::string& text, void* sink) {
    const bool warning = type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING;
    auto* errors = static_cast<std::string*>(sink);
    if (warning && text.find("not running") == std::string::npos)
        std::cerr << "veltrana-emulator: " << text << "\n";
    else if (errors->empty())
        *errors = text;
}

// `errors` is the ports' error sink: declared first, it goes last, so that a port closing at
// the end can still report into it.
struct Ports {
    std::string errors;
    std::unique_ptr<RtMidiIn> in;
    std::unique_ptr<RtMidiOut> out;
};

template <typename Port>
std::unique_ptr<Port> openPort(RtMidi::Api api, const std::string& name, std::string& errors) {
    auto port = std::make_unique<Port>(api, name);
    port->setErrorCallback(onMidiError, &errors);
    port->getPortCount();  // connects to the server, reporting a missing one
    if (!errors.empty()) return nullptr;
    port->openVirtualPort(name);
    return errors.empty() ? std::move(port) : nullptr;
}

// Opens both ports on `api`; throws RtMidiError or sets `errors` when the API cannot be used.
bool openPorts(RtMidi::Api api, const std::string& name, InputQueue& queue, Ports& ports) {
    ports.errors.clear();
    ports.in = openPort<RtMidiIn>(api, name, ports.errors);
    if (!ports.in) return false;
    ports.in->ignoreTypes(false, true, true);  // SysEx in, timing and active sensing out
    ports.in->setBufferSize(4096, 4);          // a screen dump arrives whole
    ports.in->setCallback(onMidiIn, &queue);
    ports.out = openPort<RtMidiOut>(api, name, ports.errors);
    return ports.out != nullptr;
}

const char* apiTitle(RtMidi::Api api) { return api == RtMidi::UNIX_JACK ? "JACK" : "ALSA"; }

}  // namespace

int main(int argc, char** argv) {
    const auto options = parseOptions(argc, argv);
    if (!options) return 2;

    std::ofstream log;
    if (!options->logPath.empty()) {
        log.open(options->logPath, std::ios::app);
        if (!log) {
            std::cerr << "veltrana-emulator: cannot open the log file " << options->logPath
                      << "\n";
            return 1;
        }
    }

    InputQueue queue;
    Ports ports;
    const std::vector<RtMidi::Api> apis =
        options->api ? std::vector{*options->api}
                     : std::vector{RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK};
    std::optional<RtMidi::Api> opened;
    for (RtMidi::Api api : apis) {
        try {
            if (openPorts(api, options->name, queue, ports)) {
                opened = api;
                break;
            }
        } catch (const RtMidiError& e) {
            ports.errors = e.getMessage();
        }
        std::cerr << "veltrana-emulator: cannot open the " << apiTitle(api)
                  << " MIDI API: " << ports.errors << "\n";
        ports = Ports{};
    }
    if (!opened) return 1;

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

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
    while (!stopRequested) {
        const qint64 now = nowMs();
        const qint64 due = device.nextDue();
        const qint64 wake = due < 0 ? now + kIdleWakeMs : std::min(due, now + kIdleWakeMs);
        for (const Bytes& message : queue.waitUntil(start + std::chrono::milliseconds(wake))) {
            if (log.is_open())
                log << veltrana::toSysExText(message).toStdString() << std::endl;  // flushed
            device.receive(message, nowMs());
        }
        device.clearReceived();
        for (Bytes& message : device.takeDue(nowMs())) {
            ports.out->sendMessage(&message);  // failures go to onMidiError
            if (!ports.errors.empty())
                std::cerr << "veltrana-emulator: " << std::exchange(ports.errors, {}) << "\n";
        }
    }
    ports.in.reset();
    veltrana::closeOutputsBeforeTheyGo({ports.out.get()});
    ports.out.reset();
    std::cout << "DEQ2496 emulator stopped." << std::endl;
    return 0;
}
