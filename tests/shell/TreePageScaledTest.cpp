// The tree page on a screen scaled to 200 %, where the work area is lower
// than the page: the window fits the screen, with "Выход" on it. A binary
// of its own, because the scale is fixed when the application starts.
#include "tests/support/RunningProgram.h"
#include "ui_TForm1.h"

#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// Set before main() creates the application.
const bool screenScaled = qputenv("QT_SCALE_FACTOR", "2");

class TreePageScaled : public RunningProgram {};

TEST_F(TreePageScaled, FitsTheWorkAreaWithEveryControlOnIt) {
    ASSERT_TRUE(screenScaled);
    Ui::TForm1* ui = Form1->form();
    const QRect area = Form1->screen()->availableGeometry();
    ASSERT_LT(area.height(), 564) << "the screen must be lower than the tree page for this test";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // "Далее >>"
    ASSERT_TRUE(ui->page2->isVisible());

    EXPECT_TRUE(area.contains(Form1->frameGeometry())) << "window " << Form1->frameGeometry().height()
                                                        << " high in a work area of " << area.height();
    const QRect exit(ui->Button1->mapToGlobal(QPoint(0, 0)), ui->Button1->size());
    EXPECT_TRUE(area.contains(exit)) << "\"Выход\" at " << exit.y() << ".." << exit.bottom();
    EXPECT_TRUE(Form1->rect().contains(Form1->mapFromGlobal(exit.bottomRight())));
    EXPECT_LT(ui->tree->geometry().bottom(), ui->Button1->geometry().top()) << "the tree overlaps the button";
    EXPECT_EQ(ui->tree->width(), 329) << "only the height gives";
}

}  // namespace
