// A desktop theme's application font (as qt6ct and the KDE font settings
// set it) does not reach the program's windows: they keep the program's
// font and their fixed layouts fit.
#include "base/ProgramFont.h"
#include "help/TForm3.h"
#include "help/TForm4.h"
#include "list/Tzapros.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tests/support/RunningProgram.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

class ThemeFont : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        QFont theme(QStringLiteral("DejaVu Serif"));
        theme.setPointSize(14);
        theme.setBold(true);
        QApplication::setFont(theme);
    }
    static QList<QWidget*> windows() {
        return {Form1, zapros, Form3, Form4};
    }
};

TEST_F(ThemeFont, WindowsKeepTheProgramFont) {
    const QFont program = programFont();
    EXPECT_EQ(QApplication::font(), program);
    for (QWidget* window : windows()) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->window() != window || w == Form3->findChild<QWidget*>(QStringLiteral("Label1")))
                continue;  // the small print has a font of its own
            const std::string where = window->objectName().toStdString() + "." + w->objectName().toStdString();
            EXPECT_EQ(w->font().pixelSize(), 11) << where;
            EXPECT_EQ(w->font().families(), program.families()) << where;
            EXPECT_FALSE(w->font().italic()) << where;
            QWidget* bold = Form3->findChild<QWidget*>(QStringLiteral("RichEdit1"));  // so by its form
            if (w != bold && !bold->isAncestorOf(w)) {
                EXPECT_EQ(w->font().weight(), QFont::Normal) << where;
            }
        }
    }
}

TEST_F(ThemeFont, CaptionsStillFit) {
    for (QWidget* window : windows()) {
        for (auto* b : window->findChildren<QAbstractButton*>()) {
            if (b->window() == window && !b->text().isEmpty()) {
                EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 8, b->width())
                    << window->objectName().toStdString() << "." << b->objectName().toStdString();
            }
        }
        for (auto* l : window->findChildren<QLabel*>()) {
            if (l->window() == window && !l->text().isEmpty()) {
                EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width())
                    << window->objectName().toStdString() << "." << l->objectName().toStdString();
            }
        }
    }
    // No word of "О программе"'s sentence breaks over two lines.
    input::press(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form3));
    auto* text = Form3->findChild<QTextEdit*>(QStringLiteral("RichEdit1"));
    ASSERT_NE(text, nullptr);
    for (QTextBlock b = text->document()->begin(); b.isValid(); b = b.next())
        EXPECT_EQ(b.layout()->lineCount(), 1) << b.text().toStdString();
}

}  // namespace
