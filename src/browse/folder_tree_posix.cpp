#include "browse/folder_tree.h"

#include "browse/hidden_name_posix.h"
#include "browse/name_order.h"
#include "common/descriptor_posix.h"
#include "common/exception.h"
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
#include <sys/resource.h>
#include <sys/stat.h>
#include <utility>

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

// One folder, read once however many ways lead to it. The walk keeps no
// path: a folder is opened by name in the one it was found in, whose
// descriptor stays open while subfolders wait to be opened there, and the
// way it came (parent, via) leads there again when that one was closed.
struct Node {
    std::vector<std::string> mp3Files;
    std::vector<Edge> subfolders;
    int error = 0; // an I/O code
    std::size_t parent = NoNode; // the folder it was first opened in; none for root
    const Edge *via = nullptr; // the edge there that led to it
    FileIdentity identity;
    int fd = -1; // held open for its subfolders, or -1
    std::size_t users = 0; // opens in it still to come or under way
};

// A folder to open: the edge that leads to it in the folder parent.
struct Work {
    Edge *edge = nullptr;
    std::size_t parent = NoNode;
};

// The I/O code for the errno of opening a name in folder fd: a name gone
// from a folder that is itself gone is a path not found, as for a full path.
int openErrorCode(int error, int fd)
{
    if (error != ENOENT)
        return posix::ioCodeFromErrno(error, std::string());
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0 ? iocode::FileNotFound : iocode::PathNotFound;
}

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK;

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
    // At most heldLimit descriptors are held open for subfolders to come.
    TreeReader(bool subfolders, std::size_t heldLimit, const TreeFound &found, std::stop_token stop)
        : subfolders_(subfolders)
        , heldLimit_(heldLimit)
        , found_(found)
        , stop_(std::move(stop))
    {}
    TreeReader(const TreeReader &) = delete;
    TreeReader &operator=(const TreeReader &) = delete;
    ~TreeReader()
    {
        for (const Node &node : nodes_)
            if (node.fd >= 0)
                ::close(node.fd);
    }

    // Reads root and, with subfolders, all below it. Root is read first and
    // alone: only then is the collator loaded, as entering a folder loads it
    // after its names, so that short of memory it is the names' allocation
    // that fails (ICU's own loading may crash when memory runs out).
    void run(const std::string &root, std::size_t helpers)
    {
        rootPath_ = &root;
        readFolder({&root_, NoNode});
        if (root_.error != 0 || nodes_[root_.node].error != 0)
            throw EInOutError(root_.error != 0 ? root_.error : nodes_[root_.node].error);
        {
            const HelperThreads threads(subfolders_ ? helpers : 0, [this](std::stop_token) { work(); });
            work();
        }
        if (failure_)
            std::rethrow_exception(failure_);
    }

    // The folders in the window's order, each once: root, then those below
    // it that list a file or could not be read. Only those get a path,
    // made from the names on the way down.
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
            std::size_t relativeSize; // of relative, for this folder
        };
        std::vector<Frame> stack;
        std::string relative;
        const auto list = [&](std::vector<std::string> files, int error) {
            tree.folders.push_back(
                    {relative.empty() ? root : joinPath(root, relative), relative, std::move(files), error});
        };
        const auto enter = [&](std::size_t node) {
            visited[node] = true;
            Node &folder = nodes_[node];
            if (stack.empty() || !folder.mp3Files.empty() || folder.error != 0)
                list(std::move(folder.mp3Files), folder.error);
            stack.push_back({node, 0, relative.size()});
        };
        enter(root_.node);
        while (!stack.empty()) {
            Frame &frame = stack.back();
            const std::vector<Edge> &edges = nodes_[frame.node].subfolders;
            if (frame.next == edges.size()) {
                stack.pop_back();
                continue;
            }
            const Edge &edge = edges[frame.next++];
            relative.resize(frame.relativeSize);
            if (!relative.empty())
                relative += '/';
            relative += edge.name;
            if (edge.error != 0)
                list({}, edge.error);
            else if (edge.node != NoNode && !visited[edge.node])
                enter(edge.node);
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
                item = queue_.front();
                queue_.pop_front();
            }
            try {
                // The folders still queued stay unread.
                if (stop_.stop_requested())
                    throw EAbort();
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

    // One open in node's descriptor fewer to come; the last closes it.
    void release(std::size_t node)
    {
        const std::lock_guard lock(mutex_);
        Node &folder = nodes_[node];
        if (--folder.users == 0 && folder.fd >= 0) {
            ::close(folder.fd);
            folder.fd = -1;
            --held_;
        }
    }

    // Opens the folder item leads to, in its parent's descriptor; where that
    // one was not held, from the nearest folder above it that is (or root's
    // path), name by name down the way the walk came, each folder on the
    // way checked to be the one found then. -1 with the I/O code in error.
    int openFolder(const Work &item, int &error)
    {
        if (item.parent == NoNode) {
            const int fd = posix::openPath(*rootPath_, FolderFlags);
            if (fd < 0)
                error = posix::ioCodeFromErrno(errno, *rootPath_);
            return fd;
        }
        std::vector<const Node *> way; // from the parent up, those not held
        std::size_t holder = item.parent;
        int at = -1;
        {
            const std::lock_guard lock(mutex_);
            while (holder != NoNode && nodes_[holder].fd < 0) {
                way.push_back(&nodes_[holder]);
                holder = nodes_[holder].parent;
            }
            if (holder != NoNode) {
                ++nodes_[holder].users;
                at = nodes_[holder].fd;
            }
        }
        struct Release {
            TreeReader *reader;
            std::size_t node;
            ~Release()
            {
                if (node != NoNode)
                    reader->release(node);
            }
        } const holding{this, holder};

        // The holder's descriptor stays open while this open uses it.
        posix::Descriptor walked;
        for (auto step = way.rbegin(); step != way.rend(); ++step) {
            const Node &folder = **step;
            const int next = folder.parent == NoNode ? posix::openPath(*rootPath_, FolderFlags)
                                                     : posix::safeOpenAt(at, folder.via->name.c_str(), FolderFlags);
            struct stat st {};
            if (next < 0 || ::fstat(next, &st) != 0) {
                // A folder on the way is gone: so is the one to open.
                error = errno == ENOENT ? iocode::PathNotFound : posix::ioCodeFromErrno(errno, std::string());
                if (next >= 0)
                    ::close(next);
                return -1;
            }
            walked.reset(next);
            at = next;
            // Another folder by that name now: the one found is gone.
            if (FileIdentity(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)) != folder.identity) {
                error = iocode::PathNotFound;
                return -1;
            }
        }
        const int fd = posix::safeOpenAt(at, item.edge->name.c_str(), FolderFlags);
        if (fd < 0)
            error = openErrorCode(errno, at);
        return fd;
    }

    void readFolder(const Work &item)
    {
        int error = 0;
        posix::Descriptor fd(openFolder(item, error));
        if (item.parent != NoNode)
            release(item.parent);
        struct stat st {};
        if (fd.get() >= 0 && ::fstat(fd.get(), &st) != 0)
            error = posix::ioCodeFromErrno(errno, std::string());
        if (fd.get() < 0 || error != 0) {
            const std::lock_guard lock(mutex_);
            item.edge->error = error;
            return;
        }
        const FileIdentity identity(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino));
        std::size_t node = 0;
        bool hold = false;
        {
            const std::lock_guard lock(mutex_);
            const auto [claimed, isNew] = claimed_.try_emplace(identity, nodes_.size());
            item.edge->node = claimed->second;
            if (!isNew)
                return;
            node = nodes_.size();
            Node &added = nodes_.emplace_back();
            added.parent = item.parent;
            added.via = item.edge;
            added.identity = identity;
            // A descriptor for the subfolders to come, while there are few.
            hold = subfolders_ && held_ < heldLimit_;
            if (hold)
                ++held_;
        }
        // The entries are read through a descriptor of their own, which the
        // folder stream closes; the first stays open for the subfolders.
        const int readFd = hold ? ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0) : fd.release();
        FolderRead read = readFd >= 0 ? readEntries(readFd, st, subfolders_) : FolderRead{{}, {}, {}, errno};
        if (read.error == 0) {
            if (!order_)
                order_.emplace();
            order_->sort(read.mp3Files);
            order_->sort(read.subfolders);
        } else {
            read = FolderRead{{}, {}, {}, posix::ioCodeFromErrno(read.error, std::string())};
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
        into.users = into.subfolders.size();
        if (hold && into.users > 0)
            into.fd = fd.release();
        else if (hold)
            --held_;
        for (Edge &edge : into.subfolders) {
            queue_.push_back({&edge, node});
            ++pending_;
        }
        // One waiting helper for one folder: in a deep chain of single
        // folders, waking them all for each would cost more than the read.
        if (into.subfolders.size() == 1)
            ready_.notify_one();
        else if (!into.subfolders.empty())
            ready_.notify_all();
    }

    std::optional<NameOrder> order_; // made while root is read alone
    const bool subfolders_;
    const std::size_t heldLimit_;
    const TreeFound &found_; // called under mutex_
    const std::stop_token stop_;
    std::size_t foundFolders_ = 0;
    std::size_t foundFiles_ = 0;
    const std::string *rootPath_ = nullptr;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Work> queue_;
    std::size_t pending_ = 0; // queued or being read
    std::size_t held_ = 0; // descriptors held for subfolders, or about to be
    std::exception_ptr failure_;
    Edge root_;
    std::deque<Node> nodes_; // a node stays where it is while others are added
    std::map<FileIdentity, std::size_t> claimed_;
    std::vector<FileIdentity> identities_;
};

