#pragma once
// A row of level bars painted by one widget: the analyser's 61 band bars and the VU meter's
// level bars. Setting values only marks the widget dirty; Qt folds the repaints of a burst of
// stream frames into one paint, so a fast stream never queues paints behind the user's clicks.

#include <QWidget>

#include <cstdint>
#include <vector>

namespace veltrana {

class MeterBars : public QWidget {
    Q_OBJECT
public:
    // `count` bars side by side (vertical bars filling upwards) or stacked (horizontal bars
    // filling to the right), each showing 0..maximum.
    MeterBars(int count, int maximum, Qt::Orientation orientation, QWidget* parent = nullptr);

    int count() const { return int(values_.size()); }
    int maximum() const { return maximum_; }
    // 0 for an index outside the bars.
    int value(int bar) const;
    // Values outside 0..maximum are shown at the nearest end.
    void setValue(int bar, int value);
    // The first count() entries of `values`, one per bar.
    void setValues(const std::uint8_t* values);
    void setAll(int value);

    // The bar under a point of the widget, or -1.
    int barAt(const QPoint& pos) const;
    // The rectangle bar `bar` takes in the widget.
    QRect barRect(int bar) const;

signals:
    // The mouse moved over bar `bar`.
    void hovered(int bar);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Stores a clamped value; true when the bar changed.
    bool store(int bar, int value);

    std::vector<int> values_;
    int maximum_;
    Qt::Orientation orientation_;
};

}  // namespace veltrana
