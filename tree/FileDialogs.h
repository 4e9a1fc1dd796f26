#pragma once
// The open and save dialogs of the file commands, behind an interface so
// that a test can play the user's choice.

#include <QString>

#include <optional>

class QWidget;

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    /// Shows the open dialog with `offered` in its name field; the full
    /// path chosen or typed, or nothing when the user cancels.
    virtual std::optional<QString> chooseOpenPath(const QString& offered) = 0;
    /// The same for the save dialog.
    virtual std::optional<QString> chooseSavePath(const QString& offered) = 0;
};

/// The program's dialogs: modal over `owner`, filter "Файлы пересмотра"
/// (*.rep), no default extension, no check that the file exists and no
/// question before a file is replaced.
class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* owner);
    std::optional<QString> chooseOpenPath(const QString& offered) override;
    std::optional<QString> chooseSavePath(const QString& offered) override;

    /// The filter both dialogs show.
    static QString filter();

private:
    QWidget* owner_;
};
