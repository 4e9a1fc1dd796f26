#include "help/TForm3.h"

#include "base/ProgramFont.h"
#include "base/WindowKinds.h"
#include "help/ProgramResources.h"
#include "help/TransparentPicture.h"
#include "ui_TForm3.h"

#include <QPixmap>

TForm3::TForm3(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm3>()) {
    loadProgramResources();
    ui->setupUi(this);

    // Small title bar with a close box only; no icon, no resizing, never
    // kept above the main window.
    setFreeStandingFrame(this, FrameKind::Tool);
    showNoWindowIcon(this);
    setFixedSize(size());
    // Closing hides the window; it must never end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Where the window appears the first time; later it stays where the user
    // left it.
    move(229, 195);

    ui->Image1->setPixmap(QPixmap::fromImage(
        withTransparentGround(QImage(QStringLiteral(":/help_picture.bmp")))));

    // The text lies on the window's own face colour, as if printed on it.
    QPalette pal = ui->RichEdit1->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setBrush(group, QPalette::Base, pal.brush(group, QPalette::Button));
    ui->RichEdit1->setPalette(pal);

    // The small print takes a font of its own, which the form cannot name
    // with its fallbacks; each credit line is as large as its text.
    ui->Label1->setFont(smallSerifFont());
    ui->Label2->adjustSize();
    ui->Label3->adjustSize();
    ui->Label1->adjustSize();

    connect(ui->Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
}

TForm3::~TForm3() = default;

void TForm3::Button1Click() {
    hide();
}
