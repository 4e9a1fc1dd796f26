/*
 * Walks the tree without recursion or a stack: it goes down to first children, then climbs through
 * parents until one has a next child. The string form runs the same walk into a StringSink.
 */
#include "outline/OutlineWriter.h"

void WriteOutline(const RecollectionTree& tree, ByteSink& out)
{
    std::string line;
    std::size_t level = 0;
    NodeId node = tree.firstRoot();
    while (node != NoNode) {
        line.assign(level, '\t');
        line += tree.text(node);
        line += "\r\n";
        out.write(line);

        // Pre-order step, keeping count of the level on the way.
        if (tree.childCount(node) > 0) {
            node = tree.child(node, 0);
            ++level;
            continue;
        }
        for (;;) {
            const NodeId parent = tree.parent(node);
            const std::size_t nextRow = tree.row(node) + 1;
            if (nextRow < tree.childCount(parent)) {
                node = tree.child(parent, nextRow);
                break;
            }
            node = parent;
            // Checked before the decrement: a root is at level 0, where the unsigned count would
            // wrap.
            if (node == NoNode)
                break;
            --level;
        }
    }
}

std::string WriteOutline(const RecollectionTree& tree)
{
    StringSink sink;
    WriteOutline(tree, sink);
    return std::move(sink.bytes());
}
