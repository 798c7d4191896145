// Speed and memory of the export, against minimal C++ loops measured in the
// same run: one that reads one file at a time and one that keeps many reads
// in flight. talvino-liste runs against the whole loops as processes of
// their own, the window's export against the loops' read-and-write part.
//   talvino_bench_export [--cold | --slow-medium] TALVINO-LISTE [folder]
// --cold drops the page cache before every run (as root);
// --slow-medium reads 10,000 files through a mount that adds 2 ms to every
// open and read; --readers FOLDER times the export's read alone for several
// reader counts (add --cold to drop the cache before each).
//   talvino_bench_export --long-rows TALVINO-LISTE
// times the CSV of 60,000 files that each carry a 4 KB version 2 title, and
// the CSV of the 100,000 ordinary files, with each run's peak memory against
// the list's size: rows made faster than they are taken in list order must
// not pile up beside the list.

#include "bench_support.h"
#include "slow_mount.h"

#include "browse/mp3_folder.h"
#include "listfile/rows/make_list.h"
#include "ui/frm_ident.h"
#include "ui/talvino_application.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::size_t FileCount = 100000;
constexpr std::size_t SlowFileCount = 10000;
constexpr std::size_t LongRowFileCount = 60000;
constexpr std::size_t LongTitleBytes = 4096;
constexpr int Runs = 5;
constexpr int ColdRuns = 3;
constexpr unsigned LoopThreads = 32;

// Sorts bytewise because readdir gives the names in the file system's own order, while the output
// files are later compared byte for byte.
std::vector<std::string> listAndSort(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = ::opendir(folder.c_str());
    while (const dirent *entry = ::readdir(dir)) {
        const std::size_t length = std::strlen(entry->d_name);
        if (length > 4 && std::strcmp(entry->d_name + length - 4, ".mp3") == 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

void readTail(const std::string &path, char *block)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    ::fstat(fd, &st);
    // A file shorter than 128 bytes gives a negative offset, pread fails and the process aborts,
    // so no time is reported for reads that did not happen.
    if (::pread(fd, block, 128, st.st_size - 128) != 128)
        std::abort();
    ::close(fd);
}

void writeList(const std::vector<char> &blocks, std::size_t count, const std::string &out)
{
    std::string buffer = "Titel;Interpret;Album;Jahr;Kommentar\r\n";
    // The header is 38 bytes and a row 130: four fields of 30, one of 4, four semicolons and the
    // CRLF. Reserving the sum keeps the buffer from growing while it is filled; 100,000 files make
    // 13,000,038 bytes.
    buffer.reserve(38 + count * 130);
    for (std::size_t i = 0; i < count; ++i) {
        const char *block = blocks.data() + i * 128;
        // Offsets within the 128-byte tag, past the letters "TAG". The year at 93 is 4 bytes wide,
        // the others 30. The last field ends before byte 127, so the genre byte stays out of the
        // list; padding is copied as it stands.
        for (int field : {3, 33, 63, 93, 97}) {
            if (field != 3)
                buffer += ';';
            buffer.append(block + field, field == 93 ? 4 : 30);
        }
        buffer += "\r\n";
    }
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (::write(fd, buffer.data(), buffer.size()) != ssize_t(buffer.size()))
        std::abort();
    ::close(fd);
}

// The read-and-write part: per file open/fstat/pread/close, one buffer, one
// write; threads > 1 spread the reads over that many threads.
void readAndWrite(const std::string &folder, const std::vector<std::string> &names, const std::string &out,
                  unsigned threads = 1)
{
    std::vector<char> blocks(names.size() * 128);
    std::atomic<std::size_t> next{0};
    const auto work = [&]() {
        // fetch_add hands each index to exactly one thread, so slot i has a single writer and
        // needs no lock. The order of reading does not matter, as slot i belongs to names[i].
        for (std::size_t i; (i = next.fetch_add(1)) < names.size();)
            readTail(folder + "/" + names[i], blocks.data() + i * 128);
    };
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread works too: 32 threads means 31 started here, and 1
    // starts none.
    for (unsigned i = 1; i < threads; ++i)
        pool.emplace_back(work);
    work();
    // The joins must come before writeList, which reads the slots the threads fill.
    for (std::thread &thread : pool)
        thread.join();
    writeList(blocks, names.size(), out);
}

bool dropCaches()
{
    ::sync();
    // sync comes first because the kernel drops clean pages only. Writing "3" frees dentries and
    // inodes besides the page cache, so that opens are cold as well as reads.
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    const bool dropped = fd >= 0 && ::write(fd, "3", 1) == 1;
    if (fd >= 0)
        ::close(fd);
    return dropped;
}

// Runs a program to its end; returns the wall time in ms and its peak RSS.
double runProcess(const std::vector<std::string> &arguments, long *peakKb = nullptr, bool cold = false)
{
    if (cold)
        dropCaches();
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        // The pointers borrow the strings in arguments, and execv needs the null at the end. It
        // does not search PATH, so arguments[0] has to be a path. If it fails, the child leaves
        // with 127, which the parent reports as failed.
        std::vector<char *> argv;
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("%s failed\n", arguments[0].c_str());
    // wait4 gives the usage of this one child, not a maximum over earlier children; on Linux
    // ru_maxrss is in KiB.
    if (peakKb)
        *peakKb = usage.ru_maxrss;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Times a single call: medianMs with one run returns that run's time, and the cache is dropped
// outside the timed part.
double timeMs(bool cold, const std::function<void()> &work)
{
    if (cold)
        dropCaches();
    return bench::medianMs(1, work);
}

// Takes a copy, so that the sort leaves the caller's values in round order. values must not be
// empty; an even count returns the upper of the two middle values: 4, 7, 9, 12 gives 9.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// field includes the colon: for "VmRSS: 51200 kB" atol skips the blanks after it and stops at the
// unit, giving 51200. Without a matching line the result is 0.
long statusKb(const char *field)
{
    long value = 0;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, field, std::strlen(field)) == 0)
                value = std::atol(line + std::strlen(field));
        std::fclose(status);
    }
    return value;
}

