#pragma once
// The open and save dialogs on Windows: the system's own common file
// dialog, through Qt's native dialog.

#include <QFileDialog>
#include <QString>

#include <optional>

class QWidget;

/// What the dialog is told before it is shown: the folder it opens in (empty
/// for none, so that Windows chooses as it does for any program that names
/// none) and the name offered in its name field.
struct NativeDialogStart {
    QString folder;
    QString name;
};

/// The start for a dialog that offers `offered`, the full path last chosen
/// in it (empty the first time): that path's folder and file name.
NativeDialogStart nativeDialogStart(const QString& offered);

/// Sets `dialog` up as the program's dialog of the given kind: filter
/// "Файлы пересмотра" (*.rep), one file that need not exist, no default
/// extension, no question before a file is replaced, modal over its owner,
/// starting as `start` says.
void setUpNativeDialog(QFileDialog& dialog, QFileDialog::AcceptMode mode, const NativeDialogStart& start);

/// Shows the system's dialog over `owner`; the full path chosen or typed,
/// or nothing when the user cancels.
std::optional<QString> runNativeFileDialog(QWidget* owner, QFileDialog::AcceptMode mode, const QString& offered);
