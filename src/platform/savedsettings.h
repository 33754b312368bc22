#pragma once
// The per-user saved settings: application "Veltrana", a section and a key, values as text.

#include <QString>

#include <memory>

class QSettings;

namespace veltrana {

class SavedSettings {
public:
    // The user's own store (QSettings, application "Veltrana").
    SavedSettings();
    // A store in one INI file (tests use a temporary file).
    explicit SavedSettings(const QString& iniFile);
    ~SavedSettings();

    QString GetSetting(const QString& section, const QString& key, const QString& fallback) const;
    void SaveSetting(const QString& section, const QString& key, const QString& value);
    // Reads a whole number; a missing or unreadable value gives `fallback`.
    int GetInt(const QString& section, const QString& key, int fallback) const;
    // A check box value: "1" (or any non-zero number) reads true.
    bool GetBool(const QString& section, const QString& key, bool fallback) const;

private:
    std::unique_ptr<QSettings> s_;
};

}  // namespace veltrana
