/*
 * Tests the program's dialog layer in two forms. ScriptedDialogs records every message, file and
 * folder request and answers from queues, while QtDialogs opens real Qt boxes and file dialogs.
 * The real-dialog tests answer from the event loop: whenOpen and answerFileDialog set timers that
 * wait for the modal widget to appear, read its title, icon or filter, then click a button, so the
 * blocking call returns the result under test. Further tests cover VB-style filter conversion,
 * help page URLs and chooseSaveTarget's sequence of file dialog, path box and overwrite question.
 */
#include "platform/qtdialogs.h"
#include "platform/helpfile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

#include "support/testfiles.h"

using namespace veltrana;

namespace {

// With empty queues, a box returns its first button's result (Ok, or Yes for YesNo), file dialogs
// return nullopt and the folder prompt an empty string.
TEST(ScriptedDialogs, UnansweredBoxesTakeTheFirstButtonAndDialogsAreCancelled) {
    ScriptedDialogs d;
    EXPECT_EQ(d.message(QStringLiteral("a")), MsgResult::Ok);
    EXPECT_EQ(d.message(QStringLiteral("b"), MsgButtons::OkCancel), MsgResult::Ok);
    EXPECT_EQ(d.message(QStringLiteral("c"), MsgButtons::YesNo, MsgIcon::Question), MsgResult::Yes);
    // The fields go text, title, icon, buttons and help topic, as the checks on messages[3] below
    // confirm.
    EXPECT_EQ(d.message(MessageRequest{QStringLiteral("d"), QStringLiteral("Veltrana Startup"),
                                       MsgIcon::Critical, MsgButtons::OkHelp, 1010}),
              MsgResult::Ok);
    EXPECT_EQ(d.saveFile(FileRequest{}), std::nullopt);
    EXPECT_EQ(d.openFile(FileRequest{}), std::nullopt);
    EXPECT_EQ(d.browseForFolder(nullptr, QStringLiteral("Choose")), QString());

    EXPECT_EQ(d.texts(), (QStringList{"a", "b", "c", "d"}));
    ASSERT_EQ(d.messages.size(), 4u);
    EXPECT_EQ(d.messages[0].title, QStringLiteral("Veltrana"));
    EXPECT_EQ(d.messages[2].icon, MsgIcon::Question);
    EXPECT_EQ(d.messages[3].title, QStringLiteral("Veltrana Startup"));
    EXPECT_EQ(d.messages[3].helpTopic, 1010);
    // Save and open requests land in the same list, so the two calls give two entries.
    EXPECT_EQ(d.fileRequests.size(), 2u);
    EXPECT_EQ(d.folderPrompts, std::vector<QString>{QStringLiteral("Choose")});
}

TEST(ScriptedDialogs, QueuedAnswersAreGivenInOrder) {
    ScriptedDialogs d;
    // Each queue is consumed from the front. A nullopt file answer stands for a cancelled dialog,
    // and an empty queue falls back to the defaults, as q3 and the second folder prompt show.
    d.answers = {MsgResult::No, MsgResult::Cancel};
    d.files = {QStringLiteral("/tmp/a.geq"), std::nullopt, QStringLiteral("/tmp/b.bin")};
    d.folders = {QStringLiteral("/tmp/backup")};
    EXPECT_EQ(d.message(QStringLiteral("q1"), MsgButtons::YesNo), MsgResult::No);
    EXPECT_EQ(d.message(QStringLiteral("q2"), MsgButtons::OkCancel), MsgResult::Cancel);
    EXPECT_EQ(d.message(QStringLiteral("q3"), MsgButtons::YesNo), MsgResult::Yes);  // queue empty
    EXPECT_EQ(d.saveFile(FileRequest{}), QStringLiteral("/tmp/a.geq"));
    EXPECT_EQ(d.openFile(FileRequest{}), std::nullopt);
    EXPECT_EQ(d.openFile(FileRequest{}), QStringLiteral("/tmp/b.bin"));
    EXPECT_EQ(d.browseForFolder(nullptr, QStringLiteral("p")), QStringLiteral("/tmp/backup"));
    EXPECT_EQ(d.browseForFolder(nullptr, QStringLiteral("p")), QString());
    // ScriptedDialogs only records the topic; nothing is opened.
    d.showHelp(3100);
    EXPECT_EQ(d.helpShown, std::vector<int>{3100});
}

TEST(FileFilters, VbFiltersBecomeQtFilters) {
    struct Case {
        const char* vb;
        QStringList qt;
    };
    // Each VB description|pattern pair becomes one Qt filter and the pattern part is dropped. A
    // bare description gets its pattern added in parentheses ("Text|*.txt" gives "Text (*.txt)"),
    // semicolons end up as spaces, and an empty string gives no filters.
    const Case cases[] = {
        {"GEQ Files (*.geq)|*.geq", {"GEQ Files (*.geq)"}},
        {"Preset (*.bin)|*.bin|All Files (*.*)|*.*", {"Preset (*.bin)", "All Files (*.*)"}},
        {"Text|*.txt", {"Text (*.txt)"}},
        {"Pictures (*.bmp;*.jpg)|*.bmp;*.jpg", {"Pictures (*.bmp *.jpg)"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(qtFileFilters(QString::fromUtf8(c.vb)), c.qt) << c.vb;
}

TEST(HelpFile, TopicsAreAnchorsOfTheInstalledPage) {
    // The topic number becomes the URL fragment "topic" plus the number on a file URL.
    const QUrl url = helpTopicUrl(QStringLiteral("/opt/veltrana/veltrana-help.html"), 1010);
    EXPECT_EQ(url.toString(), QStringLiteral("file:///opt/veltrana/veltrana-help.html#topic1010"));
    EXPECT_TRUE(HelpFilePath().startsWith(AppFolder()));
    EXPECT_TRUE(AppFolder().endsWith(u'/'));

    // The built page must carry anchors for the topics used here, 1010 and 3100.
    QFile page(QStringLiteral(VELTRANA_BUILT_HELP_PAGE));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << VELTRANA_BUILT_HELP_PAGE;
    const QByteArray html = page.readAll();
    EXPECT_TRUE(html.contains("id=\"topic1010\""));
    EXPECT_TRUE(html.contains("id=\"topic3100\""));
}

// Real message boxes, answered by clicking their buttons from the event loop.
class RecordingQtDialogs : public QtDialogs {
public:
    // Records the topic instead of opening the help page, so Help can be clicked without leaving
    // the test.
    void showHelp(int topic) override { helpShown.push_back(topic); }
    std::vector<int> helpShown;
};

// Null when no modal widget is active or when it is not a message box.
QMessageBox* openBox() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

// First button with the role, or null when the box has none.
QAbstractButton* buttonWithRole(QMessageBox* box, QMessageBox::ButtonRole role) {
    for (auto* b : box->buttons())
        if (box->buttonRole(b) == role) return b;
    return nullptr;
}

// Runs `steps` one after another, each once the box is open.
void whenOpen(std::function<void(QMessageBox*)> step) {
    // A zero-delay timer fires once message() enters its modal loop. If the box is not open yet,
    // the step is queued again until it is.
    QTimer::singleShot(0, [step] {
        if (QMessageBox* box = openBox())
            step(box);
        else
            whenOpen(step);
    });
}

TEST(QtDialogs, HelpButtonShowsItsTopicAndLeavesTheBoxOpen) {
    RecordingQtDialogs d;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool stillOpenAfterHelp = false;
    whenOpen([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        QAbstractButton* help = buttonWithRole(box, QMessageBox::HelpRole);
        // An ASSERT inside the lambda returns only from the lambda; message() then stays blocked
        // with the box open.
        ASSERT_NE(help, nullptr);
        help->click();
        help->click();
        // box is copied into the inner lambda because the outer lambda's parameter is gone when
        // the 20 ms timer fires. The locals captured by reference live on until message() returns.
        QTimer::singleShot(20, [&, box] {
            stillOpenAfterHelp = box->isVisible();
            buttonWithRole(box, QMessageBox::AcceptRole)->click();
        });
    });
    const MsgResult r =
        d.message(MessageRequest{QStringLiteral("Can't open"), QStringLiteral("Veltrana Startup"),
                                 MsgIcon::Critical, MsgButtons::OkHelp, 1010});
    EXPECT_EQ(r, MsgResult::Ok);
    // Each Help click reports the request's topic once and neither click closes the box.
    EXPECT_EQ(d.helpShown, (std::vector<int>{1010, 1010}));
    EXPECT_TRUE(stillOpenAfterHelp);
    EXPECT_EQ(title, QStringLiteral("Veltrana Startup"));
    EXPECT_EQ(text, QStringLiteral("Can't open"));
    EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST(QtDialogs, ButtonsIconsAndAnswers) {
    struct Case {
        MsgButtons buttons;
        MsgIcon icon;
        // reject() stands for Escape. It yields Cancel for OkCancel and No for YesNo, as the cases
        // below show.
        QMessageBox::StandardButton click;  // NoButton: closed with Escape
        MsgResult result;
        QMessageBox::Icon qtIcon;
    };
    const Case cases[] = {
        {MsgButtons::Ok, MsgIcon::None, QMessageBox::Ok, MsgResult::Ok, QMessageBox::NoIcon},
        {MsgButtons::OkCancel, MsgIcon::Exclamation, QMessageBox::Cancel, MsgResult::Cancel,
         QMessageBox::Warning},
        {MsgButtons::OkCancel, MsgIcon::Information, QMessageBox::NoButton, MsgResult::Cancel,
         QMessageBox::Information},
        {MsgButtons::YesNo, MsgIcon::Question, QMessageBox::Yes, MsgResult::Yes,
         QMessageBox::Question},
        {MsgButtons::YesNo, MsgIcon::Critical, QMessageBox::No, MsgResult::No,
         QMessageBox::Critical},
        {MsgButtons::YesNo, MsgIcon::None, QMessageBox::NoButton, MsgResult::No,
         QMessageBox::NoIcon},
    };
    for (const Case& c : cases) {
        // A fresh QtDialogs per case, so no state carries between boxes.
        QtDialogs d;
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        QString title;
        whenOpen([&](QMessageBox* box) {
            shownIcon = box->icon();
            title = box->windowTitle();
            if (c.click == QMessageBox::NoButton)
                box->reject();
            else
                box->button(c.click)->click();
        });
        EXPECT_EQ(d.message(QStringLiteral("x"), c.buttons, c.icon), c.result) << int(c.click);
        EXPECT_EQ(shownIcon, c.qtIcon);
        EXPECT_EQ(title, QStringLiteral("Veltrana"));
    }
}

// The shared save step: the dialog, then the path in a box, then the program's question when
// the file exists; a save goes on only with a path and, over an existing file, a Yes.
TEST(ChooseSaveTarget, PathBoxThenTheQuestionOnlyOverAnExistingFile) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("old.geq"));
    test::writeFile(existing, "keep me");
    const QString fresh = dir.filePath(QStringLiteral("new.geq"));
    const QString question = QStringLiteral("File already exists. Overwrite ?");
    struct Case {
        const char* what;
        std::optional<QString> chosen;    // the file dialog's answer
        std::optional<MsgResult> answer;  // to the question, when asked
        QStringList shown;
        bool goesOn;
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, {}, {}, false},
        {"no name", QString(), {}, {}, false},
        {"new file", fresh, {}, {fresh}, true},
        {"existing file, Yes", existing, MsgResult::Yes, {existing, question}, true},
        {"existing file, No", existing, MsgResult::No, {existing, question}, false},
    };
    const FileRequest request{QStringLiteral("GEQ Settings (*.geq)|*.geq"),
                              QStringLiteral("eq.geq"), 1, QStringLiteral("Save")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialogs d;
        d.files = {c.chosen};
        // The first answer goes to the path box and the second to the overwrite question. A case
        // without an answer queues nothing, because no box should open for it.
        if (c.answer) d.answers = {MsgResult::Ok, *c.answer};
        const std::optional<QString> target =
            d.chooseSaveTarget(request, QStringLiteral("Write GEQ-Settings"));

        EXPECT_EQ(target, c.goesOn ? c.chosen : std::nullopt);
        EXPECT_EQ(d.texts(), c.shown);
        // An empty queue proves every queued answer was consumed, so the question was asked
        // exactly when expected.
        EXPECT_TRUE(d.answers.empty()) << "every answer was asked for";
        if (c.shown.size() == 2) {
            EXPECT_EQ(d.messages[0].title, QStringLiteral("Veltrana"));
            EXPECT_EQ(d.messages[1].title, QStringLiteral("Write GEQ-Settings"));
            EXPECT_EQ(d.messages[1].buttons, MsgButtons::YesNo);
            EXPECT_EQ(d.messages[1].icon, MsgIcon::None);
        }
        ASSERT_EQ(d.fileRequests.size(), 1u);
        EXPECT_EQ(d.fileRequests[0].filter, request.filter);
        EXPECT_EQ(d.fileRequests[0].proposedName, request.proposedName);
        EXPECT_EQ(d.fileRequests[0].kind, FileDialogKind::Save);
        // The existing file keeps its contents in every case, Yes included.
        EXPECT_EQ(test::readFile(existing), "keep me") << "choosing a target writes nothing";
    }
}

// The real file dialog, answered as a user answers it: a file name typed in and the accept
// button clicked. A box that opens over the dialog is recorded and answered No.
struct FileDialogRun {
    QString title;
    QString selectedFilter;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    // Options are recorded so a test can check flags such as DontConfirmOverwrite.
    QFileDialog::Options options;
    QStringList boxes;  // texts of boxes that opened over the dialog
};

// Polls every 10 ms until a QFileDialog is the active modal widget, records its settings, enters
// the path and clicks Save or Open to match its mode. run is captured by reference and must
// outlive the dialog call.
void answerFileDialog(FileDialogRun& run, const QString& path) {
    QTimer::singleShot(10, [&run, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return answerFileDialog(run, path);
        run.title = dialog->windowTitle();
        run.selectedFilter = dialog->selectedNameFilter();
        run.mode = dialog->acceptMode();
        run.options = dialog->options();
        // Anything the dialog asks is recorded and refused; a refused dialog is then closed.
        const auto watch = [&run, dialog] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                run.boxes << box->text();
                box->button(QMessageBox::No) ? box->button(QMessageBox::No)->click()
                                             : box->reject();
                // A refused box leaves the dialog open, so it is rejected too and the blocking
                // call can return.
                QTimer::singleShot(10, dialog, &QFileDialog::reject);
            }
        };
        // With the dialog as context, the timer is dropped if the dialog is destroyed first, which
        // happens when the accept succeeds without a box.
        QTimer::singleShot(20, dialog, watch);
        dialog->selectFile(path);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QPushButton* accept = buttons->button(
            run.mode == QFileDialog::AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open);
        ASSERT_NE(accept, nullptr);
        accept->click();
    });
}

