/*
 * Creates the file exclusively, marks it to delete itself, and removes it on destruction unless
 * close() and then moved() have succeeded in that order. A separate sweep deletes leftovers whose
 * names carry a given owner identity.
 */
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
        // A name already taken leads to another try; any other error ends the loop with created()
        // false.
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
    // On failure the handle and mark stay, so the file goes when discard() closes it.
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
    // After close() the mark is gone but path_ remains, so a failed move still gets the file
    // deleted by name.
    if (!deletesItself && !path_.empty())
        ::DeleteFileW(path_.c_str());
    path_.clear();
}

void removeLeftoverTemporaries(const std::wstring& folder, const std::wstring& part,
                               std::initializer_list<FileId> owners)
{
    // Each name the pattern lets through is read in full by temporaryOf.
    forEachFile(folder, L".*.taldrin-*", [&](const std::wstring& name) {
        const std::optional<FileId> owner = temporaryOf(name, part);
        if (owner && std::find(owners.begin(), owners.end(), *owner) != owners.end())
            ::DeleteFileW((folder + name).c_str());
    });
}

}  // namespace winfile
