// What the error box shows for a failure text.
#include "base/Messages.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    const char* failure;
    const char* shown;
};

class ErrorText : public ::testing::TestWithParam<Case> {};

TEST_P(ErrorText, AppendsAFullStopOnlyAfterLaterCharacters) {
    const Case& c = GetParam();
    EXPECT_EQ(errorMessageText(QString::fromUtf8(c.failure)).toStdString(), c.shown) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorText,
    ::testing::Values(Case{"EndsInLetter", "Cannot open file /tmp/a", "Cannot open file /tmp/a."},
                      Case{"EndsInDigit", "Invalid level (2) for item 1", "Invalid level (2) for item 1."},
                      Case{"EndsInCyrillic", "Файл", "Файл."},
                      Case{"EndsInQuote", "for item \"x\"", "for item \"x\""},
                      Case{"EndsInFullStop", "Done.", "Done."},
                      Case{"EndsInParenthesis", "(see above)", "(see above)"},
                      Case{"EndsInBang", "Stop!", "Stop!"},
                      Case{"EndsInSpace", "text ", "text "},
                      Case{"EndsInComma", "a,", "a,"},
                      Case{"EndsInSlash", "/tmp/", "/tmp/."},
                      Case{"EndsInColon", "path:", "path:."},
                      Case{"EndsOutsideCodePage", "Ω", "Ω."},
                      Case{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A long path without spaces wraps inside the box instead of running past
// its right edge, and the user copies it without the invisible breaks.
TEST(ErrorBox, WrapsALongPathInsideTheBoxAndCopiesItWhole) {
    const QString path = QStringLiteral("/home/anna/") + QString(150, QLatin1Char('x')) + QStringLiteral("/итог.rep");
    const QString shown = QStringLiteral("Cannot create file ") + path + QLatin1Char('.');
    int labelWidth = 0, textWidth = 0, boxWidth = 0;
    QString seen;
    // The box is looked at, then closed whatever was found: a failed check
    // must not leave the test waiting on an open box.
    auto inspect = [&](QMessageBox* box) {
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        labelWidth = label->contentsRect().width();
        textWidth = QFontMetrics(label->font())
                        .boundingRect(QRect(0, 0, labelWidth, 100000), Qt::TextWordWrap, label->text())
                        .width();
        boxWidth = box->frameGeometry().width();
        auto* text = const_cast<QLabel*>(label);
        if (text->textInteractionFlags() & Qt::TextSelectableByMouse) {
            // Selected as a user does, from before the first character to
            // past the last one, and copied.
            const QRect area = text->contentsRect();
            QTest::mousePress(text, Qt::LeftButton, {}, area.topLeft() + QPoint(1, 1));
            QTest::mouseMove(text, area.bottomRight() - QPoint(1, 1));
            QTest::mouseRelease(text, Qt::LeftButton, {}, area.bottomRight() - QPoint(1, 1));
            QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        } else {
            // Windows' way: Ctrl+C in a message box copies all of its text.
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        }
        // The invisible breaks leave the clipboard once it tells of the copy
        // (on Windows that news comes a moment later).
        EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text().contains(shown); }));
        seen = QGuiApplication::clipboard()->text();
    };
    QTimer::singleShot(0, [&] {
        QMessageBox* box = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && QTest::qWaitForWindowExposed(box);
        });
        EXPECT_TRUE(shown) << "no message box appeared";
        if (box && shown)
            inspect(box);
        if (box)
            box->accept();
    });
    showError(QStringLiteral("Cannot create file ") + path);
    EXPECT_LE(textWidth, labelWidth) << "the text runs past the label";
    EXPECT_LE(boxWidth, QGuiApplication::primaryScreen()->geometry().width());
    EXPECT_TRUE(seen.contains(shown)) << seen.toStdString();
}

}  // namespace
