// End to end: the program's own RtMidi host, chosen as the program chooses it, and the device
// link, against veltrana-emulator running as a process of its own on the test's JACK server.

#include "emulator/addressmap.h"
#include "support/jackserver.h"
#include "link/devicelink.h"
#include "link/hostselect.h"
#include "link/rtmidi/rtmidihost.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/savedsettings.h"

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

#include <gtest/gtest.h>

using namespace veltrana;

namespace {

// Each endProgram call throws ProgramEnded with the code. A link that gives up therefore unwinds
// out of the test with an exception and never exits the test process.
class ThrowingView : public LinkView {
public:
    [[noreturn]] void endProgram(int code) override { throw ProgramEnded{code}; }
};

// Sets an environment variable for the test's lifetime.
class EnvVar {
public:
    // The constructor keeps the old value before overwriting it. qgetenv gives a null QByteArray
    // for an unset variable, so the destructor can tell "was unset" from "was empty" and put back
    // exactly what it found.
    EnvVar(const char* name, const QByteArray& value) : name_(name), saved_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~EnvVar() {
        if (saved_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, saved_);
    }

private:
    const char* name_;
    QByteArray saved_;
};

class EmulatorProcess {
public:
    EmulatorProcess() {
        proc_.setProcessChannelMode(QProcess::MergedChannels);
        // This runs in the child before the emulator starts. It has the kernel send SIGTERM to the
        // emulator if the test process dies, so a crashed test leaves no emulator holding JACK
        // ports.
        proc_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        proc_.start(QStringLiteral(VELTRANA_EMULATOR),
                    {QStringLiteral("--api"), QStringLiteral("jack")});
        // It names its ports once they are open.
        while (proc_.waitForReadyRead(10000)) {
            output_ += proc_.readAll();
            // The loop returns as soon as the banner has been seen. It also stops once ten seconds
            // pass with no new output, or once the process closes. The read after the loop keeps
            // any last output, so a failed ready() can print everything the emulator said.
            if (output_.contains("Stop with")) return;
        }
        output_ += proc_.readAll();
    }
    ~EmulatorProcess() {
        // Shutdown asks politely with SIGTERM first. It falls back to SIGKILL only after five
        // seconds without an exit.
        proc_.terminate();
        if (!proc_.waitForFinished(5000)) {
            proc_.kill();
            proc_.waitForFinished(2000);
        }
    }
    bool ready() const { return output_.contains("Stop with"); }
    const QByteArray& output() const { return output_; }

private:
    QProcess proc_;
    QByteArray output_;
};

TEST(EmulatorEndToEnd, LookupSettingsReadAndWriteSeenInTheNextRead) {
    test::JackServer jack;
    ASSERT_TRUE(jack.ready()) << jack.error();
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.ready()) << emulator.output().toStdString();

    // chooseMidiHost reads these variables. Both filters name only the emulator's ports, so the
    // two size checks below expect exactly one input and one output.
    const EnvVar api("VELTRANA_MIDI_API", "jack");
    const EnvVar in("VELTRANA_MIDI_IN", "DEQ2496 Emulator");
    const EnvVar out("VELTRANA_MIDI_OUT", "DEQ2496 Emulator");
    QTemporaryDir dir;
    SavedSettings settings(dir.filePath(QStringLiteral("settings.ini")));
    RealClock clock;
    ScriptedDialogs dialogs;
    ThrowingView view;

    const MidiHostChoice choice = chooseMidiHost(settings);
    ASSERT_TRUE(MidiOxInstalled(choice));
    const auto host = createMidiHost(choice, clock);
    ASSERT_NE(dynamic_cast<RtMidiHost*>(host.get()), nullptr);
    ASSERT_EQ(host->inputPorts().size(), 1) << host->inputPorts().join(u',').toStdString();
    ASSERT_EQ(host->outputPorts().size(), 1) << host->outputPorts().join(u',').toStdString();

    DeviceLink link(*host, clock, settings, dialogs, &view);

    // "Lookup DEQ2496": identify, then the settings.
    host->setInputEvents(0);
    // The identity is padded with trailing spaces to 14 characters, and the comparison includes
    // them.
    EXPECT_EQ(link.GetIdentifier(), QStringLiteral("DEQ2496 V1.4  "));
    ASSERT_TRUE(link.DeviceFound);
    EXPECT_EQ(link.DeviceId, 0);
    ASSERT_TRUE(link.GetSettingsFromDEQ());
    // The image holds the 378-byte dump as hex text per byte. A whole dump starts with F0 at index
    // 0 and ends with F7 at index 377.
    EXPECT_EQ(link.SettingsImage[0], QStringLiteral("F0"));
    EXPECT_EQ(link.SettingsImage[377], QStringLiteral("F7"));
    host->setInputEvents(1);
    host->setCaptureInput(1);

    // The left gain of the graphic equaliser's first band, one byte.
    const auto address = emulator::dumpAddress(0, 65);
    ASSERT_TRUE(address.has_value());
    const int before = link.ImageValue(address->byte);
    // The target always differs from the current value, so the write is visible in the next read.
    // For example, 30 becomes 40, and any other value becomes 30.
    const int wanted = before == 30 ? 40 : 30;
    link.writeSetting(0, 65, 1, wanted);

    ASSERT_TRUE(link.GetSettingsFromDEQ());
    EXPECT_EQ(link.ImageValue(address->byte), wanted);
    // The test passes only if no dialog was shown along the way.
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
}

}  // namespace
