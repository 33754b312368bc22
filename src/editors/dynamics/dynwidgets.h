#pragma once
// Pieces shared by the dynamics and the width editor: a row of caption, flat scroll bar and
// value label, and the device read that opens an editor.

#include <Qt>

class QLabel;
class QString;
class QWidget;

namespace veltrana {

class DeviceLink;
class VbScrollBar;

// Columns of a bar row, in twips from the left of its frame.
struct BarRowLayout {
    int captionLeft, captionWidth;
    int barLeft, barWidth;
    int valueLeft, valueWidth;
    int height;
};

struct BarRow {
    QLabel* caption;
    VbScrollBar* bar;
    QLabel* value;
};

// A caption label, a horizontal bar stepping by 1 with the range min..max (min above max: a
// reversed bar) set to `design`, and a white value label in the small serif font, at `top`.
BarRow makeBarRow(QWidget* frame, const BarRowLayout& layout, int top, const QString& caption,
                  const QString& barName, int min, int max, int design, const QString& valueName,
                  Qt::Alignment valueAlignment);

}  // namespace veltrana
