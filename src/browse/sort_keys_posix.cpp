#include "browse/sort_keys_posix.h"

#include "common/helper_threads.h"
#include "common/utf8.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <thread>

namespace talvino::posix {

namespace {

// The keys of names[begin, end) into block, by a clone of shared: one
// collator is not to be used by two threads at once.
void buildKeys(const UCollator *shared, const std::vector<std::string> &names, std::size_t begin, std::size_t end,
               SortKeys::Block &block)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, void (*)(UCollator *)> collator(ucol_clone(shared, &status), ucol_close);
    if (!collator)
        throw std::bad_alloc();
    std::u16string text;
    block.offsets.reserve(end - begin);
    block.bytes.reserve((end - begin) * 64);
    for (std::size_t i = begin; i < end; ++i) {
        const std::string &name = names[i];
        utf8ToUtf16(name, text);
        const std::size_t offset = block.bytes.size();
        block.offsets.push_back(offset);
        int32_t room = int32_t(std::max<std::size_t>(64, name.size() * 4));
        for (;;) {
            block.bytes.resize(offset + std::size_t(room));
            const int32_t needed = ucol_getSortKey(collator.get(), text.data(), int32_t(text.size()),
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

} // namespace

SortKeys::SortKeys(const UCollator *collator, const std::vector<std::string> &names)
    : keys_(names.size(), "")
{
    if (!collator || names.empty())
        return;
    // One block of names for each thread; a thread is worth starting for
    // this many names.
    constexpr std::size_t NamesPerThread = 8192;
    const std::size_t threads = std::clamp<std::size_t>(names.size() / NamesPerThread, 1,
                                                        std::max(1u, std::thread::hardware_concurrency()));
    blocks_.resize(threads);
    std::vector<std::size_t> bounds(threads + 1);
    for (std::size_t t = 0; t <= threads; ++t)
        bounds[t] = names.size() * t / threads;

    // Blocks are taken in turn by this thread and its helpers; where the
    // system allows no more threads, this one builds them all. A block that
    // fails (short of memory, say) keeps its failure, which is thrown once
    // every helper has ended.
    std::vector<std::exception_ptr> failures(threads);
    std::atomic<std::size_t> nextBlock{0};
    const auto buildBlocks = [&]() {
        for (std::size_t t; (t = nextBlock.fetch_add(1, std::memory_order_relaxed)) < threads;) {
            try {
                buildKeys(collator, names, bounds[t], bounds[t + 1], blocks_[t]);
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
            keys_[i] = blocks_[t].bytes.data() + blocks_[t].offsets[i - bounds[t]];
}

} // namespace talvino::posix
