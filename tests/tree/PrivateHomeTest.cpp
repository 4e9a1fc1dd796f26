// The program keeps nothing but the outline files the user saves: a whole
// run with both file dialogs, under a private home whose settings, data and
// cache folders all lie inside it, leaves that home empty. Within the run
// the dialogs still offer the last chosen name and folder.
//
// Its own main: the home must be private before Qt first looks at it.
#include "list/ListBoxSphereList.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/RunningProgram.h"
#include "tree/TreeStage.h"
#include "ui_TForm1.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

QTemporaryDir* privateRoot = nullptr;

QString home() {
    return privateRoot->filePath(QStringLiteral("home"));
}

// Everything below the home, hidden entries too.
QStringList leftInHome() {
    QStringList found;
    QDirIterator it(home(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(home()).relativeFilePath(it.next());
    return found;
}

class PrivateRun : public RunningProgram {
protected:
    // A menu key, once the main window is active again after a dialog,
    // and what the user does in the file dialog it opens.
    static void command(Qt::Key key, std::function<void(QFileDialog&)> user) {
        // Offscreen there is no window manager to hand the activation back
        // when a dialog closes.
        Form1->activateWindow();
        ASSERT_TRUE(input::waitActive(Form1));
        QTRY_VERIFY(QApplication::focusWidget() != nullptr);
        whenFileDialogOpens(std::move(user));
        input::press(key, Qt::ControlModifier);
    }
};

TEST_F(PrivateRun, DialogsRememberWithinTheRunAndNothingIsKept) {
    const QString docs = privateRoot->filePath(QStringLiteral("документы"));
    ASSERT_TRUE(QDir().mkpath(docs));
    Form1->sphereList().append(std::string("\xf8\xea\xee\xeb\xe0"));  // "школа"
    QTest::mouseClick(Form1->form()->next, Qt::LeftButton);
    ASSERT_NE(QApplication::focusWidget(), nullptr);

    const QString chosen = docs + QStringLiteral("/мой пересмотр");
    command(Qt::Key_S, [&](QFileDialog& d) {
        input::type(d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), chosen);
        QTest::keyClick(d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
    });
    ASSERT_TRUE(QFile::exists(chosen + QStringLiteral(".rep")));

    // The next save offers the name and folder chosen before; cancelled.
    command(Qt::Key_S, [&](QFileDialog& d) {
        EXPECT_EQ(QDir(d.directory()).canonicalPath(), QDir(docs).canonicalPath());
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("мой пересмотр"));
        QTest::keyClick(d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Escape);
    });

    command(Qt::Key_O, [&](QFileDialog& d) {
        QLineEdit* field = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        input::type(field, chosen + QStringLiteral(".rep"));
        QTest::keyClick(field, Qt::Key_Return);
    });
    command(Qt::Key_O, [&](QFileDialog& d) {
        EXPECT_EQ(QDir(d.directory()).canonicalPath(), QDir(docs).canonicalPath());
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
                  QStringLiteral("мой пересмотр.rep"));
    });

    destroyWindowSet();
    createWindowSet();  // for the fixture's tear-down
    EXPECT_EQ(leftInHome().join(QStringLiteral(", ")).toStdString(), "") << "written into the private home";
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir root;
    privateRoot = &root;
    const QByteArray h = QFile::encodeName(home());
    QDir().mkpath(home());
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("XDG_CACHE_HOME", h + "/.cache");
    qputenv("XDG_STATE_HOME", h + "/.local/state");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    int failed = 0;
    {
        QApplication app(argc, argv);
        failed = RUN_ALL_TESTS();
    }
    // What the application leaves behind when it is gone.
    const QStringList left = leftInHome();
    for (const QString& f : left)
        std::fprintf(stderr, "left in the private home after the run: %s\n", qPrintable(f));
    return failed || !left.isEmpty();
}