bool sameFile(const std::string &a, const std::string &b)
{
    const std::string command = "cmp -s '" + a + "' '" + b + "'";
    return std::system(command.c_str()) == 0;
}

std::string selfPath()
{
    char path[4096] = {};
    if (::readlink("/proc/self/exe", path, sizeof path - 1) < 0)
        std::abort();
    return path;
}

// Serial loop, parallel loop and talvino-liste, runs times each in turn.
struct ProcessFigures {
    // Index i means the same round in all three; serial may be shorter, as its runs stop after
    // serialRuns rounds.
    std::vector<double> serial, parallel, liste;
    long listePeakKb = 0;
};

ProcessFigures runLoopsAndListe(const std::string &liste, const std::string &folder, const std::string &out, int runs,
                                bool cold, int serialRuns)
{
    const std::string self = selfPath();
    ProcessFigures figures;
    // The programs take turns within a round, so that a change in the machine's load meets them
    // alike. Each writes a file of its own, which is compared later.
    for (int i = 0; i < runs; ++i) {
        if (i < serialRuns)
            figures.serial.push_back(runProcess({self, "--minimal-loop", folder, out + "/loop.csv"}, nullptr, cold));
        figures.parallel.push_back(runProcess({self, "--parallel-loop", folder, out + "/ploop.csv"}, nullptr, cold));
        figures.liste.push_back(runProcess({liste, "-o", out + "/liste.csv", folder}, &figures.listePeakKb, cold));
    }
    return figures;
}

bool reportProcesses(const ProcessFigures &f, double limitToParallel, double limitToSerial, const std::string &what)
{
    std::vector<double> toParallel, toSerial;
    // Ratios are formed per round and the median taken afterwards: a round in which both run at
    // half speed, 200 ms against 100 instead of 100 against 50, still gives 2.0.
    for (std::size_t i = 0; i < f.liste.size(); ++i) {
        toParallel.push_back(f.liste[i] / f.parallel[i]);
        if (i < f.serial.size())
            toSerial.push_back(f.liste[i] / f.serial[i]);
    }
    std::printf("%s, medians: one-at-a-time loop %.1f ms; parallel loop %.1f ms; talvino-liste %.1f ms (peak RSS %ld "
                "KiB)\n",
                what.c_str(), median(f.serial), median(f.parallel), median(f.liste), f.listePeakKb);
    bool kept = true;
    kept &= bench::report(what + ": talvino-liste / parallel loop", median(toParallel), limitToParallel, "x");
    kept &= bench::report(what + ": talvino-liste / one-at-a-time loop", median(toSerial), limitToSerial, "x");
    return kept;
}

