#include "tree/FileDialogs.h"

#include "base/ActivationHandBack.h"
#include "base/WindowPlacement.h"
#ifdef Q_OS_WIN
#include "tree/NativeFileDialog.h"
#endif

#include <QAbstractItemView>
#include <QCompleter>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>

namespace {

// Qt's Russian texts leave the type of a folder in English.
class RussianTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        if (info.isDir())
            return QStringLiteral("Папка");
        return QFileIconProvider::type(info);
    }
};

// Widest of the given texts in the view's font, with room for the margins
// and the header's sort arrow.
int columnWidth(const QFontMetrics& fm, std::initializer_list<QString> texts) {
    int widest = 0;
    for (const QString& t : texts)
        widest = std::max(widest, fm.horizontalAdvance(t));
    return widest + fm.height() + 16;
}

// Qt's first layout clips the type and date columns; sizes and dates are
// written in the system's locale, names and headers in the program's.
void sizeColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView* header = view->header();
    QAbstractItemModel* model = view->model();
    const QFontMetrics fm = view->fontMetrics();
    const QFontMetrics hfm = header->fontMetrics();
    const QDateTime lateDate(QDate(2026, 12, 28), QTime(23, 59, 59));
    const qint64 bigSize = 999'990'000'000;
    const auto heading = [&](int section) { return model->headerData(section, Qt::Horizontal).toString(); };
    const int widths[] = {
        0,
        std::max(columnWidth(hfm, {heading(1)}),
                 columnWidth(fm, {QLocale::system().formattedDataSize(bigSize), QLocale().formattedDataSize(bigSize)})),
        std::max(columnWidth(hfm, {heading(2)}),
                 columnWidth(fm, {QStringLiteral("Простой текстовый документ"), QStringLiteral("plain text document")})),
        std::max(columnWidth(hfm, {heading(3)}),
                 columnWidth(fm, {QLocale::system().toString(lateDate, QLocale::ShortFormat),
                                  QLocale().toString(lateDate, QLocale::ShortFormat)})),
    };
    int details = 0;
    for (int section = 1; section < 4 && section < header->count(); ++section) {
        header->resizeSection(section, widths[section]);
        details += widths[section];
    }
    int nameWidth = std::max(header->sectionSize(0), fm.horizontalAdvance(QLatin1Char('x')) * 44);
    // The view gets the room its columns need beside the side bar, as far
    // as the screen's work area has it (frame included); on a small or
    // scaled screen the name column gives up what is missing.
    const int wanted = nameWidth + details + view->verticalScrollBar()->sizeHint().width() + 4 - view->width();
    const QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    const QSize frame = owner ? frameExtra(owner) : QSize();
    const QRect area = (owner ? owner->screen() : dialog.screen())->availableGeometry();
    const QSize fits = dialog.minimumSizeHint().expandedTo(area.size() - frame);
    const int width = std::min(dialog.width() + std::max(0, wanted), fits.width());
    const int lacking = dialog.width() + std::max(0, wanted) - width;
    if (lacking > 0)
        nameWidth = std::max(fm.horizontalAdvance(QLatin1Char('x')) * 12, nameWidth - lacking);
    header->resizeSection(0, nameWidth);
    dialog.resize(width, std::min(dialog.height(), fits.height()));
}

// The columns are sized when the dialog is laid out, just before it
// appears.
class ColumnsOnShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            sizeColumns(*static_cast<QFileDialog*>(watched));
        }
        return false;
    }
};

