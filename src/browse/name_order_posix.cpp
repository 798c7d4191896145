#include "browse/name_order.h"

#include "common/helper_threads.h"

#include <unicode/ucol.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <numeric>
#include <string_view>
#include <thread>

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

std::string NameOrder::collationLocale()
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

// A collator that ICU could not make for want of memory would leave the
// names in byte order without a word: that is a failure, not an order.
void throwWhenOutOfMemory(UErrorCode status)
{
    if (status == U_MEMORY_ALLOCATION_ERROR)
        throw std::bad_alloc();
}

UCollator *openCollator(const std::string &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator *collator = ucol_open(locale.c_str(), &status);
    throwWhenOutOfMemory(status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = ucol_open("de_DE", &status);
        throwWhenOutOfMemory(status);
    }
    if (U_FAILURE(status))
        return nullptr;
    // Canonically equivalent names (composed or decomposed umlauts) are equal.
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    // Secondary strength ignores case but keeps accents apart.
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status)) {
        ucol_close(collator);
        throwWhenOutOfMemory(status);
        return nullptr;
    }
    return collator;
}

// The length of the well-formed UTF-8 sequence at bytes[i], or 0 when the
// byte there does not start one (the table of well-formed byte sequences:
// no overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t sequenceLength(std::string_view bytes, std::size_t i)
{
    const auto at = [&](std::size_t k) { return i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0u; };
    const auto tail = [&](std::size_t k) { return at(k) >= 0x80 && at(k) <= 0xBF; };
    const unsigned lead = at(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return tail(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned second = at(1);
        const bool ok = lead == 0xE0   ? second >= 0xA0 && second <= 0xBF
                        : lead == 0xED ? second >= 0x80 && second <= 0x9F
                                       : tail(1);
        return ok && tail(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned second = at(1);
        const bool ok = lead == 0xF0   ? second >= 0x90 && second <= 0xBF
                        : lead == 0xF4 ? second >= 0x80 && second <= 0x8F
                                       : tail(1);
        return ok && tail(2) && tail(3) ? 4 : 0;
    }
    return 0;
}

// The name as UTF-16 for the collator. Each byte that is not part of a
// well-formed UTF-8 sequence becomes one U+FFFD, so a legacy (Latin-1) name
// keeps every letter after a bad byte and sorts where its readable part
// says. Returns the length written to text.
int32_t decodeName(std::string_view name, std::vector<UChar> &text)
{
    text.resize(name.size() * 2 + 1);
    std::size_t out = 0;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = sequenceLength(name, i);
        if (length == 0) {
            text[out++] = 0xFFFD;
            ++i;
            continue;
        }
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(name[i + k]); };
        char32_t code = 0;
        switch (length) {
        case 1: code = byte(0); break;
        case 2: code = (char32_t(byte(0) & 0x1F) << 6) | (byte(1) & 0x3F); break;
        case 3: code = (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F); break;
        default:
            code = (char32_t(byte(0) & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) | (char32_t(byte(2) & 0x3F) << 6)
                   | (byte(3) & 0x3F);
            break;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            text[out++] = UChar(0xD800 + (code >> 10));
            text[out++] = UChar(0xDC00 + (code & 0x3FF));
        } else {
            text[out++] = UChar(code);
        }
        i += length;
    }
    return int32_t(out);
}

// The sort keys of names[begin, end), NUL-terminated, one after the other.
struct KeyBlock {
    std::vector<char> bytes;
    std::vector<std::size_t> offsets;
};

void buildKeys(const UCollator *shared, const std::vector<std::string> &names, std::size_t begin, std::size_t end,
               KeyBlock &block)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, void (*)(UCollator *)> collator(ucol_clone(shared, &status), ucol_close);
    if (!collator)
        throw std::bad_alloc();
    std::vector<UChar> text;
    block.offsets.reserve(end - begin);
    block.bytes.reserve((end - begin) * 64);
    for (std::size_t i = begin; i < end; ++i) {
        const std::string &name = names[i];
        const int32_t length = decodeName(name, text);
        const std::size_t offset = block.bytes.size();
        block.offsets.push_back(offset);
        int32_t room = int32_t(std::max<std::size_t>(64, name.size() * 4));
        for (;;) {
            block.bytes.resize(offset + std::size_t(room));
            const int32_t needed = ucol_getSortKey(collator.get(), text.data(), length,
                                                   reinterpret_cast<uint8_t *>(block.bytes.data() + offset), room);
            // Every key holds at least its final NUL: 0 is ICU's failure,
            // which can only be memory.
            if (needed <= 0)
                throw std::bad_alloc();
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

NameOrder::NameOrder()
{
    if (UCollator *collator = openCollator(collationLocale()))
        collator_.reset(new Collator{collator});
}

NameOrder::~NameOrder() = default;

void NameOrder::sort(std::vector<std::string> &names) const
{
    if (names.size() < 2)
        return;
    // Keys are built once per name, on every core for a large folder;
    // comparing two keys is then a plain byte comparison.
    constexpr std::size_t NamesPerThread = 8192;
    const std::size_t threads = std::clamp<std::size_t>(names.size() / NamesPerThread, 1,
                                                        std::max(1u, std::thread::hardware_concurrency()));
    std::vector<KeyBlock> blocks(threads);
    std::vector<std::size_t> bounds(threads + 1);
    for (std::size_t t = 0; t <= threads; ++t)
        bounds[t] = names.size() * t / threads;

    std::vector<const char *> keys(names.size(), "");
    if (collator_) {
        // Blocks are taken in turn by this thread and its helpers; where the
        // system allows no more threads, this one builds them all. A block
        // that fails (short of memory, say) keeps its failure, which is
        // thrown once every helper has ended.
        std::vector<std::exception_ptr> failures(threads);
        std::atomic<std::size_t> nextBlock{0};
        const auto buildBlocks = [&]() {
            for (std::size_t t; (t = nextBlock.fetch_add(1, std::memory_order_relaxed)) < threads;) {
                try {
                    buildKeys(collator_->collator, names, bounds[t], bounds[t + 1], blocks[t]);
                } catch (...) {
                    failures[t] = std::current_exception();
                }
            }
        };
        {
            const HelperThreads helpers(threads - 1, [&](std::stop_token) { buildBlocks(); });
            buildBlocks();
        }
        for (const std::exception_ptr &failure : failures)
            if (failure)
                std::rethrow_exception(failure);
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
