#pragma once
// Helpers every window uses: twips to pixels, the window set-up and the banner, colours,
// "Always on Top", and a scroll bar that tells a finished change from the steps of a drag.

#include <QColor>
#include <QFont>
#include <QScrollBar>
#include <QString>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QWidget;

namespace veltrana {

// 1 pixel = 15 twips.
constexpr int twips(int tw) { return (tw + 7) / 15; }

// Places a widget at (left, top) with a size, all in twips (relative to its parent).
void placeTw(QWidget* w, int left, int top, int width, int height);
// Once a frame's controls are placed: when they reach beyond the space inside its border and
// below its caption (here the caption stands above the border, not across it), moves them up
// or down together, keeping their distances, to the middle of that space.
void keepControlsInsideFrame(QGroupBox* frame);
// Gives a window a fixed client size in twips (no resizing, no maximize button).
void fixWindowSizeTw(QWidget* window, int width, int height);

// The banner across the top of a window: 12015 x 1095 twips at (left, top).
constexpr int kBannerWidthTw = 12015, kBannerHeightTw = 1095;
QLabel* makeBanner(QWidget* parent, int left = 240, int top = 0);

// WindowSetup::bannerLeft, besides a left edge in twips:
constexpr int kNoBanner = -1;       // no banner
constexpr int kBannerCentred = -2;  // centred across the window's width

// A title bar with the close button only, on a window of `type` (Qt::Window or Qt::Tool).
constexpr Qt::WindowFlags closeOnlyTitleBar(Qt::WindowType type) {
    return type | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
           Qt::WindowCloseButtonHint;
}

// How a window looks beyond its name, caption and size; windows of one kind share it.
struct WindowLook {
    Qt::WindowFlags flags = {};    // type and title-bar hints; none: as constructed
    bool fixedSize = true;         // false: resizable
    bool minimizeButton = true;    // false: the title bar has none
    bool deleteOnClose = true;     // discarded when it closes
    double fontPoints = 0;         // the controls' font (labels set their own); 0: inherited
    int bannerLeft = kNoBanner;    // the banner's left edge (top 0), kBannerCentred, kNoBanner
    bool lineBelowBanner = false;  // a sunken line across the window under the banner
};
// The equaliser and dynamics editors: 8-point controls, no minimize button, the banner at
// `bannerLeft`.
constexpr WindowLook editorLook(int bannerLeft) {
    return {.minimizeButton = false, .fontPoints = 8, .bannerLeft = bannerLeft};
}
// The analyser, the meter pages, the delay and the bypass window: a close-only title bar,
// 8.25-point controls, the banner centred above a line.
inline constexpr WindowLook kBannerDialogLook{.flags = closeOnlyTitleBar(Qt::Window),
                                              .fontPoints = 8.25,
                                              .bannerLeft = kBannerCentred,
                                              .lineBelowBanner = true};

// The memory window and the byte identifier: no minimize button, the banner centred.
inline constexpr WindowLook kPresetToolLook{.minimizeButton = false, .bannerLeft = kBannerCentred};

// What a tool or editor window's constructor sets up before it builds its controls.
struct WindowSetup {
    const char* name;   // object name
    QString title;      // caption
    int width, height;  // client size in twips
    WindowLook look;
};
// Sets the window up as `setup` says; the banner, if any, becomes its first child.
void setUpWindow(QWidget* window, const WindowSetup& setup);

// Background colour of a label or frame (autoFillBackground on).
void setBackColor(QWidget* w, const QColor& color);
void setForeColor(QWidget* w, const QColor& color);
inline const QColor kRed{255, 0, 0};
inline const QColor kGreen{0, 255, 0};
inline const QColor kYellow{255, 255, 0};
inline const QColor kWhite{255, 255, 255};

// "MS Sans Serif"-like fonts at a point size.
QFont sansFont(double points, bool bold = false);
// The small serif font of the value labels.
QFont smallSerifFont();

// Topmost or not, without moving, sizing or activating the window.
void setAlwaysOnTop(QWidget* window, bool onTop);

// Caption of a channel-mode label: "Stereo Link" for "01", "Dual Mono" for "00" (blanks
// trimmed), otherwise `current` unchanged.
QString channelModeCaption(const QString& channelModeCode, const QString& current);

// A scroll bar with the two events the windows use:
//  change(v): the value changed by an arrow, the track, the end of a thumb drag, or code;
//  scroll(v): each step while the thumb is dragged.
// setVbRange(min, max) takes a range whose min may be larger than its max: such a bar is
// reversed, its left or top end holding `min`, so that moving right raises the level.
//
// A reversed bar is an ordinary bar underneath, its left end at the lower position, so that the
// arrows, the track, a drag, the keys, the wheel and the context menu all move it as they move
// any bar. The values the windows see (value(), setValue(), change, scroll) are the codes: a
// reversed bar turns each position into the code standing there. minimum() and maximum() are
// the lower and the higher code whichever end holds them. Use the bar through this class:
// QAbstractSlider's own value() and valueChanged give positions. A click on the bar gives it
// the keyboard; the left and right keys then move a horizontal bar that way.
class VbScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit VbScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
    void setVbRange(int min, int max);
    bool reversed() const { return reversed_; }
    // The code at the thumb, and the thumb moved to a code.
    int value() const;
    void setValue(int code);
    // Moves the bar as a user would: like setValue, but while `dragging` it raises scroll
    // events; finishDrag() then raises the change. Tests use these to drag.
    void dragTo(int value);
    void finishDrag();

signals:
    void change(int value);
    void scroll(int value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Position <-> code: the same on a plain bar, mirrored within the range on a reversed one.
    int codeAt(int position) const;
    void onValueChanged(int position);
    void onReleased();
    bool reversed_ = false;
    bool dragging_ = false;
    int valueAtPress_ = 0;
};

}  // namespace veltrana
