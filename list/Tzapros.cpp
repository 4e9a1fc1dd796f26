#include "list/Tzapros.h"

#include "base/ButtonKeys.h"
#include "base/ErrorHandler.h"
#include "base/InFrontOfTheProgram.h"
#include "base/SingleLineInput.h"
#include "base/TypeAhead.h"
#include "base/WindowKinds.h"
#include "base/WindowPlacement.h"
#include "list/SphereList.h"
#include "ui_Tzapros.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>

namespace {

// On X11 the dialog belongs to no single window, so that the managers keep
// it in front of every window of the program, not of the main one only.
// Elsewhere the main window owns it, which keeps it in front of that one.
QWidget* parentFor(QWidget* owner) {
    return QGuiApplication::platformName() == QLatin1String("xcb") ? nullptr : owner;
}

}  // namespace

Tzapros::Tzapros(SphereList& target, QWidget* owner)
    : QWidget(parentFor(owner), Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::Tzapros>()), target_(target), owner_(owner) {
    ui->setupUi(this);
    setFixedSize(size());
    showNoWindowIcon(this);
    keepInFrontOfTheProgram(this);
    // The main window owns the dialog's lifetime also where it is not its parent.
    if (!parentWidget())
        connect(owner, &QObject::destroyed, this, [this] { delete this; });
    setAttribute(Qt::WA_QuitOnClose, false);
    keepSingleLineCp1251(ui->zstring);
    enterPressesFocusedButton(this);

    connect(ui->OKBtn, &QPushButton::clicked, this, guarded(this, &Tzapros::OKBtnClick));
    connect(ui->Button1, &QPushButton::clicked, this, guarded(this, &Tzapros::Button1Click));
    connect(ui->CancelBtn, &QPushButton::clicked, this, guarded(this, &Tzapros::CancelBtnClick));
}

Tzapros::~Tzapros() = default;

void Tzapros::showEntry() {
    if (!isVisible()) {
        if (!placed_) {
            // Centred on the main window by the outer sizes.
            placeOuterAt(this, [this](QSize outer) { return centredTopLeft(owner_->frameGeometry(), outer); });
            show();
            placed_ = true;
        } else {
            showProgramWindow(this);
        }
    }
    raise();
    activateWindow();
    ui->zstring->setFocus(Qt::TabFocusReason);
    sendTypedKeysTo(this);
}

void Tzapros::setVisible(bool visible) {
    const bool handBack = !visible && isVisible() && isActiveWindow() && owner_->isVisible() &&
                          !owner_->isMinimized();
    // The main window takes over, with its focus where it was. Asked for
    // before the dialog goes, so that the window manager has no moment
    // with no window of the program to give the keyboard to; the keys
    // typed until it has answered go to the main window too.
    if (handBack)
        owner_->activateWindow();
    QWidget::setVisible(visible);
    if (handBack) {
        // Where the platform made the main window active while the dialog
        // still blocked it (Windows), no later activation moves the focus
        // out of the hidden dialog: it is put back here.
        QWidget* focus = QApplication::focusWidget();
        if (QApplication::activeWindow() == owner_ && (!focus || focus->window() != owner_) &&
            owner_->focusWidget())
            owner_->focusWidget()->setFocus(Qt::ActiveWindowFocusReason);
        giveTypedKeysBackTo(owner_);
    }
}

void Tzapros::keyPressEvent(QKeyEvent* event) {
    // Esc anywhere in the dialog acts as "Отмена"; as a key event rather
    // than a shortcut, so that an Esc typed before the window manager made
    // the dialog active (and passed on to it) acts too.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        guarded(this, &Tzapros::CancelBtnClick)();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Tzapros::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The dialog cannot be minimised on its own; where a window manager
    // offers a minimise button anyway, the dialog comes straight back. (A
    // manager that minimises the whole program with it minimises the main
    // window too, which then hides the dialog and brings it back later.)
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && isMinimized() && !owner_->isMinimized())
                showNormal();
        });
}

void Tzapros::enterText() {
    target_.append(committedLine(ui->zstring->text()));
    ui->zstring->clear();
}

void Tzapros::OKBtnClick() {
    enterText();
    close();
}

void Tzapros::Button1Click() {
    enterText();
    ui->zstring->setFocus(Qt::TabFocusReason);
}

void Tzapros::CancelBtnClick() {
    ui->zstring->clear();
    close();
}