// Enter in the name field acts on the text typed there, also while the
// completion list shows (unless an entry of the list was chosen): a folder
// typed ("Вложенная/" or "Вложенная") is entered and the field is emptied
// for the name to be typed there; Qt's dialog would leave the folder in the
// field, the next name typed would be joined to it, and an Enter with the
// list showing would only close the list.
class FolderByEnter : public QObject {
public:
    FolderByEnter(QFileDialog& dialog, QLineEdit* field) : QObject(&dialog), dialog_(dialog), field_(field) {
        field->installEventFilter(this);
        if (QCompleter* completer = field->completer())
            completer->popup()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* list = field_->completer() ? field_->completer()->popup() : nullptr;
        const bool fromList = list && watched == list;
        if (fromList && list->selectionModel() && list->selectionModel()->hasSelection())
            return false;  // the entry chosen in the list completes the name
        const QString typed = field_->text();
        const QFileInfo folder(dialog_.directory().filePath(typed));
        if (!typed.isEmpty() && folder.isDir()) {
            if (list)
                list->hide();
            dialog_.setDirectory(folder.absoluteFilePath());
            field_->clear();
            return true;
        }
        if (!fromList)
            return false;
        list->hide();
        static_cast<QDialog&>(dialog_).accept();  // QFileDialog::accept, protected there
        return true;
    }

private:
    QFileDialog& dialog_;
    QLineEdit* field_;
};

// Keys typed before the dialog is active reach the name field while it has
// no focus yet, and Qt's dialog takes a field without focus for one it may
// rewrite: with the offered file chosen in the list, a "/" typed over the
// offered name selects a folder beside it and the field gets the offered
// name back, the rest of the path then added to it. What is typed first
// lets go of the list's choice, as typing in a focused field would.
class TypedBeforeFocus : public QObject {
public:
    TypedBeforeFocus(QFileDialog& dialog, QLineEdit* field, QItemSelectionModel* choice)
        : QObject(&dialog), field_(field), choice_(choice) {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && !field_->hasFocus() && choice_ &&
            !static_cast<QKeyEvent*>(event)->text().isEmpty())
            choice_->clearSelection();
        return false;
    }

private:
    QLineEdit* field_;
    QPointer<QItemSelectionModel> choice_;
};

// The completion list offers itself only once the dialog is active. Before,
// the keys typed at once are still on their way to the dialog, and the
// list's hold on the keyboard, taken and given back as it opens and closes,
// would move them between windows.
class CompletionOnceActive : public QObject {
public:
    CompletionOnceActive(QFileDialog& dialog, QLineEdit* field)
        : QObject(&dialog), field_(field), completer_(field->completer()) {
        field->setCompleter(nullptr);
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && field_->completer() == nullptr) {
            field_->setCompleter(completer_);
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    QLineEdit* field_;
    QPointer<QCompleter> completer_;
};

[[maybe_unused]] std::optional<QString> runDialog(QWidget* owner, QFileDialog::AcceptMode mode, const QString& offered) {
    RussianTypes types;  // outlives the dialog
    // The dialog belongs to the window the user opened it from (a help
    // window, or the main window): the window manager gives the activation
    // back to it when the dialog goes.
    QWidget* from = windowWorkedInLast();
    QFileDialog dialog(from ? from : owner);
    // Qt's own dialog: a desktop's dialog would keep the chosen files in its
    // history. Set before anything else, as the option asks.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(mode);
    // A typed name of a file that does not exist is passed on as it is:
    // opening it is what reports the failure.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setIconProvider(&types);
    dialog.setNameFilter(QtFileDialogs::filter());
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!offered.isEmpty())
        dialog.selectFile(offered);
    ColumnsOnShow columns;
    dialog.installEventFilter(&columns);
    // The name field's rules, each above with its reason.
    if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        new FolderByEnter(dialog, field);
        auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
        if (list && list->selectionModel())
            new TypedBeforeFocus(dialog, field, list->selectionModel());
        if (field->completer())
            new CompletionOnceActive(dialog, field);
    }
    const int answer = dialog.exec();
    if (answer != QDialog::Accepted)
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

// On Windows the dialogs are the system's own; elsewhere Qt's.
std::optional<QString> QtFileDialogs::chooseOpenPath(const QString& offered) {
#ifdef Q_OS_WIN
    return runNativeFileDialog(owner_, NativeDialogKind::Open, offered);
#else
    return runDialog(owner_, QFileDialog::AcceptOpen, offered);
#endif
}

std::optional<QString> QtFileDialogs::chooseSavePath(const QString& offered) {
#ifdef Q_OS_WIN
    return runNativeFileDialog(owner_, NativeDialogKind::Save, offered);
#else
    return runDialog(owner_, QFileDialog::AcceptSave, offered);
#endif
}
