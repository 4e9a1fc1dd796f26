// The file commands over real files in a temporary folder; the dialogs'
// answers are scripted.
#include "base/Stage.h"
#include "outline/Errors.h"
#include "tests/support/ModalBoxes.h"
#include "tests/tree/ScriptedDialogs.h"
#include "tests/tree/TreeShape.h"
#include "tree/FileCommands.h"
#include "tree/InterruptedSaves.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

const char* const kSample =
    "Школа\n"
    "  1 класс\n"
    "Институт\n";

// The file form of kSample: one tab per level in place of two spaces, CRLF line ends, and the text
// converted by shape::cp. The two have to be changed together.
QByteArray sampleBytes() {
    return QByteArray(shape::cp("Школа\r\n\t1 класс\r\nИнститут\r\n").c_str());
}

class FileCommandsTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. Stage 2 is what lets the commands
    // work; at stage 1 they only show an explanation. The variable outlives the fixture, so
    // TearDown puts it back to 1 for the next test.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        stage = 2;
        shape::build(tree, kSample);
    }
    void TearDown() override { stage = 1; }

    QString path(const QString& name) const { return dir.filePath(name); }
    // Sorted by name and without folders, so expected lists must be in name order too.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
    // The marker keeps an absent file apart from an empty one.
    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Opening for writing only empties an existing file, and the content is complete on disk once
    // `f` is destroyed at the end. A failed assertion leaves this helper, not the calling test.
    static void write(const QString& path, const QByteArray& content) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // The order of these members matters: `dialogs` is built on `script`, and `commands` on `tree`
    // and `dialogs`, so each must exist before its user and outlive it. Tests fill in
    // `script.answers` later, before they call a command.
    QTemporaryDir dir;
    RecollectionTree tree;
    ScriptedDialogs::Script script;
    ScriptedDialogs dialogs{script};
    FileCommands commands{tree, dialogs};
};

struct NameCase {
    const char* name;
    const char* chosen;
    const char* written;
};

// GoogleTest finds this overload by itself and prints the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveName : public FileCommandsTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SaveName, GetsRepAppendedOnlyWhenItDoesNotEndInIt) {
    const NameCase& c = GetParam();
    script.answers = {path(c.chosen)};
    commands.save();
    // Comparing the whole listing also shows a second file left beside the right one, for example
    // both "a.txt" and "a.txt.rep".
    EXPECT_EQ(files(), QStringList{c.written});
    EXPECT_EQ(bytes(path(c.written)), sampleBytes());
}