// Folders wait on the medium rather than on a core: on a network share or a
// slow disk many requests in flight pay, and a warm cache loses little.
constexpr std::size_t FolderReaders = 16;

// Each reader opens at most two descriptors at once; under a limit below
// this the calling thread reads alone.
constexpr rlim_t TightDescriptorLimit = 64;

// Descriptors the walk may hold for subfolders still to be opened: about a
// quarter of the process's limit, so that the readers and the rest of the
// program keep theirs. One is enough for a chain of single folders.
std::size_t heldDescriptorLimit(rlim_t limit)
{
    constexpr rlim_t Others = 6; // the standard ones, a reader's two, a spare
    if (limit <= Others)
        return 0;
    return std::size_t(std::min<rlim_t>((limit - Others) / 4 + 1, 4096));
}

} // namespace

FolderTree readFolderTree(const std::string &root, bool subfolders, const TreeFound &found, std::stop_token stop)
{
    if (root.empty())
        throw EInOutError(iocode::PathNotFound);
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        limit.rlim_cur = 0;
    TreeReader reader(subfolders, heldDescriptorLimit(limit.rlim_cur), found, std::move(stop));
    reader.run(root, limit.rlim_cur < TightDescriptorLimit ? 0 : FolderReaders - 1);
    return reader.takeTree(root);
}

} // namespace talvino
