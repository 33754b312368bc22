#pragma once
// Where the program lives: its folder and its help page.

#include <QString>
#include <QUrl>

namespace veltrana {

// The program's folder followed by the directory separator ("/").
QString AppFolder();
// The help page installed beside the program.
QString HelpFilePath();
// The help page opened at a topic: its anchor is "topic" followed by the number.
QUrl helpTopicUrl(const QString& helpFile, int topic);

}  // namespace veltrana
