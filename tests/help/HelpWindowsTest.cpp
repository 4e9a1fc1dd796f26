// The two help windows driven as a user drives them: what they show, where,
// and how they answer the keyboard, the mouse and the close box.
#include "help/PracticeText.h"
#include "help/TForm3.h"
#include "help/TForm4.h"
#include "tests/help/HelpTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <memory>

namespace {

enum class Form { About, Practice };  // TForm3, TForm4

std::unique_ptr<QWidget> makeForm(Form form) {
    if (form == Form::About)
        return std::make_unique<TForm3>();
    return std::make_unique<TForm4>();
}

template <class T = QWidget>
T* control(QWidget& form, const char* name) {
    T* found = form.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << "no control " << name;
    return found;
}

// Shows the window as the program does and waits until it has the keyboard.
bool showActive(QWidget& form) {
    form.show();
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
}

// Waits for something that settles through the event loop. (Qt's QTRY_
// macros report to Qt's test runner, which GoogleTest would not hear.)
template <class Condition>
bool eventually(Condition condition) {
    return QTest::qWaitFor(condition, 3000);
}

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "nothing has the focus";
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

// Stands for the main window, which is always there beside the help
// windows: when the active help window hides, the system activates it.
class OtherWindow {
public:
    OtherWindow() {
        window.resize(120, 60);
        window.move(600, 400);
        window.show();
    }
    // What the system does when the active help window hides.
    bool activate() {
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

private:
    QWidget window;
};

const char* formName(Form form) {
    return form == Form::About ? "TForm3" : "TForm4";
}

void PrintTo(Form form, std::ostream* out) {
    *out << formName(form);
}

// --- Window frame, first placement and client area -------------------------

struct FrameCase {
    Form form;
    QString caption;
    Qt::WindowType type;
    QPoint firstPlacement;
    QSize clientSize;
};

void PrintTo(const FrameCase& c, std::ostream* out) {
    *out << formName(c.form);
}

class HelpWindowFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(HelpWindowFrame, HasItsCaptionBorderFixedSizeAndFirstPlacement) {
    const FrameCase& c = GetParam();
    auto form = makeForm(c.form);
    EXPECT_FALSE(form->isVisible()) << "created hidden";
    EXPECT_EQ(form->windowTitle(), c.caption);
    EXPECT_EQ(form->windowType(), c.type);

    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->minimumSize(), c.clientSize);
    EXPECT_EQ(form->maximumSize(), c.clientSize);

    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->pos(), c.firstPlacement);
    EXPECT_EQ(form->size(), c.clientSize);
    EXPECT_FALSE(form->isModal());
}

INSTANTIATE_TEST_SUITE_P(
    BothWindows, HelpWindowFrame,
    ::testing::Values(FrameCase{Form::About, QStringLiteral("О программе"), Qt::Tool,
                                QPoint(229, 195), QSize(271, 213)},
                      FrameCase{Form::Practice, QStringLiteral("О пересмотре"), Qt::Dialog,
                                QPoint(191, 114), QSize(461, 341)}),
    [](const ::testing::TestParamInfo<FrameCase>& info) {
        return std::string(formName(info.param.form));
    });

// --- Controls: place and size as the user sees them ------------------------

struct ControlCase {
    const char* name;  // of the test row
    Form form;
    const char* control;
    QRect geometry;  // an empty size means "as large as its text"
};

void PrintTo(const ControlCase& c, std::ostream* out) {
    *out << c.name;
}

class HelpWindowControl : public ::testing::TestWithParam<ControlCase> {};

