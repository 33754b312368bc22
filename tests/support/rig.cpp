/*
 * Carries out the rig's parts: the recording view counts main-button disables and enables and
 * keeps the set of windows holding them off, the host feeds bytes in as device input, and the rig
 * points the link at its temporary folder and has the input gate follow it. lookup() comes before
 * setChannelModeCode(), whose patch needs a settings read, and writes() reads the setting writes
 * back out of the text log of sent messages.
 */
#include "rig.h"

#include <gtest/gtest.h>

#include <ostream>

namespace veltrana::test {

void RecordingView::endProgram(int code) {
    endedWith = code;
    // endedWith is set before the throw, so a test that catches ProgramEnded can still read the
    // code.
    throw ProgramEnded{code};
}

void RecordingView::DisableMainButtons(const QObject* holder) {
    ++disables;
    // A disable without a holder adds nothing to the set, so the next enable that leaves the set
    // empty turns the buttons back on.
    if (holder) holders.insert(holder);
    mainButtonsEnabled = false;
}

void RecordingView::EnableMainButtons(const QObject* holder) {
    ++enables;
    holders.remove(holder);
    // With two windows holding the buttons off, the first enable leaves them off and the second
    // turns them on.
    if (holders.isEmpty()) mainButtonsEnabled = true;
}

void RigHost::inject(const emulator::Bytes& message) {
    received(QByteArray(reinterpret_cast<const char*>(message.data()), qsizetype(message.size())),
             0);
}

Rig::Rig(int deviceId)
    : host(clock, deviceId),
      settings(dir.filePath(QStringLiteral("settings.ini"))),
      link(host, clock, settings, dialogs, &view) {
    link.AppFolder = dir.path() + QLatin1Char('/');
    gate.follow(link);
}

void Rig::lookup() {
    // Input events stay off while the link identifies the device and reads its settings, and come
    // on, with capture, only after the read.
    host.setInputEvents(0);
    const QString identity = link.GetIdentifier();
    ASSERT_TRUE(link.DeviceFound) << identity.toStdString();
    // On the virtual clock this pause only moves time forward.
    link.pause(500);
    ASSERT_TRUE(link.GetSettingsFromDEQ());
    host.setInputEvents(1);
    host.setCaptureInput(1);
}

void Rig::setChannelModeCode(const QString& code) {
    const bool patched = link.patchSettings([&](PresetDump& dump) {
        dump.setValue(Param::ChannelMode, code.toInt(nullptr, 16));
    });
    ASSERT_TRUE(patched) << "no settings read to patch";
}

std::vector<Rig::Write> Rig::writes() const {
    std::vector<Write> out;
    for (const QString& text : host.sentLog()) {
        const QStringList f = text.split(QLatin1Char(' '));
        // Only SettingWrites pass: at least 13 hex fields, starting with F0, with 22 in field 6.
        if (f.size() < 13 || f[0] != QLatin1String("F0") || f[6] != QLatin1String("22")) continue;
        auto v = [&](int i) { return f[i].toInt(nullptr, 16); };
        // Field 10 equal to 2 marks a two-byte value; "01" and "05" in fields 11 and 12 give 1 *
        // 128 + 5 = 133.
        const int value = v(10) == 2 && f.size() >= 14 ? v(11) * 128 + v(12) : v(11);
        out.push_back(Write{v(7), v(8), v(9), value});
    }
    return out;
}

void expectSaveDialogAsksNothing(const FileRequest& request) {
    EXPECT_EQ(request.kind, FileDialogKind::Save);
    EXPECT_TRUE(request.options.testFlag(FileDialogOption::DontConfirmOverwrite));
}

void PrintTo(const Rig::Write& w, std::ostream* os) {
    *os << "(module " << w.module << ", selector " << w.selector << ", offset " << w.offset
        << ", value " << w.value << ")";
}

}  // namespace veltrana::test
