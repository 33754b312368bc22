#include "link/parameterio.h"

#include <stdexcept>
#include <string>

#include "link/devicelink.h"

namespace veltrana {

namespace {

[[noreturn]] void refuse(Param param, const char* what) {
    throw std::invalid_argument(std::string(paramRow(param).name) + what);
}

}  // namespace

int imageValue(const DeviceLink& link, Param param, Side side, int band) {
    const std::optional<DumpSpot> at = dumpSpot(param, side, band);
    if (!at) refuse(param, ": the settings image does not keep it");
    const int first = link.ImageValue(at->position);
    return at->width == 1 ? first : first * 128 + link.ImageValue(at->position + 1);
}

void writeParam(DeviceLink& link, Param param, Side side, int band, int value) {
    const std::optional<WriteAddress> to = writeAddress(param, side, band);
    if (!to) refuse(param, ": no SettingWrite reaches it");
    link.writeSetting(to->module, to->offset, to->width, value);
}

}  // namespace veltrana