TEST_P(HelpWindowControl, StandsWhereTheFormPutsIt) {
    const ControlCase& c = GetParam();
    auto form = makeForm(c.form);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QWidget* widget = control(*form, c.control);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(widget->pos(), c.geometry.topLeft());
    if (c.geometry.size().isEmpty()) {
        EXPECT_EQ(widget->size(), widget->sizeHint()) << "sized to its text";
        EXPECT_TRUE(form->rect().contains(widget->geometry())) << "inside the client area";
    } else {
        EXPECT_EQ(widget->size(), c.geometry.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllControls, HelpWindowControl,
    ::testing::Values(
        ControlCase{"Form3_Image1", Form::About, "Image1", QRect(8, 8, 121, 137)},
        ControlCase{"Form3_Bevel1", Form::About, "Bevel1", QRect(136, 8, 129, 137)},
        ControlCase{"Form3_RichEdit1", Form::About, "RichEdit1", QRect(144, 16, 113, 121)},
        ControlCase{"Form3_Label2", Form::About, "Label2", QRect(8, 168, 0, 0)},
        ControlCase{"Form3_Label3", Form::About, "Label3", QRect(8, 184, 0, 0)},
        ControlCase{"Form3_Label1", Form::About, "Label1", QRect(8, 200, 0, 0)},
        ControlCase{"Form3_Button1", Form::About, "Button1", QRect(192, 184, 75, 25)},
        ControlCase{"Form4_RichEdit1", Form::Practice, "RichEdit1", QRect(8, 8, 449, 297)},
        ControlCase{"Form4_Button1", Form::Practice, "Button1", QRect(376, 312, 75, 25)}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

// The credit lines share the bottom-left corner with "Закрыть": they must
// not run under it, and each must be readable in full.
TEST(AboutWindow, CreditLinesFitBesideTheButton) {
    TForm3 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect button = control(form, "Button1")->geometry();
    for (const char* name : {"Label2", "Label3", "Label1"}) {
        auto* label = control<QLabel>(form, name);
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->text().trimmed().isEmpty()) << name;
        EXPECT_FALSE(label->geometry().intersects(button)) << name;
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << name;
    }
    EXPECT_EQ(control<QLabel>(form, "Label1")->font().pixelSize(), 9);
}

// --- Content ----------------------------------------------------------------

TEST(AboutWindow, ShowsTheSevenBoldLinesWithoutScrolling) {
    TForm3 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* text = control<QTextEdit>(form, "RichEdit1");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(),
              QStringLiteral("Программа \nпредназначенна \nдля \nпомощи в \nсоставлении \n"
                             "списка для\n\"Пересмотра\"."));
    EXPECT_EQ(text->document()->blockCount(), 7);
    EXPECT_TRUE(text->font().bold());
    EXPECT_EQ(text->frameShape(), QFrame::NoFrame);
    EXPECT_LE(text->document()->size().height(), text->viewport()->height())
        << "all seven lines are visible at once";
}

TEST(PracticeWindow, ShowsTheWholeTextOneParagraphPerLine) {
    TForm4 form;
    auto* text = control<QTextEdit>(form, "RichEdit1");
    ASSERT_NE(text, nullptr);
    const QStringList lines = practiceTextLines();
    ASSERT_EQ(lines.size(), 71);
    EXPECT_EQ(text->document()->blockCount(), 71);
    EXPECT_EQ(text->toPlainText(), lines.join(QLatin1Char('\n')))
        << "every line as written, opening spaces included";
}

// The rules of hyphens are wider than the text area. Each stays one line and
// is reached by scrolling sideways; every line of prose fits the area in the
// program's font, so word wrap never breaks one either.
TEST(PracticeWindow, KeepsEveryLineWholeAndScrollsSidewaysForTheRules) {
    TForm4 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* text = control<QTextEdit>(form, "RichEdit1");
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(eventually([&] { return text->verticalScrollBar()->isVisible(); }));
    EXPECT_GT(text->verticalScrollBar()->maximum(), 0);
    ASSERT_TRUE(eventually([&] { return text->horizontalScrollBar()->isVisible(); }));
    EXPECT_GT(text->horizontalScrollBar()->maximum(), 0);

    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
        ASSERT_NE(block.layout(), nullptr);
        EXPECT_EQ(block.layout()->lineCount(), 1)
            << "line " << block.blockNumber() + 1 << " breaks: " << block.text().toStdString();
    }
}

// --- What the user sees -----------------------------------------------------

TEST(AboutWindow, PictureIsStretchedWithItsWhiteGroundShowingTheWindow) {
    TForm3 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage shot = form.grab().toImage();
    const QRgb face = form.palette().color(QPalette::Window).rgb();

    // Bitmap (x, y) lands at (8 + x * 121 / 131, 8 + y * 137 / 149).
    auto onScreen = [](int x, int y) { return QPoint(8 + x * 121 / 131, 8 + y * 137 / 149); };
    for (QPoint corner : {onScreen(2, 2), onScreen(128, 2), onScreen(2, 146), onScreen(128, 146)})
        EXPECT_EQ(shot.pixel(corner), face) << corner.x() << "," << corner.y();
    const QColor cheek = shot.pixelColor(onScreen(40, 95));
    EXPECT_GT(cheek.green(), cheek.red() + 40);
    EXPECT_GT(cheek.green(), cheek.blue() + 40);
    // The drawing reaches the bottom edge of the area, so it is stretched to
    // fill it rather than drawn at its own size.
    EXPECT_NE(shot.pixel(onScreen(65, 148)), face);
}

TEST(AboutWindow, BevelIsALoweredEtchedFrame) {
    TForm3 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage shot = form.grab().toImage();
    const QRgb shadow = form.palette().color(QPalette::Dark).rgb();
    const QRgb highlight = form.palette().color(QPalette::Light).rgb();
    ASSERT_NE(shadow, highlight);
    // The frame spans (136, 8) to (264, 144).
    EXPECT_EQ(shot.pixel(136, 8), shadow);
    EXPECT_EQ(shot.pixel(200, 8), shadow);
    EXPECT_EQ(shot.pixel(263, 143), shadow);
    EXPECT_EQ(shot.pixel(137, 9), highlight);
    EXPECT_EQ(shot.pixel(200, 9), highlight);
    EXPECT_EQ(shot.pixel(264, 144), highlight);
    EXPECT_EQ(shot.pixel(200, 144), highlight);
    EXPECT_EQ(shot.pixel(264, 9), highlight);
    EXPECT_EQ(shot.pixel(137, 144), highlight);
    // Neither rectangle reaches the top-right and bottom-left corners.
    const QRgb face = form.palette().color(QPalette::Button).rgb();
    EXPECT_EQ(shot.pixel(264, 8), face);
    EXPECT_EQ(shot.pixel(136, 144), face);
}

TEST(AboutWindow, TextLiesOnButtonFaceAndTheSecondCreditLineIsBlue) {
    TForm3 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage shot = form.grab().toImage();
    // Bottom-right corner of the text area: no text there.
    EXPECT_EQ(shot.pixel(144 + 110, 16 + 118), form.palette().color(QPalette::Button).rgb());

    const QRect label = control(form, "Label3")->geometry();
    bool blue = false;
    for (int y = label.top(); y <= label.bottom() && !blue; ++y) {
        for (int x = label.left(); x <= label.right() && !blue; ++x) {
            const QColor c = shot.pixelColor(x, y);
            blue = c.blue() > 200 && c.red() < 60 && c.green() < 60;
        }
    }
    EXPECT_TRUE(blue) << "no blue text in Label3";
}

TEST(PracticeWindow, TextAreaIsPeach) {
    TForm4 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* text = control<QTextEdit>(form, "RichEdit1");
    ASSERT_NE(text, nullptr);
    const QImage shot = text->viewport()->grab().toImage();
    // The right margin of the first line: beside the text, inside the area.
    EXPECT_EQ(shot.pixel(shot.width() - 2, 1), qRgb(255, 243, 232));
}

// --- Keyboard ---------------------------------------------------------------

class HelpWindowKeys : public ::testing::TestWithParam<Form> {};

// Focus starts in the text; Tab and Shift+Tab walk text and button; Esc does
// nothing anywhere; Enter and Space on "Закрыть" hide the window, and the
// focus is where it was when the window comes back.
TEST_P(HelpWindowKeys, TabWalksTextAndButtonEscDoesNothingEnterAndSpaceClose) {
    OtherWindow mainWindow;
    auto form = makeForm(GetParam());
    QWidget* text = control(*form, "RichEdit1");
    QWidget* button = control(*form, "Button1");
    ASSERT_TRUE(text && button);

    ASSERT_TRUE(showActive(*form));
    EXPECT_EQ(QApplication::focusWidget(), text);
    press(Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), text);

    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button);
    press(Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), text);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), button);

    press(Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return !form->isVisible(); }));
    ASSERT_TRUE(mainWindow.activate());

    ASSERT_TRUE(showActive(*form));
    EXPECT_EQ(QApplication::focusWidget(), button)
        << "focus in " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    press(Qt::Key_Space);
    ASSERT_TRUE(eventually([&] { return !form->isVisible(); }));
}

