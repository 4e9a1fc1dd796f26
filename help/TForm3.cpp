#include "help/TForm3.h"

#include "base/Colours.h"
#include "base/FocusAcrossHiding.h"
#include "base/ProgramFont.h"
#include "base/WindowKinds.h"
#include "help/AboutPicture.h"
#include "help/ProgramResources.h"
#include "ui_TForm3.h"

#include <QEvent>
#include <QPixmap>
#include <QShowEvent>

TForm3::TForm3(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm3>()) {
    loadProgramResources();
    ui->setupUi(this);

    // Small title bar with a close box only; no icon, no resizing, never
    // kept above the main window.
    setFreeStandingFrame(this, FrameKind::Tool);
    showNoWindowIcon(this);
    keepFocusAcrossHiding(this);
    setFixedSize(size());
    // Closing hides the window; it must never end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Where the window appears the first time; later it stays where the user
    // left it.
    move(229, 195);

    ui->Image1->setPixmap(aboutPicture(devicePixelRatioF()));

    applyColours();

    // The small print takes a font of its own, which the form cannot name
    // with its fallbacks; each credit line is as large as its text.
    ui->Label1->setFont(smallSerifFont());
    ui->Label2->adjustSize();
    ui->Label3->adjustSize();
    ui->Label1->adjustSize();

    connect(ui->Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
}

TForm3::~TForm3() = default;

void TForm3::showEvent(QShowEvent* event) {
    // The window may come back on a screen scaled otherwise than the one it
    // was created for.
    if (ui->Image1->pixmap().devicePixelRatio() != aboutPictureRatio(devicePixelRatioF()))
        ui->Image1->setPixmap(aboutPicture(devicePixelRatioF()));
    QWidget::showEvent(event);
}

void TForm3::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new colour scheme brings new faces and text colours.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void TForm3::applyColours() {
    const QPalette window = palette();
    // The text lies on the window's own face colour, as if printed on it,
    // in the text colour that belongs to that face.
    QPalette text = ui->RichEdit1->palette();
    // The blue credit line takes the scheme's link colour, which dark
    // schemes keep light; one that still reads poorly on the face is
    // brightened or darkened until it reads.
    QPalette credit = ui->Label3->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        text.setColor(group, QPalette::Base, window.color(group, QPalette::Button));
        text.setColor(group, QPalette::Text, window.color(group, QPalette::ButtonText));
        credit.setColor(group, QPalette::WindowText,
                        readableOn(window.color(group, QPalette::Link), window.color(group, QPalette::Window)));
    }
    ui->RichEdit1->setPalette(text);
    ui->Label3->setPalette(credit);
}

void TForm3::Button1Click() {
    hide();
}
