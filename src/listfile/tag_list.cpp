#include "listfile/tag_list.h"

#include "common/helper_threads.h"
#include "common/path.h"
#include "listfile/reader_count.h"
#include "tag/tag_file.h"
#include "tag/tag_folder.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace talvino {

namespace {

// What became of one row. How a row failed is kept apart (RowFailure): an
// I/O code is any number the system gives, and never a state.
enum class RowState : unsigned char { pending, read, failed };

constexpr std::size_t NoRow = std::numeric_limits<std::size_t>::max();

// The first failure in list order: the row, and its I/O code or, for any
// other failure, the exception itself.
struct RowFailure {
    std::size_t row = NoRow;
    int code = 0;
    std::exception_ptr other;
};

// The rows of one list, read by the calling thread and up to readers - 1
// helpers. Rows are taken in list order; after a failure no row behind it
// is started, but every row before it is read to its end. A read that goes
// on past unreadable files keeps their codes and never stops for them. A row that is
// taken is always read to its end, so that waiting for it always ends.
//
// The calling thread waits for a row only once nothing is left to take, so
// a row's state is handed over without a lock, and a reader takes the lock
// only for the row the calling thread waits for. Not std::atomic::wait:
// some standard libraries (libstdc++ 12 for mingw) lose its wakeups.
class RowReader {
public:
    RowReader(const TagRows &rows, bool goOn)
        : rows_(rows)
        , goOn_(goOn)
        , states_(std::make_unique<std::atomic<RowState>[]>(rows.rows))
    {}
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    // Starts up to count helpers, which read rows until none is left to
    // take or they are asked to stop; with none, the calling thread reads
    // alone.
    void startHelpers(std::size_t count)
    {
        helpers_.emplace(count, [this](std::stop_token stop) {
            while (!stop.stop_requested() && readNextRow()) {}
        });
    }

    // No helper is to take another row (none is left); returns at once.
    void stopTaking()
    {
        if (helpers_)
            helpers_->requestStop();
    }

    // Reads the row next in turn, when there is one before any failure.
    bool readNextRow()
    {
        const std::size_t row = next_.fetch_add(1, std::memory_order_relaxed);
        if (row >= rows_.rows || row > firstFailure_.load(std::memory_order_acquire))
            return false;
        RowState state = RowState::read;
        try {
            rows_.keep(row, rows_.read ? rows_.read(row) : readTagBlock(rows_.pathOf(row)));
        } catch (const EInOutError &e) {
            state = RowState::failed;
            if (goOn_)
                keepSkipped(row, e.code());
            else
                keepFailure(row, e.code(), nullptr);
        } catch (...) {
            state = RowState::failed;
            keepFailure(row, 0, std::current_exception());
        }
        // Sequentially consistent, as the waiter's store and load: either
        // this thread sees that row is waited for, or the waiter sees the
        // state before it sleeps. Under the lock, the notification finds
        // the waiter either asleep or not yet looking.
        states_[row].store(state, std::memory_order_seq_cst);
        if (waitingFor_.load(std::memory_order_seq_cst) == row) {
            const std::lock_guard lock(waitMutex_);
            rowDone_.notify_one();
        }
        return true;
    }

    // The state of row; waits for it when wait is set and it is pending.
    RowState stateOf(std::size_t row, bool wait)
    {
        RowState state = states_[row].load(std::memory_order_acquire);
        if (state != RowState::pending || !wait)
            return state;
        std::unique_lock lock(waitMutex_);
        waitingFor_.store(row, std::memory_order_seq_cst);
        while ((state = states_[row].load(std::memory_order_seq_cst)) == RowState::pending)
            rowDone_.wait(lock);
        waitingFor_.store(NoRow, std::memory_order_relaxed);
        return state;
    }

    // Throws the failure of row, the first in list order.
    [[noreturn]] void throwFailure(std::size_t row)
    {
        stopHelpers();
        if (failure_.other)
            std::rethrow_exception(failure_.other);
        throw EListReadError(EInOutError(failure_.code), rows_.pathOf(row), row);
    }

