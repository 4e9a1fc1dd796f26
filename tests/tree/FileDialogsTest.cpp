// The program's real file dialogs as a keyboard user meets them: Qt's own
// dialog in Russian, a typed full path plus Enter chooses at once, and the
// columns are readable at the first size.
#include "base/ProgramWide.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/UserInput.h"
#include "tree/FileDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Drops the mnemonic marks so captions compare as read: "&Открыть" becomes "Открыть". It works on
// a copy because remove changes the string in place.
QString shown(const QString& caption) {
    return QString(caption).remove(QLatin1Char('&'));
}

// Opens the real dialogs over a small window and a temporary folder. A test gives `run` two
// functions, one that asks for a path and one that plays the user, and checks the path that comes
// back.
class FileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUpProgramWide();
        ASSERT_TRUE(dir.isValid());
        owner.resize(200, 100);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }

    // Shows a dialog through `ask` and lets `user` work in it.
    std::optional<QString> run(std::function<std::optional<QString>(QtFileDialogs&)> ask,
                               std::function<void(QFileDialog&)> user) {
        QtFileDialogs dialogs(&owner);
        // This must come before `ask`, which returns only when the dialog has closed. The driver's
        // timer fires inside the dialog's own event loop. A dialog that `user` leaves open is
        // cancelled, so `run` then returns no path.
        whenFileDialogOpens(std::move(user));
        return ask(dialogs);
    }

    // The object names here and in the tests are those of Qt's own dialog; a native dialog has no
    // such children.
    static QLineEdit* nameField(QFileDialog& d) { return d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
    static QPushButton* acceptButton(QFileDialog& d) {
        auto* box = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        // The button box holds the accept button under a different role in each mode, so the mode
        // decides which one to ask for.
        return box->button(d.acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                     : QDialogButtonBox::Open);
    }

    void makeFile(const QString& name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The tests here never read the content back; the file only has to exist and have a size
        // to show.
        f.write("\xd8\xea\xee\xeb\xe0\r\n");
    }

    QWidget owner;
    QTemporaryDir dir;
};

