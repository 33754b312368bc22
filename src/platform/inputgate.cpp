#include "inputgate.h"

#include <QCoreApplication>
#include <QVariant>

#include <algorithm>

namespace veltrana {

namespace {

// A widget or a window that is not shown (closed, or inside a closed window) takes no input.
bool hidden(const QObject* target) {
    return (target->isWidgetType() || target->isWindowType()) &&
           !target->property("visible").toBool();
}

}  // namespace

InputGate::InputGate(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

InputGate::~InputGate() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool InputGate::isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::NativeGesture:
            return true;
        default:
            return false;
    }
}

void InputGate::setHolding(bool on) {
    if (on == holding_) return;
    holding_ = on;
    if (on) {
        modals_.clear();
        reheld_ = 0;
        return;
    }
    // In the order it came; the application's queue keeps that order.
    for (Held& h : std::exchange(held_, {})) {
        if (!h.target) continue;
        replayed_.push_back({h.target, h.event.get()});
        QCoreApplication::postEvent(h.target, h.event.release());
    }
}

bool InputGate::pending() {
    std::erase_if(replayed_, [](const Replayed& r) { return r.target.isNull(); });
    return !held_.empty() || !replayed_.empty();
}

bool InputGate::takeReplayed(QObject* watched, const QEvent* event) {
    // Posted events whose target went away were discarded with it.
    std::erase_if(replayed_, [](const Replayed& r) { return r.target.isNull(); });
    const auto it = std::find_if(replayed_.begin(), replayed_.end(), [&](const Replayed& r) {
        return r.event == event && r.target.data() == watched;
    });
    if (it == replayed_.end()) return false;
    replayed_.erase(it);
    return true;
}

void InputGate::watchModal(QObject* watched, const QEvent* event) {
    if (event->type() == QEvent::Hide) {
        std::erase_if(modals_, [watched](const QPointer<QObject>& m) { return m == watched; });
        return;
    }
    if (!holding_) return;
    // A box or a file dialog, modal: the dialog and its window on the screen.
    const bool dialogWidget = watched->isWidgetType() && watched->inherits("QDialog") &&
                              watched->property("modal").toBool();
    const bool dialogWindow =
        watched->isWindowType() &&
        watched->property("modality").value<Qt::WindowModality>() != Qt::NonModal &&
        (watched->property("flags").value<Qt::WindowFlags>() & Qt::WindowType_Mask) == Qt::Dialog;
    if (dialogWidget || dialogWindow) modals_.emplace_back(watched);
}

bool InputGate::inModalOpenedWhileHolding(const QObject* target) {
    std::erase_if(modals_, [](const QPointer<QObject>& m) { return m.isNull(); });
    for (const QObject* o = target; o && !modals_.empty(); o = o->parent())
        if (std::find(modals_.begin(), modals_.end(), o) != modals_.end()) return true;
    return false;
}

bool InputGate::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide) watchModal(watched, event);
    if (!isUserInput(type)) return false;
    const bool replayed = !replayed_.empty() && takeReplayed(watched, event);
    // Held input whose window has closed since: the user can no longer have meant it.
    if (replayed && hidden(watched)) return true;
    if (!holding_ || inModalOpenedWhileHolding(watched)) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            buttonDown_ = true;
        if (type == QEvent::MouseButtonRelease) buttonDown_ = false;
        return false;
    }
    // A mouse move with no button down is the pointer passing over: it acts on nothing. With
    // one down it is part of a drag, and goes with the drag's press and release.
    if (type == QEvent::MouseMove && !buttonDown_ && held_.empty() && !replayed) return false;
    // Held again: before what came during this wait, in the order it came before.
    const auto at = replayed ? held_.begin() + std::exchange(reheld_, reheld_ + 1) : held_.end();
    held_.insert(at, {watched, std::unique_ptr<QEvent>(event->clone())});
    return true;
}

}  // namespace veltrana
