// The tree page at scale, driven through the real main window (offscreen
// unless QT_QPA_PLATFORM says otherwise; bench/tree/run_on_x11.sh runs it on
// X11): opening big outline files up to the first painted screen beside
// `wc -l` of the same file, peak memory of the whole program, single edits
// among 100k siblings, CPU per edit at 1M nodes (250k roots, and 1M flat
// roots) with Qt's own layout, megabyte-long lines and a chain 100,000
// levels deep (expanded past the thread's stack, on the view's own).
//
//   tree_bench            runs every case, each in a process of its own
//   tree_bench <case>     runs one case and prints one line
//
// Times are wall-clock from the command to the end of the next paint of the
// tree unless marked CPU; memory is the process's peak resident size (VmHWM).

#include "base/ProgramFont.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tree/FileDialogs.h"
#include "tree/RecollectionModel.h"
#include "tree/RecollectionView.h"
#include "tree/TreeStage.h"
#include "ui_TForm1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Windows-1251 words, 5 to 10 bytes: the texts of a typical outline.
const char* const kWords[] = {"\xD8\xEA\xEE\xEB\xE0",             // Школа
                              "\xC8\xED\xF1\xF2\xE8\xF2\xF3\xF2",  // Институт
                              "\xD3\xF7\xE8\xF2\xE5\xEB\xFC",      // Учитель
                              "\xC4\xE2\xEE\xF0",                  // Двор
                              "\xD0\xE0\xE1\xEE\xF2\xE0",          // Работа
                              "\xC4\xF0\xF3\xE3 \xC8\xE2\xE0\xED",   // Друг Иван
                              "\xD1\xEE\xF1\xE5\xE4\xE8"};             // Соседи

std::string line(std::size_t level, std::size_t i) {
    std::string s(level, '\t');
    s += kWords[i % 7];
    s += ' ';
    s += std::to_string(i % 1000);
    s += "\r\n";
    return s;
}

// A few hundred roots, most nodes three to five levels deep.
std::string nestedOutline(std::size_t nodes) {
    std::string out;
    out.reserve(nodes * 18);
    std::size_t level = 0;
    for (std::size_t i = 0; i < nodes; ++i) {
        if (i % 4000 == 0)
            level = 0;
        else if (level < 2 || (i % 7 != 0 && level < 5))
            ++level;
        else
            level -= i % 3;
        out += line(level, i);
    }
    return out;
}

// A quarter of the nodes are roots, each with a child, a grandchild and a
// second child: about 250k roots at 1M nodes, as in a long life's outline.
std::string bushyOutline(std::size_t nodes) {
    std::string out;
    out.reserve(nodes * 18);
    constexpr std::size_t levels[] = {0, 1, 2, 1};
    for (std::size_t i = 0; i < nodes; ++i)
        out += line(levels[i % 4], i);
    return out;
}

std::string flatOutline(std::size_t roots) {
    std::string out;
    for (std::size_t i = 0; i < roots; ++i)
        out += line(0, i);
    return out;
}

// One root with `children` children, then two more roots.
std::string wideOutline(std::size_t children) {
    std::string out = line(0, 0);
    for (std::size_t i = 0; i < children; ++i)
        out += line(1, i);
    out += line(0, 1) + line(0, 2);
    return out;
}

class FixedChoice : public FileDialogs {
public:
    explicit FixedChoice(QString path) : path_(std::move(path)) {}
    std::optional<QString> chooseOpenPath(const QString&) override { return path_; }
    std::optional<QString> chooseSavePath(const QString&) override { return path_; }

private:
    QString path_;
};

// How long after a command's own work a paint still counts as its result.
constexpr qint64 kNoPaintAfterMs = 200;

class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* w) : w_(w) { w->installEventFilter(this); }
    /// Watches for the next paint, timed by `clock`.
    void arm(const QElapsedTimer& clock) {
        clock_ = &clock;
        painted_ = false;
    }
    bool painted() const { return painted_; }
    /// When that paint ended, in milliseconds of the clock.
    double paintedAt() const { return paintEnd_ / 1e6; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == w_ && e->type() == QEvent::Paint) {
            // Let the paint happen, then note it.
            w_->removeEventFilter(this);
            QCoreApplication::sendEvent(w_, e);
            w_->installEventFilter(this);
            if (clock_)
                paintEnd_ = clock_->nsecsElapsed();
            painted_ = true;
            return true;
        }
        return false;
    }

