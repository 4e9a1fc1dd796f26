#include "outline/OutlineFile.h"

#include "outline/FileAccess.h"
#include "outline/OutlineReader.h"
#include "outline/OutlineWriter.h"

void SaveOutlineFile(const RecollectionTree& tree, const std::filesystem::path& path)
{
    saveFileSafely(path, [&tree](ByteSink& out) { WriteOutline(tree, out); });
}

void LoadOutlineFile(RecollectionTree& tree, const std::filesystem::path& path)
{
    ExclusiveInputFile file(path);
    // All bytes are in before the tree is touched, so a file that cannot be
    // read leaves the tree as it was.
    const ByteBuffer bytes = file.readAll();
    ReadOutline(tree, std::string_view(bytes.data(), bytes.size()));
}
