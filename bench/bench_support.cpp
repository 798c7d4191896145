/*
 * Supplies the benchmarks with test files, timings, memory figures and the verdict on a limit.
 * makeMp3Folder has to run before anything that reads the folder; the measuring functions return
 * plain numbers, and report prints one beside its limit and returns whether it holds, from which
 * the callers form their exit code. What outlasts a run is the folder with its marker file.
 */
#include "bench_support.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

void makeMp3Folder(const std::string &folder, std::size_t count)
{
    const std::string marker = folder + "/.complete-" + std::to_string(count);
    struct stat st {};
    if (::stat(marker.c_str(), &st) == 0)
        return;
    ::mkdir(folder.c_str(), 0755);
    std::printf("making %zu files in %s ...\n", count, folder.c_str());
    std::string bytes(1024, '\xFF');
    for (std::size_t i = 0; i < count; ++i) {
        char name[128];
        // 7919 is prime and divides neither 10,000 nor 100,000, so the numbers are a permutation
        // without duplicates and the files are created out of name order: with 100,000 files, i =
        // 13 gets 02947.
        std::snprintf(name, sizeof name, "%s/%05zu - Interpret %zu - Titel Nummer %zu.mp3", folder.c_str(),
                      (i * 7919) % count, i % 300, i);
        char tag[129];
        std::snprintf(tag, sizeof tag, "TAG%-30.30s%-30.30s%-30.30s%04zu%-30.30s",
                      ("Titel " + std::to_string(i)).c_str(), ("Interpret " + std::to_string(i % 300)).c_str(), "Album",
                      1950 + i % 70, "Kommentar");
        // The text is 127 characters long, so its terminator sits here; the genre byte takes its
        // place, and the copy below goes by length.
        tag[127] = 12;
        bytes.replace(bytes.size() - 128, 128, tag, 128);
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            std::perror(name);
        if (fd >= 0)
            ::close(fd);
    }
    // Created after the last file, so that an interrupted run leaves no marker and the next one
    // writes the files again.
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

std::size_t residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return std::size_t(resident) * std::size_t(::sysconf(_SC_PAGESIZE));
}

bool report(const std::string &what, double measured, double limit, const std::string &unit)
{
    const bool kept = measured <= limit;
    std::printf("%-62s %10.2f %-6s (limit %.2f) %s\n", what.c_str(), measured, unit.c_str(), limit,
                kept ? "ok" : "OVER");
    return kept;
}

} // namespace bench
