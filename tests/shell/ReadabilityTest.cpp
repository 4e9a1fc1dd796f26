// Every text of the program's windows reads at a contrast of at least 4.5:1
// under Qt's default light palette and under a dark Fusion palette, measured
// on the rendered windows.
#include "base/Colours.h"
#include "help/TForm3.h"
#include "help/TForm4.h"
#include "list/ListBoxSphereList.h"
#include "list/Tzapros.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tests/support/RunningProgram.h"
#include "ui_TForm1.h"
#include "ui_Tzapros.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Asks the style in use, so the application must exist when this is called.
QPalette lightPalette() {
    return QApplication::style()->standardPalette();
}

// The dark palette that dark Fusion set-ups commonly use; its link colour is
// a mid blue that reads poorly on the dark face.
QPalette darkFusionPalette() {
    QPalette p;
    const QColor face(53, 53, 53), base(42, 42, 42), dim(127, 127, 127), blue(42, 130, 218);
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    p.setColor(QPalette::ToolTipBase, Qt::white);
    p.setColor(QPalette::ToolTipText, QColor(53, 53, 53));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, face);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, blue);
    p.setColor(QPalette::Highlight, blue);
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Light, QColor(80, 80, 80));
    p.setColor(QPalette::Midlight, QColor(66, 66, 66));
    p.setColor(QPalette::Mid, QColor(44, 44, 44));
    p.setColor(QPalette::Dark, QColor(35, 35, 35));
    p.setColor(QPalette::Shadow, QColor(20, 20, 20));
    p.setColor(QPalette::PlaceholderText, dim);
    // This must follow the calls above: setColor without a group writes all groups, so a later one
    // would turn the disabled text white again.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dim);
    return p;
}

// Holds a function rather than a finished palette, so that the palette is built in SetUp, when the
// application and its style are there.
struct Scheme {
    const char* name;
    QPalette (*palette)();
};

// The widget's area in the window's picture where its text is drawn, away
// from frames and bevels.
QRect textArea(QWidget* w, QWidget* window) {
    // Scroll areas paint their text on the viewport; measuring that leaves out the scroll bars and
    // the outer frame.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        w = area->viewport();
    // Labels are measured whole, since a margin could cut into their text. Other widgets lose 4
    // pixels on each side: a 105 by 25 button is measured over 97 by 17.
    const int inset = qobject_cast<QLabel*>(w) ? 0 : 4;
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size()).adjusted(inset, inset, -inset, -inset);
}

// The contrast between the commonest colour of the area (its ground) and
// the colour that stands out most from it (the text's full ink).
double measuredContrast(const QImage& shot, const QRect& area) {
    // Counts how often each exact colour occurs. Cutting the area to the picture keeps pixel()
    // within bounds; if nothing is left, no colour is counted and the result is 1.0, which fails
    // the 4.5 limit.
    QHash<QRgb, int> counts;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[shot.pixel(x, y)];
    // The ground is found by count, not taken from the palette, so it is what was really painted.
    // The area must therefore hold more ground than ink.
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), ground = it.key();
    // Starts at 1.0, the ratio of a colour to itself, so an area of one colour counts as
    // unreadable. Smoothed glyph edges lie between ink and ground and do not win the maximum.
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrastRatio(QColor(it.key()), QColor(ground)));
    return best;
}

// Keeps empty or hidden widgets out of the measurement, where a blank area would score 1.0 and
// fail. QTextEdit and QPlainTextEdit need separate checks, as neither derives from the other. A
// visible menu bar counts without a look at its entries; plain containers end up as false.
bool showsText(QWidget* w) {
    if (!w->isVisible())
        return false;
    if (auto* l = qobject_cast<QLabel*>(w))
        return !l->text().isEmpty();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return !b->text().isEmpty();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return !e->text().isEmpty();
    if (auto* t = qobject_cast<QTextEdit*>(w))
        return !t->document()->isEmpty();
    if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        return !t->document()->isEmpty();
    if (auto* l = qobject_cast<QListWidget*>(w))
        return l->count() > 0;
    // A view has no model until one is set, hence the null check before the row count.
    if (auto* t = qobject_cast<QTreeView*>(w))
        return t->model() && t->model()->rowCount() > 0;
    return qobject_cast<QMenuBar*>(w) != nullptr;
}

class Readability : public RunningProgram, public ::testing::WithParamInterface<Scheme> {
protected:
    // The palette is set before the base SetUp so that the windows are already created under it.
    // The old one is saved first because the setting holds for the whole application.
    void SetUp() override {
        saved = QApplication::palette();
        QApplication::setPalette(GetParam().palette());
        RunningProgram::SetUp();
    }
    // The reverse order of SetUp: the base cleans up first, then the saved palette returns, so the
    // next test does not inherit this one.
    void TearDown() override {
        RunningProgram::TearDown();
        QApplication::setPalette(saved);
    }

    // Fails for every text in `window` that reads below 4.5:1.
    void expectReadable(QWidget* window) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // One picture serves all widgets of the window. RGB32 has no transparency, so equal
        // colours always give equal pixel values to count.
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int measured = 0;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // findChildren also descends into child windows. Those are not part of this picture
            // and are measured in their own call.
            if (w->window() != window || !showsText(w))
                continue;
            ++measured;
            const double contrast = measuredContrast(shot, textArea(w, window));
            EXPECT_GE(contrast, 4.5) << window->objectName().toStdString() << "." << w->objectName().toStdString()
                                     << " reads at " << contrast << ":1 under the " << GetParam().name << " palette";
        }
        // Guards against a pass in which no widget was found to measure.
        EXPECT_GT(measured, 0) << "no text measured in " << window->objectName().toStdString();
    }

    QPalette saved;
};

TEST_P(Readability, EveryTextOfEveryWindowReads) {
    Ui::TForm1* ui = Form1->form();
    // The list, and the entry field further down, are filled because showsText skips them while
    // empty.
    Form1->sphereList().append(std::string("\xf8\xea\xee\xeb\xe0"));  // "школа"
    Form1->sphereList().append(std::string("\xf5\xee\xe1\xe1\xe8"));  // "хобби"
    QTest::mouseClick(ui->Button3, Qt::LeftButton);  // "Добавить"
    ASSERT_TRUE(input::waitActive(zapros));
    input::type(zapros->form()->zstring, QStringLiteral("институт"));
    for (Qt::Key key : {Qt::Key_R, Qt::Key_A})  // both help windows
        input::press(key, Qt::ControlModifier);
    // The casts give the list one element type, as the four windows are of different classes.
    for (QWidget* window : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(zapros),
                            static_cast<QWidget*>(Form3), static_cast<QWidget*>(Form4)}) {
        ASSERT_TRUE(window->isVisible()) << window->objectName().toStdString();
        expectReadable(window);
    }
    // The tree page, after the passage.
    QTest::mouseClick(ui->next, Qt::LeftButton);
    // Form1 is measured a second time: the widgets of the page now hidden drop out through
    // isVisible, and those of the tree page come in.
    ASSERT_TRUE(ui->tree->isVisible());
    expectReadable(Form1);
}

// The scheme's name becomes part of the test name, where only letters, digits and underscores are
// allowed, so it is written without a space.
INSTANTIATE_TEST_SUITE_P(Shell, Readability,
                         ::testing::Values(Scheme{"Light", lightPalette}, Scheme{"DarkFusion", darkFusionPalette}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
