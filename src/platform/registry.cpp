#include "registry.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <array>
#include <optional>
#include <utility>

namespace veltrana {

namespace {

constexpr std::array<std::pair<const char*, const char*>, 8> kRoots{{
    {"HKCU", "HKEY_CURRENT_USER"},
    {"HKEY_CURRENT_USER", "HKEY_CURRENT_USER"},
    {"HKLM", "HKEY_LOCAL_MACHINE"},
    {"HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE"},
    {"HKCR", "HKEY_CLASSES_ROOT"},
    {"HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT"},
    {"HKEY_USERS", "HKEY_USERS"},
    {"HKEY_CURRENT_CONFIG", "HKEY_CURRENT_CONFIG"},
}};

// The one spelling under which a path is stored: long root name, names case-folded. Nothing
// for a path without a known root, or with an empty key name between two separators.
std::optional<QString> canonicalPath(const QString& fullPath) {
    QStringList parts = fullPath.split(u'\\');
    if (parts.size() < 2) return std::nullopt;
    std::optional<QString> root;
    for (const auto& [name, longName] : kRoots)
        if (parts[0].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            root = QLatin1String(longName);
    if (!root) return std::nullopt;
    parts[0] = *root;
    for (int i = 1; i + 1 < parts.size(); ++i)
        if (parts[i].isEmpty()) return std::nullopt;
    if (parts.size() == 2 && parts[1].isEmpty()) return std::nullopt;  // the root itself
    for (int i = 1; i < parts.size(); ++i) parts[i] = parts[i].toCaseFolded();
    return parts.join(u'\\');
}

// Settings keys treat "/" and "\" as group separators: the whole path becomes one key, each
// byte outside letters, digits and "-._~" percent-encoded.
QString storeKey(const QString& group, const QString& canonical) {
    return group + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(canonical));
}

const QString kValues = QStringLiteral("Values");
const QString kTypes = QStringLiteral("Types");

// A whole number of 32 bits, as decimal text; negative numbers as their two's complement.
std::optional<QString> dwordText(const QString& value) {
    bool ok = false;
    const qlonglong n = value.trimmed().toLongLong(&ok);
    if (!ok || n < -2147483648LL || n > 4294967295LL) return std::nullopt;
    return QString::number(n < 0 ? n + 4294967296LL : n);
}

}  // namespace

Registry::Registry() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/Veltrana");
    QDir().mkpath(folder);
    file_ = folder + QStringLiteral("/registry.ini");
}

Registry::Registry(const QString& iniFile) : file_(iniFile) {}

// Each call opens the store afresh: another instance may have written meanwhile, and a write
// that failed leaves nothing behind that a later read could see.
QString Registry::ReadRegistryValue(const QString& fullPath) const {
    const auto path = canonicalPath(fullPath);
    if (!path) return {};
    const QSettings s(file_, QSettings::IniFormat);
    if (s.status() != QSettings::NoError) return {};
    return s.value(storeKey(kValues, *path)).toString();
}

bool Registry::WriteRegistryValue(const QString& fullPath, const QString& value,
                                  const QString& typeName) {
    const auto path = canonicalPath(fullPath);
    if (!path) return false;
    const QString type = typeName.trimmed().toUpper();
    std::optional<QString> stored;
    if (type == QLatin1String("REG_SZ") || type == QLatin1String("REG_EXPAND_SZ"))
        stored = value;
    else if (type == QLatin1String("REG_DWORD") || type == QLatin1String("REG_BINARY"))
        stored = dwordText(value);
    if (!stored) return false;
    QSettings s(file_, QSettings::IniFormat);
    if (s.status() != QSettings::NoError) return false;
    s.setValue(storeKey(kValues, *path), *stored);
    s.setValue(storeKey(kTypes, *path), type);
    s.sync();
    return s.status() == QSettings::NoError;
}

}  // namespace veltrana
