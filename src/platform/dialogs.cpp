#include "dialogs.h"

#include <QFileInfo>

#include "helpfile.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace veltrana {

// ---- file dialogs ---------------------------------------------------------------------------

FileRequest Dialogs::opening(FileRequest request, FileDialogKind kind) {
    request.kind = kind;
    // Qt's save dialog would ask "... already exists. Do you want to replace it?" before the
    // program's own steps; only the program asks.
    request.options =
        kind == FileDialogKind::Save ? QFileDialog::DontConfirmOverwrite : QFileDialog::Options{};
    return request;
}

std::optional<QString> Dialogs::chooseSaveTarget(const FileRequest& request,
                                                 const QString& overwriteTitle) {
    const std::optional<QString> path = saveFile(request);
    if (!path || path->isEmpty()) return std::nullopt;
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
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        description.remove(trailingPatterns);
        const QString patterns = parts[i + 1]
                                     .split(u';', Qt::SkipEmptyParts)
                                     .replaceInStrings(QStringLiteral(" "), QString())
                                     .join(u' ');
        out << QStringLiteral("%1 (%2)").arg(description.trimmed(), patterns);
    }
    return out;
}

// ---- QtDialogs ------------------------------------------------------------------------------

namespace {

QMessageBox::Icon qtIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Critical:
            return QMessageBox::Critical;
        case MsgIcon::Exclamation:
            return QMessageBox::Warning;
        case MsgIcon::Information:
            return QMessageBox::Information;
        case MsgIcon::Question:
            return QMessageBox::Question;
        case MsgIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonSet {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton escape;  // what closing the box answers
};

ButtonSet qtButtons(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::OkCancel:
            return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel};
        case MsgButtons::YesNo:
            return {QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
        case MsgButtons::Ok:
        case MsgButtons::OkHelp:
            break;
    }
    return {QMessageBox::Ok, QMessageBox::Ok};
}

MsgResult toResult(QMessageBox::StandardButton b) {
    switch (b) {
        case QMessageBox::Cancel:
            return MsgResult::Cancel;
        case QMessageBox::Yes:
            return MsgResult::Yes;
        case QMessageBox::No:
            return MsgResult::No;
        default:
            return MsgResult::Ok;
    }
}

QWidget* dialogParent() {
    return QApplication::activeWindow();
}

}  // namespace

QtDialogs::QtDialogs(QString helpFilePath) : helpFilePath_(std::move(helpFilePath)) {}

MsgResult QtDialogs::message(const MessageRequest& request) {
    const ButtonSet set = qtButtons(request.buttons);
    QMessageBox box(qtIcon(request.icon), request.title, request.text, set.buttons, dialogParent());
    box.setEscapeButton(set.escape);
    if (request.buttons == MsgButtons::OkHelp) {
        // The Help button opens the help page and leaves the box open: take it away from the
        // button box, which would close the box on any click.
        QPushButton* help = box.addButton(QMessageBox::Help);
        QObject::disconnect(help, &QAbstractButton::clicked, nullptr, nullptr);
        const int topic = request.helpTopic;
        QObject::connect(help, &QPushButton::clicked, &box, [this, topic] { showHelp(topic); });
    }
    box.exec();
    const auto* clicked = box.clickedButton();
    if (!clicked) return toResult(set.escape);
    return toResult(box.standardButton(const_cast<QAbstractButton*>(clicked)));
}

std::optional<QString> QtDialogs::fileDialog(const FileRequest& request) {
    const QStringList filters = qtFileFilters(request.filter);
    // A proposed file name is selected in the dialog's current folder.
    QFileDialog dialog(dialogParent(), request.title, request.proposedName,
                       filters.join(QStringLiteral(";;")));
    const bool save = request.kind == FileDialogKind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOptions(request.options);
    const int index = request.filterIndex - 1;
    if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

QString QtDialogs::browseForFolder(QWidget* owner, const QString& prompt) {
    return QFileDialog::getExistingDirectory(owner, prompt);
}

void QtDialogs::showHelp(int topic) {
    QDesktopServices::openUrl(
        helpTopicUrl(helpFilePath_.isEmpty() ? HelpFilePath() : helpFilePath_, topic));
}

// ---- ScriptedDialogs ------------------------------------------------------------------------

MsgResult ScriptedDialogs::message(const MessageRequest& request) {
    messages.push_back(request);
    if (!answers.empty()) {
        const MsgResult answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return request.buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
}

namespace {
std::optional<QString> takeFile(std::deque<std::optional<QString>>& files) {
    if (files.empty()) return std::nullopt;
    const std::optional<QString> first = files.front();
    files.pop_front();
    return first;
}
}  // namespace

std::optional<QString> ScriptedDialogs::fileDialog(const FileRequest& request) {
    fileRequests.push_back(request);
    return takeFile(files);
}

QString ScriptedDialogs::browseForFolder(QWidget* owner, const QString& prompt) {
    Q_UNUSED(owner);
    folderPrompts.push_back(prompt);
    if (folders.empty()) return {};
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
