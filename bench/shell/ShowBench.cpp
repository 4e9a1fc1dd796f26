// CPU time the program spends on showing each of its windows: from the
// command that shows it to the end of the work it leaves for the event loop
// (measured over a fixed window of time, with the idle cost of the same
// window taken off). Run on X11 under a window manager (run_on_x11.sh),
// where placement follows the manager's answers.
#include "base/ProgramWide.h"
#include "base/TypeAhead.h"
#include "help/TForm3.h"
#include "help/TForm4.h"
#include "list/Tzapros.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int kWindowMs = 1500;
constexpr int kRuns = 7;

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Runs the event loop for `ms`, without polling.
void idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU of `command` and of all it leaves to the event loop over the window.
double cpuOf(const std::function<void()>& command) {
    const double start = cpuMs();
    command();
    idle(kWindowMs);
    return cpuMs() - start;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Case {
    const char* name;
    std::function<void()> show;
    std::function<void()> hide;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    setUpProgramWide();
    createWindowSet();
    Form1->showCentred();
    idle(2000);

    std::vector<double> idleRuns;
    for (int i = 0; i < kRuns; ++i)
        idleRuns.push_back(cpuOf([] {}));
    const double idleCost = median(idleRuns);
    std::printf("idle over %d ms: %.1f ms of CPU\n", kWindowMs, idleCost);

    const auto closeBoxSoon = [] {
        QTimer::singleShot(kWindowMs / 2, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->accept();
        });
    };
    const std::vector<Case> cases{
        {"entry dialog", [] { Form1->Button3Click(); }, [] { zapros->hide(); }},
        {"about the practice", [] { Form1->N6Click(); }, [] { Form4->hide(); }},
        {"about the program", [] { Form1->N7Click(); }, [] { Form3->hide(); }},
        // Shown for half the window, answered, and the activation handed back.
        {"information message",
         [&] {
             closeBoxSoon();
             Form1->N3Click();
         },
         [] {}},
    };
    for (const Case& c : cases) {
        std::vector<double> runs;
        double first = 0;
        for (int i = 0; i < kRuns; ++i) {
            const double cost = cpuOf(c.show) - idleCost;
            if (i == 0)
                first = cost;  // the first showing places the window
            else
                runs.push_back(cost);
            c.hide();
            idle(500);
        }
        std::printf("%-20s first %.1f ms, later median %.1f ms (%.1f-%.1f) of CPU\n", c.name, first, median(runs),
                    *std::min_element(runs.begin(), runs.end()), *std::max_element(runs.begin(), runs.end()));
    }
    destroyWindowSet();
    return 0;
}
