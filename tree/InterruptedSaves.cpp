/*
 * Turns the backups left by interrupted saves of a file into one Russian message for the user. The
 * lookup and the message box stay in tellOfInterruptedSaves(), while interruptedSaveNotice() only
 * builds text from its arguments; an empty text means there is nothing to show.
 */
#include "tree/InterruptedSaves.h"

#include "base/Messages.h"
#include "outline/FileAccess.h"

#include <QDir>
#include <QStringList>

namespace {

QString shown(const std::filesystem::path& path) {
    return QDir::toNativeSeparators(QString::fromStdU16String(path.u16string()));
}

}  // namespace

QString interruptedSaveNotice(const QString& file, const std::vector<std::filesystem::path>& backups) {
    if (backups.empty())
        return {};
    const QString name = QDir::toNativeSeparators(file);
    // The front entry is the earliest backup, so it is the one named as the earlier content. The
    // two-argument arg() fills both places in one pass: a "%2" inside the file name stays as it
    // is, where chained calls would replace it.
    QString text = backups.size() == 1
                       ? QStringLiteral("Последнее сохранение файла %1 было прервано, и файл может быть неполным. "
                                        "Прежнее содержимое файла находится в %2.")
                             .arg(name, shown(backups.front()))
                       : QStringLiteral("Сохранения файла %1 прерывались несколько раз, и файл может быть "
                                        "неполным. Прежнее содержимое файла находится в %2.")
                             .arg(name, shown(backups.front()));
    if (backups.size() > 1) {
        QStringList later;
        // Starts at 1 because the front backup is already named: of three, the second and third
        // are listed here.
        for (std::size_t i = 1; i < backups.size(); ++i)
            later << shown(backups[i]);
        text += QStringLiteral(" Копии, сделанные при следующих прерванных сохранениях: %1.")
                    .arg(later.join(QStringLiteral(", ")));
    }
    return text + QStringLiteral(" Чтобы вернуть прежнее содержимое, откройте копию и сохраните её под именем "
                                 "файла. Копии остаются, пока вы их не удалите.");
}

void tellOfInterruptedSaves(const QString& file, const std::filesystem::path& path) {
    const QString notice = interruptedSaveNotice(file, interruptedSaveBackups(path));
    if (!notice.isEmpty())
        showInformation(notice);
}
