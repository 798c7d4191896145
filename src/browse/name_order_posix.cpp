#include "browse/name_order.h"

#include "browse/collation_posix.h"
#include "browse/sort_keys_posix.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// ICU's collation for the user's locale (LC_ALL, LC_COLLATE, LANG), German
// where the locale is C or POSIX; ties are broken by the bytes of the name.
// Names that are not well-formed UTF-8 collate as if each bad byte were one
// U+FFFD.

namespace talvino {

struct NameOrder::Collator {
    UCollator *collator;
};

void NameOrder::CollatorDeleter::operator()(Collator *collator) const
{
    ucol_close(collator->collator);
    delete collator;
}

NameOrder::NameOrder()
{
    if (UCollator *collator = posix::openCollator(collationLocale()))
        collator_.reset(new Collator{collator});
}

NameOrder::~NameOrder() = default;

namespace {

// The first eight bytes of a NUL-terminated key as a big-endian number, so
// that numbers compare as the bytes do; shorter keys are padded with 0.
std::uint64_t keyPrefix(const char *key)
{
    std::uint64_t prefix = 0;
    bool ended = false;
    for (int i = 0; i < 8; ++i) {
        ended = ended || key[i] == '\0';
        prefix = (prefix << 8) | (ended ? 0u : static_cast<unsigned char>(key[i]));
    }
    return prefix;
}

} // namespace

void NameOrder::sort(std::vector<std::string> &names) const
{
    if (names.size() < 2)
        return;
    const posix::SortKeys keys(collator_ ? collator_->collator : nullptr, names);

    // The first eight key bytes, kept beside the index, settle most
    // comparisons without touching the keys themselves.
    struct Entry {
        std::uint64_t prefix;
        std::size_t index;
    };
    std::vector<Entry> order(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        order[i] = {keyPrefix(keys[i]), i};
    std::sort(order.begin(), order.end(), [&](const Entry &a, const Entry &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int byKey = std::strcmp(keys[a.index], keys[b.index]);
        return byKey != 0 ? byKey < 0 : names[a.index] < names[b.index];
    });

    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const Entry &entry : order)
        sorted.push_back(std::move(names[entry.index]));
    names = std::move(sorted);
}

} // namespace talvino
