/*
 * Implements the shared steps of the Dialogs interface, the conversion of filters to Qt's form,
 * and the scripted test double. saveFile and openFile pass the request through opening, which sets
 * its kind and options, and then to the subclass's fileDialog. chooseSaveTarget builds on saveFile
 * and message. ScriptedDialogs records every request in its vectors and answers from the front of
 * its queues, falling back to its callbacks or default answers once a queue is empty.
 */
#include "dialogs.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace veltrana {

// ---- file dialogs ---------------------------------------------------------------------------

FileRequest Dialogs::opening(FileRequest request, FileDialogKind kind) {
    request.kind = kind;
    // Qt's save dialog would ask "... already exists. Do you want to replace it?" before the
    // program's own steps; only the program asks.
    request.options =
        kind == FileDialogKind::Save ? FileDialogOption::DontConfirmOverwrite : FileDialogOptions{};
    return request;
}

std::optional<QString> Dialogs::chooseSaveTarget(const FileRequest& request,
                                                 const QString& overwriteTitle) {
    const std::optional<QString> path = saveFile(request);
    // An empty path is treated as a cancel, the same as no path.
    if (!path || path->isEmpty()) return std::nullopt;
    // Shows the chosen path in a plain OK box before any overwrite question; the box's answer is
    // not used.
    message(*path);
    if (QFileInfo::exists(*path) &&
        message(QStringLiteral("File already exists. Overwrite ?"), MsgButtons::YesNo,
                MsgIcon::None, overwriteTitle) != MsgResult::Yes)
        return std::nullopt;
    return path;
}

QStringList qtFileFilters(const QString& filter) {
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList out;
    const QStringList parts = filter.split(u'|');
    // Takes description and pattern parts in pairs; an unpaired last part is ignored. For example,
    // "Text (*.txt)|*.txt;*.log" gives "Text (*.txt *.log)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // Drops the description's own trailing "(...)", so the patterns appear only once, rebuilt
        // from the pattern part.
        description.remove(trailingPatterns);
        const QString patterns = parts[i + 1]
                                     .split(u';', Qt::SkipEmptyParts)
                                     .replaceInStrings(QStringLiteral(" "), QString())
                                     .join(u' ');
        out << QStringLiteral("%1 (%2)").arg(description.trimmed(), patterns);
    }
    return out;
}

// ---- ScriptedDialogs ------------------------------------------------------------------------

MsgResult ScriptedDialogs::message(const MessageRequest& request) {
    messages.push_back(request);
    if (!answers.empty()) {
        const MsgResult answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // With the queue empty, a Yes/No box answers Yes and every other box answers Ok, so OkCancel
    // also gives Ok.
    return request.buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
}

namespace {
std::optional<QString> takeFile(std::deque<std::optional<QString>>& files) {
    if (files.empty()) return std::nullopt;
    // A queued entry may itself be nullopt, which stands for a cancelled dialog.
    const std::optional<QString> first = files.front();
    files.pop_front();
    return first;
}
}  // namespace

std::optional<QString> ScriptedDialogs::fileDialog(const FileRequest& request) {
    fileRequests.push_back(request);
    // The callback is asked only when no queued file remains. With neither a queued file nor a
    // callback, takeFile returns nullopt, which is a cancel.
    if (files.empty() && fileAnswer) return fileAnswer(request);
    return takeFile(files);
}

QString ScriptedDialogs::browseForFolder(QWidget* owner, const QString& prompt) {
    Q_UNUSED(owner);
    folderPrompts.push_back(prompt);
    if (folders.empty()) return folderAnswer ? folderAnswer(prompt) : QString();
    const QString folder = folders.front();
    folders.pop_front();
    return folder;
}

QStringList ScriptedDialogs::texts() const {
    QStringList out;
    for (const auto& m : messages) out << m.text;
    return out;
}

}  // namespace veltrana
