#pragma once
// The open and save dialogs on Windows: the system's own common item
// dialog, asked for directly, because Qt's native dialog always gives it a
// default extension taken from the filter (a typed "a" would come back as
// "a.rep").

#include <QString>

#include <optional>

class QWidget;

/// Where the dialog starts: the folder it opens in (empty for none, so that
/// Windows chooses as it does for any program that names none) and the name
/// offered in its name field.
struct NativeDialogStart {
    QString folder;
    QString name;
};

/// The start for a dialog that offers `offered`, the full path last chosen
/// in it (empty the first time): that path's folder and file name.
NativeDialogStart nativeDialogStart(const QString& offered);

enum class NativeDialogKind { Open, Save };

/// Shows the system's dialog, modal over the program, owned by `owner`'s
/// window: the platform's own title, filter "Файлы пересмотра (*.rep)", one
/// file that need not exist (nor its folder), no default extension, no
/// question before a file is replaced. The full path chosen or typed, or
/// nothing when the user cancels.
std::optional<QString> runNativeFileDialog(QWidget* owner, NativeDialogKind kind, const QString& offered);
