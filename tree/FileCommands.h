#pragma once
// "Файл" > "Открыть" and "Сохранить": load the tree from an outline file
// and save it into one. Both refuse while the sphere list is being built.
// Before a file is opened or saved over, the user is told when an earlier
// save of it was cut short. Failures of the file operations pass on to the
// caller unchanged.

#include "outline/RecollectionTree.h"

#include <QString>

#include <filesystem>

class FileDialogs;

class FileCommands {
public:
    FileCommands(RecollectionTree& tree, FileDialogs& dialogs);
    void setDialogs(FileDialogs& dialogs) { dialogs_ = &dialogs; }

    /// Asks for a file and replaces the tree with its nodes.
    void open();
    /// Asks for a name and writes the tree there, ".rep" appended unless
    /// the name already ends in it.
    void save();

    /// The path last chosen in each dialog (offered the next time).
    const QString& lastOpenPath() const { return lastOpen_; }
    const QString& lastSavePath() const { return lastSave_; }

    /// The file a chosen save name stands for.
    static QString withRepExtension(const QString& chosen);
    /// The path the file layer gets, with the system's separators.
    static std::filesystem::path toPath(const QString& path);

private:
    bool refusedBeforeTreeStage() const;

    RecollectionTree& tree_;
    FileDialogs* dialogs_;
    QString lastOpen_;
    QString lastSave_;
};