private:
    QWidget* w_;
    bool painted_ = false;
    const QElapsedTimer* clock_ = nullptr;
    qint64 paintEnd_ = 0;  // nanoseconds of *clock_
};

// CPU time of this process in milliseconds: what an edit costs, whether or
// not it leads to a paint (the X server's own work is not counted).
double cpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Wall milliseconds of `wc -l` over the same file, in the same run: the
// floor an open is held against.
double lineCountMilliseconds(const QString& path) {
    // The shell times wc alone, without the cost of starting the shell.
    QProcess shell;
    shell.start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("TIMEFORMAT=%3R; time wc -l \"$0\" >/dev/null"), path});
    shell.waitForFinished(-1);
    return shell.readAllStandardError().trimmed().toDouble() * 1e3;
}

long peakKilobytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : status.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Each edit is timed this many times, on as many nodes.
constexpr int kEditRepeats = 7;

struct Page {
    Ui::TForm1* ui;
    TreeStage& stage;
    PaintWatch watch;
    QTemporaryDir dir;

    Page() : ui(Form1->form()), stage(Form1->treeStage()), watch(Form1->form()->tree->viewport()) {}

    // Milliseconds from `command` to the end of the next paint of the tree;
    // for a change that shows nothing (a node added out of sight), to the
    // end of the work it left for the event loop.
    double timed(const std::function<void()>& command) {
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        watch.arm(clock);
        clock.start();
        command();
        QCoreApplication::processEvents();
        const double done = clock.nsecsElapsed() / 1e6;
        while (!watch.painted() && clock.elapsed() < done + kNoPaintAfterMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return watch.painted() ? watch.paintedAt() : done;
    }
    QString write(const char* name, const std::string& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    double open(const QString& path) {
        stage.setFileDialogs(std::make_unique<FixedChoice>(path));
        return timed([] { Form1->form()->N3->trigger(); });
    }
    QModelIndex index(int row, const QModelIndex& parent = {}) { return stage.model().index(row, 0, parent); }
    void select(const QModelIndex& i) {
        ui->tree->selectNode(RecollectionModel::nodeOf(i));
        ui->tree->scrollTo(i, QAbstractItemView::PositionAtCenter);
        QCoreApplication::processEvents();
    }
    // CPU milliseconds of `command` and of everything it leaves for the
    // event loop (layouts, paints), taken over the next 150 ms.
    double cpuOf(const std::function<void()>& command) {
        idleFor(150);
        const double start = cpuMilliseconds();
        command();
        idleFor(150);
        return cpuMilliseconds() - start;
    }
    // Runs the event loop for `ms` without polling it (QTest::qWait wakes up
    // every 10 ms, which costs more CPU here than some edits).
    static void idleFor(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    double renameSelected() {
        ui->tree->setFocus();
        Form1->N11Click();
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor)
            return -1;
        editor->setText(QStringLiteral("Переименован"));
        return timed([editor] { QTest::keyClick(editor, Qt::Key_Return); });
    }
};

void print(const char* name, double ms) {
    std::printf("%-40s %9.1f ms  %8zu nodes after  peak %6.1f MB\n", name, ms, Form1->treeStage().tree().count(),
                peakKilobytes() / 1024.0);
}

int runCase(const std::string& name) {
    Page page;
    const auto& tree = page.stage.tree();
    if (name == "open-100k-nested" || name == "open-1M-nested" || name == "open-1M-flat" || name == "open-1M-bushy") {
        const std::size_t n = name.find("1M") != std::string::npos ? 1'000'000 : 100'000;
        std::string bytes = name.find("flat") != std::string::npos    ? flatOutline(n)
                            : name.find("bushy") != std::string::npos ? bushyOutline(n)
                                                                      : nestedOutline(n);
        const QString path = page.write("big.rep", bytes);
        // The peak is the program's own: the bench's copy of the file goes.
        const double megabytes = bytes.size() / 1048576.0;
        std::string().swap(bytes);
        const double lines = lineCountMilliseconds(path);
        const double cpu = cpuMilliseconds();
        const double ms = page.open(path);
        std::printf("%-20s %7.1f ms (%6.1f ms CPU)  wc -l %5.1f ms  x%5.1f  %8zu nodes  %5.1f MB  peak %6.1f MB\n",
                    name.c_str(), ms, cpuMilliseconds() - cpu, lines, ms / lines, tree.count(), megabytes,
                    peakKilobytes() / 1024.0);
        return tree.count() == n ? 0 : 1;
    }
    if (name == "edits-1M-cpu" || name == "edits-1M-flat-cpu") {
        // 250k roots with three nodes below each, or a million roots.
        const QString written =
            page.write("big.rep", name == "edits-1M-cpu" ? bushyOutline(1'000'000) : flatOutline(1'000'000));
        page.open(written);
        const auto& model = page.stage.model();
        std::printf("%d roots; each edit %d times: CPU median / max, with what 150 ms of idling costs\n",
                    model.rowCount(), kEditRepeats);
        // Each edit on a freshly chosen node; the time is the command's and
        // all it leaves for the event loop.
        auto series = [&page](const char* what, const std::function<void()>& prepare,
                              const std::function<void()>& command) {
            std::vector<double> ms;
            for (int i = 0; i < kEditRepeats; ++i) {
                prepare();
                ms.push_back(page.cpuOf(command));
            }
            std::sort(ms.begin(), ms.end());
            std::printf("%-40s %6.2f / %6.2f ms CPU  %8zu nodes after  peak %6.1f MB\n", what,
                        ms[ms.size() / 2], ms.back(), Form1->treeStage().tree().count(), peakKilobytes() / 1024.0);
        };
        const auto middleRoot = [&] { return page.index(model.rowCount() / 2); };
        const auto selectMiddle = [&] { page.select(middleRoot()); };
        QLineEdit* editor = nullptr;
        series("Ins (new last root, unseen)", selectMiddle, [] { Form1->N12Click(); });
        series("Ins (new last root, in view)", [&] { page.select(page.index(model.rowCount() - 1)); },
               [] { Form1->N12Click(); });
        series("Shift+Ins (under a collapsed root)", selectMiddle, [] { Form1->N9Click(); });
        series("Shift+Ins (under an expanded root)",
               [&] {
                   page.ui->tree->expand(middleRoot());
                   selectMiddle();
               },
               [] { Form1->N9Click(); });
        series("F2 commit (Enter)",
               [&] {
                   selectMiddle();
                   page.ui->tree->setFocus();
                   Form1->N11Click();
                   editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                   if (editor)
                       editor->setText(QStringLiteral("Переименован"));
               },
               [&] {
                   if (editor)
                       QTest::keyClick(editor, Qt::Key_Return);
               });
        series("Del (a root in the middle)", selectMiddle, [] { Form1->N10Click(); });
        series("Del (the first root)", [&] { page.select(page.index(0)); }, [] { Form1->N10Click(); });
        series("idle", [] {}, [] {});
        return 0;
    }
    if (name == "long-line-4MB" || name == "long-line-16MB") {
        // One root whose text is megabytes long (a wrong file opened by
        // mistake), between two ordinary roots.
        const std::size_t bytes = (name == "long-line-4MB" ? 4u : 16u) << 20;
        std::string text = line(0, 0);
        text += std::string(bytes, '\xC6') + "\r\n";
        text += line(0, 1);
        const double open = page.open(page.write("long.rep", text));
        print(name == "long-line-4MB" ? "open, 4 MB line" : "open, 16 MB line", open);
        page.select(page.index(1));
        print("repaint with the long line selected",
              page.timed([&page] { page.ui->tree->viewport()->update(); }));
        print("scroll to the last root",
              page.timed([&page] {
                  page.ui->tree->scrollTo(page.index(2));
                  page.ui->tree->viewport()->update();
              }));
        return 0;
    }
    if (name == "deep-chain-100k") {
        // A chain 100,000 levels deep: from 1000 expanded levels on, the
        // view lays it out on a stack of its own.
        RecollectionTree& t = page.stage.tree();
        NodeId n = t.appendRoot("top");
        for (int i = 1; i < 100'000; ++i)
            n = t.appendChild(n, "x");
        t.appendRoot("next");
        QCoreApplication::processEvents();
        page.select(page.index(0));
        page.ui->tree->setFocus();
        auto star = [] { QTest::keyClick(Form1->form()->tree, Qt::Key_Asterisk, Qt::KeypadModifier); };
        print("* on the top (1000 levels)", page.timed(star));
        print("Ins with 1000 levels expanded", page.timed([] { Form1->N12Click(); }));
        QModelIndex bottom = page.index(0);
        for (std::size_t i = 0; i < RecollectionView::kExpandAllLevels; ++i)
            bottom = page.stage.model().index(0, 0, bottom);
        page.ui->tree->selectNode(RecollectionModel::nodeOf(bottom));
        print("* again (2000 levels)", page.timed(star));
        print("Ins with 2000 levels expanded", page.timed([] { Form1->N12Click(); }));
        return 0;
    }
    if (name == "edits-among-100k-roots") {
        const QString written = page.write("flat.rep", flatOutline(100'000));
        page.open(written);
        page.select(page.index(50'000));
        print("add root after 100k roots (Ins)", page.timed([] { Form1->N12Click(); }));
        print("add sub-item (Shift+Ins)", page.timed([] { Form1->N9Click(); }));
        print("rename among 100k roots (F2, Enter)", page.renameSelected());
        print("delete among 100k roots (Del)", page.timed([] { Form1->N10Click(); }));
        return 0;
    }
    if (name == "edits-among-100k-children") {
        const QString written = page.write("wide.rep", wideOutline(100'000));
        page.open(written);
        page.ui->tree->expand(page.index(0));
        page.select(page.index(0));
        print("add 100001st child, expanded (Shift+Ins)", page.timed([] { Form1->N9Click(); }));
        page.select(page.index(50'000, page.index(0)));
        print("add sub-item among 100k (Shift+Ins)", page.timed([] { Form1->N9Click(); }));
        page.select(page.index(50'000, page.index(0)));
        print("rename among 100k children", page.renameSelected());
        print("delete among 100k children", page.timed([] { Form1->N10Click(); }));
        page.select(page.index(0));
        print("delete expanded root of 100k (Del)", page.timed([] { Form1->N10Click(); }));
        return 0;
    }
    if (name == "delete-deep-root") {
        // One root over a nested outline of 100k nodes, then one more root.
        std::string bytes = line(0, 0);
        const std::string rest = nestedOutline(100'000);
        for (std::size_t pos = 0; pos < rest.size();) {
            const std::size_t end = rest.find('\n', pos) + 1;
            bytes += '\t' + rest.substr(pos, end - pos);
            pos = end;
        }
        bytes += line(0, 1);
        page.open(page.write("deep.rep", bytes));
        page.ui->tree->expand(page.index(0));
        page.select(page.index(0));
        print("delete root with 100k descendants", page.timed([] { Form1->N10Click(); }));
        return 0;
    }
    std::fprintf(stderr, "unknown case %s\n", name.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const QStringList cases{"open-100k-nested",       "open-1M-nested",          "open-1M-flat",
                            "open-1M-bushy",
                            "edits-among-100k-roots", "edits-among-100k-children", "delete-deep-root",
                            "edits-1M-cpu",           "edits-1M-flat-cpu",       "long-line-4MB",           "long-line-16MB",
                            "deep-chain-100k"};
    if (argc < 2) {
        // Each case in a fresh process, so that each peak is its own.
        QCoreApplication app(argc, argv);
        int failures = 0;
        for (const QString& c : cases) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedChannels);
            p.start(QCoreApplication::applicationFilePath(), {c});
            p.waitForFinished(-1);
            failures += p.exitCode() != 0;
        }
        return failures;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(programFont());
    createWindowSet();
    Form1->showCentred();
    if (!QTest::qWaitForWindowExposed(Form1))
        return 3;
    Form1->form()->next->click();
    const int code = runCase(argv[1]);
    destroyWindowSet();
    return code;
}
