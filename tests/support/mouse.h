#pragma once
// Mouse clicks for window tests, sent as a user's press and release.

#include <QApplication>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

namespace veltrana::test {

// A left click at `p` in the widget's own coordinates.
inline void click(QWidget* w, QPointF p) {
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// A left click in the middle of the widget.
inline void clickCentre(QWidget* w) {
    click(w, QPointF(w->width() / 2.0, w->height() / 2.0));
}

}  // namespace veltrana::test
