#pragma once
// What a picture of a window must show: every text whole in its control.

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace veltrana::test {

// No label's text is wider than the label, no push button's caption wider than the button, no
// option or check box shown narrower than its mark and caption need.
inline void expectTextsFit(const QWidget* window) {
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;  // the banner
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                  label->contentsRect().width())
            << label->objectName().toStdString() << " \"" << label->text().toStdString() << "\"";
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window)) continue;  // e.g. a tab bar's scroll arrows
        // A push button's size hint keeps a minimum width whatever its caption.
        const int needed = qobject_cast<const QPushButton*>(button)
                               ? button->fontMetrics().horizontalAdvance(button->text())
                               : button->sizeHint().width();
        EXPECT_LE(needed, button->width())
            << button->objectName().toStdString() << " \"" << button->text().toStdString() << "\"";
    }
}

}  // namespace veltrana::test
