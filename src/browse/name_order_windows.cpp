#include "browse/name_order.h"

#include "collation_win.h"
#include "utf16.h"

#include <algorithm>
#include <numeric>

namespace talvino {

// CompareStringEx needs nothing prepared; the order is German everywhere.
struct NameOrder::Collator {
};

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
        wide.push_back(toUtf16(name));
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(),
              [&wide](std::size_t a, std::size_t b) { return compareNamesWin(wide[a], wide[b]) < 0; });

    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const std::size_t index : order)
        sorted.push_back(std::move(names[index]));
    names = std::move(sorted);
}

} // namespace talvino
