// For any bytes the reader must not crash or hang, must leave a tree whose
// structure queries agree, and, unless a text begins with a TAB or a SPACE
// (which reads back as indentation), writing the tree and reading the
// result must give the same tree again.

#include "outline/Errors.h"
#include "outline/OutlineReader.h"
#include "outline/OutlineWriter.h"
#include "outline/RecollectionTree.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "outline_reader_fuzz: %s\n", what);
    std::abort();
}

void checkStructure(const RecollectionTree& tree)
{
    std::size_t visited = 0;
    for (NodeId n = tree.firstRoot(); n != NoNode; n = tree.next(n)) {
        if (tree.child(tree.parent(n), tree.row(n)) != n)
            fail("child(parent(n), row(n)) is not n");
        ++visited;
    }
    if (visited != tree.count())
        fail("pre-order walk and count() disagree");
}

bool someTextBeginsWithIndentation(const RecollectionTree& tree)
{
    for (NodeId n = tree.firstRoot(); n != NoNode; n = tree.next(n)) {
        const std::string_view text = tree.text(n);
        if (!text.empty() && (text.front() == '\t' || text.front() == ' '))
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    RecollectionTree tree;
    try {
        ReadOutline(tree, bytes);
    } catch (const ETreeViewError&) {
        // The nodes before the bad line stay, and must be a sound tree too.
    }
    checkStructure(tree);
    if (someTextBeginsWithIndentation(tree))
        return 0;

    const std::string written = WriteOutline(tree);
    RecollectionTree back;
    try {
        ReadOutline(back, written);
    } catch (const ETreeViewError&) {
        fail("the writer's output does not read back");
    }
    if (back.count() != tree.count() || WriteOutline(back) != written)
        fail("the tree changed on a write and read");
    return 0;
}
