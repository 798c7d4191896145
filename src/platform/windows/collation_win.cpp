#include "collation_win.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

namespace talvino {

int compareNamesWin(const std::wstring &a, const std::wstring &b)
{
    // Windows ships German collation itself, so no ICU is needed here.
    const int order = CompareStringEx(L"de-DE", LINGUISTIC_IGNORECASE | SORT_DIGITSASNUMBERS, a.data(),
                                      int(a.size()), b.data(), int(b.size()), nullptr, nullptr, 0);
    if (order == CSTR_LESS_THAN)
        return -1;
    if (order == CSTR_GREATER_THAN)
        return 1;
    // Equal to the collation, or a comparison that failed: the code units decide.
    return a.compare(b);
}

void sortNamesWin(std::vector<std::wstring> &names)
{
    std::sort(names.begin(), names.end(),
              [](const std::wstring &a, const std::wstring &b) { return compareNamesWin(a, b) < 0; });
}

} // namespace talvino
