#include "outline/FileAccessWinTemporary.h"

#include "outline/FileAccessWinNames.h"

#include <algorithm>

namespace winfile {

TemporaryFile::TemporaryFile(const std::wstring& folder, const std::wstring& part, const FileId& owner)
{
    for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
        path_ = folder + temporaryName(part, owner);
        // No sharing: nobody else may touch the new content meanwhile.
        file_.reset(::CreateFileW(path_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_ && ::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (!file_) {
        path_.clear();
        return;
    }
    deleteOnClose_ = setDeleteOnClose(file_.get(), true);
}

bool TemporaryFile::close()
{
    if (deleteOnClose_ && !setDeleteOnClose(file_.get(), false))
        return false;
    deleteOnClose_ = false;
    file_.reset();
    return true;
}

void TemporaryFile::discard()
{
    const bool deletesItself = file_ && deleteOnClose_;
    file_.reset();
    if (!deletesItself && !path_.empty())
        ::DeleteFileW(path_.c_str());
    path_.clear();
}

void removeLeftoverTemporaries(const std::wstring& folder, const std::wstring& part,
                               std::initializer_list<FileId> owners)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            continue;
        const std::optional<FileId> owner = temporaryOf(found.cFileName, part);
        if (owner && std::find(owners.begin(), owners.end(), *owner) != owners.end())
            ::DeleteFileW((folder + found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

}  // namespace winfile
