// The file dialogs on Windows: the system's own dialog, worked by keys the
// way a user types into it (the name field has the focus), while the command
// that opened it waits for its answer.
#include "base/ProgramWide.h"
#include "tree/FileDialogs.h"
#include "tree/NativeFileDialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <functional>
#include <vector>

namespace {

// The system's file dialog of this process, once it is on the screen.
HWND openFileDialog() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND window, LPARAM result) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            wchar_t kind[16] = {};
            GetClassNameW(window, kind, 16);
            if (process != GetCurrentProcessId() || wcscmp(kind, L"#32770") != 0 || !IsWindowVisible(window))
                return TRUE;
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

bool underWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// A name typed into the save dialog as the dialog hands it back.
QString asSaved(const QString& typed) {
    return underWine() && !typed.endsWith(QStringLiteral(".rep")) ? typed + QStringLiteral(".rep") : typed;
}

// Keys for the dialog: text typed into the focused field, Enter, Esc; "select
// all" first, as a user replaces what a field holds.
struct Step {
    enum Kind { SelectAll, Type, Enter, Escape } kind;
    QString text;
};

void perform(HWND dialog, const Step& step) {
    HWND field = GetFocus();
    switch (step.kind) {
    case Step::SelectAll:
        SendMessageW(field, EM_SETSEL, 0, -1);
        break;
    case Step::Type:
        for (const QChar c : step.text)
            SendMessageW(field, WM_CHAR, c.unicode(), 1);
        break;
    case Step::Enter:
    case Step::Escape: {
        // Through the dialog's own message loop, which turns them into its
        // default and cancel buttons.
        const WPARAM key = step.kind == Step::Enter ? VK_RETURN : VK_ESCAPE;
        PostMessageW(field ? field : dialog, WM_KEYDOWN, key, 1);
        PostMessageW(field ? field : dialog, WM_KEYUP, key, 0xC0000001);
        break;
    }
    }
}

// Shows a dialog through `ask` and, while it is open, takes the steps one by
// one, a step each time the event loop comes back (the dialog runs it), so
// that the dialog answers one before the next comes. A dialog still open
// after the last step is cancelled.
std::optional<QString> answer(const std::function<std::optional<QString>()>& ask, const std::vector<Step>& steps,
                              HWND* seen) {
    QTimer timer;
    std::size_t next = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        HWND dialog = openFileDialog();
        if (!dialog)
            return;
        *seen = dialog;
        perform(dialog, next < steps.size() ? steps[next++] : Step{Step::Escape, {}});
    });
    timer.start(100);
    return ask();
}

class NativeFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUpProgramWide();  // the program's settings, which must leave the system's dialogs in use
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Вложенная")));
        owner.resize(200, 100);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }

    std::optional<QString> save(const QString& offered, const std::vector<Step>& steps) {
        QtFileDialogs dialogs(&owner);
        return answer([&] { return dialogs.chooseSavePath(offered); }, steps, &seen);
    }
    std::optional<QString> open(const QString& offered, const std::vector<Step>& steps) {
        QtFileDialogs dialogs(&owner);
        return answer([&] { return dialogs.chooseOpenPath(offered); }, steps, &seen);
    }
    QString inDir(const QString& name) const { return QDir::toNativeSeparators(dir.filePath(name)); }

    QWidget owner;
    QTemporaryDir dir;
    HWND seen = nullptr;
};

TEST(NativeDialogStart, FolderAndNameOfTheOfferedPath) {
    const NativeDialogStart none = nativeDialogStart({});
    EXPECT_TRUE(none.folder.isEmpty());
    EXPECT_TRUE(none.name.isEmpty());
    const NativeDialogStart offered = nativeDialogStart(QStringLiteral("C:\\Записи\\жизнь"));
    EXPECT_EQ(offered.folder.toStdString(), "C:\\Записи");
    EXPECT_EQ(offered.name.toStdString(), "жизнь");
}

