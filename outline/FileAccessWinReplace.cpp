/*
 * Passes the Windows result straight through, leaving GetLastError for the caller to read.
 */
#include "outline/FileAccessWinReplace.h"

extern "C" BOOL taldrin_replace_file(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup)
{
    return ::ReplaceFileW(replaced, replacement, backup, 0, nullptr, nullptr);
}