INSTANTIATE_TEST_SUITE_P(Names, SaveName,
                         ::testing::Values(NameCase{"Bare", "a", "a.rep"},
                                           NameCase{"AlreadyRep", "a.rep", "a.rep"},
                                           NameCase{"RepInCapitals", "a.REP", "a.REP"},
                                           NameCase{"RepMixedCase", "x.Rep", "x.Rep"},
                                           NameCase{"OtherExtension", "a.txt", "a.txt.rep"},
                                           NameCase{"RepInsideTheName", "a.rep.txt", "a.rep.txt.rep"},
                                           NameCase{"EndsInRepWithoutDot", "arep", "arep.rep"},
                                           NameCase{"Cyrillic", "дом", "дом.rep"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCommandsTest, ChoosingAnExistingOutlineReplacesItInsteadOfWritingBesideIt) {
    // The old content is far longer than the sample, so a save that did not cut the file to its
    // new length would leave a tail of z.
    write(path("x.rep"), QByteArray(5000, 'z'));
    script.answers = {path("x.rep")};
    commands.save();
    EXPECT_EQ(files(), QStringList{"x.rep"});
    EXPECT_EQ(bytes(path("x.rep")), sampleBytes());
}

TEST_F(FileCommandsTest, EachDialogOffersItsOwnLastChoiceAndACancelChangesNothing) {
    write(path("a.rep"), sampleBytes());
    // One list serves both kinds of dialog in the order of the calls below; std::nullopt is a
    // cancel.
    script.answers = {path("one"), std::nullopt, path("a.rep"), std::nullopt, std::nullopt};
    commands.save();
    commands.save();  // cancelled
    commands.open();
    commands.open();  // cancelled
    commands.save();  // cancelled
    // The save dialog offers "one" as it was chosen, not "one.rep" as it was written. The open in
    // between does not change what save offers, and neither does a cancel.
    EXPECT_EQ(script.offered.join('\n').toStdString(),
              ("save:\nsave:" + path("one") + "\nopen:\nopen:" + path("a.rep") + "\nsave:" + path("one"))
                  .toStdString());
    EXPECT_EQ(files(), (QStringList{"a.rep", "one.rep"}));
}

TEST_F(FileCommandsTest, OpenReplacesTheTreeAndSavingItBackGivesTheSameBytes) {
    // The outline goes two levels down and back up one, from В to Г, so both nesting and return to
    // an earlier parent have to survive the round trip.
    const QByteArray outline = QByteArray(shape::cp("А\r\n\tБ\r\n\t\tВ\r\n\tГ\r\nД\r\n").c_str());
    write(path("in.rep"), outline);
    script.answers = {path("in.rep"), path("out")};
    commands.open();
    EXPECT_EQ(shape::of(tree), "А\n  Б\n    В\n  Г\nД\n");
    commands.save();
    EXPECT_EQ(bytes(path("out.rep")), outline);
}

TEST_F(FileCommandsTest, CancelledDialogsTouchNeitherTreeNorFiles) {
    script.answers = {std::nullopt, std::nullopt};
    commands.open();
    commands.save();
    EXPECT_EQ(shape::of(tree), kSample);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(FileCommandsTest, FailuresPassOnWithTheirMessagesAndTheTreeUnchanged) {
    script.answers = {path("none.rep"), path("no/such/folder/out")};
    try {
        commands.open();
        ADD_FAILURE() << "open of a missing file did not fail";
    } catch (const EFOpenError& e) {
        // Paths in messages have the system's own separators.
        EXPECT_EQ(std::string(e.what()),
                  ("Cannot open file " + QDir::toNativeSeparators(path("none.rep"))).toStdString());
    }
    try {
        commands.save();
        ADD_FAILURE() << "save into a missing folder did not fail";
    } catch (const EFCreateError& e) {
        // The message names "out.rep" although "out" was chosen: the ending is added before the
        // file is created.
        EXPECT_EQ(std::string(e.what()),
                  ("Cannot create file " + QDir::toNativeSeparators(path("no/such/folder/out.rep"))).toStdString());
    }
    EXPECT_EQ(shape::of(tree), kSample);
}

#ifndef Q_OS_WIN
TEST_F(FileCommandsTest, AFileWhoseLastSaveWasCutShortIsReportedBeforeOpeningAndSavingAndItsBackupStays) {
    // What a save killed while writing into the file leaves: the file begun
    // anew, and its old content in a backup named after the file's device
    // and inode.
    const QByteArray old = sampleBytes();
    // The first 8 bytes of the old content, "Школа", its line end and a tab, give way to 11 new
    // ones. The rest follows from "1 класс" on, now without its tab, so it reads as a root.
    write(path("life.rep"), QByteArray(shape::cp("Дом\r\n\tСад\r\n").c_str()) + old.mid(8));
    struct stat info {};
    // The backup's name is built from the device and inode, so the file must exist before they can
    // be asked for.
    ASSERT_EQ(::stat(QFile::encodeName(path("life.rep")).constData(), &info), 0);
    const QString backup =
        path(QStringLiteral("life.rep.taldrin-backup-%1-%2").arg(info.st_dev).arg(info.st_ino));
    write(backup, old);
    const QString notice = QStringLiteral(
        "Последнее сохранение файла %1 было прервано, и файл может быть неполным. Прежнее содержимое файла "
        "находится в %2. Чтобы вернуть прежнее содержимое, откройте копию и сохраните её под именем файла. "
        "Копии остаются, пока вы их не удалите.").arg(path("life.rep"), backup);

    // The save answers "life", which becomes "life.rep", the same file that was opened. That is
    // why the notice is expected a second time.
    script.answers = {path("life.rep"), path("life")};
    {
        // Each catcher lives for one command only, so `only` counts the boxes of that command and
        // no two catchers watch at once.
        ModalBoxes boxes;
        commands.open();
        EXPECT_EQ(boxes.only().text, notice);
        EXPECT_EQ(boxes.only().title, "Пересмотр");
    }
    EXPECT_EQ(shape::of(tree), "Дом\n  Сад\n1 класс\nИнститут\n") << "the file is opened as it is";
    {
        ModalBoxes boxes;
        commands.save();
        EXPECT_EQ(boxes.only().text, notice);
    }
    // The save writes the tree as it was opened, with "1 класс" as a root, and does not bring the
    // backup's content back.
    EXPECT_EQ(bytes(path("life.rep")), QByteArray(shape::cp("Дом\r\n\tСад\r\n1 класс\r\nИнститут\r\n").c_str()));
    EXPECT_EQ(bytes(backup), old) << "the backup stays until the user removes it";

    // A file without a backup opens without a word.
    script.answers = {path("plain.rep")};
    write(path("plain.rep"), old);
    ModalBoxes boxes;
    commands.open();
    EXPECT_TRUE(boxes.seen().isEmpty());
    EXPECT_EQ(shape::of(tree), kSample);
}
#endif

TEST(InterruptedSaveNotice, NamesEveryBackupTheEarliestFirst) {
    // Without backups there is nothing to report, and the empty text stands for that.
    EXPECT_EQ(interruptedSaveNotice(QStringLiteral("/a/life.rep"), {}), QString());
    EXPECT_EQ(interruptedSaveNotice(QStringLiteral("/a/life.rep"), {"/a/one", "/b/two", "/b/three"}),
              QDir::toNativeSeparators(QStringLiteral(
                  "Сохранения файла /a/life.rep прерывались несколько раз, и файл может быть неполным. Прежнее "
                  "содержимое файла находится в /a/one. Копии, сделанные при следующих прерванных сохранениях: "
                  "/b/two, /b/three. Чтобы вернуть прежнее содержимое, откройте копию и сохраните её под именем "
                  "файла. Копии остаются, пока вы их не удалите.")));
}

TEST_F(FileCommandsTest, BeforeThePassageBothCommandsOnlyExplain) {
    // Overrides the stage that SetUp has just set. The answers are there so that a command that
    // did go on would show up in `script.offered` or in the folder.
    stage = 1;
    script.answers = {path("in.rep"), path("out")};
    ModalBoxes boxes;
    commands.open();
    commands.save();
    ASSERT_EQ(boxes.seen().size(), 2);
    for (const SeenBox& box : boxes.seen())
        EXPECT_EQ(box.text, "Вы можете воспользоваться этой функции после нажатия кнопки ДАЛЕЕ");
    // The explanation replaces the dialog: neither command asked for a path.
    EXPECT_TRUE(script.offered.isEmpty());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(shape::of(tree), kSample);
}

}  // namespace
