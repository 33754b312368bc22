#pragma once
// What the analyser, VU meter and meter-pages windows share: frames of option buttons, saved
// choices read back within their lists, and the METER module's page message.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QRadioButton;
class QWidget;

namespace veltrana {

class DeviceLink;
class SavedSettings;

// A saved whole number kept only when it lies in 0..last; a missing or unreadable value, or
// one outside the list, gives `fallback`.
int savedChoice(const SavedSettings& settings, const QString& section, const QString& key,
                int fallback, int last);

// A frame of option buttons that form one group (a titled frame, or a bare area when the
// title is empty). The buttons are named `name` + "_" + index.
class OptionGroup {
public:
    OptionGroup() = default;
    // The frame at (left, top) with a size, in twips; one button a row, the first at
    // `firstRow` twips from the frame's top, `rowPitch` apart (`rowPitch` 0: all on the row
    // `firstRow`, side by side). `onClick(index)` runs each time a button becomes selected, by
    // the user or by select().
    OptionGroup(QWidget* parent, const QString& title, const QString& name,
                const QStringList& captions, int left, int top, int width, int height,
                int firstRow, int rowPitch, std::function<void(int)> onClick);

    QWidget* frame() const { return frame_; }
    QRadioButton* button(int index) const;
    // The selected index, or -1 when none is.
    int selected() const;
    // Selects a button (raising its click when it was not selected); an index outside the
    // group selects nothing.
    void select(int index);

private:
    QWidget* frame_ = nullptr;
    QList<QRadioButton*> buttons_;
};

// The small white value label beside a bar (small serif font).
QLabel* makeValueLabel(QWidget* parent, const QString& name, const QString& text, int left,
                       int top, int width, int height);

// Switches the device's display to the METER module (always sent), shows `page` (1 Peak/RMS,
// 2 SPL, 3 VU) and sets that page's option: the source (pages 1 and 3) or the weighting
// (page 2).
void showMeterPage(DeviceLink& link, int page, int value);

}  // namespace veltrana
