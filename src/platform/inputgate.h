#pragma once
// Holds the user's input while the program waits for the device, and lets it run, in the order
// it came, once the wait has ended.
//
// A wait keeps the window loop running (repaints, timers, the device's input), so without the
// gate a click made while a request waits for its reply would run in the middle of that
// request. Held, it waits its turn and then runs whole: every control of every window follows
// the same rule, whatever it does. Input to a modal box opened during the hold goes through (the
// box belongs to what holds, and Qt keeps the other windows from input while it shows); closing
// a window is no input and goes on at once. Held input whose window has closed meanwhile is
// dropped.
//
// QtCore only: it filters the application's events and reads the widgets' and windows' own
// properties, so that it runs the same under every test.

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace veltrana {

class InputGate : public QObject {
    Q_OBJECT
public:
    // Filters the events of the application (which must exist) for as long as it lives.
    explicit InputGate(QObject* parent = nullptr);
    ~InputGate() override;

    bool holding() const { return holding_; }
    // True while input is held, or posted back and not yet run.
    bool pending();
    // On: the user's input is held from now on. Off: what was held is posted to its targets in
    // the order it came; a target that is held up again (a new wait before it ran) keeps it.
    void setHolding(bool on);

    // Holds input for as long as `source` says it waits: its `waiting()` and its
    // `waitingChanged(bool)` signal.
    template <class Source>
    void follow(Source& source) {
        connect(&source, &Source::waitingChanged, this, &InputGate::setHolding);
        setHolding(source.waiting());
    }

    // The events a user's hand makes: buttons, keys, the wheel, shortcuts, context menus,
    // typing through an input method, touch and tablet.
    static bool isUserInput(QEvent::Type type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        QPointer<QObject> target;
        std::unique_ptr<QEvent> event;
    };
    // A held event posted back: it is recognised when it arrives.
    struct Replayed {
        QPointer<QObject> target;
        const QEvent* event;
    };
    bool takeReplayed(QObject* watched, const QEvent* event);
    void watchModal(QObject* watched, const QEvent* event);
    // Whether `target` lies in a modal dialog shown while holding (and shown still).
    bool inModalOpenedWhileHolding(const QObject* target);

    bool holding_ = false;
    bool buttonDown_ = false;  // a press went through, its release not yet
    std::vector<Held> held_;
    std::size_t reheld_ = 0;  // held again from what a wait before held, at the front
    std::vector<Replayed> replayed_;
    std::vector<QPointer<QObject>> modals_;  // modal dialogs shown while holding, still shown
};

}  // namespace veltrana
