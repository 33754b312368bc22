/*
 * Turns twip-based layout numbers into pixel geometry and applies the shared window set-up.
 * setUpWindow sets the flags, font and size, then may add a painted banner and a line under it,
 * all through placeTw and twips(). VbScrollBar sits on a plain QScrollBar and maps each thumb
 * position to a code, mirrored when its range was given high to low. It reports a thumb drag as
 * scroll steps and then one change when the drag ends. Every other move is reported as a change at
 * once.
 */
#include "ui.h"

#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace veltrana {

// Each of the four values is rounded on its own by twips(): a width of 2400 twips gives (2400 + 7)
// / 15 = 160 pixels, and 7 twips gives 0.
void placeTw(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

void keepControlsInsideFrame(QGroupBox* frame) {
    const QList<QWidget*> controls = frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QRect placed;
    // A null QRect united with a rectangle gives that rectangle, so this builds the bounding box
    // of all direct child controls.
    for (const QWidget* c : controls) placed |= c->geometry();
    const QRect inside = frame->contentsRect();
    // Only the vertical extent is checked and changed; a frame with no child controls, or whose
    // controls already fit top to bottom, is left alone.
    if (placed.isEmpty() || (placed.top() >= inside.top() && placed.bottom() <= inside.bottom()))
        return;
    // Example: inside top 20, height 100, controls top 10, height 60 gives shift 20 + 40 / 2 - 10
    // = 30, putting the controls at 40 to 100. Controls taller than the inside get a negative
    // middle term and overhang both edges equally.
    const int shift = inside.top() + (inside.height() - placed.height()) / 2 - placed.top();
    for (QWidget* c : controls) c->move(c->x(), c->y() + shift);
}

void fixWindowSizeTw(QWidget* window, int width, int height) {
    window->setFixedSize(twips(width), twips(height));
    // A fixed size alone only stops resizing; the maximize button has to be taken off separately.
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

QLabel* makeBanner(QWidget* parent, int left, int top) {
    auto* banner = new QLabel(parent);
    banner->setObjectName(QStringLiteral("Picture1"));
    placeTw(banner, left, top, kBannerWidthTw, kBannerHeightTw);
    // The pixmap takes the label's pixel size after placeTw, so the painting fills the banner
    // exactly: 12015 x 1095 twips is 801 x 73 pixels.
    QPixmap pixmap(banner->size());
    QPainter p(&pixmap);
    QLinearGradient gradient(0, 0, pixmap.width(), 0);
    gradient.setColorAt(0.0, QColor(20, 28, 48));
    gradient.setColorAt(1.0, QColor(60, 84, 130));
    p.fillRect(pixmap.rect(), gradient);
    p.setPen(QColor(255, 144, 0));
    QFont title = sansFont(20, true);
    p.setFont(title);
    // The title is inset 16 pixels from the left edge, and the subtitle below is inset 16 pixels
    // from the right, both centred vertically.
    p.drawText(pixmap.rect().adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Veltrana"));
    p.setPen(QColor(220, 226, 240));
    p.setFont(sansFont(10));
    p.drawText(pixmap.rect().adjusted(0, 0, -16, 0), Qt::AlignVCenter | Qt::AlignRight,
               QStringLiteral("DEQ2496 remote editor"));
    // Painting is finished before the pixmap is handed to the label.
    p.end();
    banner->setPixmap(pixmap);
    return banner;
}

void setUpWindow(QWidget* window, const WindowSetup& setup) {
    const WindowLook& look = setup.look;
    // setWindowFlags replaces the whole set, so it must come before the single-flag changes below;
    // done after them, it would bring the minimize and maximize buttons back. A zero value keeps
    // the flags from construction.
    if (look.flags) window->setWindowFlags(look.flags);
    if (look.deleteOnClose) window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QLatin1String(setup.name));
    window->setWindowTitle(setup.title);
    if (look.fontPoints > 0) window->setFont(sansFont(look.fontPoints));
    if (look.fixedSize)
        fixWindowSizeTw(window, setup.width, setup.height);
    else
        window->resize(twips(setup.width), twips(setup.height));
    if (!look.minimizeButton) window->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    if (look.bannerLeft == kNoBanner) return;
    // Centred example: a window 12255 twips wide puts the banner's left edge at (12255 - 12015) /
    // 2 = 120 twips.
    makeBanner(window, look.bannerLeft == kBannerCentred ? (setup.width - kBannerWidthTw) / 2
                                                         : look.bannerLeft);
    if (look.lineBelowBanner) {
        auto* line = new QFrame(window);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        // The line starts 120 twips in, spans the width less 240 twips, and sits 15 twips below
        // the banner's bottom.
        placeTw(line, 120, kBannerHeightTw + 15, setup.width - 240, 30);
    }
}

void setBackColor(QWidget* w, const QColor& color) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    // Base is set as well, so text-entry and list widgets take the colour along with labels and
    // frames.
    pal.setColor(QPalette::Base, color);
    w->setPalette(pal);
    // Without auto-fill a label paints no background, and the Window colour would not show.
    w->setAutoFillBackground(true);
}

void setForeColor(QWidget* w, const QColor& color) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    w->setPalette(pal);
}

