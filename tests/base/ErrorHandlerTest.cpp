// Failures caught inside Qt's own work reach the error box afterwards, once.
#include "base/ErrorHandler.h"
#include "tests/support/ModalBoxes.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

std::exception_ptr failure(const char* text) {
    return std::make_exception_ptr(std::runtime_error(text));
}

TEST(ReportAfterwards, ShowsTheBoxOnlyBackInTheEventLoopAndOnceForFailuresThatComeMeanwhile) {
    ModalBoxes boxes;
    reportAfterwards(failure("Unable to insert an item"));
    reportAfterwards(failure("Second failure of the same repaint"));
    EXPECT_TRUE(boxes.seen().isEmpty()) << "no box inside the caller's work";

    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.seen().isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.only().text, "Unable to insert an item.");

    // Once the box is gone, a new failure is shown again.
    reportAfterwards(failure("Cannot open file x"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.seen().size() == 2; }));
    EXPECT_EQ(boxes.seen().at(1).text, "Cannot open file x.");
}

}  // namespace
