#include "tree/NativeFileDialog.h"

#include "base/ActivationHandBack.h"
#include "tree/FileDialogs.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <windows.h>

#include <shobjidl.h>

#include <stdexcept>

namespace {

// Releases a COM interface when it goes out of scope.
template <class T>
class Com {
public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (p_)
            p_->Release();
    }
    T** put() { return &p_; }
    void** putVoid() { return reinterpret_cast<void**>(&p_); }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// COM on this thread for as long as a dialog is open; Qt has normally set
// it up already, and then this only counts up and down.
class ComApartment {
public:
    ComApartment() : ready_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (ready_)
            CoUninitialize();
    }

private:
    bool ready_;
};

const wchar_t* wide(const QString& text) {
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

void setUp(IFileDialog& dialog, const NativeDialogStart& start) {
    FILEOPENDIALOGOPTIONS options = 0;
    dialog.GetOptions(&options);
    // One file, which need not exist, nor its folder; no question before a
    // file is replaced. The working folder stays as it is.
    options &= ~(FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST | FOS_OVERWRITEPROMPT |
                 FOS_CREATEPROMPT);
    options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
    dialog.SetOptions(options);
    const QString filterName = QtFileDialogs::filter();
    const COMDLG_FILTERSPEC filter{wide(filterName), L"*.rep"};
    dialog.SetFileTypes(1, &filter);
    // No default extension and no title of the program's own.
    if (!start.folder.isEmpty()) {
        Com<IShellItem> folder;
        if (SUCCEEDED(SHCreateItemFromParsingName(wide(start.folder), nullptr, IID_IShellItem, folder.putVoid())))
            dialog.SetFolder(folder.get());
    }
    if (!start.name.isEmpty())
        dialog.SetFileName(wide(start.name));
}

// The file chosen, or nothing after a cancel.
std::optional<QString> show(IFileDialog& dialog, HWND owner) {
    const HRESULT shown = dialog.Show(owner);
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED))
        return std::nullopt;
    if (FAILED(shown))
        throw std::runtime_error("The file dialog cannot be shown");
    Com<IShellItem> item;
    if (FAILED(dialog.GetResult(item.put())))
        return std::nullopt;
    wchar_t* path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        return std::nullopt;
    const QString chosen = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    return chosen;
}

}  // namespace

NativeDialogStart nativeDialogStart(const QString& offered) {
    if (offered.isEmpty())
        return {};
    const QFileInfo info(offered);
    return {QDir::toNativeSeparators(info.absolutePath()), info.fileName()};
}

std::optional<QString> runNativeFileDialog(QWidget* owner, NativeDialogKind kind, const QString& offered) {
    ComApartment apartment;
    Com<IFileDialog> dialog;
    const CLSID& type = kind == NativeDialogKind::Save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog;
    if (FAILED(CoCreateInstance(type, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog, dialog.putVoid())))
        throw std::runtime_error("The file dialog cannot be created");
    setUp(*dialog.get(), nativeDialogStart(offered));

    // The dialog belongs to the window the user opened it from (a help
    // window, or the main window): Windows gives the activation back to it
    // when the dialog goes.
    QWidget* from = windowWorkedInLast();
    if (!from)
        from = owner;
    // The system's dialog disables only its owner; an unseen modal dialog
    // tells Qt that the whole program waits for an answer, so that no other
    // window of it takes input and the menu keys rest meanwhile.
    QDialog waiting(from);
    waiting.setAttribute(Qt::WA_DontShowOnScreen);
    waiting.setWindowModality(Qt::ApplicationModal);
    waiting.show();
    std::optional<QString> chosen;
    try {
        chosen = show(*dialog.get(), from ? reinterpret_cast<HWND>(from->window()->winId()) : nullptr);
    } catch (...) {
        waiting.hide();
        throw;
    }
    waiting.hide();
    return chosen;
}
