#include "browse/name_order.h"

#include "platform/windows/win32.h"

#include <algorithm>
#include <numeric>

namespace talvino {

namespace {

// Windows ships German collation itself, so no ICU is needed here: case
// ignored, digit runs compared by value. Names the collation finds equal
// ("a.mp3", "A.mp3"), or a comparison that failed, are ordered by their
// UTF-16 code units, so every run gives the same order.
int compareNames(const std::wstring &a, const std::wstring &b)
{
    const int order = CompareStringEx(L"de-DE", LINGUISTIC_IGNORECASE | SORT_DIGITSASNUMBERS, a.data(), int(a.size()),
                                      b.data(), int(b.size()), nullptr, nullptr, 0);
    if (order == CSTR_LESS_THAN)
        return -1;
    if (order == CSTR_GREATER_THAN)
        return 1;
    return a.compare(b);
}

} // namespace

// CompareStringEx needs nothing prepared; the order is German everywhere.
struct NameOrder::Collator {};

void NameOrder::CollatorDeleter::operator()(Collator *collator) const
{
    delete collator;
}

std::string NameOrder::collationLocale()
{
    return "de_DE";
}

NameOrder::NameOrder() = default;

NameOrder::~NameOrder() = default;

void NameOrder::sort(std::vector<std::string> &names) const
{
    if (names.size() < 2)
        return;
    // Each name is converted once; the comparisons then work on UTF-16.
    std::vector<std::wstring> wide;
    wide.reserve(names.size());
    for (const std::string &name : names)
        wide.push_back(windows::toUtf16(name));
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(),
              [&wide](std::size_t a, std::size_t b) { return compareNames(wide[a], wide[b]) < 0; });

    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const std::size_t index : order)
        sorted.push_back(std::move(names[index]));
    names = std::move(sorted);
}

} // namespace talvino
