/*
 * Maps a parameter, side and band to a settings-image read or a SettingWrite, looking up its place
 * in the parameter table.
 */
#include "link/parameterio.h"

#include <stdexcept>
#include <string>

#include "link/devicelink.h"
#include "link/protocol/presetdump.h"

namespace veltrana {

namespace {

// The message begins with the table's name for the parameter.
[[noreturn]] void refuse(Param param, const char* what) {
    throw std::invalid_argument(std::string(paramRow(param).name) + what);
}

}  // namespace

int imageValue(const DeviceLink& link, Param param, Side side, int band) {
    // The image and the bytes are views of one settings dump.
    return dumpValue(link.SettingsBytes, param, side, band);
}

void writeParam(DeviceLink& link, Param param, Side side, int band, int value) {
    const std::optional<WriteAddress> to = writeAddress(param, side, band);
    // Parameters whose table row has no write place throw here and never reach the link.
    if (!to) refuse(param, ": no SettingWrite reaches it");
    link.writeSetting(to->module, to->offset, to->width, value);
}

}  // namespace veltrana
