#include "browse/folder_tree.h"

#include "browse/hidden_name_posix.h"
#include "browse/name_order.h"
#include "common/descriptor_posix.h"
#include "common/helper_threads.h"
#include "common/io_error.h"
#include "common/io_error_posix.h"
#include "common/mp3_extension.h"
#include "common/open_path_posix.h"
#include "common/path.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace talvino {

namespace {

constexpr std::size_t NoNode = std::size_t(-1);

// A folder reaches the next by name: the subfolder's node once it is read,
// or the error of opening it.
struct Edge {
    std::string name;
    std::size_t node = NoNode;
    int error = 0;
};

// One folder, read once however many ways lead to it.
struct Node {
    std::vector<std::string> mp3Files;
    std::vector<Edge> subfolders;
    int error = 0; // an I/O code
};

// A folder to open: the edge that leads to it, and its path on that way.
struct Work {
    Edge *edge;
    std::string path;
};

// Each folder's names as the folder list and the file list take them (the
// same rule as readFolder's); the identity of each MP3 file from the entry
// itself (its inode on the folder's device) where the file system gives
// readdir the inodes stat gives, else from a stat of the file.
struct FolderRead {
    std::vector<std::string> mp3Files;
    std::vector<std::string> subfolders;
    std::vector<FileIdentity> identities;
    int error = 0;
};

// Takes over fd, which is closed on every path: under a small descriptor
// limit one is all there may be.
FolderRead readEntries(int fd, const struct stat &folder, bool subfolders)
{
    FolderRead read;
    posix::Descriptor owned(fd);
    const posix::FolderStream dir(::fdopendir(owned.get()));
    if (!dir) {
        read.error = errno;
        return read;
    }
    owned.release();
    ino_t dotInode = 0;
    std::vector<std::pair<std::size_t, ino_t>> byEntry; // a file's place in mp3Files and its entry's inode
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (!entry) {
            read.error = errno;
            break;
        }
        const std::string_view name(entry->d_name);
        if (name == ".")
            dotInode = entry->d_ino;
        if (posix::isHiddenName(name))
            continue;
        const bool mp3 = hasMp3Extension(name);
        if (!mp3 && !subfolders)
            continue;
        if (entry->d_type == DT_REG) {
            if (mp3) {
                byEntry.emplace_back(read.mp3Files.size(), entry->d_ino);
                read.mp3Files.emplace_back(name);
            }
            continue;
        }
        if (entry->d_type == DT_DIR) {
            if (subfolders)
                read.subfolders.emplace_back(name);
            continue;
        }
        if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        // Only here is a stat needed: the type of a symlink's target.
        struct stat st {};
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) != 0) {
            // A symlink that cannot be followed is listed, so that its read
            // fails as the file list's would.
            if (mp3 && entry->d_type == DT_LNK)
                read.mp3Files.emplace_back(name);
            continue;
        }
        if (S_ISREG(st.st_mode) && mp3) {
            read.identities.emplace_back(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino));
            read.mp3Files.emplace_back(name);
        } else if (S_ISDIR(st.st_mode) && subfolders) {
            read.subfolders.emplace_back(name);
        }
    }
    if (read.error != 0)
        return read;
    const bool entryInodes = dotInode == folder.st_ino;
    for (const auto &[index, inode] : byEntry) {
        if (entryInodes) {
            read.identities.emplace_back(std::uint64_t(folder.st_dev), std::uint64_t(inode));
            continue;
        }
        struct stat st {};
        if (::fstatat(::dirfd(dir.get()), read.mp3Files[index].c_str(), &st, 0) == 0)
            read.identities.emplace_back(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino));
    }
    return read;
}

// The folders of a tree, read by the calling thread and its helpers from one
// queue; each folder is claimed by its identity the first time it is opened,
// so a loop ends and a folder reached twice is read once.
class TreeReader {
public:
    TreeReader(bool subfolders, const TreeFound &found)
        : subfolders_(subfolders)
        , found_(found)
    {}

    // Reads root and, with subfolders, all below it. Root is read first and
    // alone: only then is the collator loaded, as entering a folder loads it
    // after its names, so that short of memory it is the names' allocation
    // that fails (ICU's own loading may crash when memory runs out).
    void run(const std::string &root, std::size_t helpers)
    {
        readFolder({&root_, root});
        if (root_.error != 0 || nodes_[root_.node].error != 0)
            throw EInOutError(root_.error != 0 ? root_.error : nodes_[root_.node].error);
        {
            const HelperThreads threads(subfolders_ ? helpers : 0, [this](std::stop_token) { work(); });
            work();
        }
        if (failure_)
            std::rethrow_exception(failure_);
    }

