#pragma once
// Mouse clicks for window tests, sent as a user's press and release.

#include <QApplication>
#include <QMouseEvent>
#include <QPointF>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QWidget>

namespace veltrana::test {

// A left click at `p` in the widget's own coordinates. What the press does may close the
// widget's window (a tab that reads the device as it is pressed): the release then goes nowhere.
inline void click(QWidget* w, QPointF p) {
    const QPointer<QWidget> target(w);
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    if (target) QApplication::sendEvent(w, &release);
}

// A left click in the middle of the widget.
inline void clickCentre(QWidget* w) {
    click(w, QPointF(w->width() / 2.0, w->height() / 2.0));
}

// A part of a scroll bar (arrow, track on either side of the thumb, thumb) where the bar's
// style draws it, in the bar's own coordinates.
inline QRect scrollBarPart(const QScrollBar* bar, QStyle::SubControl part) {
    struct Access : QScrollBar {
        static void options(const QScrollBar* b, QStyleOptionSlider* o) {
            (b->*&Access::initStyleOption)(o);
        }
    };
    QStyleOptionSlider option;
    Access::options(bar, &option);
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

// A left-button drag from `from` to `to` in a few moves, released at `to`.
inline void drag(QWidget* w, QPointF from, QPointF to) {
    auto send = [w](QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    constexpr int kMoves = 4;
    for (int i = 1; i <= kMoves; ++i)
        send(QEvent::MouseMove, from + (to - from) * i / kMoves, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// One notch of the mouse wheel over the middle of the widget, turned away from the user
// (`away`) or toward the user.
inline void wheelNotch(QWidget* w, bool away) {
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(p, w->mapToGlobal(p), QPoint(), QPoint(0, away ? 120 : -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// A left click on an option button's round indicator, where the style draws it.
inline void clickIndicator(QRadioButton* option) {
    QStyleOptionButton style;
    style.initFrom(option);
    style.text = option->text();
    const QRect at =
        option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &style, option);
    click(option, QRectF(at).center());
}

}  // namespace veltrana::test
