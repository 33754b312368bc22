/*
 * Shows the real dialogs behind the Dialogs interface by turning its requests into QMessageBox and
 * QFileDialog calls. message maps the icon and buttons to Qt's, runs the box modally and maps the
 * clicked standard button back. fileDialog converts the request's filter into Qt's filter list and
 * sets the save or open mode, the options and the selected filter. Both kinds of dialog take the
 * active window as their parent, and help opens through the desktop's URL handler at a topic
 * anchor of the help page.
 */
#include "qtdialogs.h"

#include "helpfile.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace veltrana {

// fileDialog hands the request's option bits straight to setOptions, so the two enums must keep
// the same value.
static_assert(int(FileDialogOption::DontConfirmOverwrite) ==
              int(QFileDialog::DontConfirmOverwrite));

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

// OkHelp gets only Ok here, because message adds the Help button itself. Each set's escape is its
// refusing answer, or Ok when Ok is the only button.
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

// Any button other than Cancel, Yes or No, Ok included, maps to Ok.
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
        // The box is the connection's context, so the handler lives only as long as the box; the
        // topic is captured by value.
        QObject::connect(help, &QPushButton::clicked, &box, [this, topic] { showHelp(topic); });
    }
    box.exec();
    const auto* clicked = box.clickedButton();
    // When no button is recorded as clicked, the answer is the set's escape button, for example No
    // for a Yes/No box.
    if (!clicked) return toResult(set.escape);
    // standardButton takes a non-const pointer, hence the cast.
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
    dialog.setOptions(QFileDialog::Options::fromInt(request.options.toInt()));
    // filterIndex counts from 1, so 1 selects the first filter; 0 or an index past the list leaves
    // the dialog's default filter.
    const int index = request.filterIndex - 1;
    if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Only the first selected file is used; value(0) gives an empty text on an empty list, which
    // is treated as a cancel.
    const QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

QString QtDialogs::browseForFolder(QWidget* owner, const QString& prompt) {
    return QFileDialog::getExistingDirectory(owner, prompt);
}

void QtDialogs::showHelp(int topic) {
    // An empty path given at construction means the help page installed beside the program.
    QDesktopServices::openUrl(
        helpTopicUrl(helpFilePath_.isEmpty() ? HelpFilePath() : helpFilePath_, topic));
}

}  // namespace veltrana
