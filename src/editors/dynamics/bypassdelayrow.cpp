/*
 * Builds the bottom row shared by two windows: a sunken horizontal rule, the channel-mode label at
 * the left and a reload button at the right. The button runs the caller's callback and stays off
 * while a request waits.
 */
#include "bypassdelayrow.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "link/readrefusal.h"
#include "platform/ui.h"

namespace veltrana {

QLabel* makeChannelModeRow(QWidget* window, DeviceLink& link, int windowWidth, int lineTop,
                           int rowTop, const std::function<void()>& reload) {
    constexpr int kMargin = 240, kButtonW = 2040, kRowH = 495;
    auto* line = new QFrame(window);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The rule spans the window less 120 twips on each side: a width of 12660 gives 12420.
    placeTw(line, 120, lineTop, windowWidth - 240, 30);

    auto* channelMode = new QLabel(QStringLiteral("Stereo Link"), window);
    channelMode->setObjectName(QStringLiteral("ChannelMode"));
    channelMode->setFont(sansFont(13.5, true));
    placeTw(channelMode, kMargin, rowTop, 3600, kRowH);

    auto* button = new QPushButton(QStringLiteral("Reload DEQ Values"), window);
    button->setObjectName(QStringLiteral("ReloadDEQValue"));
    // The right edge sits kMargin from the window's right edge: with a width of 12660 the left
    // edge is 12660 - 240 - 2040 = 10380.
    placeTw(button, windowWidth - kMargin - kButtonW, rowTop, kButtonW, kRowH);
    // With window as the context object, the callback is disconnected once the window is
    // destroyed.
    QObject::connect(button, &QPushButton::clicked, window, reload);
    disableWhileWaiting(link, button);
    return channelMode;
}

}  // namespace veltrana