// The text cannot be changed, but it can be selected and copied.
TEST_P(HelpWindowKeys, TextCanBeSelectedAndCopiedButNotChanged) {
    auto form = makeForm(GetParam());
    auto* text = control<QTextEdit>(*form, "RichEdit1");
    ASSERT_NE(text, nullptr);
    const QString before = text->toPlainText();
    ASSERT_TRUE(showActive(*form));
    ASSERT_EQ(QApplication::focusWidget(), text);

    for (int key : {int(Qt::Key_X), int(Qt::Key_Delete), int(Qt::Key_Backspace),
                    int(Qt::Key_Return)})
        press(key);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text->toPlainText(), before);
    EXPECT_TRUE(form->isVisible());

    press(Qt::Key_Home, Qt::ControlModifier);
    press(Qt::Key_End, Qt::ShiftModifier);
    // Shift+End reaches the end of the first screen line, which for a long
    // line is only part of it.
    const QString selected = text->textCursor().selectedText();
    EXPECT_FALSE(selected.isEmpty());
    EXPECT_TRUE(before.section(QLatin1Char('\n'), 0, 0).startsWith(selected));
    QApplication::clipboard()->clear();
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), selected);
}

INSTANTIATE_TEST_SUITE_P(BothWindows, HelpWindowKeys,
                         ::testing::Values(Form::About, Form::Practice),
                         [](const ::testing::TestParamInfo<Form>& info) {
                             return std::string(formName(info.param));
                         });

