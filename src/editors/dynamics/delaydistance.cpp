/*
 * Turns a delay in steps and an air temperature in tenths of a degree Celsius into the texts the
 * delay window shows: milliseconds, metres and feet of sound travel, and °C and °F. The speed of
 * sound is a straight line in temperature, and every number goes through one formatter that uses
 * the current locale's decimal mark, drops group separators and pads the integer part with zeros.
 */
#include "delaydistance.h"

#include <QLocale>

namespace veltrana {

namespace {

// 300 ms over 15000 steps: 0.02 ms a step, so 5000 steps are 100 ms.
constexpr double kMsPerStep = 300.0 / kMaxDelaySteps;
constexpr double kFeetPerMetre = 3.28;

// 200 tenths give 20.0.
double celsius(int temperature) { return temperature / 10.0; }

// `value` with `decimals` places and at least `integerDigits` digits before the mark.
QString fixed(double value, int decimals, int integerDigits) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = locale.toString(value, 'f', decimals);
    // Characters before the decimal mark count as integer digits; with no mark at all (no
    // decimals) the whole text counts. For celsiusText(5) the text "0.5" has one digit and becomes
    // "00.5".
    qsizetype digits = text.indexOf(locale.decimalPoint());
    if (digits < 0) digits = text.size();
    for (; digits < integerDigits; ++digits) text.prepend(locale.zeroDigit());
    return text;
}

}  // namespace

// At 200 (20.0 °C): 331.6 + 12 = 343.6 metres a second.
double speedOfSound(int temperature) { return 331.6 + 0.6 * celsius(temperature); }

DelayTexts delayTexts(int steps, int temperature) {
    const double ms = steps * kMsPerStep;
    // Milliseconds times metres per millisecond: 15000 steps at 200 give 343.6 / 1000 * 300 =
    // 103.08 m, and times 3.28 that is 338.10 ft.
    const double metres = speedOfSound(temperature) / 1000.0 * ms;
    return {fixed(ms, 2, 1) + QStringLiteral(" ms"), fixed(metres, 2, 1) + QStringLiteral(" m"),
            fixed(metres * kFeetPerMetre, 2, 1) + QStringLiteral(" ft")};
}

QString celsiusText(int temperature) {
    return fixed(celsius(temperature), 1, 2) + QStringLiteral("°C");
}

QString fahrenheitText(int temperature) {
    // 200 gives 20.0 * 1.8 + 32 = 68.0; 0 gives "32.0°F".
    return fixed(celsius(temperature) * 1.8 + 32, 1, 2) + QStringLiteral("°F");
}

}  // namespace veltrana
