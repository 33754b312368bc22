// Reads while the VU meter's level stream runs. A read clicks the meter's off button; the
// frames the device sent before the stream-off reached it are still on their way and arrive
// before the request, so they are no part of its reply: every read needs one dump request.

#include "meters_support.h"

#include "support/mouse.h"

#include <QAbstractButton>

#include <functional>

namespace veltrana::test {
namespace {

int dumpRequests(const QStringList& sent) {
    int n = 0;
    for (const QString& text : sent) n += text.startsWith(QLatin1String("F0 00 20 32 7F 12 60"));
    return n;
}

TEST_F(MeterWindowTest, ReadsWhileTheLevelStreamRunsNeedOneDumpRequestEach) {
    const QPointer<Form_VU> vu = openWindow<Form_VU>(rig);
    const struct {
        const char* what;
        std::function<bool()> read;
    } reads[] = {
        {"settings read",
         [&] { return rig.link.GetSettingsFromDEQ() && rig.view.labelRetry == "1"; }},
        {"preset read", [&] { return rig.link.DEQReadPreset(3) == rig.device().memory(3); }},
    };
    int framesBefore = 0;
    QObject::connect(&rig.host, &MidiHost::SysExInput, vu, [&] { ++framesBefore; });
    for (const auto& r : reads) {
        clickCentre(named<QAbstractButton>(vu, QStringLiteral("Command1")));  // "ON"
        framesBefore = 0;
        rig.clock.advance(500);
        ASSERT_TRUE(rig.device().levelStreamOn());
        ASSERT_GE(framesBefore, 5);
        rig.clearSent();

        EXPECT_TRUE(r.read()) << r.what;
        EXPECT_EQ(dumpRequests(rig.sent()), 1) << r.what;
        EXPECT_FALSE(rig.device().levelStreamOn()) << r.what;
    }
    closeWindow(vu);
}

}  // namespace
}  // namespace veltrana::test
