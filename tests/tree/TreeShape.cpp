/*
 * Lets tests write and read trees as UTF-8 while the nodes hold Windows-1251 bytes. build() and
 * find() pass each piece of their input through cp() before storing or comparing it, and of()
 * decodes each text on the way out.
 */
#include "tests/tree/TreeShape.h"

#include "outline/Cp1251.h"

#include <QString>

#include <vector>

namespace shape {

std::string cp(std::string_view utf8) {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    return cp1251::encode(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

std::string of(const RecollectionTree& tree) {
    std::string out;
    for (NodeId n = tree.firstRoot(); n != NoNode; n = tree.next(n)) {
        out.append(2 * tree.level(n), ' ');
        out += cp1251::toUtf8(tree.text(n));
        out += '\n';
    }
    return out;
}

void build(RecollectionTree& tree, std::string_view indented) {
    std::vector<NodeId> stack;  // last node at each level
    while (!indented.empty()) {
        const std::size_t end = indented.find('\n');
        std::string_view line = indented.substr(0, end);
        indented = end == std::string_view::npos ? std::string_view{} : indented.substr(end + 1);
        std::size_t spaces = 0;
        while (spaces < line.size() && line[spaces] == ' ')
            ++spaces;
        const std::size_t level = spaces / 2;
        // Drops the nodes at this level and deeper, leaving the parent last: after "Школа" and "
        // Двор", a line with two spaces gives level 1 and keeps only "Школа". A line may go at
        // most one level deeper than the line before it, or resize() fills the gap with ids of no
        // appended node.
        stack.resize(level);
        const NodeId parent = level == 0 ? NoNode : stack.back();
        stack.push_back(tree.appendChild(parent, cp(line.substr(spaces))));
    }
}

NodeId find(const RecollectionTree& tree, std::string_view path) {
    // NoNode stands for the parent of the roots, so the first step searches them like any other
    // children.
    NodeId at = NoNode;
    while (true) {
        const std::size_t slash = path.find('/');
        const std::string want = cp(path.substr(0, slash));
        NodeId found = NoNode;
        // Among siblings with equal texts the first one wins.
        for (std::size_t i = 0; i < tree.childCount(at) && found == NoNode; ++i) {
            if (tree.text(tree.child(at, i)) == want)
                found = tree.child(at, i);
        }
        if (found == NoNode || slash == std::string_view::npos)
            return found;
        at = found;
        path = path.substr(slash + 1);
    }
}

}  // namespace shape
