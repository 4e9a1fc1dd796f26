// Keys typed at once after a window appears reach it, on a machine kept busy,
// under a real window manager; and the window the user worked in is the
// active one again after the program is restored and after a file dialog.
#include "base/Stage.h"
// The forms first, for the build to find them in this file.
#include "ui_TForm1.h"
#include "ui_Tzapros.h"
#include "tests/x11/WindowsFixture.h"

#include "tests/support/ModalBoxes.h"
#include "tree/FileCommands.h"
#include "tree/TreeStage.h"

#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

using namespace x11test;
using x11::WmState;

// Two processes that keep both cores busy while a test runs: a window
// manager then answers late, which is when typed keys used to go astray.
class BusyMachine {
public:
    BusyMachine() {
        for (int i = 0; i < 2; ++i) {
            auto& loop = loops_.emplace_back(std::make_unique<QProcess>());
            // Bounded in time, should the test die before it stops them.
            loop->start(QStringLiteral("timeout"),
                        {QStringLiteral("60"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("while :; do :; done")});
        }
    }
    ~BusyMachine() {
        // Terminated, not killed: timeout passes the signal on to the loop.
        for (auto& loop : loops_) {
            loop->terminate();
            loop->waitForFinished();
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> loops_;
};

// A quick user at the keyboard: xdotool types through the X server, in a
// process of its own, while the program goes on with its events. Each step
// is a pause in seconds ("0.15"), a key ("key Tab space") or text to type.
class Typist {
public:
    explicit Typist(const QStringList& steps) {
        QStringList script;
        for (const QString& step : steps) {
            bool pause = false;
            step.toDouble(&pause);
            if (pause)
                script << QStringLiteral("sleep ") + step;
            else if (step.startsWith(QLatin1String("key ")))
                script << QStringLiteral("xdotool ") + step;
            else
                script << QStringLiteral("xdotool type --delay 40 '") + QString(step).replace("'", "'\\''") + "'";
        }
        process_.start(QStringLiteral("sh"), {QStringLiteral("-ec"), script.join(QLatin1Char('\n'))});
    }
    ~Typist() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    bool done() {
        return eventually([this] { return process_.state() == QProcess::NotRunning; }, 30000) &&
               process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

private:
    QProcess process_;
};

QStringList listRows(Ui::TForm1* ui) {
    QStringList rows;
    for (int i = 0; i < ui->list1->count(); ++i)
        rows.append(ui->list1->item(i)->text());
    return rows;
}

class TypingAtOnce : public Windows, public ::testing::WithParamInterface<const char*> {
protected:
    BusyMachine busy;
};

// Space on "Добавить" opens the entry dialog; the row is typed after the
// pause, Tab and Space press "OK", and the focus is back on "Добавить" for
// the next row. The first showing places the dialog, later ones do not.
TEST_P(TypingAtOnce, EveryRowOfTheEntryDialogArrivesWhole) {
    ModalBoxes unexpected;
    ui->Button3->setFocus();
    const QStringList words{"alpha", "bravo", "charlie", "delta"};
    QStringList steps;
    for (const QString& w : words)
        steps << "key space" << GetParam() << w << "key Tab space";
    Typist typist(steps);
    ASSERT_TRUE(typist.done());
    EXPECT_TRUE(eventually([&] { return listRows(ui) == words; }))
        << "rows: " << listRows(ui).join(QLatin1Char('|')).toStdString() << "; dialog "
        << (zapros->isVisible() ? "shown" : "hidden") << " with \"" << zapros->form()->zstring->text().toStdString()
        << "\"";
    EXPECT_EQ(stage, 1) << "a key went to the main window";
}

// Ctrl+R shows "О пересмотре" with the focus in its text; Tab and Space
// at once press its "Закрыть". Lost keys would press "Далее >>" instead.
TEST_P(TypingAtOnce, KeysReachAHelpWindowAsItAppears) {
    ModalBoxes unexpected;
    ui->next->setFocus();
    bool shown = false;
    QObject watcher;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &watcher, [&] { shown = shown || Form4->isVisible(); });
    poll.start(1);
    Typist typist({"key ctrl+r", GetParam(), "key Tab space"});
    ASSERT_TRUE(typist.done());
    EXPECT_TRUE(eventually([&] { return shown && !Form4->isVisible(); })) << "shown " << shown;
    EXPECT_EQ(stage, 1) << "a key went to the main window";
}

// An information message appears (Ctrl+O on the list page); Enter typed at
// once dismisses it, and the next keys reach the window worked in.
TEST_P(TypingAtOnce, KeysReachAMessageBoxAsItAppears) {
    ASSERT_NO_FATAL_FAILURE(openEntryDialog());
    Typist typist({"key ctrl+o", GetParam(), "key Return", "kept"});
    ASSERT_TRUE(typist.done());
    EXPECT_TRUE(eventually([] {
        return !QApplication::activeModalWidget() && zapros->form()->zstring->text() == QStringLiteral("kept");
    })) << "field: " << zapros->form()->zstring->text().toStdString()
        << (QApplication::activeModalWidget() ? ", a box is still open" : "");
}

// A window the window manager never activates gets the keys typed at once
// for two seconds at most; after that they reach the window the user is
// in. (The help window here takes no focus at all, which leaves it as a
// manager that refuses its activation does.) Space then presses
// "Добавить" in the main window, not a button of the help window.
TEST_F(Windows, AfterARefusedActivationKeysReachTheWindowTheUserIsIn) {
    BusyMachine busy;
    ModalBoxes unexpected;
    Form4->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    ui->Button3->setFocus();
    ASSERT_TRUE(input::waitActive(Form1));
    Typist typist({"key ctrl+r", "2.5", "key space"});
    ASSERT_TRUE(typist.done());
    EXPECT_TRUE(eventually([] { return zapros->isVisible(); })) << "active: " << activeWindowName();
    EXPECT_TRUE(Form4->isVisible());
}

// On the tree page, Ctrl+S and a full path typed at once save there.
TEST_P(TypingAtOnce, KeysReachTheSaveDialogAsItAppears) {
    ModalBoxes unexpected;  // a failed save is answered, not waited on
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTest::mouseClick(ui->next, Qt::LeftButton);
    ASSERT_EQ(stage, 2);
    const QString path = dir.filePath(QStringLiteral("quick.rep"));
    // A moment after it appears: at once, openbox was seen to drop the very
    // first key in the server while it hands the keyboard to a new dialog,
    // before any window of the program sees it.
    Typist typist({"key ctrl+s", "0.15", path, "key Return"});
    ASSERT_TRUE(typist.done());
    EXPECT_TRUE(eventually([&] { return QFile::exists(path) && !QApplication::activeModalWidget(); }));
    for (const SeenBox& box : unexpected.seen())
        ADD_FAILURE() << "message: " << box.text.toStdString();
}

// A path typed at once after the file key, while the dialog is still on
// its way to the screen, arrives whole in its name field: a lost beginning
// would open or save another file, or fail. The second time the dialog
// offers the name chosen the first time, and the typed path replaces it.
struct FileKey {
    const char* name;
    const char* keys;
    bool save;
    bool again;
};

void PrintTo(const FileKey& k, std::ostream* out) {
    *out << k.name;
}

class PathTypedAtOnce : public Windows, public ::testing::WithParamInterface<FileKey> {
protected:
    BusyMachine busy;
};

TEST_P(PathTypedAtOnce, ArrivesWhole) {
    ModalBoxes unexpected;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTest::mouseClick(ui->next, Qt::LeftButton);
    ASSERT_EQ(stage, 2);
    const QString path = dir.filePath(QStringLiteral("typed-at-once.rep"));
    if (!GetParam().save) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("root\r\n") == 6);
    }
    // A dialog that the keys left open is closed, or the test would wait
    // inside it for ever.
    QTimer leftOpen;
    leftOpen.setSingleShot(true);
    QObject::connect(&leftOpen, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "the dialog is still open, with \""
                          << (dialog->findChild<QLineEdit*>("fileNameEdit")
                                  ? dialog->findChild<QLineEdit*>("fileNameEdit")->text().toStdString()
                                  : std::string())
                          << "\" typed";
            dialog->reject();
        }
    });
    leftOpen.start(15000);
    FileCommands& files = Form1->treeStage().fileCommands();
    if (GetParam().again) {
        const QString first = dir.filePath(QStringLiteral("chosen-first.rep"));
        QFile::copy(path, first);
        Typist firstTime({QString::fromLatin1(GetParam().keys), "0.5", first, "key Return"});
        ASSERT_TRUE(firstTime.done());
        ASSERT_TRUE(eventually([&] {
            return !QApplication::activeModalWidget() &&
                   (GetParam().save ? files.lastSavePath() : files.lastOpenPath()) == first;
        }));
    }
    Typist typist({QString::fromLatin1(GetParam().keys), path, "key Return"});
    ASSERT_TRUE(typist.done());
    const auto arrived = [&] {
        return !QApplication::activeModalWidget() &&
               (GetParam().save ? QFile::exists(path) : files.lastOpenPath() == path);
    };
    EXPECT_TRUE(eventually(arrived)) << "chosen: "
                                     << (GetParam().save ? files.lastSavePath() : files.lastOpenPath()).toStdString();
    for (const SeenBox& box : unexpected.seen())
        ADD_FAILURE() << "message: " << box.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, PathTypedAtOnce,
                         ::testing::Values(FileKey{"Save", "key ctrl+s", true, false},
                                           FileKey{"Open", "key ctrl+o", false, false},
                                           FileKey{"SaveAgain", "key ctrl+s", true, true},
                                           FileKey{"OpenAgain", "key ctrl+o", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Windows, TypingAtOnce, ::testing::Values("0.15", "0.0"), [](const auto& info) {
    return std::string(info.index == 0 ? "After150ms" : "AtOnce");
});

// Restoring the program brings back every window it had, stacked as it was,
// with the window worked in last active again.
struct BeforeMinimising {
    const char* name;
    QWidget* (*workedInLast)();
};

void PrintTo(const BeforeMinimising& b, std::ostream* out) {
    *out << b.name;
}

class Restoring : public Windows, public ::testing::WithParamInterface<BeforeMinimising> {};

TEST_P(Restoring, KeepsTheActiveWindowAndTheStacking) {
    if (x11::windowManagerName() == QLatin1String("Xfwm4") && GetParam().workedInLast() == Form1)
        GTEST_SKIP() << "xfwm4 gives the focus to the last window the program maps again and refuses the "
                        "program's activation of the main window after it (not solved yet)";
    menuKey(Qt::Key_R);
    ASSERT_TRUE(input::waitActive(Form4));
    menuKey(Qt::Key_A);
    ASSERT_TRUE(input::waitActive(Form3));
    QWidget* last = GetParam().workedInLast();
    activate(Form1);
    if (last != Form1)
        activate(last);
    // Bottom to top as the user left them: the other windows in the order
    // they were worked in, then the last one.
    QList<QWidget*> order{Form4, Form3, Form1};
    order.removeAll(last);
    order.append(last);
    const auto stackedAsBefore = [&] {
        for (int i = 0; i + 1 < order.size(); ++i)
            if (!x11::isAbove(order.at(i + 1), order.at(i)))
                return false;
        return true;
    };
    ASSERT_TRUE(eventually(stackedAsBefore)) << "before minimising, bottom to top: " << stackingText();

    x11::iconify(Form1);
    ASSERT_TRUE(eventually([] { return x11::wmState(Form1) == WmState::Iconic && !Form3->isVisible(); }));
    x11::activateFromTaskBar(Form1);
    ASSERT_TRUE(eventually([] { return shownNormal(Form1) && shownNormal(Form3) && shownNormal(Form4); }));
    const auto asBefore = [&] { return QApplication::activeWindow() == last && stackedAsBefore(); };
    EXPECT_TRUE(eventually(asBefore)) << "active: " << activeWindowName() << "; bottom to top: " << stackingText();
    EXPECT_TRUE(holdsFor(asBefore));
}

INSTANTIATE_TEST_SUITE_P(Windows, Restoring,
                         ::testing::Values(BeforeMinimising{"MainWindow", [] { return static_cast<QWidget*>(Form1); }},
                                           BeforeMinimising{"AboutProgram",
                                                            [] { return static_cast<QWidget*>(Form3); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The entry dialog open when the program was minimised is the window the
// user works in after restoring it: a row typed at once and Enter land in
// the list, and no key reaches the main window's buttons (Tab and Enter
// there would press "Удалить").
TEST_F(Windows, RestoredWithTheEntryDialogTheDialogHasTheKeys) {
    ModalBoxes unexpected;
    for (const QString& row : {QStringLiteral("first"), QStringLiteral("second")}) {
        openEntryDialog();
        x11::iconify(Form1);
        ASSERT_TRUE(eventually([] { return x11::wmState(Form1) == WmState::Iconic && !zapros->isVisible(); }));
        x11::activateFromTaskBar(Form1);
        ASSERT_TRUE(eventually([] { return shownNormal(Form1); }));
        Typist typist({row, "key Tab Return"});
        ASSERT_TRUE(typist.done());
        EXPECT_TRUE(eventually([&] { return listRows(ui).contains(row); }))
            << "rows: " << listRows(ui).join(QLatin1Char('|')).toStdString() << "; dialog "
            << (zapros->isVisible() ? "shown" : "hidden") << " with \""
            << zapros->form()->zstring->text().toStdString() << "\"; active: " << activeWindowName();
        if (zapros->isVisible())
            zapros->hide();
    }
    EXPECT_EQ(listRows(ui), (QStringList{"first", "second"}));
}

// A file dialog opened by its key from a help window hands the activation
// back to that help window, however it ends.
struct DialogEnd {
    const char* name;
    std::function<QStringList(const QString& folder)> keys;  // typed into the dialog
    bool failure;                                            // answered by an error message
};

void PrintTo(const DialogEnd& e, std::ostream* out) {
    *out << e.name;
}

class FileDialogFromAHelpWindow : public Windows, public ::testing::WithParamInterface<DialogEnd> {};

TEST_P(FileDialogFromAHelpWindow, GivesTheActivationBackToIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTest::mouseClick(ui->next, Qt::LeftButton);
    ASSERT_EQ(stage, 2);
    menuKey(Qt::Key_R);
    ASSERT_TRUE(input::waitActive(Form4));
    std::unique_ptr<BoxAnswerer> answer;
    if (GetParam().failure)
        answer = std::make_unique<BoxAnswerer>();
    QStringList steps{"key ctrl+s", "0.5"};
    steps << GetParam().keys(dir.path());
    Typist typist(steps);
    ASSERT_TRUE(typist.done());
    ASSERT_TRUE(eventually([&] { return !QApplication::activeModalWidget() && (!answer || answer->answered); }));
    const auto helpOnTop = [] { return QApplication::activeWindow() == Form4 && x11::isAbove(Form4, Form1); };
    EXPECT_TRUE(eventually(helpOnTop)) << "active: " << activeWindowName() << "; bottom to top: " << stackingText();
    EXPECT_TRUE(holdsFor(helpOnTop));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FileDialogFromAHelpWindow,
    ::testing::Values(DialogEnd{"Cancelled", [](const QString&) { return QStringList{"key Escape"}; }, false},
                      DialogEnd{"Saved",
                                [](const QString& folder) {
                                    return QStringList{folder + "/saved.rep", "key Return"};
                                },
                                false},
                      DialogEnd{"Failed",
                                [](const QString& folder) {
                                    return QStringList{folder + "/missing/saved.rep", "key Return"};
                                },
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
