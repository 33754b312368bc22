/*
 * Locates the program's folder and the help page beside it, and builds a file URL opening that
 * page at a numbered topic anchor.
 */
#include "helpfile.h"

#include <QCoreApplication>

namespace veltrana {

QString AppFolder() {
    return QCoreApplication::applicationDirPath() + u'/';
}

QString HelpFilePath() {
    return AppFolder() + QStringLiteral("veltrana-help.html");
}

QUrl helpTopicUrl(const QString& helpFile, int topic) {
    QUrl url = QUrl::fromLocalFile(helpFile);
    url.setFragment(QStringLiteral("topic%1").arg(topic));
    return url;
}

}  // namespace veltrana
