#pragma once
// Dumps for the preset tests.

#include "link/protocol/sysextext.h"

#include <QByteArray>
#include <QString>

namespace veltrana::presets::test {

// A well-formed 378-byte dump named `name` (padded with blanks) with protect flag `flag`;
// the settings bytes carry a pattern so that copies can be told apart.
inline Bytes makeDump(const QString& name, int flag = 1, int deviceId = 0, int slot = 0) {
    Bytes d(378, 0);
    d[0] = 0xF0;
    d[1] = 0x00;
    d[2] = 0x20;
    d[3] = 0x32;
    d[4] = std::uint8_t(deviceId);
    d[5] = 0x12;
    d[6] = 0x20;  // the function byte of a dump reply
    d[7] = std::uint8_t(slot);
    for (int i = 8; i < 360; ++i) d[i] = std::uint8_t((i * 7 + slot) % 128);
    d[359] = 1;
    const QString padded = (name + QString(16, QLatin1Char(' '))).left(16);
    for (int i = 0; i < 16; ++i) d[360 + i] = std::uint8_t(padded[i].unicode());
    d[376] = std::uint8_t(flag);
    d[377] = 0xF7;
    return d;
}

inline QByteArray toBytes(const Bytes& d) {
    return QByteArray(reinterpret_cast<const char*>(d.data()), qsizetype(d.size()));
}

}  // namespace veltrana::presets::test
