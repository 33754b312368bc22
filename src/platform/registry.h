#pragma once
// Registry values by full path ("HKCU\Software\...\Value"), kept in an INI store of our own.
//
// A path names a root key (HKCU, HKLM, HKCR, HKEY_USERS, HKEY_CURRENT_CONFIG, short or long),
// the keys below it and the value's name; a path ending in "\" names the key's default value.
// Names compare without regard to case, as the registry's do. Paths are only data: whatever
// they hold, they address entries inside the one store file.

#include <QString>

namespace veltrana {

class Registry {
public:
    // The user's own store: "registry.ini" in the user's configuration folder for Veltrana.
    Registry();
    // A store in one INI file (tests use a temporary file).
    explicit Registry(const QString& iniFile);

    // The value's text; an empty text on any error, including a missing value.
    QString ReadRegistryValue(const QString& fullPath) const;
    // Writes the value with a type name: "REG_SZ" or "REG_EXPAND_SZ" (any text), "REG_DWORD"
    // or "REG_BINARY" (a whole number of 32 bits). True on success, false on any error
    // (unknown root or type, a value the type cannot hold, a store that cannot be written).
    bool WriteRegistryValue(const QString& fullPath, const QString& value, const QString& typeName);

    const QString& fileName() const { return file_; }

private:
    QString file_;
};

}  // namespace veltrana
