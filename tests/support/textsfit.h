#pragma once
// What a picture of a window must show: every text whole in its control.

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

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

// The width a button's caption is drawn in, as its style lays the button out: for a push
// button the space inside its frame, for a check box or an option button the space beside its
// mark. Other buttons: the whole button.
inline int buttonTextRoom(const QAbstractButton* button) {
    auto room = [button](const auto* b, QStyle::SubElement contents) {
        using Button = std::remove_cvref_t<decltype(*b)>;
        struct Access : Button {
            static void options(const Button* b, QStyleOptionButton* o) {
                (b->*&Access::initStyleOption)(o);
            }
        };
        QStyleOptionButton option;
        Access::options(b, &option);
        return button->style()->subElementRect(contents, &option, button).width();
    };
    if (const auto* push = qobject_cast<const QPushButton*>(button))
        return room(push, QStyle::SE_PushButtonContents);
    if (const auto* check = qobject_cast<const QCheckBox*>(button))
        return room(check, QStyle::SE_CheckBoxContents);
    if (const auto* option = qobject_cast<const QRadioButton*>(button))
        return room(option, QStyle::SE_RadioButtonContents);
    return button->width();
}

// No label's text is wider than the label, no text box's text wider than the box, no button's
// caption wider than the space the style draws it in (inside a push button's frame, beside an
// option or check box's mark), and no option or check box shown narrower than its mark and
// caption need.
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
        const std::string name =
            button->objectName().toStdString() + " \"" + button->text().toStdString() + "\"";
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), buttonTextRoom(button))
            << name;
        // A push button's size hint keeps a minimum width whatever its caption.
        if (!qobject_cast<const QPushButton*>(button)) {
            EXPECT_LE(button->sizeHint().width(), button->width()) << name;
        }
    }
}

}  // namespace veltrana::test
