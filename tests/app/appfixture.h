#pragma once
// A main window on the in-process rig, ending the program by throwing ProgramEnded.

#include "app/mainwindow.h"
#include "app/sysexmonitor.h"
#include "support/rig.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace veltrana::test {

inline void throwProgramEnded(int code) { throw ProgramEnded{code}; }

class MainWindowTest : public ::testing::Test {
protected:
    explicit MainWindowTest(int deviceId = 5) : rig(deviceId) {}

    // Opens the main window as the program does: constructed, loaded, shown.
    Form1& open(bool developerView = false) {
        rig.link.NormalView = !developerView;
        return open(std::make_unique<Form1>(rig.link, throwProgramEnded));
    }
    Form1& open(std::unique_ptr<Form1> window) {
        form = std::move(window);
        form->start();
        return *form;
    }

    template <class T>
    T* child(const char* name) const {
        T* w = form->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(const char* name) const {
        if (auto* edit = form->findChild<QLineEdit*>(QLatin1String(name))) return edit->text();
        return child<QLabel>(name)->text();
    }
    QAbstractButton* button(const char* name) const { return child<QAbstractButton>(name); }
    QString log() const { return form->monitor()->logText(); }

    Rig rig;
    std::unique_ptr<Form1> form;
};

}  // namespace veltrana::test
