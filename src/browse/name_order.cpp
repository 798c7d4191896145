#include "browse/name_order.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <thread>

namespace talvino {

void TNameOrder::CollatorDeleter::operator()(UCollator *collator) const
{
    ucol_close(collator);
}

std::string TNameOrder::CollationLocale()
{
    // The variables that select the collation, strongest first.
    const char *value = nullptr;
    for (const char *variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        value = std::getenv(variable);
        if (value && *value)
            break;
    }
    std::string name = value ? value : "";
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return "de_DE";
    return name;
}

namespace {

UCollator *OpenCollator(const std::string &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator *collator = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = ucol_open("de_DE", &status);
    }
    if (U_FAILURE(status))
        return nullptr;
    // Canonically equivalent names (composed or decomposed umlauts) are equal.
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    // Secondary strength ignores case but keeps accents apart.
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    return collator;
}

// The sort keys of names[begin, end), NUL-terminated, one after the other.
struct KeyBlock {
    std::vector<char> bytes;
    std::vector<std::size_t> offsets;
};

void BuildKeys(const UCollator *shared, const std::vector<std::string> &names, std::size_t begin, std::size_t end,
               KeyBlock &block)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, void (*)(UCollator *)> collator(ucol_clone(shared, &status), ucol_close);
    std::vector<UChar> text;
    block.offsets.reserve(end - begin);
    block.bytes.reserve((end - begin) * 64);
    for (std::size_t i = begin; i < end; ++i) {
        const std::string &name = names[i];
        text.resize(name.size() + 1);
        int32_t length = 0;
        status = U_ZERO_ERROR;
        // Lenient: bytes that are not UTF-8 become U+FFFD instead of failing.
        u_strFromUTF8Lenient(text.data(), int32_t(text.size()), &length, name.data(), int32_t(name.size()), &status);
        if (U_FAILURE(status))
            length = 0;
        const std::size_t offset = block.bytes.size();
        block.offsets.push_back(offset);
        int32_t room = int32_t(std::max<std::size_t>(64, name.size() * 4));
        for (;;) {
            block.bytes.resize(offset + std::size_t(room));
            const int32_t needed = ucol_getSortKey(collator.get(), text.data(), length,
                                                   reinterpret_cast<uint8_t *>(block.bytes.data() + offset), room);
            if (needed <= room) {
                block.bytes.resize(offset + std::size_t(needed));
                break;
            }
            room = needed;
        }
    }
}

// The first eight bytes of a NUL-terminated key as a big-endian number, so
// that numbers compare as the bytes do; shorter keys are padded with 0.
std::uint64_t KeyPrefix(const char *key)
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

TNameOrder::TNameOrder()
    : collator_(OpenCollator(CollationLocale()))
{
}

TNameOrder::~TNameOrder() = default;

void TNameOrder::Sort(std::vector<std::string> &names) const
{
    if (names.size() < 2)
        return;
    // Keys are built once per name, on every core for a large folder;
    // comparing two keys is then a plain byte comparison.
    constexpr std::size_t namesPerThread = 8192;
    const std::size_t threads = std::clamp<std::size_t>(names.size() / namesPerThread, 1,
                                                        std::max(1u, std::thread::hardware_concurrency()));
    std::vector<KeyBlock> blocks(threads);
    std::vector<std::size_t> bounds(threads + 1);
    for (std::size_t t = 0; t <= threads; ++t)
        bounds[t] = names.size() * t / threads;

    std::vector<const char *> keys(names.size(), "");
    if (collator_) {
        std::vector<std::thread> workers;
        for (std::size_t t = 1; t < threads; ++t)
            workers.emplace_back(BuildKeys, collator_.get(), std::cref(names), bounds[t], bounds[t + 1], std::ref(blocks[t]));
        BuildKeys(collator_.get(), names, bounds[0], bounds[1], blocks[0]);
        for (std::thread &worker : workers)
            worker.join();
        for (std::size_t t = 0; t < threads; ++t)
            for (std::size_t i = bounds[t]; i < bounds[t + 1]; ++i)
                keys[i] = blocks[t].bytes.data() + blocks[t].offsets[i - bounds[t]];
    }

    // The first eight key bytes, kept beside the index, settle most
    // comparisons without touching the keys themselves.
    struct Entry {
        std::uint64_t prefix;
        std::size_t index;
    };
    std::vector<Entry> order(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        order[i] = {KeyPrefix(keys[i]), i};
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
