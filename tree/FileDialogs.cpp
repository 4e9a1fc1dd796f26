#include "tree/FileDialogs.h"

#include <QFileDialog>

namespace {

std::optional<QString> runDialog(QWidget* owner, QFileDialog::AcceptMode mode, const QString& offered) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(mode);
    // A typed name of a file that does not exist is passed on as it is:
    // opening it is what reports the failure.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setNameFilter(QtFileDialogs::filter());
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!offered.isEmpty())
        dialog.selectFile(offered);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first();
}

}  // namespace

QtFileDialogs::QtFileDialogs(QWidget* owner) : owner_(owner) {}

QString QtFileDialogs::filter() {
    return QStringLiteral("Файлы пересмотра (*.rep)");
}

std::optional<QString> QtFileDialogs::chooseOpenPath(const QString& offered) {
    return runDialog(owner_, QFileDialog::AcceptOpen, offered);
}

std::optional<QString> QtFileDialogs::chooseSavePath(const QString& offered) {
    return runDialog(owner_, QFileDialog::AcceptSave, offered);
}
