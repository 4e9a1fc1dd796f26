#pragma once
// The one call that puts a saved file in place of the old one. Internal to
// the file access code.

#include "outline/FileAccessWinCommon.h"

/// ReplaceFileW with a backup name and no flags. A function of its own, in a
/// file of its own, so that the fault tests can link one that fails halfway
/// in its place (ld --wrap=taldrin_replace_file).
extern "C" BOOL taldrin_replace_file(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup);
