#pragma once
// What a picture of a window must show: every text whole in its control.

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

#include <gtest/gtest.h>

namespace veltrana::test {

// The widest text a text box shows whole: the width inside its frame and text margins, less
// the small margin it keeps on one side of the text and one pixel for the cursor. (The box
// keeps that margin on both sides while the text fits between them; a text that needs one of
// them scrolls into it and is still shown whole; a wider one is cut.)
inline int textBoxRoom(const QLineEdit* box) {
    struct Access : QLineEdit {
        static void options(const QLineEdit* b, QStyleOptionFrame* o) {
            (b->*&Access::initStyleOption)(o);
        }
    };
    constexpr int kSideMargin = 2, kCursor = 1;
    QStyleOptionFrame option;
    Access::options(box, &option);
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins margins = box->textMargins();
    return contents.width() - margins.left() - margins.right() - kSideMargin - kCursor;
}

// No label's text is wider than the label, no text box's text wider than the box, no push
// button's caption wider than the button, no option or check box shown narrower than its mark
// and caption need.
inline void expectTextsFit(const QWidget* window) {
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;  // the banner
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                  label->contentsRect().width())
            << label->objectName().toStdString() << " \"" << label->text().toStdString() << "\"";
    }
    for (const QLineEdit* box : window->findChildren<QLineEdit*>()) {
        if (!box->isVisibleTo(window)) continue;
        EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()), textBoxRoom(box))
            << box->objectName().toStdString() << " \"" << box->text().toStdString() << "\"";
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