int readerSweep(const std::string &folder, bool cold)
{
    if (cold && !dropCaches()) {
        std::printf("cannot drop the page cache (needs root): no cold sweep\n");
        return 0;
    }
    std::vector<std::string> names = talvino::readFolder(folder).mp3Files;
    std::sort(names.begin(), names.end());
    for (std::size_t readers : {1, 2, 4, 8, 16, 32, 64, 128}) {
        talvino::ListRequest request;
        request.readers = readers;
        const double ms = timeMs(cold, [&]() { talvino::makeList(talvino::ListSource(folder, names), request); });
        std::printf("%zu files, %3zu readers%s: %9.1f ms\n", names.size(), readers, cold ? " (cold)" : "", ms);
    }
    return 0;
}

int slowMedium(const std::string &liste)
{
    const std::string source = "/tmp/talvino-bench-10k";
    const std::string mountpoint = "/tmp/talvino-bench-slow";
    bench::makeMp3Folder(source, SlowFileCount);
    const std::string out = source + "-out";
    ::mkdir(out.c_str(), 0755);
    const pid_t server = bench::mountSlow(source, mountpoint);
    if (server < 0) {
        std::printf("the slow medium cannot be mounted here (needs /dev/fuse and root): skipped\n");
        return 0;
    }
    // One file costs an open and a read, 4 ms of added delay: 10,000 files one at a time wait 40
    // s, with 32 in flight about 1.25 s. The limit of 0.1 to the one-at-a-time loop therefore
    // cannot be met without parallel reads.
    std::printf("slow medium: %zu files, 2 ms more on every open and read\n", SlowFileCount);
    // The one-at-a-time loop takes about 40 s: once.
    const ProcessFigures figures = runLoopsAndListe(liste, mountpoint, out, 3, false, 1);
    bench::unmountSlow(mountpoint, server);
    bool kept = reportProcesses(figures, 1.3, 0.1, "slow medium");
    if (!sameFile(out + "/liste.csv", out + "/ploop.csv") || !sameFile(out + "/liste.csv", out + "/loop.csv")) {
        std::printf("talvino-liste and the loops wrote different files\n");
        kept = false;
    }
    return kept ? 0 : 1;
}