    // Whether the failure of row is one to go on past, and its I/O code.
    bool skippedCode(std::size_t row, int &code)
    {
        const std::lock_guard lock(failureMutex_);
        const auto found = skipped_.find(row);
        if (found == skipped_.end())
            return false;
        code = found->second;
        skipped_.erase(found);
        return true;
    }

    void stopHelpers()
    {
        if (helpers_)
            helpers_->stop();
    }

private:
    // Short of memory even for that, the read stops at row after all.
    void keepSkipped(std::size_t row, int code)
    {
        try {
            const std::lock_guard lock(failureMutex_);
            skipped_.emplace(row, code);
        } catch (...) {
            keepFailure(row, code, nullptr);
        }
    }

    // Keeps the failure of row when it is the first in list order so far.
    // Keeping it needs no memory, which may be what ran out.
    void keepFailure(std::size_t row, int code, std::exception_ptr other)
    {
        std::size_t first = firstFailure_.load(std::memory_order_relaxed);
        while (row < first && !firstFailure_.compare_exchange_weak(first, row, std::memory_order_acq_rel)) {}
        const std::lock_guard lock(failureMutex_);
        if (row < failure_.row)
            failure_ = {row, code, std::move(other)};
    }

    const TagRows &rows_;
    const bool goOn_;
    // The rows gone past and their I/O codes, until the calling thread has
    // reported them: only those in flight, never the whole list.
    std::map<std::size_t, int> skipped_;
    std::unique_ptr<std::atomic<RowState>[]> states_;
    // The row the calling thread sleeps on, or NoRow.
    std::atomic<std::size_t> waitingFor_{NoRow};
    std::mutex waitMutex_;
    std::condition_variable rowDone_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> firstFailure_{NoRow};
    std::mutex failureMutex_;
    RowFailure failure_;
    // Last, so that the helpers have ended before anything they use goes.
    std::optional<HelperThreads> helpers_;
};

} // namespace

ListText readTagList(const std::string &folder, const std::vector<std::string> &names,
                     const std::function<void(std::size_t)> &progress)
{
    return readTagList(readerCountFor(names.size()), folder, names, progress);
}

ListText readTagList(std::size_t readers, const std::string &folder, const std::vector<std::string> &names,
                     const std::function<void(std::size_t)> &progress)
{
    // Files are opened relative to the folder, held open meanwhile (see
    // TagFolder), unless the process has no descriptor to spare for it
    // beside the file it reads: then each is opened by its full path.
    // The folder's descriptor and a file's: where fewer are known to be
    // free (a tight descriptor limit), the one there is goes to the files.
    const bool holdFolder = !names.empty() && (readers > 1 || freeDescriptors() >= 2);
    std::optional<TagFolder> openFolder;
    if (holdFolder)
        openFolder.emplace(folder);
    ListText list(names.size());
    const TagRows rows{names.size(), [&](std::size_t row) { return joinPath(folder, names[row]); },
                       [&](std::size_t row, const TagBlock &block) { list.setLine(row, cutFields(block)); },
                       [&](std::size_t row) {
                           return openFolder ? openFolder->readTagBlock(names[row])
                                             : readTagBlock(joinPath(folder, names[row]));
                       }};
    readTagRows(readers, rows, progress);
    return list;
}

void readTagRows(std::size_t readers, const TagRows &source, const std::function<void(std::size_t)> &done,
                 const SkippedRow &skipped)
{
    RowReader rows(source, bool(skipped));
    if (readers > 1)
        rows.startHelpers(readers - 1);

    // The calling thread reads too, and between its reads reports the rows
    // done in list order; it waits only when nothing is left to take.
    bool more = true;
    for (std::size_t row = 0; row < source.rows; ++row) {
        RowState state = rows.stateOf(row, false);
        while (state == RowState::pending && more) {
            more = rows.readNextRow();
            if (!more)
                rows.stopTaking();
            state = rows.stateOf(row, !more);
        }
        if (state == RowState::pending)
            state = rows.stateOf(row, true);
        if (state == RowState::failed) {
            int code = 0;
            if (!skipped || !rows.skippedCode(row, code))
                rows.throwFailure(row);
            skipped(row, source.pathOf(row), EInOutError(code));
        }
        if (done)
            done(row);
    }
    rows.stopHelpers();
}

} // namespace talvino
