#include "shell/TForm1.h"

#include "base/ActivationHandBack.h"
#include "base/ButtonKeys.h"
#include "base/ErrorHandler.h"
#include "base/MenuKeys.h"
#include "base/Stage.h"
#include "base/TypeAhead.h"
#include "base/WindowPlacement.h"
#include "help/TForm3.h"
#include "help/TForm4.h"
#include "list/ListBoxSphereList.h"
#include "list/SphereListCommands.h"
#include "list/Tzapros.h"
#include "shell/WindowSet.h"
#include "tree/TreeStage.h"
#include "ui_TForm1.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>

#include <utility>

namespace {
constexpr QSize kClientSize(341, 412);

// xfwm4 ends a task bar's restore by activating a window of its own choice
// (the main window it was asked for, or the last window the program mapped
// again), after the program has given the activation to the window the
// user worked in last. That one late activation, within a second, is passed
// on to that window, with the keys typed until it is active again.
class LateActivationPassedOn : public QObject {
public:
    LateActivationPassedOn(const QList<QPointer<QWidget>>& windows, QWidget* worked)
        : QObject(worked), worked_(worked) {
        for (const QPointer<QWidget>& w : windows)
            if (w && w != worked)
                w->installEventFilter(this);
        QTimer::singleShot(1000, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) {
            if (worked_->isVisible()) {
                worked_->raise();
                worked_->activateWindow();
                // The keys typed meanwhile follow.
                giveTypedKeysBackTo(worked_);
            }
            deleteLater();
        }
        return false;
    }

private:
    QWidget* worked_;
};

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TForm1>()) {
    ui->setupUi(this);
    ui->page2->hide();
    // The list page's text sits on the button face like the rest of the page.
    QPalette face = ui->RichEdit1->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    ui->RichEdit1->setPalette(face);
    ui->RichEdit1->document()->setDocumentMargin(1);

    // The menu bar lies outside the client area. Its height is the one the
    // window's layout gives it for this width (on Windows that is a pixel
    // more than its size hint).
    const int bar = menuBar()->heightForWidth(kClientSize.width());
    setFixedSize(kClientSize.width(), kClientSize.height() + (bar > 0 ? bar : menuBar()->sizeHint().height()));

    list_ = std::make_unique<ListBoxSphereList>(ui->list1);
    enterPressesFocusedButton(this);

    connect(ui->exit, &QPushButton::clicked, this, guarded(this, &TForm1::exitClick));
    connect(ui->Button1, &QPushButton::clicked, this, guarded(this, &TForm1::Button1Click));
    connect(ui->Button3, &QPushButton::clicked, this, guarded(this, &TForm1::Button3Click));
    connect(ui->Button4, &QPushButton::clicked, this, guarded(this, &TForm1::Button4Click));
    connect(ui->Button5, &QPushButton::clicked, this, guarded(this, &TForm1::Button5Click));
    connect(ui->Button6, &QPushButton::clicked, this, guarded(this, &TForm1::Button6Click));
    connect(ui->N5, &QAction::triggered, this, guarded(this, &TForm1::N5Click));
    connect(ui->N6, &QAction::triggered, this, guarded(this, &TForm1::N6Click));
    connect(ui->N7, &QAction::triggered, this, guarded(this, &TForm1::N7Click));
    routeMenuKeys(this, {ui->N3, ui->N4, ui->N5, ui->N6, ui->N7});

    setUpTreePage();
    guarded(this, &TForm1::FormCreate)();
}

TForm1::~TForm1() = default;

ListBoxSphereList& TForm1::sphereList() {
    return *list_;
}

void TForm1::FormCreate() {
    stage = 1;
}

void TForm1::showCentred() {
    // Centred by the outer size.
    placeOuterAt(this, [](QSize outer) { return centredTopLeft(desktopRect(), outer); });
    show();
    // Asked for, not left to the manager, which may hold back the focus
    // from a window mapped while it was still starting.
    activateWindow();
    ui->next->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm1::exitClick() {
    close();
}

void TForm1::Button1Click() {
    close();
}

void TForm1::N5Click() {
    close();
}

void TForm1::N6Click() {
    showProgramWindow(Form4);
}

void TForm1::N7Click() {
    showProgramWindow(Form3);
}

void TForm1::Button3Click() {
    zapros->showEntry();
}

void TForm1::Button4Click() {
    deleteSelectedRow(*list_);
}

void TForm1::Button5Click() {
    moveSelectedRowUp(*list_);
}

void TForm1::Button6Click() {
    moveSelectedRowDown(*list_);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program at once, whatever is open.
    event->accept();
    QCoreApplication::quit();
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Minimising the main window takes the program's other windows along.
    const QWidgetList others{zapros, Form3, Form4};
    if (isMinimized()) {
        // Kept in the order the user last worked in them, most recent first.
        shownBeforeMinimise_.clear();
        for (QWidget* w : windowsByRecentActivation())
            if (w == this || (others.contains(w) && w->isVisible()))
                shownBeforeMinimise_.append(w);
        for (QWidget* w : others)
            if (w && w->isVisible() && !shownBeforeMinimise_.contains(w))
                shownBeforeMinimise_.append(w);
        for (QWidget* w : std::as_const(shownBeforeMinimise_))
            if (w != this)
                w->hide();
    } else if (!shownBeforeMinimise_.isEmpty()) {
        const QList<QPointer<QWidget>> order = std::exchange(shownBeforeMinimise_, {});
        for (QWidget* w : order) {
            if (!w || w == this)
                continue;
            // A window that the manager iconified along with the main window
            // would come back iconified and take the main window down again.
            // None of them takes the activation as it appears: that goes
            // back to the window the user worked in.
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            w->setAttribute(Qt::WA_ShowWithoutActivating, true);
            w->show();
            w->setAttribute(Qt::WA_ShowWithoutActivating, false);
        }
        // Keys typed as the windows come back belong to the window worked
        // in last.
        QPointer<QWidget> last = order.isEmpty() ? nullptr : order.first();
        if (last && last != this)
            giveTypedKeysBackTo(last);
        // The stacking as it was, the window worked in last on top and
        // active; once the windows are on the screen again, as a manager
        // stacks and may focus a window it maps itself.
        whenOnScreen(order, [order, last] {
            for (auto it = order.crbegin(); it != order.crend(); ++it)
                if (*it)
                    (*it)->raise();
            if (last) {
                last->activateWindow();
                giveTypedKeysBackTo(last);
                new LateActivationPassedOn(order, last);
            }
        });
    }
}
