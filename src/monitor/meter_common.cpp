/*
 * Helpers the analyser, VU and meter-pages windows share. savedChoice reads a saved index back
 * within its list. OptionGroup lays out a frame of radio buttons and turns each newly checked
 * button into a call of its callback. showMeterPage sends the METER module's screen, page and page
 * option to the device. OptionGroup owns none of its widgets: the frame belongs to the parent
 * widget and the buttons to the frame, so a copied or reassigned group still points at the same
 * widgets.
 */
#include "monitor/meter_common.h"

#include "link/devicelink.h"
#include "link/parameterio.h"
#include "platform/savedsettings.h"
#include "platform/ui.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>

namespace veltrana {

int savedChoice(const SavedSettings& settings, const QString& section, const QString& key,
                int fallback, int last) {
    bool ok = false;
    // An unset key reads as the empty string, which toInt rejects, so it gives `fallback`; so do
    // "-1" and, with last 2, "3".
    const int value = settings.GetSetting(section, key, QString()).trimmed().toInt(&ok);
    return ok && value >= 0 && value <= last ? value : fallback;
}

OptionGroup::OptionGroup(QWidget* parent, const QString& title, const QString& name,
                         const QStringList& captions, int left, int top, int width, int height,
                         int firstRow, int rowPitch, std::function<void(int)> onClick)
    : frame_(title.isEmpty() ? new QWidget(parent) : new QGroupBox(title, parent)) {
    placeTw(frame_, left, top, width, height);
    const int n = int(captions.size());
    for (int i = 0; i < n; ++i) {
        auto* button = new QRadioButton(captions[i], frame_);
        button->setObjectName(name + QLatin1Char('_') + QString::number(i));
        if (rowPitch > 0) {
            placeTw(button, 120, firstRow + i * rowPitch, width - 180, 255);
        } else {
            // Side by side, the buttons share the width less 120 twips: width 3985 with three
            // captions gives 1288 twips each, with buttons at 120, 1408 and 2696, each 60 twips
            // narrower than its share.
            const int across = (width - 120) / std::max(n, 1);
            placeTw(button, 120 + i * across, firstRow, across - 60, 255);
        }
        // Radio buttons with the same parent are auto-exclusive, so checking one unchecks the
        // others; toggled fires for both, and only the newly checked one calls onClick.
        QObject::connect(button, &QRadioButton::toggled, frame_, [onClick, i](bool on) {
            if (on) onClick(i);
        });
        buttons_.append(button);
    }
}

QRadioButton* OptionGroup::button(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

int OptionGroup::selected() const {
    for (int i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked()) return i;
    return -1;
}

void OptionGroup::select(int index) {
    if (QRadioButton* b = button(index)) b->setChecked(true);
}

QLabel* makeValueLabel(QWidget* parent, const QString& name, const QString& text, int left,
                       int top, int width, int height) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(smallSerifFont());
    label->setAlignment(Qt::AlignCenter);
    setBackColor(label, kWhite);
    placeTw(label, left, top, width, height);
    return label;
}

void showMeterPage(DeviceLink& link, int page, int value) {
    link.screenSwitchAlways(modules::kMeter);
    link.pageSelect(modules::kMeter, page);
    if (page == 1 || page == 3)
        writeParam(link, Param::MeterSource, value);
    else if (page == 2)
        writeParam(link, Param::MeterWeighting, value);
}

}  // namespace veltrana
