/*
 * Gives each test its own directory under the system's temporary path and deletes it even when the
 * test took away permissions inside it. A derived fixture that overrides TearDown() must still
 * call this one, or the folder stays behind.
 */
#pragma once
// A fresh folder for each file test, removed afterwards.

#include "tests/outline/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

class TestFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp() overwrites the X's in place, so it needs a writable buffer, which afterwards
        // holds the real name.
        std::string pattern = (std::filesystem::temp_directory_path() / "taldrin-outline-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        namespace fs = std::filesystem;
        std::error_code ignored;
        // A folder left at a mode such as 0555 would refuse to give up its entries. The iterator
        // enters a folder only on its next step, after the owner's rights are back.
        for (const auto& entry : fs::recursive_directory_iterator(dir, ignored))
            if (entry.is_directory(ignored))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir, ignored);
    }

    // The entries of a folder: a temporary file left behind would show here.
    std::set<std::string> entries(const std::filesystem::path& folder) const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::set<std::string> entries() const { return entries(dir); }

    std::filesystem::path dir;
};
