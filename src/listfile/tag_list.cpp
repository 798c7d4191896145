#include "listfile/tag_list.h"

#include "browse/folder_path.h"
#include "listfile/reader_count.h"
#include "tag/tag_file.h"

#include <atomic>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace talvino {

namespace {

// The state of one row: not read yet, read into its line, or failed with
// an I/O code (any other failure is kept as an exception of its own).
constexpr int Pending = 0;
constexpr int Read = -1;
constexpr int OtherFailure = -2;

// The rows of one list, read by the calling thread and up to readers - 1
// helpers. Rows are taken in list order; after a failure no row behind it
// is started, but every row before it is read to its end.
class RowReader {
public:
    RowReader(const std::string &folder, const std::vector<std::string> &names)
        : folder_(folder)
        , names_(names)
        , list_(names.size())
        , states_(std::make_unique<std::atomic<int>[]>(names.size()))
    {
    }
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;
    ~RowReader() { stopHelpers(); }

    // Starts up to count helper threads. Starting a thread costs as much as
    // reading a few dozen cached tails, so the first helper starts the others
    // while the calling thread already reads; it stops at the first thread
    // the system refuses (or has no memory for), and when none starts the
    // calling thread reads alone. Nothing leaves a helper: what fails while
    // reading a row is kept for that row.
    void startHelpers(std::size_t count)
    {
        if (count == 0)
            return;
        try {
            starter_ = std::thread([this, count]() {
                std::vector<std::thread> helpers;
                try {
                    helpers.reserve(count - 1);
                    while (helpers.size() + 1 < count && !finished())
                        helpers.emplace_back([this]() {
                            while (readNextRow()) {
                            }
                        });
                } catch (const std::system_error &) {
                } catch (const std::bad_alloc &) {
                }
                while (readNextRow()) {
                }
                for (std::thread &helper : helpers)
                    helper.join();
            });
        } catch (const std::system_error &) {
        } catch (const std::bad_alloc &) {
        }
    }

    // Reads the row next in turn, when there is one before any failure.
    bool readNextRow()
    {
        const std::size_t row = next_.fetch_add(1, std::memory_order_relaxed);
        if (row >= names_.size() || row > firstFailure_.load(std::memory_order_acquire))
            return false;
        int state = Read;
        try {
            list_.setLine(row, cutFields(readTagBlock(joinPath(folder_, names_[row]))));
        } catch (const EInOutError &e) {
            state = e.code();
        } catch (...) {
            // Only the first failure in list order is ever thrown: keeping
            // that one needs no memory, which may be what ran out.
            state = OtherFailure;
            const std::lock_guard lock(otherMutex_);
            if (row < otherRow_) {
                otherRow_ = row;
                otherFailure_ = std::current_exception();
            }
        }
        if (state != Read)
            noteFailure(row);
        states_[row].store(state, std::memory_order_release);
        states_[row].notify_one();
        return true;
    }

    // The state of row once it is read; waits for it when need be.
    int stateOf(std::size_t row, bool wait) const
    {
        int state = states_[row].load(std::memory_order_acquire);
        if (state == Pending && wait) {
            states_[row].wait(Pending, std::memory_order_acquire);
            state = states_[row].load(std::memory_order_acquire);
        }
        return state;
    }

    [[noreturn]] void throwFailure(std::size_t row, int state)
    {
        stopHelpers();
        if (state == OtherFailure && row == otherRow_ && otherFailure_)
            std::rethrow_exception(otherFailure_);
        throw EListReadError(EInOutError(state), joinPath(folder_, names_[row]), row);
    }

    ListText takeList()
    {
        stopHelpers();
        return std::move(list_);
    }

    void stopHelpers()
    {
        noteFailure(0);
        if (starter_.joinable())
            starter_.join();
    }

private:
    // No row is left to start.
    bool finished() const
    {
        const std::size_t next = next_.load(std::memory_order_relaxed);
        return next >= names_.size() || next > firstFailure_.load(std::memory_order_acquire);
    }

    void noteFailure(std::size_t row)
    {
        std::size_t first = firstFailure_.load(std::memory_order_relaxed);
        while (row < first && !firstFailure_.compare_exchange_weak(first, row, std::memory_order_acq_rel)) {
        }
    }

    const std::string &folder_;
    const std::vector<std::string> &names_;
    ListText list_;
    std::unique_ptr<std::atomic<int>[]> states_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> firstFailure_{std::numeric_limits<std::size_t>::max()};
    std::mutex otherMutex_;
    std::size_t otherRow_ = std::numeric_limits<std::size_t>::max();
    std::exception_ptr otherFailure_;
    std::thread starter_;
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
    RowReader rows(folder, names);
    if (readers > 1)
        rows.startHelpers(readers - 1);

    // The calling thread reads too, and between its reads reports the rows
    // done in list order; it waits only when nothing is left to start.
    bool more = true;
    for (std::size_t done = 0; done < names.size(); ++done) {
        int state = rows.stateOf(done, false);
        while (state == Pending && more) {
            more = rows.readNextRow();
            state = rows.stateOf(done, !more);
        }
        if (state == Pending)
            state = rows.stateOf(done, true);
        if (state != Read)
            rows.throwFailure(done, state);
        if (progress)
            progress(done);
    }
    return rows.takeList();
}

} // namespace talvino
