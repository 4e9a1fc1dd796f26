// A program that saves one file over and over, the two contents of
// WinSaveChild.h in turn, until it is terminated: the kill test ends it at
// random moments.
//   outline_save_child <file> <lines> <first content, 0 or 1> <event handle to set once started>
#include "outline/FileAccess.h"
#include "tests/outline/WinSaveChild.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 5)
        return 2;
    const std::filesystem::path file = argv[1];
    const int lines = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    const unsigned first = argv[3][0] == L'1' ? 1 : 0;
    const HANDLE started = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(std::wcstoll(argv[4], nullptr, 10)));
    const std::string contents[2] = {childContent(0, lines), childContent(1, lines)};
    ::SetEvent(started);
    for (unsigned round = first;; ++round) {
        const std::string& bytes = contents[round % 2];
        try {
            // In pieces of a line or so, as the outline writer gives them.
            saveFileSafely(file, [&bytes](ByteSink& out) {
                for (std::size_t at = 0; at < bytes.size(); at += 16)
                    out.write(std::string_view(bytes).substr(at, 16));
            });
        } catch (const std::exception&) {
            return 1;  // nothing else holds the file: a failed save is a fault
        }
    }
}
