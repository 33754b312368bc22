#pragma once
// The bottom row that the bypass and delay windows share: a rule across the window, the
// channel-mode label "ChannelMode" at the left and "Reload DEQ Values" ("ReloadDEQValue") at
// the right, off while a request waits for its reply.

#include <functional>

class QLabel;
class QWidget;

namespace veltrana {

class DeviceLink;

// Positions in twips; returns the channel-mode label (first text "Stereo Link").
QLabel* makeChannelModeRow(QWidget* window, DeviceLink& link, int windowWidth, int lineTop,
                           int rowTop, const std::function<void()>& reload);

}  // namespace veltrana
