#include "ui/tree_walk.h"

#include "common/io_error.h"
#include "listfile/rows/make_list.h"
#include "ui/export_guard.h"
#include "ui/progress_bar.h"

#include <QEventLoop>
#include <QMetaObject>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

namespace talvino {

namespace {

// What the walk has found so far, handed from the threads that read the
// folders to the GUI thread: the counts are kept here, and one queued call
// at a time brings the latest to the bar.
struct FoundSoFar {
    std::atomic<std::size_t> folders{0};
    std::atomic<std::size_t> files{0};
    std::atomic<bool> queued{false};
};

} // namespace

ListedTree walkTree(TProgressBar *bar, const std::string &folder)
{
    const ExportGuard guard(bar);
    bar->startWalk();
    // Shared with the queued calls, which may still wait when the walk ends.
    const auto found = std::make_shared<FoundSoFar>();
    const TreeFound heard = [found, bar](std::size_t folders, std::size_t files) {
        found->folders.store(folders, std::memory_order_relaxed);
        found->files.store(files, std::memory_order_relaxed);
        if (found->queued.exchange(true))
            return;
        // The bar is only named here: the call runs on its thread.
        QMetaObject::invokeMethod(
                bar,
                [found, bar]() {
                    found->queued.store(false);
                    bar->showFound(found->folders.load(std::memory_order_relaxed),
                                   found->files.load(std::memory_order_relaxed));
                },
                Qt::QueuedConnection);
    };
    std::optional<ListedTree> tree;
    std::exception_ptr failure;
    const auto walk = [&]() {
        try {
            tree.emplace(folder, true, heard);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    {
        QEventLoop loop;
        try {
            const std::jthread walker([&]() {
                walk();
                // After every call the walk queued: they arrive in order.
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            });
            loop.exec();
        } catch (const std::system_error &) {
            // No thread to be had: the walk runs here, the window waits.
            walk();
        }
    }
    bar->endWalk();
    if (failure)
        std::rethrow_exception(failure);
    // As talvino-liste without --weiter: a folder that cannot be read stops
    // the list before any file is read.
    if (const TreeFolder *unread = tree->firstUnread())
        throw EListReadError(EInOutError(unread->error), unread->path, 0);
    return std::move(*tree);
}

} // namespace talvino
