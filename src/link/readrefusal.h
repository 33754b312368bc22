#pragma once
// What the windows do about a device read while another request waits for its reply (the
// waits let clicks run): the buttons that start a read follow DeviceLink::waiting(), and a
// read that is still asked for is refused with a word, never taken for "no dump".

#include "platform/dialogs.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace veltrana {

class DeviceLink;

extern const QString kAnotherReadRunning;

// Tells the user (a box titled `title`) that a read was not made because another request was
// waiting. While one still waits the box comes as soon as it has ended: a box shown inside
// its wait would hold that wait up until its reply window had passed. One box for every
// refusal during the same wait.
void sayAnotherReadRuns(DeviceLink& link, const QString& title = kProgramTitle);

// True, after sayAnotherReadRuns, while another request waits: a read started now would end
// as Busy. A click handler asks this before it changes or sends anything. Once is enough: a
// wait lives inside the call that made its request, so whatever a handler calls (a box, a
// read of its own) has ended every wait it let start by the time it returns, and waiting()
// stays as the handler found it.
bool refusedWhileWaiting(DeviceLink& link, const QString& title = kProgramTitle);

// DeviceLink::readPresetWithRetries for a caller that must tell an empty memory (378 zero
// bytes) from no answer: nullopt, after a box titled `title`, when the device does not
// answer (the box says `silentText`) or another request waits (sayAnotherReadRuns).
std::optional<std::vector<std::uint8_t>> readPresetOrSay(DeviceLink& link, int nPreset,
                                                         const QString& title,
                                                         const QString& silentText);

// Runs `apply` with waiting() now and at every change, for as long as `context` lives: the
// windows switch their read buttons with it.
void followWaiting(DeviceLink& link, QObject* context,
                   const std::function<void(bool waiting)>& apply);

// Keeps `button` (a read button with no other rule for its state) disabled while a request
// waits for its reply.
template <class Button>
void disableWhileWaiting(DeviceLink& link, Button* button) {
    followWaiting(link, button, [button](bool waiting) { button->setEnabled(!waiting); });
}

}  // namespace veltrana
