// Arbitrary bytes as the saved-settings store and as the registry store, both INI files the
// user may have edited. The input: a piece (length byte, bytes) naming a section and key or
// a registry path, a piece with a value, then the store's text. Besides crashes it checks
// what must hold for any store: the number and check-box readings agree with the text read,
// and a text value written to the registry store reads back unchanged.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

#include "fuzzsupport.h"
#include "platform/registry.h"
#include "platform/savedsettings.h"

using namespace veltrana;
using veltrana::fuzz::Reader;

namespace {

QString text(const std::vector<std::uint8_t>& bytes) {
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The readings of one value agree with each other.
void readValue(const SavedSettings& settings, const QString& section, const QString& key) {
    const QString absent = QStringLiteral("\x01absent");
    const QString value = settings.GetSetting(section, key, absent);
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    const bool present = value != absent;
    REQUIRE(settings.GetInt(section, key, -7) == (present && ok ? n : -7));
    REQUIRE(settings.GetBool(section, key, true) == (present && ok ? n != 0 : true));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    static QTemporaryDir dir;
    static int run = 0;
    // A new file each run: the settings cache must not hand back an earlier run's store.
    const QString path = dir.filePath(QStringLiteral("store%1.ini").arg(run++));

    Reader in(data, size);
    const QString name = text(in.piece());
    const QString value = text(in.piece());
    {
        QFile file(path);
        REQUIRE(file.open(QIODevice::WriteOnly));
        const std::vector<std::uint8_t> rest = in.take(size);
        file.write(reinterpret_cast<const char*>(rest.data()), qsizetype(rest.size()));
    }

    {
        const SavedSettings settings(path);
        static const char* const kKeys[][2] = {
            {"IO", "PEQMode"},   {"IO", "DEQSwitching"},
            {"IO", "MOXMin"},    {"MIDI", "Api"},
            {"MIDI", "In"},      {"MIDI", "Out"},
            {"VU", "Meter"},     {"VU", "OnTop"},
            {"Screen", "OnTop"}, {"ByteIdent", "StoredSetup"},
        };
        for (const auto& k : kKeys) readValue(settings, QLatin1String(k[0]), QLatin1String(k[1]));
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        readValue(settings, name.left(slash), slash < 0 ? QString() : name.mid(slash + 1));
    }
    {
        Registry registry(path);
        (void)registry.ReadRegistryValue(name);
        (void)registry.ReadRegistryValue(QStringLiteral("HKCU\\Software\\MIDIOX\\Use Tray"));
        if (registry.WriteRegistryValue(name, value, QStringLiteral("REG_SZ")))
            REQUIRE(registry.ReadRegistryValue(name) == value);
    }
    QFile::remove(path);
    return 0;
}
