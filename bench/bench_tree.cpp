// talvino_bench_tree [--slow-medium] TALVINO-LISTE [FOLDERS FILES-PER-FOLDER]
// talvino_bench_tree --deep TALVINO-LISTE [LEVELS...]
//
// talvino-liste --rekursiv on a tree of FOLDERS folders of FILES-PER-FOLDER
// MP3 files each (made under /tmp/talvino-bench-tree-N once, deleted by
// nobody but you: 10,000 folders of 100 files take about 4 GB), warm, against a floor: a program that walks the same
// tree, reads each file's last 128 bytes and writes them one after the
// other, with as many folders and files in flight as talvino-liste. Prints
// wall time, the ratio to the floor and each run's peak memory.
// --slow-medium reads the tree through the benchmark's FUSE mount, which
// adds 2 ms to every open and read (a smaller tree suits it).
// --deep walks chains of LEVELS nested folders (5,000, 10,000, 20,000 and
// 30,000 unless told; under /tmp/talvino-bench-deep-N, "rm -r" them
// afterwards) with a file on every thousandth level, against find on the
// same chain: time and peak memory of each, which grow with the depth alone.

#include "slow_mount.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Threads = 32;

void makeTree(const std::string &root, int folders, int files)
{
    const std::string done = root + "/.fertig";
    if (::access(done.c_str(), F_OK) == 0)
        return;
    ::mkdir(root.c_str(), 0755);
    char block[228];
    std::memset(block, 'a', sizeof block);
    std::memcpy(block + 100, "TAG", 3);
    for (int d = 0; d < folders; ++d) {
        const std::string folder = root + "/Ordner " + std::to_string(d);
        ::mkdir(folder.c_str(), 0755);
        for (int f = 0; f < files; ++f) {
            const std::string path = folder + "/Lied " + std::to_string(f) + ".mp3";
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, block, sizeof block) != ssize_t(sizeof block))
                std::exit(1);
            ::close(fd);
        }
    }
    ::close(::open(done.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
}

// The floor: the least work there is. Folders are read by Threads threads,
// then the files by Threads threads, each tail stored at its place.
int floorProgram(const std::string &root, const std::string &out)
{
    std::vector<std::string> folders{root}, files;
    std::mutex lock;
    std::atomic<std::size_t> next{0};
    std::vector<std::string> queue{root};
    // Folders: breadth first, level by level.
    while (!queue.empty()) {
        std::vector<std::string> found;
        next = 0;
        std::vector<std::thread> pool;
        for (int t = 0; t < Threads; ++t)
            pool.emplace_back([&]() {
                for (std::size_t i; (i = next++) < queue.size();) {
                    DIR *dir = ::opendir(queue[i].c_str());
                    if (!dir)
                        continue;
                    std::vector<std::string> subs, mine;
                    while (const dirent *e = ::readdir(dir)) {
                        if (e->d_name[0] == '.')
                            continue;
                        const std::string path = queue[i] + '/' + e->d_name;
                        (e->d_type == DT_DIR ? subs : mine).push_back(path);
                    }
                    ::closedir(dir);
                    const std::lock_guard guard(lock);
                    found.insert(found.end(), subs.begin(), subs.end());
                    files.insert(files.end(), mine.begin(), mine.end());
                }
            });
        for (std::thread &t : pool)
            t.join();
        queue = std::move(found);
    }
    std::string list(files.size() * 128, '\0');
    next = 0;
    std::vector<std::thread> pool;
    for (int t = 0; t < Threads; ++t)
        pool.emplace_back([&]() {
            for (std::size_t i; (i = next++) < files.size();) {
                const int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
                struct stat st {};
                if (fd < 0 || ::fstat(fd, &st) != 0 || ::pread(fd, list.data() + i * 128, 128, st.st_size - 128) != 128)
                    std::exit(1);
                ::close(fd);
            }
        });
    for (std::thread &t : pool)
        t.join();
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd >= 0 && ::write(fd, list.data(), list.size()) == ssize_t(list.size()) && ::close(fd) == 0 ? 0 : 1;
}

// A chain of levels folders, each made and entered by name, as no path
// that long may be given whole; an MP3 on level 0 and every thousandth.
void makeChain(const std::string &root, int levels)
{
    const std::string done = root + "-fertig";
    if (::access(done.c_str(), F_OK) == 0)
        return;
    ::mkdir(root.c_str(), 0755);
    char block[228];
    std::memset(block, 'a', sizeof block);
    std::memcpy(block + 100, "TAG", 3);
    int at = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; at >= 0; ++level) {
        if (level % 1000 == 0) {
            const int fd = ::openat(at, "Lied.mp3", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, block, sizeof block) != ssize_t(sizeof block))
                std::exit(1);
            ::close(fd);
        }
        if (level == levels)
            break;
        ::mkdirat(at, "Ordner", 0755);
        const int next = ::openat(at, "Ordner", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = next;
    }
    if (at < 0)
        std::exit(1);
    ::close(at);
    ::close(::open(done.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
}

struct Run {
    double ms;
    long peakKb;
};

Run runProgram(const std::vector<std::string> &words)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        // find writes its names where nobody reads them.
        if (words[0] == "find") {
            const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            ::dup2(null, 1);
        }
        std::vector<char *> argv;
        for (const std::string &w : words)
            argv.push_back(const_cast<char *>(w.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", words[0].c_str());
        std::exit(1);
    }
    return {ms, usage.ru_maxrss};
}

Run best(int runs, const std::vector<std::string> &words)
{
    Run result{1e18, 0};
    for (int i = 0; i < runs; ++i) {
        const Run run = runProgram(words);
        result.ms = std::min(result.ms, run.ms);
        result.peakKb = std::max(result.peakKb, run.peakKb);
    }
    return result;
}

int deepChains(const std::string &liste, std::vector<int> levels)
{
    if (levels.empty())
        levels = {5000, 10000, 20000, 30000};
    std::printf("chains of nested folders, a file on every thousandth level, warm; best of 3\n");
    for (const int depth : levels) {
        const std::string root = "/tmp/talvino-bench-deep-" + std::to_string(depth);
        makeChain(root, depth);
        const std::string out = root + "-liste";
        runProgram({"find", root});
        const Run find = best(3, {"find", root});
        const Run list = best(3, {liste, "-r", "-o", out, root});
        const Run csv = best(3, {liste, "-r", "-f", "csv", "-o", out, root});
        std::printf("%6d levels: find %7.0f ms  peak %7ld KB\n", depth, find.ms, find.peakKb);
        std::printf("%6d levels: talvino-liste -r %7.0f ms  peak %7ld KB  ratio %.2f\n", depth, list.ms, list.peakKb,
                    list.ms / find.ms);
        std::printf("%6d levels: talvino-liste -r -f csv %7.0f ms  peak %7ld KB  ratio %.2f\n", depth, csv.ms,
                    csv.peakKb, csv.ms / find.ms);
        ::unlink(out.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--floor") == 0)
        return floorProgram(argv[2], argv[3]);
    if (argc >= 3 && std::strcmp(argv[1], "--deep") == 0) {
        std::vector<int> levels;
        for (int i = 3; i < argc; ++i)
            levels.push_back(std::atoi(argv[i]));
        return deepChains(argv[2], levels);
    }
    bool slow = false;
    if (argc > 1 && std::strcmp(argv[1], "--slow-medium") == 0) {
        slow = true;
        --argc;
        ++argv;
    }
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: talvino_bench_tree [--slow-medium] TALVINO-LISTE [FOLDERS FILES-PER-FOLDER]\n");
        return 2;
    }
    const int folders = argc == 4 ? std::atoi(argv[2]) : 10000;
    const int files = argc == 4 ? std::atoi(argv[3]) : 100;
    const std::string source = "/tmp/talvino-bench-tree-" + std::to_string(folders) + "x" + std::to_string(files);
    makeTree(source, folders, files);
    std::string root = source;
    pid_t server = -1;
    const std::string mountpoint = source + "-langsam";
    if (slow) {
        server = bench::mountSlow(source, mountpoint);
        if (server < 0) {
            std::printf("the slow medium cannot be mounted here (needs /dev/fuse): skipped\n");
            return 0;
        }
        root = mountpoint;
    }
    const std::string self = std::string(argv[0]).find('/') == std::string::npos ? "/proc/self/exe" : argv[0];
    const std::string out = source + "-liste";
    const int runs = slow ? 1 : 3;
    std::printf("%d folders of %d files%s\n", folders, files,
                slow ? ", slow medium (2 ms on each open and read)" : ", warm");
    // Warm: every figure after one run that fills the cache.
    runProgram({argv[1], "-r", "-o", out, root});
    const Run floor = best(runs, {self, "--floor", root, out});
    const Run list = best(runs, {argv[1], "-r", "-o", out, root});
    const Run csv = best(runs, {argv[1], "-r", "-f", "csv", "-o", out, root});
    std::printf("floor               %9.0f ms  peak %7ld KB\n", floor.ms, floor.peakKb);
    std::printf("talvino-liste -r    %9.0f ms  peak %7ld KB  ratio %.2f\n", list.ms, list.peakKb, list.ms / floor.ms);
    std::printf("talvino-liste -r -f csv %5.0f ms  peak %7ld KB  ratio %.2f\n", csv.ms, csv.peakKb, csv.ms / floor.ms);
    ::unlink(out.c_str());
    if (server > 0) {
        bench::unmountSlow(mountpoint, server);
        ::rmdir(mountpoint.c_str());
    }
    return 0;
}