    // The folders in the window's order, each once.
    FolderTree takeTree(const std::string &root)
    {
        FolderTree tree;
        std::sort(identities_.begin(), identities_.end());
        identities_.erase(std::unique(identities_.begin(), identities_.end()), identities_.end());
        tree.fileIdentities = std::move(identities_);
        tree.identified = true;

        std::vector<bool> visited(nodes_.size());
        struct Frame {
            std::size_t node;
            std::size_t next = 0; // the subfolder to go to next
            std::string path;
            std::string relative;
        };
        std::vector<Frame> stack;
        const auto enter = [&](std::size_t node, std::string path, std::string relative) {
            visited[node] = true;
            tree.folders.push_back({path, relative, std::move(nodes_[node].mp3Files), nodes_[node].error});
            stack.push_back({node, 0, std::move(path), std::move(relative)});
        };
        enter(root_.node, root, std::string());
        while (!stack.empty()) {
            Frame &frame = stack.back();
            const std::vector<Edge> &edges = nodes_[frame.node].subfolders;
            if (frame.next == edges.size()) {
                stack.pop_back();
                continue;
            }
            const Edge &edge = edges[frame.next++];
            std::string path = joinPath(frame.path, edge.name);
            std::string relative = frame.relative.empty() ? edge.name : frame.relative + '/' + edge.name;
            if (edge.error != 0)
                tree.folders.push_back({std::move(path), std::move(relative), {}, edge.error});
            else if (edge.node != NoNode && !visited[edge.node])
                enter(edge.node, std::move(path), std::move(relative));
        }
        return tree;
    }

private:
    void work()
    {
        for (;;) {
            Work item;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this]() { return !queue_.empty() || pending_ == 0 || failure_; });
                if (queue_.empty() || failure_)
                    return;
                item = std::move(queue_.front());
                queue_.pop_front();
            }
            try {
                readFolder(item);
            } catch (...) {
                const std::lock_guard lock(mutex_);
                if (!failure_)
                    failure_ = std::current_exception();
            }
            const std::lock_guard lock(mutex_);
            if (--pending_ == 0 || failure_)
                ready_.notify_all();
        }
    }

    void readFolder(const Work &item)
    {
        posix::Descriptor fd(posix::openPath(item.path, O_RDONLY | O_DIRECTORY | O_NONBLOCK));
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
            const int error = posix::ioCodeFromErrno(errno, item.path);
            const std::lock_guard lock(mutex_);
            item.edge->error = error;
            return;
        }
        const FileIdentity identity(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino));
        std::size_t node = 0;
        {
            const std::lock_guard lock(mutex_);
            const auto [claimed, isNew] = claimed_.try_emplace(identity, nodes_.size());
            item.edge->node = claimed->second;
            if (!isNew)
                return;
            node = nodes_.size();
            nodes_.emplace_back();
        }
        FolderRead read = readEntries(fd.release(), st, subfolders_);
        if (read.error == 0) {
            if (!order_)
                order_.emplace();
            order_->sort(read.mp3Files);
            order_->sort(read.subfolders);
        } else {
            read = FolderRead{{}, {}, {}, posix::ioCodeFromErrno(read.error, item.path)};
        }
        std::vector<Edge> edges(read.subfolders.size());
        for (std::size_t i = 0; i < edges.size(); ++i)
            edges[i].name = std::move(read.subfolders[i]);

        const std::lock_guard lock(mutex_);
        Node &into = nodes_[node];
        into.mp3Files = std::move(read.mp3Files);
        into.subfolders = std::move(edges);
        into.error = read.error;
        identities_.insert(identities_.end(), read.identities.begin(), read.identities.end());
        ++foundFolders_;
        foundFiles_ += into.mp3Files.size();
        if (found_)
            found_(foundFolders_, foundFiles_);
        for (Edge &edge : into.subfolders) {
            queue_.push_back({&edge, joinPath(item.path, edge.name)});
            ++pending_;
        }
        if (!into.subfolders.empty())
            ready_.notify_all();
    }

    std::optional<NameOrder> order_; // made while root is read alone
    const bool subfolders_;
    const TreeFound &found_; // called under mutex_
    std::size_t foundFolders_ = 0;
    std::size_t foundFiles_ = 0;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Work> queue_;
    std::size_t pending_ = 0; // queued or being read
    std::exception_ptr failure_;
    Edge root_;
    std::deque<Node> nodes_; // a node stays where it is while others are added
    std::map<FileIdentity, std::size_t> claimed_;
    std::vector<FileIdentity> identities_;
};

// Folders wait on the medium rather than on a core: on a network share or a
// slow disk many requests in flight pay, and a warm cache loses little.
constexpr std::size_t FolderReaders = 16;

} // namespace

FolderTree readFolderTree(const std::string &root, bool subfolders, const TreeFound &found)
{
    if (root.empty())
        throw EInOutError(iocode::PathNotFound);
    TreeReader reader(subfolders, found);
    reader.run(root, FolderReaders - 1);
    return reader.takeTree(root);
}

} // namespace talvino
