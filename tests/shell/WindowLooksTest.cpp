// The edges and lines of the program's windows, pixel by pixel.
#include "help/TForm4.h"
#include "list/ListBoxSphereList.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tests/support/RunningProgram.h"
#include "tree/RecollectionView.h"
#include "ui_TForm1.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <functional>

namespace {

class Looks : public RunningProgram {};

// A sunken three-dimensional edge, two pixels wide: button shadow over dark
// shadow at the top and left, highlight over light at the bottom and right.
void expectSunkenEdge(QWidget* w, const char* name) {
    // The grab includes the widget's frame, so pixel (0, 0) is the outermost corner. The far edges
    // come from the image's size, since they index pixels of the image.
    const QImage shot = w->grab().toImage();
    const QPalette& pal = w->palette();
    const int r = shot.width() - 1;
    const int b = shot.height() - 1;
    struct Pixel {
        QPoint at;
        QPalette::ColorRole role;
        const char* where;
    };
    // Both rings are sampled at their corners and halfway along the sides. In a shot of 200 by
    // 100, r is 199 and b is 99: the outer bottom-right is (199, 99), the inner one (198, 98), the
    // outer top (99, 0). The top-right and bottom-left corners, where the two colours of a ring
    // meet, are left out.
    const Pixel pixels[] = {
        {{0, 0}, QPalette::Dark, "outer top-left"},
        {{r / 2, 0}, QPalette::Dark, "outer top"},
        {{0, b / 2}, QPalette::Dark, "outer left"},
        {{1, 1}, QPalette::Shadow, "inner top-left"},
        {{r / 2, 1}, QPalette::Shadow, "inner top"},
        {{r, b}, QPalette::Light, "outer bottom-right"},
        {{r / 2, b}, QPalette::Light, "outer bottom"},
        {{r, b / 2}, QPalette::Light, "outer right"},
        {{r - 1, b - 1}, QPalette::Midlight, "inner bottom-right"},
        {{r / 2, b - 1}, QPalette::Midlight, "inner bottom"},
    };
    // With a palette whose dark and light are the same colour, a flat border could pass the checks
    // below.
    ASSERT_NE(pal.color(QPalette::Dark), pal.color(QPalette::Light));
    for (const Pixel& p : pixels)
        EXPECT_EQ(shot.pixelColor(p.at).name().toStdString(), pal.color(p.role).name().toStdString())
            << name << ", " << p.where;
}

TEST_F(Looks, TheTreeViewHasASunkenEdge) {
    Form1->sphereList().append("A");
    QTest::mouseClick(Form1->form()->next, Qt::LeftButton);
    expectSunkenEdge(Form1->form()->tree, "tree");
}

TEST_F(Looks, ThePracticeTextHasASunkenEdge) {
    Form4->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form4));
    expectSunkenEdge(Form4->findChild<QTextEdit*>(QStringLiteral("RichEdit1")), "RichEdit1");
}

TEST_F(Looks, TheRootLineBeginsAtTheFirstRoot) {
    for (const char* row : {"A", "B", "C"})
        Form1->sphereList().append(row);
    // The three rows become the tree's roots, so rows 0 and 1 are neighbours on the root level.
    QTest::mouseClick(Form1->form()->next, Qt::LeftButton);
    RecollectionView* tree = Form1->form()->tree;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    const QImage shot = tree->viewport()->grab().toImage();
    const QColor ground = tree->palette().color(QPalette::Base);

    // Whether anything is drawn on the root level's line between two rows.
    const auto lineDrawn = [&](int fromY, int toY) {
        const QRect first = tree->visualRect(tree->model()->index(0, 0));
        // The line runs down the middle of the indentation column left of the root's own
        // rectangle: with left 20 and indentation 20, lineX is 20 - 20 + 10 = 10.
        const int lineX = first.left() - tree->indentation() + tree->indentation() / 2;
        // The range is half open, so the first root's centre belongs to the second check below,
        // not to the first.
        for (int y = fromY; y < toY; ++y)
            if (shot.pixelColor(lineX, y) != ground)
                return true;
        return false;
    };
    const QRect first = tree->visualRect(tree->model()->index(0, 0));
    const QRect second = tree->visualRect(tree->model()->index(1, 0));
    EXPECT_FALSE(lineDrawn(0, first.center().y())) << "nothing above the first root";
    EXPECT_TRUE(lineDrawn(first.center().y(), second.center().y())) << "the line joins the roots";
}

}  // namespace
