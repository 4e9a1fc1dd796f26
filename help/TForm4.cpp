#include "help/TForm4.h"

#include "base/Colours.h"
#include "base/FocusAcrossHiding.h"
#include "base/WindowKinds.h"
#include "help/PracticeText.h"
#include "ui_TForm4.h"

TForm4::TForm4(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm4>()) {
    ui->setupUi(this);

    // Dialog frame with a close box only; no icon, no resizing, never kept
    // above the main window.
    setFreeStandingFrame(this, FrameKind::Dialog);
    showNoWindowIcon(this);
    keepFocusAcrossHiding(this);
    setFixedSize(size());
    // Closing hides the window; it must never end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Where the window appears the first time; later it stays where the user
    // left it.
    move(191, 114);

    // The form fixes the cream ground of the text; its text colour is fixed
    // with it, or a dark scheme would write white on cream.
    partnerFixedBackground(ui->RichEdit1, QPalette::Base, QPalette::Text);

    // Each line of the text is a paragraph of its own.
    ui->RichEdit1->setPlainText(practiceTextLines().join(QLatin1Char('\n')));

    connect(ui->Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
}

TForm4::~TForm4() = default;

void TForm4::Button1Click() {
    hide();
}
