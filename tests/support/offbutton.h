#pragma once
// A stand-in for the VU meter's or the analyser's off button: a push button that the device
// link clicks through its StreamOffSwitch, as it clicks those windows' own buttons.

#include "link/offswitch.h"

#include <QPushButton>

namespace veltrana::test {

class OffButton : public QPushButton, public StreamOffSwitch {
public:
    using QPushButton::QPushButton;
    void clickOff() override { click(); }
};

}  // namespace veltrana::test
