// Pictures of the windows as users see them, with the streams running, for a look by eye.
// Written only when VELTRANA_SCREENSHOTS names a folder.

#include "meters_support.h"

#include "monitor/meter_bars.h"

#include <QAbstractButton>
#include <QDir>
#include <QMouseEvent>

namespace veltrana::test {
namespace {

TEST_F(MeterWindowTest, Screenshots) {
    const QString folder = qEnvironmentVariable("VELTRANA_SCREENSHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "set VELTRANA_SCREENSHOTS to a folder";
    StreamFeed feed(rig);
    QPointer<Form_RTA> rta = openWindow<Form_RTA>(rig);
    QPointer<Form_VU> vu = openWindow<Form_VU>(rig);
    QPointer<Form_Meter> meter = openWindow<Form_Meter>(rig);
    feed.rta = rta;
    feed.vu = vu;
    rta->findChild<QAbstractButton*>("MidiON")->click();
    vu->findChild<QAbstractButton*>("Command1")->click();
    rig.clock.advance(1500);
    auto* bars = rta->findChild<MeterBars*>("RTABar");
    const QPointF at = bars->barRect(40).center();
    QMouseEvent move(QEvent::MouseMove, at, bars->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(bars, &move);

    const QDir dir(folder);
    EXPECT_TRUE(rta->grab().save(dir.filePath("rta_window.png")));
    EXPECT_TRUE(vu->grab().save(dir.filePath("vu_window.png")));
    EXPECT_TRUE(meter->grab().save(dir.filePath("meter_window.png")));
    closeWindow(meter);
    closeWindow(vu);
    closeWindow(rta);
}

}  // namespace
}  // namespace veltrana::test
