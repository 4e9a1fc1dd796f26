// The file commands over real files in a temporary folder; the dialogs'
// answers are scripted.
#include "base/Stage.h"
#include "outline/Errors.h"
#include "tests/support/ModalBoxes.h"
#include "tests/tree/ScriptedDialogs.h"
#include "tests/tree/TreeShape.h"
#include "tree/FileCommands.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const char* const kSample =
    "Школа\n"
    "  1 класс\n"
    "Институт\n";

QByteArray sampleBytes() {
    return QByteArray(shape::cp("Школа\r\n\t1 класс\r\nИнститут\r\n").c_str());
}

class FileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        stage = 2;
        shape::build(tree, kSample);
    }
    void TearDown() override { stage = 1; }

    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void write(const QString& path, const QByteArray& content) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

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

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveName : public FileCommandsTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SaveName, GetsRepAppendedOnlyWhenItDoesNotEndInIt) {
    const NameCase& c = GetParam();
    script.answers = {path(c.chosen)};
    commands.save();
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
    write(path("x.rep"), QByteArray(5000, 'z'));
    script.answers = {path("x.rep")};
    commands.save();
    EXPECT_EQ(files(), QStringList{"x.rep"});
    EXPECT_EQ(bytes(path("x.rep")), sampleBytes());
}

TEST_F(FileCommandsTest, EachDialogOffersItsOwnLastChoiceAndACancelChangesNothing) {
    write(path("a.rep"), sampleBytes());
    script.answers = {path("one"), std::nullopt, path("a.rep"), std::nullopt, std::nullopt};
    commands.save();
    commands.save();  // cancelled
    commands.open();
    commands.open();  // cancelled
    commands.save();  // cancelled
    EXPECT_EQ(script.offered.join('\n').toStdString(),
              ("save:\nsave:" + path("one") + "\nopen:\nopen:" + path("a.rep") + "\nsave:" + path("one"))
                  .toStdString());
    EXPECT_EQ(files(), (QStringList{"a.rep", "one.rep"}));
}

TEST_F(FileCommandsTest, OpenReplacesTheTreeAndSavingItBackGivesTheSameBytes) {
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
        EXPECT_EQ(std::string(e.what()), ("Cannot open file " + path("none.rep")).toStdString());
    }
    try {
        commands.save();
        ADD_FAILURE() << "save into a missing folder did not fail";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), ("Cannot create file " + path("no/such/folder/out.rep")).toStdString());
    }
    EXPECT_EQ(shape::of(tree), kSample);
}

TEST_F(FileCommandsTest, BeforeThePassageBothCommandsOnlyExplain) {
    stage = 1;
    script.answers = {path("in.rep"), path("out")};
    ModalBoxes boxes;
    commands.open();
    commands.save();
    ASSERT_EQ(boxes.seen().size(), 2);
    for (const SeenBox& box : boxes.seen())
        EXPECT_EQ(box.text, "Вы можете воспользоваться этой функции после нажатия кнопки ДАЛЕЕ");
    EXPECT_TRUE(script.offered.isEmpty());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(shape::of(tree), kSample);
}

}  // namespace
