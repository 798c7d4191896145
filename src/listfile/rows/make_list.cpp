#include "listfile/rows/make_list.h"

#include "common/helper_threads.h"
#include "tag/file_record.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#ifndef _WIN32
#include "common/descriptor_posix.h"

#include <dirent.h>
#include <sys/resource.h>
#endif

namespace talvino {

namespace {

// The rows of a list as the reader sees them: rows files, row i's file at
// pathOf(i) (what a failure names), read by read(i) on whichever thread
// takes it and handed to keep(i, record) there.
struct TagRows {
    std::size_t rows = 0;
    std::function<std::string(std::size_t row)> pathOf;
    std::function<void(std::size_t row, FileRecord &&record)> keep;
    std::function<FileRecord(std::size_t row)> read;
    // What row holds once kept, until it is taken (ListRows::heldBytes).
    std::function<std::size_t(std::size_t row)> heldBytes;
};

// A row whose file cannot be read, when the read goes on past it: on the
// calling thread, in list order, before done for that row.
using SkippedRow = std::function<void(std::size_t row, const std::string &path, const EInOutError &error)>;

// What became of one row. How a row failed is kept apart (RowFailure): an
// I/O code is any number the system gives, and never a state.
enum class RowState : unsigned char { pending, read, failed };

// What a reader found when it went for the next row.
enum class Turn {
    read, // it read a row
    full, // the read-ahead is full: the next row waits for rows to be taken
    none, // no row is left to take before a failure, or a stop is requested
};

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
// on past unreadable files keeps their codes and never stops for them. A
// row that is taken is always read to its end, so that waiting for it
// always ends; once a stop is requested no row more is taken.
//
// The readers run ahead of the row the calling thread takes next by at most
// aheadRows rows (ListRequest::aheadRows), and while the rows made but not taken hold less
// than readers::AheadBytes: rows are made faster than one thread takes them
// in order, and untaken rows would otherwise pile up beside the list. A
// helper waits for room; the calling thread never does, as it makes the
// room by taking rows: when the read-ahead is full, the row it takes next
// is in flight already, and it waits for that row instead.
//
// The calling thread waits for a row only once nothing is left to take, so
// a row's state is handed over without a lock, and a reader takes the lock
// only for the row the calling thread waits for; the calling thread takes
// the read-ahead's lock only when a helper waits for room. Not
// std::atomic::wait: some standard libraries (libstdc++ 12 for mingw) lose
// its wakeups.
class RowReader {
public:
    RowReader(const TagRows &rows, bool goOn, std::stop_token stop, std::size_t aheadRows)
        : rows_(rows)
        , goOn_(goOn)
        , aheadRows_(std::max<std::size_t>(1, aheadRows))
        , stop_(std::move(stop))
        , states_(std::make_unique<std::atomic<RowState>[]>(rows.rows))
    {}
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;
    // Also when an exception leaves the read: helpers waiting for room wake.
    ~RowReader() { stopHelpers(); }

    // Starts up to count helpers, which read rows until none is left to
    // take or they are asked to stop; with none, the calling thread reads
    // alone.
    void startHelpers(std::size_t count)
    {
        helpers_.emplace(count, [this](std::stop_token stop) {
            while (!stop.stop_requested() && readNextRow(&stop) == Turn::read) {}
        });
    }

    // No helper is to take another row (none is left); returns at once.
    void stopTaking()
    {
        if (helpers_) {
            helpers_->requestStop();
            wakeWaiters();
        }
    }