TEST_F(FileDialogsTest, OpenDialogSpeaksRussian) {
    // The user function closes nothing, so the driver cancels the dialog, and the result is of no
    // interest.
    run([](QtFileDialogs& d) { return d.chooseOpenPath({}); },
        [](QFileDialog& d) {
            // The child lookups below depend on this option, since they find widgets of Qt's own
            // dialog.
            EXPECT_TRUE(d.testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Открыть"));
            EXPECT_EQ(shown(acceptButton(d)->text()), QStringLiteral("Открыть"));
            auto* box = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            EXPECT_EQ(shown(box->button(QDialogButtonBox::Cancel)->text()), QStringLiteral("Отмена"));
            EXPECT_EQ(shown(d.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text()), QStringLiteral("Перейти к:"));
            EXPECT_EQ(shown(d.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text()), QStringLiteral("Имя файла:"));
            EXPECT_EQ(shown(d.findChild<QLabel*>(QStringLiteral("fileTypeLabel"))->text()), QStringLiteral("Типы файлов:"));
            QAbstractItemModel* model = d.findChild<QTreeView*>(QStringLiteral("treeView"))->model();
            QStringList headings;
            for (int c = 0; c < 4; ++c)
                headings << model->headerData(c, Qt::Horizontal).toString();
            EXPECT_EQ(headings, (QStringList{"Имя", "Размер", "Тип", "Дата изменения"}));
        });
}

TEST_F(FileDialogsTest, SaveDialogReadsSaveBeforeAndAfterANameIsTyped) {
    run([](QtFileDialogs& d) { return d.chooseSavePath({}); },
        [](QFileDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Сохранить как"));
            EXPECT_EQ(shown(acceptButton(d)->text()), QStringLiteral("Сохранить"));
            // Qt's dialog updates its accept button while the name changes, so the caption is read
            // again after a letter has been typed.
            QTest::keyClicks(nameField(d), QStringLiteral("a"));
            EXPECT_EQ(shown(acceptButton(d)->text()), QStringLiteral("Сохранить"));
            EXPECT_TRUE(acceptButton(d)->isEnabled());
        });
}

// One typed path: `save` picks the dialog, and `exists` says whether the file is made before the
// dialog opens.
struct TypedPath {
    const char* name;
    bool save;
    const char* file;  // typed as a full path inside the test folder
    bool exists;
};

class TypedFullPath : public FileDialogsTest, public ::testing::WithParamInterface<TypedPath> {};

TEST_P(TypedFullPath, EnterChoosesItAtOnce) {
    const TypedPath& c = GetParam();
    if (c.exists)
        makeFile(QString::fromUtf8(c.file));
    // A full path does not depend on the folder the dialog happens to start in.
    const QString path = dir.filePath(QString::fromUtf8(c.file));
    bool enabledBeforeEnter = false;
    const std::optional<QString> chosen = run(
        [&](QtFileDialogs& d) { return c.save ? d.chooseSavePath({}) : d.chooseOpenPath({}); },
        [&](QFileDialog& d) {
            QLineEdit* field = nameField(d);
            // The user has not clicked anywhere, so the name field must have the focus from the
            // start. A failed assertion leaves only this function; the driver then cancels the
            // dialog and the check for a chosen path fails too.
            ASSERT_EQ(QApplication::focusWidget(), field);
            input::type(field, path);
            // Read before Enter, because the dialog closes on it, and kept outside the function to
            // be checked afterwards.
            enabledBeforeEnter = acceptButton(d)->isEnabled();
            QTest::keyClick(field, Qt::Key_Return);
        });
    // A missing file to open counts as chosen as well: the dialog passes the path on, and failing
    // to open it is left to the open command. Saving over an existing file needs no more than the
    // one Enter either.
    ASSERT_TRUE(chosen.has_value()) << "Enter did not choose";
    EXPECT_EQ(*chosen, path);
    EXPECT_TRUE(enabledBeforeEnter) << "the accept button was greyed";
}

// The first field is a separate plain name because GoogleTest allows only letters, digits and
// underscores in the names of cases, which rules out "old.rep".
INSTANTIATE_TEST_SUITE_P(FileDialogs, TypedFullPath,
                         ::testing::Values(TypedPath{"OpenExisting", false, "old.rep", true},
                                           TypedPath{"OpenMissing", false, "none.rep", false},
                                           TypedPath{"OpenCyrillic", false, "школа.rep", true},
                                           TypedPath{"SaveNew", true, "new", false},
                                           TypedPath{"SaveOverExisting", true, "old.rep", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder typed by name, with or without its separator, is entered; the
// name typed next is chosen inside it, with no folder part left over.
class TypedFolder : public FileDialogsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TypedFolder, IsEnteredAndTheNextNameLandsInIt) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Вложенная")));
    QString fieldAfterEntering;
    const std::optional<QString> chosen = run([&](QtFileDialogs& d) { return d.chooseSavePath({}); },
                                              [&](QFileDialog& d) {
                                                  // The folder is typed as a relative name, so the
                                                  // dialog has to stand in its parent first.
                                                  d.setDirectory(dir.path());
                                                  QLineEdit* field = nameField(d);
                                                  field->clear();
                                                  input::type(field, QString::fromUtf8(GetParam()));
                                                  QTest::keyClick(field, Qt::Key_Return);
                                                  // The next name may be typed only after the dialog
                                                  // has changed folders, or it would be taken relative
                                                  // to the old one.
                                                  EXPECT_TRUE(QTest::qWaitFor([&] {
                                                      return d.directory().dirName() == QStringLiteral("Вложенная");
                                                  })) << "the folder was not entered";
                                                  // A leftover "Вложенная/" would turn the next name
                                                  // into "Вложенная/итог.rep" inside "Вложенная", one
                                                  // folder too deep. The text is kept for a check
                                                  // after the dialog has gone.
                                                  fieldAfterEntering = field->text();
                                                  input::type(field, QStringLiteral("итог.rep"));
                                                  QTest::keyClick(field, Qt::Key_Return);
                                              });
    EXPECT_EQ(fieldAfterEntering.toStdString(), "") << "the name field after entering the folder";
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->toStdString(), dir.filePath(QStringLiteral("Вложенная/итог.rep")).toStdString());
}

// The case names follow the position of the values: index 0 is the one with the separator, so
// reordering the values would swap the names.
INSTANTIATE_TEST_SUITE_P(FileDialogs, TypedFolder, ::testing::Values("Вложенная/", "Вложенная"),
                         [](const auto& info) { return std::string(info.index == 0 ? "WithSeparator" : "Bare"); });

// The same while the completion list shows, as it does once a few letters
// match: Enter enters the folder typed, empties the field and closes the
// list, instead of only closing the list.
TEST_F(FileDialogsTest, AFolderTypedWhileTheCompletionListShowsIsEnteredByEnter) {
    // Both names begin with "Вложенная", so the list still has matches when the first name is
    // complete. Enter has to take the folder typed, not the longer one beside it.
    for (const char* folder : {"Вложенная", "Вложенная-вторая"})
        ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf8(folder)));
    QString fieldAfterEntering;
    // Starts as true so that a user function that stops early fails the check at the end instead
    // of passing it.
    bool listAfterEntering = true;
    const std::optional<QString> chosen = run(
        [&](QtFileDialogs& d) { return d.chooseSavePath({}); },
        [&](QFileDialog& d) {
            d.setDirectory(dir.path());
            QLineEdit* field = nameField(d);
            field->clear();
            ASSERT_TRUE(QTest::qWaitFor([&] { return field->completer() != nullptr; }));
            // The list offers what the folder holds once it has been read.
            auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
            // The two rows are the folders made above. Typing before they are read could find
            // nothing to complete.
            ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 2; }));
            QAbstractItemView* list = field->completer()->popup();
            // Each key where the user's key goes: to the list while it shows.
            const auto keysTo = [&]() -> QWidget* { return list->isVisible() ? static_cast<QWidget*>(list) : field; };
            // The receiver is looked up again for every letter, because the list can open in the
            // middle of a word: the first letter goes to the field, later ones to the list.
            const auto typeKeys = [&](const QString& text) {
                for (const QChar c : text)
                    input::type(keysTo(), QString(c));
            };
            typeKeys(QStringLiteral("Вло"));
            // The name is typed in two parts so that the list is certainly open for the second
            // part and for Enter.
            ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); })) << "no completion list";
            typeKeys(QStringLiteral("женная"));
            ASSERT_TRUE(list->isVisible()) << "the list closed before Enter";
            // The list is showing, so it is the list that receives this Enter; this is the case
            // the test is about.
            QTest::keyClick(keysTo(), Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor([&] { return d.directory().dirName() == QStringLiteral("Вложенная"); }))
                << "the folder was not entered; field: " << field->text().toStdString();
            fieldAfterEntering = field->text();
            // Read before the next name is typed, since those letters may open the list again.
            listAfterEntering = list->isVisible();
            typeKeys(QStringLiteral("итог.rep"));
            QTest::keyClick(keysTo(), Qt::Key_Return);
        });
    EXPECT_EQ(fieldAfterEntering.toStdString(), "") << "the name field after entering the folder";
    EXPECT_FALSE(listAfterEntering) << "the completion list stayed open";
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->toStdString(), dir.filePath(QStringLiteral("Вложенная/итог.rep")).toStdString());
}