// Nothing chosen yet: the dialog opens where Windows puts it, never in the
// working folder (the install folder, when started from the Start menu).
TEST_F(NativeFileDialogTest, FirstSaveDoesNotOpenInTheWorkingFolder) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const auto chosen = save({}, {{Step::SelectAll, {}}, {Step::Type, QStringLiteral("первый")}, {Step::Enter, {}}});
    QDir::setCurrent(before);
    ASSERT_NE(seen, nullptr) << "no system file dialog opened";
    ASSERT_TRUE(chosen.has_value());
    // As typed: the dialog has no default extension to add. (Wine's dialog
    // adds the filter's extension whatever it is told; Windows' does not.)
    EXPECT_TRUE(chosen->endsWith(QStringLiteral("\\") + asSaved(QStringLiteral("первый")))) << chosen->toStdString();
    EXPECT_NE(QFileInfo(*chosen).absolutePath(), QFileInfo(dir.path()).absoluteFilePath())
        << "opened in the working folder: " << chosen->toStdString();
}

TEST_F(NativeFileDialogTest, OfferedNameIsChosenByEnterInItsFolder) {
    const auto chosen = save(inDir(QStringLiteral("жизнь")), {{Step::Enter, {}}});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->toStdString(), inDir(asSaved(QStringLiteral("жизнь"))).toStdString());
}

TEST_F(NativeFileDialogTest, TypedFolderAndEnterIsEnteredThenTheNameLandsInIt) {
    const auto chosen = save(inDir(QStringLiteral("x")), {{Step::SelectAll, {}},
                                                          {Step::Type, QStringLiteral("Вложенная")},
                                                          {Step::Enter, {}},
                                                          {Step::SelectAll, {}},
                                                          {Step::Type, QStringLiteral("итог")},
                                                          {Step::Enter, {}}});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->toStdString(), inDir(asSaved(QStringLiteral("Вложенная\\итог"))).toStdString());
}

TEST_F(NativeFileDialogTest, ExistingFileIsReplacedWithoutAQuestion) {
    QFile old(dir.filePath(QStringLiteral("old.rep")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    const auto chosen = save(inDir(QStringLiteral("x")), {{Step::SelectAll, {}},
                                                          {Step::Type, QStringLiteral("old.rep")},
                                                          {Step::Enter, {}}});
    ASSERT_TRUE(chosen.has_value()) << "the dialog asked or refused";
    EXPECT_EQ(chosen->toStdString(), inDir(QStringLiteral("old.rep")).toStdString());
}

TEST_F(NativeFileDialogTest, OpenTakesATypedFullPathWhetherOrNotTheFileExists) {
    QFile file(dir.filePath(QStringLiteral("школа.rep")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const QString& name : {QStringLiteral("школа.rep"), QStringLiteral("нет.rep")}) {
        const auto chosen =
            open({}, {{Step::SelectAll, {}}, {Step::Type, inDir(name)}, {Step::Enter, {}}});
        ASSERT_TRUE(chosen.has_value()) << name.toStdString();
        EXPECT_EQ(chosen->toStdString(), inDir(name).toStdString());
    }
}

TEST_F(NativeFileDialogTest, EscapeCancelsBothDialogs) {
    EXPECT_FALSE(save(inDir(QStringLiteral("a")), {{Step::Escape, {}}}).has_value());
    EXPECT_NE(seen, nullptr);
    seen = nullptr;
    EXPECT_FALSE(open(inDir(QStringLiteral("a")), {{Step::Escape, {}}}).has_value());
    EXPECT_NE(seen, nullptr);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a"))));
}

// Opened while another window of the program is worked in (a help window),
// the dialog belongs to that window, and the system gives the activation
// back to it when the dialog goes.
TEST_F(NativeFileDialogTest, TheWindowItWasOpenedFromIsActiveAgainAfterIt) {
    QWidget help;
    help.resize(200, 100);
    help.show();
    help.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
    EXPECT_FALSE(save(inDir(QStringLiteral("a")), {{Step::Escape, {}}}).has_value());
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &help; }))
        << "active: " << (QApplication::activeWindow() ? "another window" : "none");
}

}  // namespace