TEST(QtDialogs, SaveDialogTakesAnExistingFileWithoutAQuestionOfItsOwn) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("old.bin"));
    test::writeFile(existing, "keep me");
    // Index 2 selects the second filter, as the recorded selectedFilter shows, and the existing
    // path is also the proposed name.
    const FileRequest request{QStringLiteral("Text (*.txt)|*.txt|Binary Settings (*.bin)|*.bin"),
                              existing, 2, QStringLiteral("Save Binary")};
    QtDialogs d;

    FileDialogRun save;
    answerFileDialog(save, existing);
    EXPECT_EQ(d.saveFile(request), existing);
    EXPECT_EQ(save.boxes, QStringList()) << "only the program asks about an existing file";
    EXPECT_EQ(save.mode, QFileDialog::AcceptSave);
    // The dialog's own overwrite check is off, which is why no box opens; the overwrite question
    // belongs only to chooseSaveTarget.
    EXPECT_TRUE(save.options.testFlag(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(save.title, QStringLiteral("Save Binary"));
    EXPECT_EQ(save.selectedFilter, QStringLiteral("Binary Settings (*.bin)"));
    EXPECT_EQ(test::readFile(existing), "keep me");

    FileDialogRun open;
    answerFileDialog(open, existing);
    // The same path is answered again in an open dialog; a regular file opens without any box.
    EXPECT_EQ(d.openFile(request), existing);
    EXPECT_EQ(open.mode, QFileDialog::AcceptOpen);
    EXPECT_EQ(open.boxes, QStringList());
}

}  // namespace