TEST_F(FileDialogsTest, ColumnsAreReadableAtTheFirstSize) {
    // A long file name puts the first column under strain, and the folder adds a row with a
    // different type text.
    makeFile(QStringLiteral("воспоминания о школе и институте.rep"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("детский сад")));
    for (const bool save : {false, true}) {
        run([&](QtFileDialogs& d) {
                // The offered path only leads the dialog to the test folder; no file "x" is made,
                // so two rows are expected below.
                const QString offered = dir.filePath(QStringLiteral("x"));
                return save ? d.chooseSavePath(offered) : d.chooseOpenPath(offered);
            },
            [&](QFileDialog& d) {
                auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
                ASSERT_TRUE(view->isVisible());
                QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
                // The last rows' sizes and types arrive from a worker thread.
                (void)QTest::qWaitFor([&] {
                    // Column 2 holds the type. It is waited for because a folder's size can stay
                    // blank, and a cell still empty would pass the width check without showing
                    // anything. If the wait runs out, the checks go on with what is there.
                    return !view->model()->index(0, 2, view->rootIndex()).data().toString().isEmpty() &&
                           !view->model()->index(1, 2, view->rootIndex()).data().toString().isEmpty();
                });
                QHeaderView* header = view->header();
                const QFontMetrics fm = view->fontMetrics();
                for (int column = 0; column < 4; ++column) {
                    const QString heading = view->model()->headerData(column, Qt::Horizontal).toString();
                    // The heading needs 8 pixels to spare: one 60 pixels wide asks for a section
                    // of at least 68.
                    EXPECT_LE(header->fontMetrics().horizontalAdvance(heading) + 8, header->sectionSize(column))
                        << "heading " << heading.toStdString();
                    for (int row = 0; row < 2; ++row) {
                        const QModelIndex cell = view->model()->index(row, column, view->rootIndex());
                        const QString text = cell.data().toString();
                        // Only the name column draws an icon. With icons 16 pixels wide, a name of
                        // 200 pixels needs 200 + 24 + 8 = 232.
                        const int icon = column == 0 ? view->iconSize().width() + 8 : 0;
                        EXPECT_LE(fm.horizontalAdvance(text) + icon + 8, header->sectionSize(column))
                            << "cell " << text.toStdString() << (save ? " (save)" : " (open)");
                    }
                }
                // The counterpart of the width checks: columns may not become readable by growing
                // past the view. A maximum of 0 means there is nothing to scroll to.
                EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << "the columns need scrolling sideways";
            });
    }
}

}  // namespace