    // Reads the row next in turn, when there is one before any failure and
    // room for it. A helper (helperStop given) waits for the room, until
    // its stop; the calling thread does not wait.
    Turn readNextRow(const std::stop_token *helperStop)
    {
        std::size_t row = 0;
        const Turn turn = claimRow(row, helperStop);
        if (turn != Turn::read)
            return turn;
        RowState state = RowState::read;
        try {
            rows_.keep(row, rows_.read(row));
            if (rows_.heldBytes)
                held_.fetch_add(rows_.heldBytes(row), std::memory_order_seq_cst);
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
        return Turn::read;
    }

    // Row has been taken, and with it the bytes it held: the read-ahead
    // moves on, and a helper waiting for room is woken once there is some.
    void taken(std::size_t row, std::size_t bytes)
    {
        // Sequentially consistent, as a waiting helper's count and check:
        // either it sees the room made here, or this thread sees it wait.
        held_.fetch_sub(bytes, std::memory_order_seq_cst);
        front_.store(row + 1, std::memory_order_seq_cst);
        if (roomWaiters_.load(std::memory_order_seq_cst) != 0
            && hasRoom(next_.load(std::memory_order_seq_cst), aheadRows_ / 2, readers::AheadBytes / 2))
            wakeWaiters();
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
        if (helpers_) {
            helpers_->requestStop();
            wakeWaiters();
            helpers_->stop();
        }
    }

private:
    // Whether row may be started, with spareRows and spareBytes left.
    bool hasRoom(std::size_t row, std::size_t spareRows, std::size_t spareBytes) const
    {
        return row + spareRows < front_.load(std::memory_order_seq_cst) + aheadRows_
               && held_.load(std::memory_order_seq_cst) + spareBytes < readers::AheadBytes;
    }

    // Claims the row next in turn. Once the rows before it are taken, none
    // is in flight and nothing is held: the calling thread always finds
    // room for the row it takes next.
    Turn claimRow(std::size_t &row, const std::stop_token *helperStop)
    {
        row = next_.load(std::memory_order_relaxed);
        for (;;) {
            if (stop_.stop_requested() || row >= rows_.rows || row > firstFailure_.load(std::memory_order_acquire))
                return Turn::none;
            if (!hasRoom(row, 0, 0)) {
                if (!helperStop)
                    return Turn::full;
                if (!waitForRoom(*helperStop))
                    return Turn::none;
                row = next_.load(std::memory_order_relaxed);
                continue;
            }
            if (next_.compare_exchange_weak(row, row + 1, std::memory_order_relaxed))
                return Turn::read;
        }
    }

    // Under the lock, the notification finds each waiting helper either
    // asleep or not yet looking at what it waits for.
    void wakeWaiters()
    {
        const std::lock_guard lock(roomMutex_);
        roomMade_.notify_all();
    }

    // Waits until half of the read-ahead is free: waking every helper costs
    // the thread that takes the rows, so it is done seldom; false once the helpers are to stop
    // (they are woken after the stop is requested: no std::stop_callback,
    // whose removal waits on a semaphore, an atomic wait in libstdc++).
    bool waitForRoom(const std::stop_token &helperStop)
    {
        std::unique_lock lock(roomMutex_);
        roomWaiters_.fetch_add(1, std::memory_order_seq_cst);
        while (!helperStop.stop_requested() && !stop_.stop_requested()
               && !hasRoom(next_.load(std::memory_order_seq_cst), aheadRows_ / 2, readers::AheadBytes / 2))
            roomMade_.wait(lock);
        roomWaiters_.fetch_sub(1, std::memory_order_seq_cst);
        return !helperStop.stop_requested() && !stop_.stop_requested();
    }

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
    const std::size_t aheadRows_;
    const std::stop_token stop_;
    // The rows gone past and their I/O codes, until the calling thread has
    // reported them: only those in flight, never the whole list.
    std::map<std::size_t, int> skipped_;
    std::unique_ptr<std::atomic<RowState>[]> states_;
    // The row the calling thread sleeps on, or NoRow.
    std::atomic<std::size_t> waitingFor_{NoRow};
    std::mutex waitMutex_;
    std::condition_variable rowDone_;
    std::atomic<std::size_t> next_{0};
    // The read-ahead: the row taken next, the bytes the rows made but not
    // taken hold, and the helpers waiting for room.
    std::atomic<std::size_t> front_{0};
    std::atomic<std::size_t> held_{0};
    std::atomic<std::size_t> roomWaiters_{0};
    std::mutex roomMutex_;
    std::condition_variable roomMade_;
    std::atomic<std::size_t> firstFailure_{NoRow};
    std::mutex failureMutex_;
    RowFailure failure_;
    // Last, so that the helpers have ended before anything they use goes.
    std::optional<HelperThreads> helpers_;
};

// Reads every row, at most readers at once; done(i) follows each row in list
// order on the calling thread, after keep or skipped. Without skipped, the
// first row in list order that cannot be read ends it with EListReadError.
void readTagRows(std::size_t readers, const TagRows &source, const std::function<void(std::size_t)> &done,
                 const SkippedRow &skipped, const std::stop_token &stop, std::size_t aheadRows)
{
    RowReader rows(source, bool(skipped), stop, aheadRows);
    if (readers > 1)
        rows.startHelpers(readers - 1);

    // The calling thread reads too, and between its reads reports the rows
    // done in list order; it waits only when nothing is left to take, or
    // the read-ahead is full.
    bool more = true;
    const auto cancel = [&rows]() {
        rows.stopHelpers();
        throw ListCancelled();
    };
    for (std::size_t row = 0; row < source.rows; ++row) {
        if (stop.stop_requested())
            cancel();
        RowState state = rows.stateOf(row, false);
        while (state == RowState::pending && more) {
            const Turn turn = rows.readNextRow(nullptr);
            more = turn != Turn::none;
            if (!more) {
                rows.stopTaking();
                // A stop leaves rows that nobody takes.
                if (stop.stop_requested())
                    cancel();
            }
            state = rows.stateOf(row, turn != Turn::read);
        }
        if (state == RowState::pending)
            state = rows.stateOf(row, true);
        if (state == RowState::failed) {
            int code = 0;
            if (!skipped || !rows.skippedCode(row, code))
                rows.throwFailure(row);
            skipped(row, source.pathOf(row), EInOutError(code));
        }
        const std::size_t held = state == RowState::read && source.heldBytes ? source.heldBytes(row) : 0;
        if (done)
            done(row);
        rows.taken(row, held);
    }
    rows.stopHelpers();
}

// A folder of the list, opened by the reader that takes its first row and
// closed by the one that ends its last.
struct HeldFolder {
    std::once_flag opened;
    std::unique_ptr<TagFolder> folder;
    std::atomic<std::size_t> unread{0};
};

// Row's record as the plan says: in its held folder, or by its full path.
class RecordReader {
public:
    RecordReader(const ListSource &source, bool holdFolders, DetailReader details)
        : source_(source)
        , details_(std::move(details))
    {
        if (!holdFolders)
            return;
        held_ = std::make_unique<HeldFolder[]>(source.folders());
        for (std::size_t folder = 0, start = 0; folder < source.folders(); start = source.endOf(folder++))
            held_[folder].unread.store(source.endOf(folder) - start, std::memory_order_relaxed);
    }

