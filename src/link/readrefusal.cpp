/*
 * Refuses device reads while a request still waits for its reply. refusedWhileWaiting and
 * readPresetOrSay report a refused read through sayAnotherReadRuns, and followWaiting keeps
 * widgets in step with waiting(). A property on the link marks a box that is already due at the
 * end of the current wait.
 */
#include "readrefusal.h"

#include "link/devicelink.h"

#include <QVariant>

namespace veltrana {

const QString kAnotherReadRunning = QStringLiteral(
    "Another read from the DEQ2496 was running. Nothing has been read or sent. Please try again.");

namespace {
// Set on the link while a word waits for the end of the wait.
constexpr char kWordPending[] = "veltranaAnotherReadWordPending";
}  // namespace

void sayAnotherReadRuns(DeviceLink& link, const QString& title) {
    // The title is copied because the lambda may run later, when the wait ends.
    const auto say = [&link, title] {
        link.dialogs().message(kAnotherReadRunning, MsgButtons::Ok, MsgIcon::Exclamation, title);
    };
    if (!link.waiting()) {
        say();
        return;
    }
    if (link.property(kWordPending).toBool()) return;
    // The property is set before connecting, so a later refusal in the same wait returns at the
    // check above and adds no second box.
    link.setProperty(kWordPending, true);
    // The first change while a request waits is the end of that wait.
    QObject::connect(
        &link, &DeviceLink::waitingChanged, &link,
        [&link, say] {
            link.setProperty(kWordPending, false);
            say();
        },
        Qt::SingleShotConnection);
}

bool refusedWhileWaiting(DeviceLink& link, const QString& title) {
    if (!link.waiting()) return false;
    sayAnotherReadRuns(link, title);
    return true;
}

std::optional<std::vector<std::uint8_t>> readPresetOrSay(DeviceLink& link, int nPreset,
                                                         const QString& title,
                                                         const QString& silentText) {
    DeviceLink::PresetRead read = link.readPresetWithRetries(nPreset);
    switch (read.outcome) {
        case DeviceLink::Outcome::Answered:
        // An empty memory is returned as a dump with Answered, not reported as a failure.
        case DeviceLink::Outcome::NoReply:  // six times: an empty memory
            return std::move(read.bytes);
        case DeviceLink::Outcome::Silent:
            link.dialogs().message(silentText, MsgButtons::Ok, MsgIcon::Critical, title);
            return std::nullopt;
        case DeviceLink::Outcome::Busy:
            sayAnotherReadRuns(link, title);
            return std::nullopt;
    }
    return std::nullopt;
}

void followWaiting(DeviceLink& link, QObject* context,
                   const std::function<void(bool waiting)>& apply) {
    QObject::connect(&link, &DeviceLink::waitingChanged, context, apply);
    // apply also runs at once, so the widget starts in the current state and not only after the
    // next change.
    apply(link.waiting());
}

}  // namespace veltrana
