/*
 * Keeps per-user settings as text in a QSettings store that s_ owns: either the platform's own
 * store for the application, or one INI file. Each value sits under a "section/key" entry.
 * GetSetting gives the fallback only when the entry is missing. GetInt and GetBool read through
 * GetSetting with an empty fallback, so a missing value and an unreadable value both end in their
 * own fallback.
 */
#include "savedsettings.h"

#include <QSettings>

namespace veltrana {

namespace {
const QString kApplication = QStringLiteral("Veltrana");

// QSettings reads a slash as a group separator, so ("ByteIdent", "StoredSetup") is kept as key
// StoredSetup in group ByteIdent.
QString entry(const QString& section, const QString& key) {
    return section + u'/' + key;
}
}  // namespace

SavedSettings::SavedSettings() : s_(std::make_unique<QSettings>(kApplication, kApplication)) {}

SavedSettings::SavedSettings(const QString& iniFile)
    : s_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

SavedSettings::~SavedSettings() = default;

QString SavedSettings::GetSetting(const QString& section, const QString& key,
                                  const QString& fallback) const {
    const QVariant v = s_->value(entry(section, key));
    return v.isValid() ? v.toString() : fallback;
}

void SavedSettings::SaveSetting(const QString& section, const QString& key, const QString& value) {
    s_->setValue(entry(section, key), value);
    // The program may end from inside a message box: write through at once.
    s_->sync();
}

int SavedSettings::GetInt(const QString& section, const QString& key, int fallback) const {
    bool ok = false;
    // Blanks are trimmed first, so " 12 " reads 12, while "" or "abc" set ok false.
    const int n = GetSetting(section, key, QString()).trimmed().toInt(&ok);
    return ok ? n : fallback;
}

bool SavedSettings::GetBool(const QString& section, const QString& key, bool fallback) const {
    bool ok = false;
    const int n = GetSetting(section, key, QString()).trimmed().toInt(&ok);
    return ok ? n != 0 : fallback;
}

}  // namespace veltrana
