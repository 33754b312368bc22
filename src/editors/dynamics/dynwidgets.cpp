/*
 * makeBarRow builds one caption, one bar and one value label inside a frame, all on the same row
 * of a BarRowLayout.
 */
#include "editors/dynamics/dynwidgets.h"

#include <QLabel>
#include <QWidget>

#include "link/devicelink.h"
#include "platform/ui.h"

namespace veltrana {

BarRow makeBarRow(QWidget* frame, const BarRowLayout& layout, int top, const QString& caption,
                  const QString& barName, int min, int max, int design, const QString& valueName,
                  Qt::Alignment valueAlignment) {
    BarRow row{};
    row.caption = new QLabel(caption, frame);
    // A little taller than the bar, so that descenders are not cut.
    placeTw(row.caption, layout.captionLeft, top - 30, layout.captionWidth, layout.height + 60);

    row.bar = new VbScrollBar(Qt::Horizontal, frame);
    row.bar->setObjectName(barName);
    row.bar->setVbRange(min, max);
    row.bar->setSingleStep(1);
    row.bar->setPageStep(1);
    // The value is set here, before the caller connects any handler to the bar, so this first
    // setting raises no handler of the caller.
    row.bar->setValue(design);
    placeTw(row.bar, layout.barLeft, top, layout.barWidth, layout.height);

    row.value = new QLabel(frame);
    row.value->setObjectName(valueName);
    // Vertical centring is always added to the horizontal alignment given.
    row.value->setAlignment(valueAlignment | Qt::AlignVCenter);
    row.value->setFont(smallSerifFont());
    setBackColor(row.value, kWhite);
    placeTw(row.value, layout.valueLeft, top, layout.valueWidth, layout.height);
    return row;
}

}  // namespace veltrana
