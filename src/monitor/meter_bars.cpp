/*
 * Draws a row of level bars, each holding a value clamped to 0..maximum. Vertical bars stand side
 * by side and fill from the bottom; horizontal bars are stacked and fill from the left. The
 * setters repaint only when a stored value really changed: a single bar's rectangle for setValue,
 * the whole widget otherwise. Mouse moves report the bar under the pointer through hovered().
 */
#include "monitor/meter_bars.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace veltrana {

namespace {
const QColor kGroove{236, 236, 236};
const QColor kFill{0, 70, 200};
const QColor kSeparator{200, 200, 200};
const QColor kBorder{128, 128, 128};
}  // namespace

// A negative count gives no bars, and the maximum is at least 1, so the divisions in paintEvent
// never divide by zero.
MeterBars::MeterBars(int count, int maximum, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), values_(std::max(count, 0), 0), maximum_(std::max(maximum, 1)),
      orientation_(orientation) {
    // Move events then arrive without a button held, so hovered() fires on plain hovering.
    setMouseTracking(true);
    // Every pixel is painted here: Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int MeterBars::value(int bar) const {
    return bar >= 0 && bar < count() ? values_[std::size_t(bar)] : 0;
}

// The bar is not checked here: callers must pass 0..count()-1. Returns whether the stored value
// changed.
bool MeterBars::store(int bar, int value) {
    const int v = std::clamp(value, 0, maximum_);
    int& slot = values_[std::size_t(bar)];
    if (slot == v) return false;
    slot = v;
    return true;
}

void MeterBars::setValue(int bar, int value) {
    if (bar < 0 || bar >= count()) return;
    if (store(bar, value)) update(barRect(bar));
}

// Reads count() bytes from `values`, so the caller must supply at least that many.
void MeterBars::setValues(const std::uint8_t* values) {
    bool changed = false;
    for (int i = 0; i < count(); ++i) changed |= store(i, values[i]);
    if (changed) update();
}

void MeterBars::setAll(int value) {
    bool changed = false;
    for (int i = 0; i < count(); ++i) changed |= store(i, value);
    if (changed) update();
}

// Edges are found by multiplying before dividing, so the bars tile the widget with no gap. For
// example, width 10 and 3 bars give edges 0, 3, 6 and 10, so the bars are 3, 3 and 4 pixels wide.
QRect MeterBars::barRect(int bar) const {
    const int n = std::max(count(), 1);
    if (orientation_ == Qt::Vertical) {
        const int x0 = bar * width() / n, x1 = (bar + 1) * width() / n;
        return QRect(x0, 0, x1 - x0, height());
    }
    const int y0 = bar * height() / n, y1 = (bar + 1) * height() / n;
    return QRect(0, y0, width(), y1 - y0);
}

int MeterBars::barAt(const QPoint& pos) const {
    if (!rect().contains(pos) || count() == 0) return -1;
    const int bar = orientation_ == Qt::Vertical ? pos.x() * count() / std::max(width(), 1)
                                                 : pos.y() * count() / std::max(height(), 1);
    return std::clamp(bar, 0, count() - 1);
}

void MeterBars::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect dirty = event->rect();
    for (int i = 0; i < count(); ++i) {
        const QRect r = barRect(i);
        if (!r.intersects(dirty)) continue;
        // The groove inside a one-pixel separator on the right (vertical) or bottom edge.
        const QRect groove = orientation_ == Qt::Vertical ? r.adjusted(0, 0, -1, 0)
                                                          : r.adjusted(0, 0, 0, -1);
        // The filled part and the empty groove beside it, each pixel painted once.
        const int v = values_[std::size_t(i)];
        QRect filled = groove, empty = groove;
        if (orientation_ == Qt::Vertical) {
            // For example, value 64, maximum 127 and a groove 100 high give h = 6400/127 = 50. The
            // fill then covers the bottom 50 rows and the empty part everything above.
            const int h = v * groove.height() / maximum_;
            filled.setTop(groove.bottom() - h + 1);
            empty.setBottom(filled.top() - 1);
        } else {
            const int w = v * groove.width() / maximum_;
            filled.setWidth(w);
            empty.setLeft(groove.left() + w);
        }
        if (!empty.isEmpty()) p.fillRect(empty, kGroove);
        if (!filled.isEmpty()) p.fillRect(filled, kFill);
        p.fillRect(orientation_ == Qt::Vertical ? QRect(r.right(), r.top(), 1, r.height())
                                                : QRect(r.left(), r.bottom(), r.width(), 1),
                   kSeparator);
    }
    // This is drawn after the bars, over their outer edge. drawRect with a one-pixel pen covers
    // one pixel more than the rectangle it is given, hence the -1.
    p.setPen(kBorder);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void MeterBars::mouseMoveEvent(QMouseEvent* event) {
    const int bar = barAt(event->position().toPoint());
    if (bar >= 0) emit hovered(bar);
    QWidget::mouseMoveEvent(event);
}

}  // namespace veltrana
