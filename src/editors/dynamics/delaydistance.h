#pragma once
// Delays as times and distances, and the air temperature that sets the speed of sound,
// as the delay window shows them (locale decimal mark).

#include <QString>

namespace veltrana {

constexpr int kMaxDelaySteps = 15000;  // 0.02 ms a step: 0 to 300 ms
constexpr int kMaxTemperature = 400;   // tenths of a degree Celsius: 0.0 to 40.0 °C

// Metres a second at a temperature in tenths of a degree Celsius.
double speedOfSound(int temperature);

struct DelayTexts {
    QString milliseconds;  // "300.00 ms"
    QString metres;        // "103.08 m"
    QString feet;          // "338.10 ft"
};
// A delay of `steps` at `temperature` (tenths of a degree Celsius).
DelayTexts delayTexts(int steps, int temperature);

QString celsiusText(int temperature);     // "20.0°C"
QString fahrenheitText(int temperature);  // "68.0°F"

}  // namespace veltrana