// count files with an ID3v2.3 tag whose title is titleBytes of Latin-1
// (numbered first, so that no two rows are alike) over 1 KB of audio bytes
// and a version 1 tag, unless a previous run left them.
void makeLongTitleFolder(const std::string &folder, std::size_t count, std::size_t titleBytes)
{
    const std::string marker = folder + "/.complete-" + std::to_string(count) + "-" + std::to_string(titleBytes);
    struct stat st {};
    if (::stat(marker.c_str(), &st) == 0)
        return;
    ::mkdir(folder.c_str(), 0755);
    std::printf("making %zu files with %zu-byte titles in %s ...\n", count, titleBytes, folder.c_str());
    const std::size_t frame = 1 + titleBytes; // encoding byte, text
    const std::size_t tagSize = 10 + frame;
    std::string head = "ID3";
    head += '\x03';
    head += '\0';
    head += '\0';
    for (const int shift : {21, 14, 7, 0})
        head += char((tagSize >> shift) & 0x7F);
    head += "TIT2";
    for (const int shift : {24, 16, 8, 0})
        head += char((frame >> shift) & 0xFF);
    head += std::string(2, '\0');
    head += '\0'; // ISO-8859-1
    for (std::size_t i = 0; i < count; ++i) {
        std::string title = "Titel " + std::to_string(i) + " ";
        title.resize(titleBytes, 'x');
        char tag[129];
        std::snprintf(tag, sizeof tag, "TAG%-30.30s%-30.30s%-30.30s%04zu%-30.30s", title.c_str(), "Interpret", "Album",
                      1950 + i % 70, "Kommentar");
        const std::string bytes = head + title + std::string(1024, '\xFF') + std::string(tag, 128);
        char name[128];
        std::snprintf(name, sizeof name, "%s/%05zu Titel.mp3", folder.c_str(), i);
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            std::perror(name);
        if (fd >= 0)
            ::close(fd);
    }
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

// talvino-liste's time and peak memory for folder in format. What the run
// holds beyond a run on the folder's first file alone (the program, its
// libraries and threads) is to stay within twice the list and the names:
// both are held whole, each name a string of its own, about twice its
// bytes; the rows in flight are to add next to nothing.
bool listMemory(const std::string &liste, const std::string &folder, const std::string &format)
{
    const std::string out = folder + "-out";
    ::mkdir(out.c_str(), 0755);
    const std::vector<std::string> names = listAndSort(folder);
    std::size_t nameBytes = 0;
    for (const std::string &name : names)
        nameBytes += name.size();
    const std::string one = folder + "-one";
    ::mkdir(one.c_str(), 0755);
    const std::string copy = "cp '" + folder + "/" + names.front() + "' '" + one + "/'";
    if (std::system(copy.c_str()) != 0)
        return false;
    long baseKb = 0;
    runProcess({liste, "-f", format, "-o", out + "/one-" + format, one}, &baseKb);
    const std::string list = out + "/liste-" + format;
    const std::vector<std::string> command{liste, "-f", format, "-o", list, folder};
    runProcess(command);
    std::vector<double> ms;
    long peakKb = 0;
    for (int i = 0; i < Runs; ++i) {
        long runKb = 0;
        ms.push_back(runProcess(command, &runKb));
        peakKb = std::max(peakKb, runKb);
    }
    struct stat st {};
    ::stat(list.c_str(), &st);
    const double listMb = double(st.st_size) / (1 << 20);
    const double namesMb = double(nameBytes) / (1 << 20);
    std::printf("%s, -f %s: median %.1f ms; list %.1f MiB, names %.1f MiB; peak RSS %.1f MiB, with one file %.1f "
                "MiB\n",
                folder.c_str(), format.c_str(), median(ms), listMb, namesMb, peakKb / 1024.0, baseKb / 1024.0);
    return bench::report(folder + ", -f " + format + ": peak RSS beyond one file / (list + names)",
                         (peakKb - baseKb) / 1024.0 / (listMb + namesMb), 2.0, "x");
}

int longRows(const std::string &liste)
{
    const std::string longTitles = "/tmp/talvino-bench-long-titles";
    makeLongTitleFolder(longTitles, LongRowFileCount, LongTitleBytes);
    bench::makeMp3Folder("/tmp/talvino-bench-100k", FileCount);
    bool kept = listMemory(liste, longTitles, "csv");
    for (const char *format : {"liste", "csv"})
        kept &= listMemory(liste, "/tmp/talvino-bench-100k", format);
    return kept ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--minimal-loop") == 0) {
        readAndWrite(argv[2], listAndSort(argv[2]), argv[3]);
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "--parallel-loop") == 0) {
        readAndWrite(argv[2], listAndSort(argv[2]), argv[3], LoopThreads);
        return 0;
    }
    bool cold = false, slow = false;
    while (argc > 1 && std::strncmp(argv[1], "--", 2) == 0) {
        if (std::strcmp(argv[1], "--readers") == 0 && argc > 2)
            return readerSweep(argv[2], cold);
        if (std::strcmp(argv[1], "--long-rows") == 0 && argc > 2)
            return longRows(argv[2]);
        cold |= std::strcmp(argv[1], "--cold") == 0;
        slow |= std::strcmp(argv[1], "--slow-medium") == 0;
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [--cold | --slow-medium] TALVINO-LISTE [folder]\n", argv[0]);
        return 2;
    }
    const std::string liste = argv[1];
    if (slow)
        return slowMedium(liste);
    if (cold && !dropCaches()) {
        std::printf("cannot drop the page cache (needs root and a writable /proc/sys/vm/drop_caches): "
                    "cold-cache figures skipped\n");
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const std::string folder = argc > 2 ? argv[2] : "/tmp/talvino-bench-100k";
    bench::makeMp3Folder(folder, FileCount);
    const std::string out = folder + "-out";
    ::mkdir(out.c_str(), 0755);
    const char *const cache = cold ? "cold cache" : "warm cache";
    bool kept = true;

    // The command against the loops, each a process of its own.
    const int runs = cold ? ColdRuns : Runs;
    if (!cold)
        runLoopsAndListe(liste, folder, out, 1, false, 1);
    const ProcessFigures figures = runLoopsAndListe(liste, folder, out, runs, cold, runs);
    kept &= reportProcesses(figures, cold ? 1.3 : 100, cold ? 1.0 : 1.2, cache);

    // Entering the folder: listing, order and the window's lists.
    talvino::Application app(argc, argv);
    app.setTitle(QStringLiteral("TALVINO"));
    if (::chdir(folder.c_str()) != 0)
        return 1;
    if (cold) {
        const double listMs = timeMs(true, [&]() { listAndSort(folder); });
        std::printf("cold cache: readdir and sort alone %.1f ms\n", listMs);
        dropCaches();
    }
    const auto enter = std::chrono::steady_clock::now();
    talvino::TFrmIdent form;
    form.show();
    QCoreApplication::processEvents();
    std::printf("%s: window opened on the folder in %.1f ms\n", cache,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - enter).count());

    // The window's export from the dialog's OK to idle, painting included.
    // Peak memory of the first export against the idle window, before other
    // measurements leave freed heap behind.
    const int reset = ::open("/proc/self/clear_refs", O_WRONLY);
    if (reset < 0 || ::write(reset, "5", 1) != 1)
        std::printf("peak memory cannot be reset here\n");
    if (reset >= 0)
        ::close(reset);
    const long idleKb = statusKb("VmRSS:");
    if (cold)
        dropCaches();
    // How long the window goes without handling an event meanwhile: a
    // desktop calls it hung after about five seconds.
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&]() { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
    tick.start();
    sinceTick.start();
    form.exportTo(out + "/window.csv");
    tick.stop();
    longestGapMs = std::max(longestGapMs, sinceTick.elapsed());
    const long peakKb = statusKb("VmHWM:");
    kept &= bench::report(std::string(cache) + ": window's longest time without an event, export", double(longestGapMs),
                          100, "ms");
    struct stat list {};
    ::stat((out + "/window.csv").c_str(), &list);
    const double listMb = double(list.st_size) / (1 << 20);
    std::printf("list file %.1f MiB; idle %.1f MiB; peak during export %.1f MiB\n", listMb, idleKb / 1024.0,
                peakKb / 1024.0);
    kept &= bench::report("export peak above idle / list file size", (peakKb - idleKb) / 1024.0 / listMb, 2.0, "x");

    const std::vector<std::string> names = listAndSort(folder);
    std::vector<double> serial, parallel, window;
    for (int i = 0; i < runs; ++i) {
        serial.push_back(timeMs(cold, [&]() { readAndWrite(folder, names, out + "/part.csv"); }));
        parallel.push_back(timeMs(cold, [&]() { readAndWrite(folder, names, out + "/ppart.csv", LoopThreads); }));
        window.push_back(timeMs(cold, [&]() { form.exportTo(out + "/window.csv"); }));
    }
    std::vector<double> toSerial, toParallel;
    for (int i = 0; i < runs; ++i) {
        toSerial.push_back(window[std::size_t(i)] / serial[std::size_t(i)]);
        toParallel.push_back(window[std::size_t(i)] / parallel[std::size_t(i)]);
    }
    std::printf("%s, medians: read-and-write part one at a time %.1f ms, parallel %.1f ms; window export %.1f ms\n",
                cache, median(serial), median(parallel), median(window));
    kept &= bench::report(std::string(cache) + ": window export / parallel part", median(toParallel), cold ? 1.3 : 100,
                          "x");
    kept &= bench::report(std::string(cache) + ": window export / one-at-a-time part", median(toSerial),
                          cold ? 1.0 : 1.3, "x");

    for (const char *other : {"/liste.csv", "/loop.csv", "/ploop.csv", "/part.csv", "/ppart.csv"})
        if (!sameFile(out + "/window.csv", out + other)) {
            std::printf("the window and %s differ\n", other + 1);
            kept = false;
        }
    return kept ? 0 : 1;
}
