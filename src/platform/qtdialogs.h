#pragma once
// The real message boxes and file dialogs behind the Dialogs interface (dialogs.h).

#include "platform/dialogs.h"

namespace veltrana {

// Real dialogs (QMessageBox, QFileDialog).
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QString helpFilePath = {});
    MsgResult message(const MessageRequest& request) override;
    QString browseForFolder(QWidget* owner, const QString& prompt) override;
    void showHelp(int topic) override;
    using Dialogs::message;

protected:
    std::optional<QString> fileDialog(const FileRequest& request) override;

private:
    QString helpFilePath_;
};

}  // namespace veltrana