QFont sansFont(double points, bool bold) {
    QFont f(QStringLiteral("Sans Serif"));
    // The style hint lets Qt fall back to some sans serif face when no font of that family exists.
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFont smallSerifFont() {
    QFont f(QStringLiteral("Serif"));
    f.setStyleHint(QFont::Serif);
    f.setPointSizeF(6.75);
    return f;
}

void setAlwaysOnTop(QWidget* window, bool onTop) {
    // Visibility is read before the flag change, because the change hides the window.
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing a window flag hides the window; show it again without activating it.
    if (visible) {
        // The attribute stays set for later shows as well, so the window does not take focus when
        // it reappears.
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window->show();
    }
}

QString channelModeCaption(const QString& channelModeCode, const QString& current) {
    // Only these two codes change the text; any other code, including an empty one, leaves the
    // label showing its last known mode.
    const QString code = channelModeCode.trimmed();
    if (code == QLatin1String("01")) return QStringLiteral("Stereo Link");
    if (code == QLatin1String("00")) return QStringLiteral("Dual Mono");
    return current;
}

VbScrollBar::VbScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    // valueChanged carries a position, not a code; onValueChanged maps it before emitting.
    connect(this, &QScrollBar::valueChanged, this, &VbScrollBar::onValueChanged);
    // Remembers that a drag began and the code it started from, so that onReleased raises a change
    // only when the drag moved the value.
    connect(this, &QScrollBar::sliderPressed, this, [this] {
        dragging_ = true;
        valueAtPress_ = value();
    });
    connect(this, &QScrollBar::sliderReleased, this, &VbScrollBar::onReleased);
    // Tab does not stop on the bar; a click gives it focus.
    setFocusPolicy(Qt::ClickFocus);
}

void VbScrollBar::setVbRange(int min, int max) {
    // The code is read before reversed_ and the range change, then set again under the new
    // mapping. Example: code 3, then setVbRange(10, 0): the range becomes 0..10, reversed, and the
    // thumb goes to position 0 + 10 - 3 = 7.
    const int code = value();
    reversed_ = min > max;
    setRange(qMin(min, max), qMax(min, max));
    setValue(code);
}

int VbScrollBar::codeAt(int position) const {
    // Mirroring is its own inverse, so the same function maps position to code and code to
    // position: on range 0..10 reversed, position 2 holds code 8, and code 8 sits at position 2.
    return reversed_ ? minimum() + maximum() - position : position;
}

int VbScrollBar::value() const { return codeAt(QScrollBar::value()); }

// Example on a reversed 0..10 bar: setValue(12) is clamped to 10, which sits at position 0, the
// left end.
void VbScrollBar::setValue(int code) {
    // A code outside the range goes to its nearest end, as an assignment to the bar does.
    QScrollBar::setValue(codeAt(qBound(minimum(), code, maximum())));
}

void VbScrollBar::keyPressEvent(QKeyEvent* event) {
    // A scroll bar's controls are inverted so that its wheel and its up and down keys go the
    // way of a page; that would turn the left and right keys round on a horizontal bar.
    const bool left = event->key() == Qt::Key_Left, right = event->key() == Qt::Key_Right;
    if (orientation() == Qt::Horizontal && (left || right)) {
        // In a left-to-right layout Right adds a single step and Left takes one away;
        // right-to-left layouts swap the two.
        triggerAction(right != isRightToLeft() ? SliderSingleStepAdd : SliderSingleStepSub);
        event->accept();
        return;
    }
    // Every other key, including Left and Right on a vertical bar, gets the base handling.
    QScrollBar::keyPressEvent(event);
}

void VbScrollBar::onValueChanged(int position) {
    const int code = codeAt(position);
    // isSliderDown covers a mouse drag; dragging_ also covers dragTo, which never presses the
    // slider. Arrows, the track, keys, the wheel and setValue outside a drag all emit change.
    if (dragging_ || isSliderDown())
        emit scroll(code);
    else
        emit change(code);
}

void VbScrollBar::onReleased() {
    dragging_ = false;
    // dragging_ is cleared first. A drag that ends on the code it started from emits no change.
    if (value() != valueAtPress_) emit change(value());
}

void VbScrollBar::dragTo(int value) {
    // Only the first dragTo of a drag records the starting code; later calls keep it, so
    // finishDrag compares against where the drag began.
    if (!dragging_) {
        dragging_ = true;
        valueAtPress_ = this->value();
    }
    setValue(value);
}

// Ends a dragTo sequence the same way a mouse release ends a real drag.
void VbScrollBar::finishDrag() { onReleased(); }

}  // namespace veltrana
