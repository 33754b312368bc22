#pragma once
// What a picture of a window must show: every text whole in its control.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QWidget>

#include <vector>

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

// The style option a button is drawn with.
template <class Button>
QStyleOptionButton buttonOption(const Button* button) {
    struct Access : Button {
        static void options(const Button* b, QStyleOptionButton* o) {
            (b->*&Access::initStyleOption)(o);
        }
    };
    QStyleOptionButton option;
    Access::options(button, &option);
    return option;
}

// The width a button's caption is drawn in, as its style lays the button out: for a push
// button the space inside its frame, for a check box or an option button the space beside its
// mark. Other buttons: the whole button.
inline int buttonTextRoom(const QAbstractButton* button) {
    auto room = [button](const auto* b, QStyle::SubElement contents) {
        const QStyleOptionButton option = buttonOption(b);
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

// ---- controls clear of one another ---------------------------------------------------------

// The space inside a frame's border and below its caption, as its style lays them out, in the
// frame's own coordinates.
inline QRect frameInside(const QGroupBox* frame) {
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = frame->title();
    option.textAlignment = frame->alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (frame->isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (frame->isFlat()) option.features |= QStyleOptionFrame::Flat;
    const QStyle* style = frame->style();
    QRect inside =
        style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, frame);
    const QRect label =
        style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
    if (!frame->title().isEmpty()) inside.setTop(qMax(inside.top(), label.bottom() + 1));
    return inside.intersected(frame->rect().adjusted(1, 1, -1, -1));
}

// A label that draws only its text: no background, no frame.
inline bool bareText(const QWidget* w) {
    const auto* label = qobject_cast<const QLabel*>(w);
    return label && !label->text().isEmpty() && !label->autoFillBackground() &&
           label->frameShape() == QFrame::NoFrame;
}

// Where a control draws, in its parent's coordinates: a label without a background or frame
// its text, placed as its alignment places it; an option or check box its mark and caption;
// any other control its whole rectangle.
inline QRect drawnRect(const QWidget* w) {
    if (bareText(w)) {
        const auto* label = static_cast<const QLabel*>(w);
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        return label->fontMetrics()
            .boundingRect(label->contentsRect(), flags, label->text())
            .intersected(label->rect())
            .translated(label->pos());
    }
    // An option or check box: its mark, and its caption beside it.
    auto markAndCaption = [w](const auto* b, QStyle::SubElement mark, QStyle::SubElement contents) {
        const QStyleOptionButton option = buttonOption(b);
        const QStyle* style = b->style();
        const QRect text = b->fontMetrics().boundingRect(
            style->subElementRect(contents, &option, b), Qt::AlignLeft | Qt::AlignVCenter,
            b->text());
        return style->subElementRect(mark, &option, b).united(text).translated(w->pos());
    };
    if (const auto* option = qobject_cast<const QRadioButton*>(w))
        return markAndCaption(option, QStyle::SE_RadioButtonIndicator,
                              QStyle::SE_RadioButtonContents);
    if (const auto* check = qobject_cast<const QCheckBox*>(w))
        return markAndCaption(check, QStyle::SE_CheckBoxIndicator, QStyle::SE_CheckBoxContents);
    return w->geometry();
}

// The controls of `parent` a user sees: its visible children, and theirs below a plain
// container (a frame, a tab page); not the parts of a composite control (a list's button, a
// tab widget's bar).
inline void collectControls(const QWidget* parent, const QWidget* window,
                            std::vector<const QWidget*>& out) {
    for (const QWidget* c : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (c->isWindow() || !c->isVisibleTo(window)) continue;
        out.push_back(c);
        const bool composite =
            qobject_cast<const QLabel*>(c) || qobject_cast<const QAbstractButton*>(c) ||
            qobject_cast<const QLineEdit*>(c) || qobject_cast<const QComboBox*>(c) ||
            qobject_cast<const QAbstractSlider*>(c) || qobject_cast<const QAbstractSpinBox*>(c) ||
            qobject_cast<const QAbstractScrollArea*>(c) || qobject_cast<const QProgressBar*>(c) ||
            qobject_cast<const QTabBar*>(c);
        if (!composite) collectControls(c, window, out);
    }
}

// A plain container: it draws nothing, its controls do.
inline bool drawsNothing(const QWidget* w) {
    return w->metaObject() == &QWidget::staticMetaObject && !w->autoFillBackground();
}

inline std::string describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

inline std::string describe(const QWidget* w) {
    std::string name = w->objectName().isEmpty() ? w->metaObject()->className()
                                                  : w->objectName().toStdString();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        name += " \"" + label->text().toStdString() + "\"";
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        name += " \"" + button->text().toStdString() + "\"";
    return name;
}

// Every control of the window, found by walking its widgets: inside the frame it stands in
// (below the frame's caption and inside its border, as the style draws them), and clear of
// the controls beside it (what it draws does not meet what they draw; a text keeps a pixel
// of room from another control). A control that lies wholly over another (a frame
// over a tab strip) is not beside it.
inline void expectControlsClear(const QWidget* window) {
    constexpr int kTextRoom = 1;
    std::vector<const QWidget*> controls;
    collectControls(window, window, controls);
    for (const QWidget* c : controls) {
        if (drawsNothing(c)) continue;
        // The frame it stands in, across containers that draw nothing of their own.
        const QWidget* frame = c->parentWidget();
        while (frame != window && !qobject_cast<const QGroupBox*>(frame) && drawsNothing(frame))
            frame = frame->parentWidget();
        const auto* box = qobject_cast<const QGroupBox*>(frame);
        if (!box) continue;
        const QRect drawn = drawnRect(c);
        const QRect inFrame(c->parentWidget()->mapTo(box, drawn.topLeft()), drawn.size());
        EXPECT_TRUE(frameInside(box).contains(inFrame))
            << describe(c) << " stands outside its frame " << describe(box) << ": drawn at "
            << describe(inFrame) << ", inside of the frame " << describe(frameInside(box));
    }
    auto isText = [](const QWidget* w) {
        return bareText(w) || qobject_cast<const QRadioButton*>(w) ||
               qobject_cast<const QCheckBox*>(w);
    };
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const QWidget* a = controls[i];
            const QWidget* b = controls[j];
            if (a->parentWidget() != b->parentWidget()) continue;
            if (a->geometry().contains(b->geometry()) || b->geometry().contains(a->geometry()))
                continue;
            const int room = isText(a) || isText(b) ? kTextRoom : 0;
            const QRect drawnA = drawnRect(a).adjusted(-room, -room, room, room);
            EXPECT_FALSE(drawnA.intersects(drawnRect(b)))
                << describe(a) << " at " << describe(drawnRect(a)) << " and " << describe(b)
                << " at " << describe(drawnRect(b)) << " meet";
        }
    }
}

}  // namespace veltrana::test
