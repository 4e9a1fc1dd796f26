#pragma once
// The contents the saving child (WinSaveChild.cpp) writes in turn, which the
// kill test must find whole.

#include <string>

inline std::string childContent(int which, int lines)
{
    std::string bytes;
    const std::string word = which == 0 ? "old" : "new";
    for (int i = 0; i < lines; ++i)
        bytes += (i % 3 ? "\t" : "") + word + " " + std::to_string(i) + "\r\n";
    return bytes;
}
