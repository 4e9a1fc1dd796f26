#include "tree/FileCommands.h"

#include "base/Messages.h"
#include "base/Stage.h"
#include "outline/OutlineFile.h"
#include "tree/FileDialogs.h"
#include "tree/InterruptedSaves.h"

#include <QDir>

FileCommands::FileCommands(RecollectionTree& tree, FileDialogs& dialogs) : tree_(tree), dialogs_(&dialogs) {}

bool FileCommands::refusedBeforeTreeStage() const {
    if (stage != 1)
        return false;
    showInformation(QStringLiteral("Вы можете воспользоваться этой функции после нажатия кнопки ДАЛЕЕ"));
    return true;
}

QString FileCommands::withRepExtension(const QString& chosen) {
    // Choosing an existing x.rep must write x.rep itself, not x.rep.rep
    // beside it.
    if (chosen.endsWith(QLatin1String(".rep"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QLatin1String(".rep");
}

std::filesystem::path FileCommands::toPath(const QString& path) {
    // The dialogs give "/" on every system; the file layer's messages name
    // the path as it gets it, so it gets the system's own separators.
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

void FileCommands::open() {
    if (refusedBeforeTreeStage())
        return;
    const std::optional<QString> chosen = dialogs_->chooseOpenPath(lastOpen_);
    if (!chosen)
        return;
    lastOpen_ = *chosen;
    const std::filesystem::path path = toPath(*chosen);
    tellOfInterruptedSaves(*chosen, path);
    LoadOutlineFile(tree_, path);
}

void FileCommands::save() {
    if (refusedBeforeTreeStage())
        return;
    const std::optional<QString> chosen = dialogs_->chooseSavePath(lastSave_);
    if (!chosen)
        return;
    lastSave_ = *chosen;
    const QString file = withRepExtension(*chosen);
    const std::filesystem::path path = toPath(file);
    tellOfInterruptedSaves(file, path);
    SaveOutlineFile(tree_, path);
}
