#include "tree/NativeFileDialog.h"

#include "base/ActivationHandBack.h"
#include "tree/FileDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

NativeDialogStart nativeDialogStart(const QString& offered) {
    if (offered.isEmpty())
        return {};
    const QFileInfo info(offered);
    return {QDir::toNativeSeparators(info.absolutePath()), info.fileName()};
}

void setUpNativeDialog(QFileDialog& dialog, QFileDialog::AcceptMode mode, const NativeDialogStart& start) {
    dialog.setAcceptMode(mode);
    // A typed name of a file that does not exist is passed on as it is:
    // opening it is what reports the failure.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilter(QtFileDialogs::filter());
    dialog.setDefaultSuffix(QString());
    dialog.setWindowModality(Qt::ApplicationModal);
    // Qt would start in the working folder, which for a program started from
    // the Start menu is its own install folder; an empty folder leaves the
    // choice to Windows (the folder last used, or the user's documents).
    dialog.setDirectory(start.folder);
    if (!start.name.isEmpty())
        dialog.selectFile(QDir(start.folder).filePath(start.name));
}

std::optional<QString> runNativeFileDialog(QWidget* owner, QFileDialog::AcceptMode mode, const QString& offered) {
    // The window the user opened the dialog from is the one to go back to,
    // not the main window the dialog belongs to.
    QPointer<QWidget> before = windowWorkedInLast();
    QFileDialog dialog(owner);
    setUpNativeDialog(dialog, mode, nativeDialogStart(offered));
    const int answer = dialog.exec();
    giveActivationBackTo(before);
    if (answer != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(chosen.first());
}