    FileRecord read(std::size_t row) const
    {
        if (!held_)
            return readFileRecord(source_.pathOf(row), details_);
        const std::size_t at = source_.folderOf(row);
        HeldFolder &held = held_[at];
        std::call_once(held.opened, [&]() { held.folder = std::make_unique<TagFolder>(source_.folderPath(at)); });
        // The last of its rows to end closes the folder: with rows taken in
        // list order, the folders open are those of the rows in flight.
        const struct Closing {
            HeldFolder &held;
            ~Closing()
            {
                if (held.unread.fetch_sub(1, std::memory_order_acq_rel) == 1)
                    held.folder.reset();
            }
        } closing{held};
        return held.folder->readRecord(source_.nameOf(row), details_);
    }

private:
    const ListSource &source_;
    const DetailReader details_;
    std::unique_ptr<HeldFolder[]> held_;
};

} // namespace

ReadPlan planReads(std::size_t files, std::size_t freeDescriptors)
{
    ReadPlan plan;
    plan.holdFolders = freeDescriptors >= 2;
    const std::size_t wanted = std::min(readers::InFlight, files / readers::FilesPerReader);
    if (wanted <= 1)
        return plan;
    const std::size_t usable =
            freeDescriptors > readers::SpareDescriptors ? freeDescriptors - readers::SpareDescriptors : 0;
    plan.readers = std::max<std::size_t>(1, std::min(wanted, usable / (plan.holdFolders ? 2 : 1)));
    return plan;
}

#ifdef _WIN32
std::size_t freeDescriptors()
{
    // Windows has no small per-process limit on open handles.
    return std::numeric_limits<std::size_t>::max();
}
#else
std::size_t freeDescriptors()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<std::size_t>::max();
    const posix::FolderStream open(::opendir("/proc/self/fd"));
    if (!open)
        return 0;
    // The listing's own descriptor counts too: it is closed again, but
    // another thread of the program may take its place meanwhile.
    std::size_t used = 0;
    while (const dirent *entry = ::readdir(open.get()))
        if (entry->d_name[0] != '.')
            ++used;
    return limit.rlim_cur > used ? std::size_t(limit.rlim_cur - used) : 0;
}
#endif

std::unique_ptr<ListRows> makeListRows(ListFormat format, std::size_t rows, std::size_t nameBytes)
{
    switch (format) {
    case ListFormat::fixedWidth: return makeFixedWidthRows(rows);
    case ListFormat::csv: return makeCsvRows(rows, nameBytes);
    }
    return makeFixedWidthRows(rows);
}

MadeList makeList(const ListSource &source, const ListRequest &request)
{
    ReadPlan plan = planReads(source.rows(), freeDescriptors());
    if (request.readers != 0)
        plan.readers = request.readers;
    const std::unique_ptr<ListRows> rows = makeListRows(request.format, source.rows(), source.nameBytes());
    const RecordReader records(source, plan.holdFolders, rows->detailReader());

    MadeList made;
    std::atomic<std::size_t> withoutTag{0};
    const TagRows tagRows{source.rows(), [&source](std::size_t row) { return source.pathOf(row); },
                          [&](std::size_t row, FileRecord &&record) {
                              if (rows->withoutTag(record))
                                  withoutTag.fetch_add(1, std::memory_order_relaxed);
                              // For a tree, the path below the folder given.
                              const std::string &relative = source.relativeOf(row);
                              if (relative.empty())
                                  rows->setRow(row, source.nameOf(row), record);
                              else
                                  rows->setRow(row, joinPath(relative, source.nameOf(row)), record);
                          },
                          [&records](std::size_t row) { return records.read(row); },
                          [&rows](std::size_t row) { return rows->heldBytes(row); }};
    std::size_t skippedRow = std::numeric_limits<std::size_t>::max();
    const SkippedRow skipped = [&](std::size_t row, const std::string &path, const EInOutError &error) {
        skippedRow = row;
        ++made.leftOut;
        if (request.leftOut)
            request.leftOut(row, path, error);
    };
    readTagRows(
            plan.readers, tagRows,
            [&](std::size_t row) {
                rows->take(row, row == skippedRow);
                if (request.progress)
                    request.progress(row);
            },
            request.unreadable == UnreadableFile::leaveOut ? skipped : SkippedRow(), request.stop,
            request.aheadRows != 0 ? request.aheadRows : readers::AheadRows);
    made.bytes = rows->takeBytes();
    made.rows = source.rows() - made.leftOut;
    made.withoutTag = withoutTag.load();
    return made;
}

} // namespace talvino
