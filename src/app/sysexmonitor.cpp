/*
 * Builds the monitor's controls at fixed twip positions. It logs incoming MIDI and SysEx as lines,
 * filtered by the two check boxes. It checks typed SysEx before sending it through the device
 * link. All logging goes through appendLine, and the log's block limit drops the oldest lines once
 * it is full. replaceLog and clearLog act whatever the boxes say.
 */
#include "app/sysexmonitor.h"

#include "link/devicelink.h"
#include "link/protocol/sysextext.h"
#include "platform/dialogs.h"
#include "platform/ui.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace veltrana {

namespace {

const QString kNotSysEx = QStringLiteral(
    "This is not a valid SysEx message, nothing was sent.\n"
    "Type hex byte pairs separated by single blanks, F0 first and F7 last, "
    "every byte in between below 80.");

// Names a control and places it at window coordinates (twips) inside the area.
template <class W>
W* placed(W* w, const char* name, int left, int top, int width, int height) {
    w->setObjectName(QLatin1String(name));
    // Window coordinates become coordinates inside this area: a top of 6120 lands 60 twips below
    // the area's top edge.
    placeTw(w, left, top - SysExMonitor::kTopTw, width, height);
    return w;
}

// Read-only and without focus, so the boxes only show values and tabbing skips them.
QLineEdit* readOnlyBox(QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

}  // namespace

SysExMonitor::SysExMonitor(DeviceLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("SysExMonitor"));
    versionText_ = placed(readOnlyBox(this), "VersionText", 2760, 6120, 1455, 375);
    numInstances_ = placed(readOnlyBox(this), "numInstances", 4320, 6120, 375, 375);
    status_ = placed(readOnlyBox(this), "Status", 6600, 6120, 2295, 375);

    log_ = placed(new QPlainTextEdit(this), "SysexInput", 2760, 6600, 6135, 1455);
    log_->setReadOnly(true);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Each line ends with a line break, so the document holds one empty block after them.
    log_->setMaximumBlockCount(kLogLines + 1);

    auto* clear = placed(new QPushButton(QStringLiteral("Clear"), this), "Command1", 9120, 6600,
                         975, 375);
    connect(clear, &QPushButton::clicked, this, &SysExMonitor::clearLog);
    showMidi_ = placed(new QCheckBox(QStringLiteral("Show MIDI"), this), "showMidi", 9120, 7200,
                       1455, 375);
    showSysex_ = placed(new QCheckBox(QStringLiteral("Show SysEx"), this), "showSysex", 9120,
                        7680, 1455, 375);
    sysxText_ = placed(new QLineEdit(this), "SysxText", 2760, 8160, 4935, 375);
    auto* send = placed(new QPushButton(QStringLiteral("SendSysEx"), this), "Send", 7800, 8160,
                        1215, 375);
    connect(send, &QPushButton::clicked, this, &SysExMonitor::sendSysEx);
    // Both boxes start ticked, so every MIDI and SysEx input is logged until the user unticks one.
    setLogging(true, true);
}

void SysExMonitor::setTransport(const QString& version, int instance) {
    versionText_->setText(version);
    numInstances_->setText(QString::number(instance));
    status_->setText(QStringLiteral("Attached to Instance ") + QString::number(instance));
}

void SysExMonitor::setLogging(bool midi, bool sysex) {
    showMidi_->setChecked(midi);
    showSysex_->setChecked(sysex);
}

void SysExMonitor::logSysEx(const QString& bStrSysEx) {
    // The text follows "SYSEX:" with no separator.
    if (showSysex_->isChecked()) appendLine(QStringLiteral("SYSEX:") + bStrSysEx);
}

void SysExMonitor::logMidi(int nTimestamp, int port, int status, int data1, int data2) {
    if (!showMidi_->isChecked()) return;
    appendLine(QStringLiteral("MIDIIN:%1, %2, %3, %4, %5")
                   .arg(nTimestamp)
                   .arg(port)
                   .arg(status)
                   .arg(data1)
                   .arg(data2));
}

void SysExMonitor::replaceLog(const QString& text) {
    QString plain = text;
    // With '\r' removed, '\n' is the only line break left, so text with CR LF line ends gives one
    // block per line and no stray characters.
    plain.remove(QLatin1Char('\r'));
    log_->setPlainText(plain);
    showEnd();
}

void SysExMonitor::clearLog() { log_->clear(); }

QString SysExMonitor::logText() const { return log_->toPlainText(); }

void SysExMonitor::setSysxText(const QString& text) { sysxText_->setText(text); }

void SysExMonitor::sendSysEx() {
    // Surrounding blanks are trimmed before conversion. A text that does not convert, or bytes
    // that fail the well-formed check, only bring up the message, and nothing is sent.
    const auto bytes = fromSysExText(sysxText_->text().trimmed());
    if (!bytes || !isWellFormedSysEx(*bytes)) {
        link_.dialogs().message(kNotSysEx, MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    link_.sendTyped(*bytes);
}

void SysExMonitor::appendLine(const QString& line) {
    // insertPlainText inserts at the cursor, so the cursor first goes to the end; otherwise a
    // click inside the log would put the new line in the middle of the text. The second call
    // scrolls the new line into view.
    showEnd();
    log_->insertPlainText(line + QLatin1Char('\n'));
    showEnd();
}

void SysExMonitor::showEnd() {
    log_->moveCursor(QTextCursor::End);
    log_->ensureCursorVisible();
}

}  // namespace veltrana
