// Opening a file that does not fit in the address space left: the open fails
// with its message, the view stays consistent with the tree, and clicks and
// keys afterwards work on whatever the tree holds.
#include "list/ListBoxSphereList.h"
#include "tests/support/ModalBoxes.h"
#include "tests/tree/OnTreePage.h"
#include "tests/tree/ScriptedDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <string>

namespace {

using input::press;

// The address space the process has mapped, in bytes.
std::size_t mappedBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toULongLong() * 1024;
    return 0;
}

// Lets the process map only `headroom` bytes more than it has now, for the
// scope (the soft limit; the hard one stays, so it can be raised again).
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::size_t headroom) {
        getrlimit(RLIMIT_AS, &old_);
        rlimit lower = old_;
        lower.rlim_cur = mappedBytes() + headroom;
        set_ = mappedBytes() != 0 && setrlimit(RLIMIT_AS, &lower) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &old_); }
    bool set() const { return set_; }

private:
    rlimit old_{};
    bool set_ = false;
};

struct LimitCase {
    const char* name;
    std::size_t headroomMegabytes;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class OutOfMemory : public OnTreePage, public ::testing::WithParamInterface<LimitCase> {
protected:
    void SetUp() override {
        OnTreePage::SetUp();
        Form1->sphereList().append(shape::cp("Школа"));
        Form1->sphereList().append(shape::cp("Институт"));
        QTest::mouseClick(Form1->form()->next, Qt::LeftButton);
        Form1->treeStage().setFileDialogs(std::make_unique<ScriptedDialogs>(script));
        ASSERT_TRUE(dir.isValid());
    }
    // A million roots: some 20 MB of file, several times that as a tree
    // and as the view's rows.
    QString millionRoots() {
        std::string bytes;
        bytes.reserve(20u << 20);
        for (int i = 0; i < 1'000'000; ++i)
            bytes += "\xD8\xEA\xEE\xEB\xE0 " + std::to_string(i) + "\r\n";
        const QString path = dir.filePath(QStringLiteral("big.rep"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    QModelIndex root(std::size_t row) {
        return Form1->treeStage().model().indexOf(tree().child(NoNode, row));
    }
    // The view's rows begin at the first root and end at the last.
    void expectViewShowsTheTree(const char* when) {
        const std::size_t roots = tree().childCount(NoNode);
        ASSERT_EQ(static_cast<std::size_t>(view()->model()->rowCount()), roots) << when;
        if (roots == 0) {
            EXPECT_FALSE(view()->indexAt(QPoint(30, 5)).isValid()) << when;
            return;
        }
        view()->scrollToTop();
        EXPECT_EQ(view()->indexAt(view()->visualRect(root(0)).center()), root(0)) << when;
        view()->scrollTo(root(roots - 1));
        EXPECT_EQ(view()->indexAt(view()->visualRect(root(roots - 1)).center()), root(roots - 1)) << when;
        EXPECT_FALSE(view()->indexBelow(root(roots - 1)).isValid()) << when;
    }

    ScriptedDialogs::Script script;
    QTemporaryDir dir;
};

TEST_P(OutOfMemory, AnOpenThatDoesNotFitLeavesAUsableTreePage) {
    const QString file = millionRoots();
    view()->selectNode(tree().firstRoot());
    script.answers = {file};
    ModalBoxes boxes;
    std::size_t rootsAfterOpen = 0;
    {
        AddressSpaceLimit limit(GetParam().headroomMegabytes << 20);
        ASSERT_TRUE(limit.set());
        press(Qt::Key_O, Qt::ControlModifier);
        // The view lays out what the open left, or gives up and empties it.
        ASSERT_TRUE(QTest::qWaitFor([this] {
            return QApplication::focusWidget() == view() &&
                   (view()->indexAt(QPoint(30, 5)).isValid() || tree().count() == 0);
        }));
        rootsAfterOpen = tree().childCount(NoNode);
        expectViewShowsTheTree("after the open");

        // Clicks and keys on whatever is there.
        view()->scrollToTop();
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_Home, Qt::Key_Down, Qt::Key_Insert})
            press(key);
        const QModelIndex first = view()->model()->index(0, 0);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, view()->labelRect(first).center());
        press(Qt::Key_Insert, Qt::ShiftModifier);
        press(Qt::Key_Right);
        press(Qt::Key_Delete);
        press(Qt::Key_F2);
        press(Qt::Key_Escape);
        expectViewShowsTheTree("after the keys");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.seen().size() >= (rootsAfterOpen == 1'000'000 ? 0 : 1); }));
    // Every box names a failure of memory; an open that fit shows none.
    const QStringList expected{QStringLiteral("Not enough memory to open file %1.").arg(file),
                               QStringLiteral("Unable to insert an item."), QStringLiteral("Out of system resources.")};
    for (const SeenBox& box : boxes.seen())
        EXPECT_TRUE(expected.contains(box.text)) << box.text.toStdString();
    std::printf("[ outcome  ] %s: %zu roots after the open, %lld boxes\n", GetParam().name, rootsAfterOpen,
                static_cast<long long>(boxes.seen().size()));
}

// With 8 MB the file itself does not fit; from 72 MB to 104 MB the tree
// fits and the view's rows do not; with 136 MB everything fits.
INSTANTIATE_TEST_SUITE_P(Headroom, OutOfMemory,
                         ::testing::Values(LimitCase{"MB8", 8}, LimitCase{"MB72", 72}, LimitCase{"MB88", 88},
                                           LimitCase{"MB104", 104}, LimitCase{"MB136", 136}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
