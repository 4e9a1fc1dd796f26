// What the program saves, it opens back the same. Thousands of random edit
// sequences over the tree page's commands, with hostile texts entered
// through the entry dialog and the in-place editor by every road (paste,
// keys, insert, setText); after each, save, open and save again must give
// the same tree and the same bytes.
#include "list/MemorySphereList.h"
#include "list/Tzapros.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RunningProgram.h"
#include "tests/tree/ScriptedDialogs.h"
#include "tree/RecollectionModel.h"
#include "tree/RecollectionView.h"
#include "tree/TreeStage.h"
#include "ui_TForm1.h"
#include "ui_Tzapros.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The tree, node for node in pre-order: level and Windows-1251 text.
using Nodes = std::vector<std::pair<std::size_t, std::string>>;

Nodes nodesOf(const RecollectionTree& tree) {
    Nodes nodes;
    for (NodeId n = tree.firstRoot(); n != NoNode; n = tree.next(n))
        nodes.emplace_back(tree.level(n), std::string(tree.text(n)));
    return nodes;
}

class Random {
public:
    explicit Random(unsigned start) : engine_(start) {}
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
    bool chance(int percent) { return below(100) < percent; }

    // Line breaks of every kind, NUL, blanks where the file would read them
    // as indentation, characters outside Windows-1251 (a surrogate pair, a
    // lone surrogate), the code page's unassigned 98, and now and then a
    // text far past QLineEdit's default limit.
    QString hostileText() {
        static const QString pieces[] = {
            "\r", "\n", "\r\n", "\n\r", QString(QChar(0)), "\t", " ", "  ", "\t\t", "Ж", "ё", "a", "Z", "7",
            "中", QString::fromUtf16(u"😀"), QString(QChar(0xDC00)), QString(QChar(0x98)), "€", "\x01"};
        QString text;
        if (chance(1))
            text = QString(32'768 + below(8'000), QChar(u"жa\t "[below(4)]));
        const int count = below(10);
        for (int i = 0; i < count; ++i)
            text.insert(below(static_cast<int>(text.size()) + 1), pieces[below(std::size(pieces))]);
        return text;
    }

private:
    std::mt19937 engine_;
};

class SaveOpenProperty : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        ASSERT_TRUE(dir.isValid());
        stage().setFileDialogs(std::make_unique<ScriptedDialogs>(script));
        QTest::mouseClick(Form1->form()->next, Qt::LeftButton);
        entry = new Tzapros(rows, Form1);
        QFile empty(path("empty.rep"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    TreeStage& stage() { return Form1->treeStage(); }
    RecollectionTree& tree() { return stage().tree(); }
    RecollectionView& view() { return stage().view(); }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    void open(const QString& file) {
        script.answers = {file};
        stage().openFile();
    }
    QByteArray save(const char* name) {
        script.answers = {path(name)};
        stage().saveFile();
        return fileBytes(path(name) + ".rep");
    }

    // A text brought into a field by one of the roads a user has.
    void bringIn(QLineEdit* field, const QString& text) {
        switch (random.below(4)) {
        case 0:
            field->selectAll();
            QApplication::clipboard()->setText(text);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            break;
        case 1:
            field->end(false);
            field->insert(text);
            break;
        case 2:
            field->setText(text);
            break;
        default:
            field->selectAll();
            input::type(field, text.left(40));
        }
    }

    // The rows of the list stage, entered through the entry dialog, become
    // roots by the passage's FillTree.
    void enterRowsAndPass() {
        const int count = random.below(4);
        for (int i = 0; i < count; ++i) {
            bringIn(entry->form()->zstring, random.hostileText());
            entry->Button1Click();
        }
        stage().fillTree(rows);
        while (rows.count() > 0)
            rows.remove(0);
    }

    NodeId randomNode() {
        if (tree().count() == 0)
            return NoNode;
        NodeId n = tree().firstRoot();
        for (int steps = random.below(static_cast<int>(tree().count())); steps > 0; --steps)
            n = tree().next(n);
        return n;
    }

    void rename() {
        const NodeId node = view().selectedNode();
        stage().renameSelected();
        if (node == NoNode)
            return;
        auto* editor = qobject_cast<QLineEdit*>(view().indexWidget(stage().model().indexOf(node)));
        ASSERT_TRUE(editor);
        bringIn(editor, random.hostileText());
        QTest::keyClick(editor, random.chance(90) ? Qt::Key_Return : Qt::Key_Escape);
        QCoreApplication::sendPostedEvents();  // Enter commits by a queued call
        ASSERT_FALSE(view().indexWidget(stage().model().indexOf(node))) << "editor still open";
    }

    void editAtRandom() {
        switch (random.below(6)) {
        case 0:
            stage().addRootItem();
            break;
        case 1:
            stage().addSubItem();
            break;
        case 2:
            view().selectNode(randomNode());
            break;
        case 3:
            stage().deleteSelected();
            break;
        default:
            rename();
        }
    }

    // Save, open, save: the same nodes and the same bytes.
    void expectSaveOpenSaveTheSame(int sequence) {
        const Nodes before = nodesOf(tree());
        const QByteArray first = save("first");
        open(path("first.rep"));
        ASSERT_EQ(nodesOf(tree()), before) << "sequence " << sequence;
        ASSERT_EQ(save("second"), first) << "sequence " << sequence;
        ASSERT_EQ(first.count("\r\n"), static_cast<qsizetype>(before.size())) << "sequence " << sequence;
    }

    // Every save syncs its file to the disk: thousands of them stay fast in
    // a folder in memory, where there is one.
    static QString scratchTemplate() {
        const QString memory = QStringLiteral("/dev/shm");
        return (QFileInfo(memory).isDir() && QFileInfo(memory).isWritable() ? memory : QDir::tempPath()) +
               QStringLiteral("/taldrin-property-XXXXXX");
    }

    ScriptedDialogs::Script script;
    QTemporaryDir dir{scratchTemplate()};
    MemorySphereList rows;
    Tzapros* entry = nullptr;  // owned by Form1
    Random random{20261216};
};

TEST_F(SaveOpenProperty, AnyTreeBuiltByTheCommandsIsSavedAndOpenedBackTheSame) {
    constexpr int kSequences = 2000;
    for (int sequence = 0; sequence < kSequences; ++sequence) {
        open(path("empty.rep"));
        enterRowsAndPass();
        const int edits = 1 + random.below(25);
        for (int i = 0; i < edits; ++i) {
            ASSERT_NO_FATAL_FAILURE(editAtRandom()) << "sequence " << sequence;
            // Sometimes the tree goes through a file in the middle.
            if (random.chance(3)) {
                ASSERT_NO_FATAL_FAILURE(expectSaveOpenSaveTheSame(sequence));
            }
        }
        ASSERT_NO_FATAL_FAILURE(expectSaveOpenSaveTheSame(sequence));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
