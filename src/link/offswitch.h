#pragma once
// How the device link stops the VU meter's and the analyser's streams without knowing their
// windows: while open, each window hands itself to the link as a StreamOffSwitch, and
// clickOff clicks the window's own off button, so that its own off handler runs.

#include <QObject>
#include <QPointer>

#include <concepts>
#include <cstddef>

namespace veltrana {

class StreamOffSwitch {
public:
    virtual void clickOff() = 0;

protected:
    ~StreamOffSwitch() = default;
};

// The link's hold on a switch: a QObject that implements StreamOffSwitch, let go of by
// itself when that object is destroyed.
class OffSwitchHandle {
public:
    OffSwitchHandle() = default;
    OffSwitchHandle(std::nullptr_t) {}
    template <class T>
        requires std::derived_from<T, QObject> && std::derived_from<T, StreamOffSwitch>
    OffSwitchHandle(T* owner) : owner_(owner), switch_(owner) {}

    bool isNull() const { return owner_.isNull(); }
    explicit operator bool() const { return !isNull(); }
    StreamOffSwitch* get() const { return owner_ ? switch_ : nullptr; }
    // Clicks the off button while its window is there; nothing otherwise.
    void clickOff() const {
        if (StreamOffSwitch* s = get()) s->clickOff();
    }

    friend bool operator==(const OffSwitchHandle& handle, const StreamOffSwitch* s) {
        return handle.get() == s;
    }

private:
    QPointer<QObject> owner_;
    StreamOffSwitch* switch_ = nullptr;
};

}  // namespace veltrana
