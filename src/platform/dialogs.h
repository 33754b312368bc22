#pragma once
// Message boxes and file dialogs behind one interface, so that tests can answer them.
// Every window asks through Dialogs; none opens a QMessageBox or QFileDialog itself. The
// interface needs no widgets; the real dialogs are QtDialogs (qtdialogs.h).

#include <QFlags>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace veltrana {

// "Error" boxes of the preset windows use Critical: it is the same icon.
enum class MsgIcon { None, Critical, Exclamation, Information, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, OkHelp };
enum class MsgResult { Ok, Cancel, Yes, No };

inline const QString kProgramTitle = QStringLiteral("Veltrana");

struct MessageRequest {
    QString text;
    QString title = kProgramTitle;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    int helpTopic = 0;  // with MsgButtons::OkHelp: the help topic the Help button opens
};

enum class FileDialogKind { Open, Save };

// The options a file dialog opens with, each with the value of the QFileDialog::Option of
// the same name: the real dialogs pass them on as they are.
enum class FileDialogOption { DontConfirmOverwrite = 0x00000004 };
Q_DECLARE_FLAGS(FileDialogOptions, FileDialogOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(FileDialogOptions)

struct FileRequest {
    // Filter as "Description (*.ext)|*.ext" pairs separated by "|".
    QString filter;
    QString proposedName;
    int filterIndex = 1;
    QString title;
    // Filled in by Dialogs::saveFile and openFile: the dialog and the options it opens with.
    FileDialogKind kind = FileDialogKind::Open;
    FileDialogOptions options = {};
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual MsgResult message(const MessageRequest& request) = 0;
    // The file dialog; std::nullopt when the user cancels. A save dialog asks nothing of its
    // own when the chosen file exists: the program asks its own question where it asks one
    // (chooseSaveTarget).
    std::optional<QString> saveFile(const FileRequest& request) {
        return fileDialog(opening(request, FileDialogKind::Save));
    }
    std::optional<QString> openFile(const FileRequest& request) {
        return fileDialog(opening(request, FileDialogKind::Open));
    }
    // A folder chosen by the user, or an empty text when cancelled.
    virtual QString browseForFolder(QWidget* owner, const QString& prompt) = 0;
    // Opens the help page at a topic.
    virtual void showHelp(int topic) = 0;

    // Shorthand for the common box.
    MsgResult message(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                      MsgIcon icon = MsgIcon::None, const QString& title = kProgramTitle) {
        return message(MessageRequest{text, title, icon, buttons, 0});
    }

    // Where to save a file: the save dialog, then the chosen path shown in a box, then
    // "File already exists. Overwrite ?" (Yes/No, titled `overwriteTitle`) when that file
    // exists. std::nullopt when the user cancels or answers No.
    std::optional<QString> chooseSaveTarget(const FileRequest& request,
                                            const QString& overwriteTitle);

protected:
    // Opens the dialog the request describes, kind and options included.
    virtual std::optional<QString> fileDialog(const FileRequest& request) = 0;

private:
    static FileRequest opening(FileRequest request, FileDialogKind kind);
};

// A filter of "Description (*.ext)|*.ext" pairs (patterns separated by ";") as Qt's filter
// list, one "Description (*.ext)" entry per pair.
QStringList qtFileFilters(const QString& filter);

// Test double: records what was asked and gives queued answers.
// With no answer queued, a message box answers with its first button (OK or Yes) and a
// file or folder dialog asks `fileAnswer` or `folderAnswer`, or is cancelled when none is set.
class ScriptedDialogs : public Dialogs {
public:
    MsgResult message(const MessageRequest& request) override;
    QString browseForFolder(QWidget* owner, const QString& prompt) override;
    void showHelp(int topic) override { helpShown.push_back(topic); }
    using Dialogs::message;

    std::deque<MsgResult> answers;
    std::deque<std::optional<QString>> files;  // answers for saveFile and openFile
    std::deque<QString> folders;
    std::function<std::optional<QString>(const FileRequest&)> fileAnswer;
    std::function<QString(const QString& prompt)> folderAnswer;

    std::vector<MessageRequest> messages;  // every box shown, in order
    std::vector<FileRequest> fileRequests;  // every file dialog, with its kind and options
    std::vector<QString> folderPrompts;
    std::vector<int> helpShown;

    QStringList texts() const;  // the texts of `messages`

protected:
    std::optional<QString> fileDialog(const FileRequest& request) override;
};

}  // namespace veltrana
