// What assistive tools read of the tree through Qt's accessibility
// interfaces, the same on every platform (AT-SPI on Linux, UI Automation on
// Windows): the items nested under their parents, with level, place and
// state. The announcements of changes reach an assistive tool only where
// Qt's accessibility is active, so they are checked where a screen reader
// listens, by the screen-reader road under tests/x11/.
#include "list/ListBoxSphereList.h"
#include "tests/tree/OnTreePage.h"

#include <QAccessible>
#include <QTest>

#include <string>
#include <vector>

namespace {

using input::press;

std::string nameOf(QAccessibleInterface* iface) {
    return iface ? iface->text(QAccessible::Name).toStdString() : "<none>";
}

// The tree as an assistive tool walks it, one item a line: its name, its
// state and its description; each item must name its parent and its place.
std::string walk(QAccessibleInterface* parent, int depth = 0) {
    std::string out;
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* item = parent->child(i);
        if (!item)
            return out + "<no child " + std::to_string(i) + ">\n";
        const QAccessible::State st = item->state();
        out += std::string(2 * depth, ' ') + nameOf(item);
        if (st.expandable)
            out += st.expanded ? " [expanded]" : " [collapsed]";
        if (st.invisible)
            out += " [hidden]";
        out += " (" + item->text(QAccessible::Description).toStdString() + ")";
        if (item->role() != QAccessible::TreeItem)
            out += " <not a tree item>";
        if (item->parent() == nullptr || QAccessible::uniqueId(item->parent()) != QAccessible::uniqueId(parent) ||
            parent->indexOfChild(item) != i)
            out += " <lost its parent>";
        out += "\n" + walk(item, depth + 1);
    }
    return out;
}

class AccessibleTreePage : public OnTreePage {
protected:
    void passWith(std::vector<const char*> rows) {
        for (const char* r : rows)
            Form1->sphereList().append(shape::cp(r));
        QTest::mouseClick(Form1->form()->next, Qt::LeftButton);
    }
    QAccessibleInterface* tree() { return QAccessible::queryAccessibleInterface(view()); }
};

TEST_F(AccessibleTreePage, ItemsNestUnderTheirParentsWithLevelPlaceAndState) {
    passWith({"Школа", "Работа"});
    press(Qt::Key_Down);
    press(Qt::Key_Insert, Qt::ShiftModifier);
    press(Qt::Key_Insert, Qt::ShiftModifier);
    ASSERT_EQ(tree()->role(), QAccessible::Tree);
    EXPECT_EQ(walk(tree()),
              "Школа [collapsed] (уровень 1, 1 из 2, свёрнут)\n"
              "  Новый [hidden] (уровень 2, 1 из 2)\n"
              "  Новый [hidden] (уровень 2, 2 из 2)\n"
              "Работа (уровень 1, 2 из 2)\n");
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    press(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(walk(tree()),
              "Школа [expanded] (уровень 1, 1 из 2, развёрнут)\n"
              "  Новый [collapsed] (уровень 2, 1 из 2, свёрнут)\n"
              "    Новый [hidden] (уровень 3, 1 из 1)\n"
              "  Новый (уровень 2, 2 из 2)\n"
              "Работа (уровень 1, 2 из 2)\n");
    // The focused item is the selected one the keyboard is on.
    QAccessibleInterface* focused = tree()->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused->state().focused);
    EXPECT_EQ(focused->text(QAccessible::Description).toStdString(), "уровень 2, 1 из 2, свёрнут");
    // The items of a deleted subtree go with it, also for nodes made later
    // in their place.
    press(Qt::Key_Up);
    press(Qt::Key_Delete);
    press(Qt::Key_Insert);
    press(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(walk(tree()),
              "Работа [collapsed] (уровень 1, 1 из 2, свёрнут)\n"
              "  Новый [hidden] (уровень 2, 1 из 1)\n"
              "НОВЫЙ (уровень 1, 2 из 2)\n");
}

}  // namespace