// --- Hiding and showing again -----------------------------------------------

class HelpWindowHide : public ::testing::TestWithParam<Form> {};

// "Закрыть" and the close box both only hide the window; it comes back
// where the user last left it.
TEST_P(HelpWindowHide, CloseButtonAndCloseBoxHideAndTheWindowReturnsInPlace) {
    auto form = makeForm(GetParam());
    QPointer<QWidget> alive(form.get());
    ASSERT_TRUE(showActive(*form));

    const QPoint dragged(300, 260);
    form->move(dragged);
    ASSERT_TRUE(eventually([&] { return form->pos() == dragged; }));

    auto* button = control<QPushButton>(*form, "Button1");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return !form->isVisible(); }));

    ASSERT_TRUE(showActive(*form));
    EXPECT_EQ(form->pos(), dragged);

    EXPECT_TRUE(form->close());
    ASSERT_TRUE(eventually([&] { return !form->isVisible(); }));
    QApplication::processEvents();
    ASSERT_FALSE(alive.isNull()) << "closing destroyed the window";

    ASSERT_TRUE(showActive(*form));
    EXPECT_EQ(form->pos(), dragged);
}

INSTANTIATE_TEST_SUITE_P(BothWindows, HelpWindowHide,
                         ::testing::Values(Form::About, Form::Practice),
                         [](const ::testing::TestParamInfo<Form>& info) {
                             return std::string(formName(info.param));
                         });

TEST(PracticeWindow, KeepsScrollPositionAndSelectionWhileHidden) {
    OtherWindow mainWindow;
    TForm4 form;
    auto* text = control<QTextEdit>(form, "RichEdit1");
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(showActive(form));
    QScrollBar* bar = text->verticalScrollBar();
    ASSERT_TRUE(eventually([&] { return bar->maximum() > 0; }));

    press(Qt::Key_PageDown);
    press(Qt::Key_PageDown);
    press(Qt::Key_Down, Qt::ShiftModifier);
    const int scrolled = bar->value();
    const QString selected = text->textCursor().selectedText();
    ASSERT_GT(scrolled, 0);
    ASSERT_FALSE(selected.isEmpty());

    press(Qt::Key_Tab);
    press(Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return !form.isVisible(); }));
    ASSERT_TRUE(mainWindow.activate());
    ASSERT_TRUE(showActive(form));
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(text->textCursor().selectedText(), selected);
}

// Neither window is modal: with both of them up, another window of the
// program still takes clicks.
TEST(HelpWindows, BothCanBeOpenBesideAnotherWindowThatStaysUsable) {
    QPushButton mainButton(QStringLiteral("Далее >>"));
    int clicks = 0;
    QObject::connect(&mainButton, &QPushButton::clicked, [&] { ++clicks; });
    mainButton.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainButton));

    TForm3 about;
    TForm4 practice;
    ASSERT_TRUE(showActive(about));
    ASSERT_TRUE(showActive(practice));
    EXPECT_TRUE(about.isVisible());
    EXPECT_TRUE(mainButton.isEnabled());
    QTest::mouseClick(&mainButton, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(about.isVisible());
    EXPECT_TRUE(practice.isVisible());
}

}  // namespace
