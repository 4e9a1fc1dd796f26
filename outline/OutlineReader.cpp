#include "OutlineReader.h"

#include "Cp1251.h"
#include "Errors.h"

#include <string>

namespace {

class BatchScope {
public:
    explicit BatchScope(RecollectionTree& tree) : tree_(tree) { tree_.beginBatch(); }
    ~BatchScope() { tree_.endBatch(); }
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;

private:
    RecollectionTree& tree_;
};

[[noreturn]] void throwInvalidLevel(std::size_t level, std::string_view text)
{
    throw ETreeViewError("Invalid level (" + std::to_string(level) + ") for item \"" + cp1251::toUtf8(text) + "\"");
}

}  // namespace

void ReadOutline(RecollectionTree& tree, std::string_view bytes)
{
    BatchScope batch(tree);
    tree.clear();

    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    NodeId previous = NoNode;
    std::size_t previousLevel = 0;  // kept here: asking the tree costs a walk to the root
    while (p != end && *p != '\0') {
        std::size_t level = 0;
        while (p != end && (*p == '\t' || *p == ' ')) {
            ++p;
            ++level;
        }
        const char* const textStart = p;
        while (p != end && *p != '\r' && *p != '\n' && *p != '\0')
            ++p;
        const std::string_view text(textStart, static_cast<std::size_t>(p - textStart));
        if (p != end && *p == '\r')
            ++p;
        if (p != end && *p == '\n')
            ++p;

        if (previous == NoNode) {
            previous = tree.appendRoot(text);  // the first line is a root at any indentation
            previousLevel = 0;
        } else if (level == previousLevel + 1) {
            previous = tree.appendChild(previous, text);
            previousLevel = level;
        } else if (level <= previousLevel) {
            // A sibling of the ancestor at this level (or of the previous node).
            NodeId sibling = previous;
            for (std::size_t up = previousLevel - level; up > 0; --up)
                sibling = tree.parent(sibling);
            previous = tree.appendChild(tree.parent(sibling), text);
            previousLevel = level;
        } else {
            throwInvalidLevel(level, text);
        }
    }
}
