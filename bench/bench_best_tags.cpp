// The best-tags reader against a floor, on a folder like a modern
// collection: a third each of ID3v2.3 text frames with a version 1.1 tag,
// ID3v2.4 with a 200 KB picture, and version 1 only, over 100 audio frames.
// The floor reads per file what any reader of these tags must: the version
// 2 header, the whole tag it announces, 512 bytes after it and the last 128
// bytes. Both read with as many threads as the export (planReads).
// Warm: the folder in the page cache; cold (as root, with --cold): the cache
// dropped before each pass, so that the reads are the cost. For 2 cores run
// it under taskset -c 0,1.
//
// Run: build/normal/bench/talvino_bench_best_tags [--cold] [FOLDER [FILES_PER_KIND]]

#include "../tests/tags/tag_bytes.h"
#include "bench_support.h"
#include "listfile/rows/make_list.h"
#include "tags/best_tags.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tagbytes;

namespace {

// Fields in UTF-16 and Latin-1 stand side by side, followed by frames such as TENC, TSSE and PRIV,
// so a reader has to step over a long run of frames of different sizes instead of finding a few
// short ones.
QByteArray textFrames23()
{
    QByteArray frames;
    frames += frame23("TIT2", utf16Text(QString::fromUtf8("Ein längerer Titel, wie ihn Tagger heute schreiben")));
    frames += frame23("TPE1", utf16Text(QString::fromUtf8("Die Interpretin")));
    frames += frame23("TALB", utf16Text(QString::fromUtf8("Das Album (Deluxe-Ausgabe)")));
    frames += frame23("TPE2", utf16Text(QString::fromUtf8("Verschiedene")));
    frames += frame23("TYER", latin1Text("2019"));
    frames += frame23("TRCK", latin1Text("7/14"));
    frames += frame23("TPOS", latin1Text("1/2"));
    frames += frame23("TCON", latin1Text("(17)"));
    frames += frame23("COMM", commentText("", "Ein Kommentar"));
    frames += frame23("TCOM", utf16Text("Komponist"));
    frames += frame23("TENC", latin1Text("LAME 3.100"));
    frames += frame23("TSSE", latin1Text("LAME 3.100 (-V2)"));
    frames += frame23("PRIV", "WM/MediaClassPrimaryID\0" + QByteArray(600, 'p'));
    frames += frame23("COMM", commentText("iTunNORM", " 00000A0B 00000C0D 0000FFFF"));
    return frames;
}

// Kinds 0 and 1 are matched explicitly and any other value falls through to the version 1 only
// file. All three share the same audio, so they differ only in their tags.
QByteArray fileOfKind(int kind)
{
    const QByteArray audio = cbrAudio(100);
    if (kind == 0)
        return tag(3, 0, textFrames23(), 2048) + audio
               + version1("Ein laengerer Titel, wie ihn", "Die Interpretin", "Das Album", "2019", "", 7, 17);
    if (kind == 1) {
        // The length 14 is given because the literal holds zero bytes: 1 + 10 for image/jpeg + 3.
        // Without it the text would end at its first byte, which is zero, and the frame would lose
        // its header.
        const QByteArray picture = QByteArray("\0image/jpeg\0\3\0", 14) + QByteArray(200 * 1024, '\xA5');
        return tag(4, 0,
                   frame24("TIT2", utf8Text("Ein Titel")) + frame24("TPE1", utf8Text("Interpret"))
                           + frame24("TALB", utf8Text("Album")) + frame24("TDRC", utf8Text("2021-03-04"))
                           + frame24("TRCK", utf8Text("3")) + frame24("APIC", picture),
                   1024)
               + audio;
    }
    return audio + version1("Titel", "Interpret", "Album", "1998", "Kommentar", 0, 17);
}

// Returns bare names, not paths, because readAll opens them relative to the folder's descriptor.
// The result holds 3 * perKind names.
std::vector<std::string> makeCorpus(const std::string &folder, std::size_t perKind)
{
    QDir().mkpath(QString::fromStdString(folder));
    std::vector<std::string> names;
    for (int kind = 0; kind < 3; ++kind) {
        const QByteArray bytes = fileOfKind(kind);
        for (std::size_t i = 0; i < perKind; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "k%d-%06zu.mp3", kind, i);
            names.push_back(name);
            const QString path = QString::fromStdString(folder + "/" + name);
            // A file left by an earlier run is kept if its size matches. A missing one reports
            // size 0 and is written. Size is all that is compared, so after a change to the tags
            // that keeps their length the folder has to be deleted by hand.
            if (QFileInfo(path).size() == bytes.size())
                continue;
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                std::exit(1);
            }
        }
    }
    // Interleaved, as a real folder mixes them.
    std::vector<std::string> mixed;
    // names is grouped by kind, so file i of a kind sits at kind * perKind + i: with 3000 per
    // kind, file 1 of kind 2 is names[6001]. The result runs k0-000000, k1-000000, k2-000000,
    // k0-000001 and so on.
    for (std::size_t i = 0; i < perKind; ++i)
        for (int kind = 0; kind < 3; ++kind)
            mixed.push_back(names[kind * perKind + i]);
    return mixed;
}

// Runs read on every name with threads threads, each taking the next name.
template <class Read>
void readAll(int folder, const std::vector<std::string> &names, std::size_t threads, Read read)
{
    // fetch_add hands out each index exactly once, so no file is read twice in a pass and a thread
    // held up by a large picture tag does not hold back the others.
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failed{0};
    const auto work = [&]() {
        for (std::size_t i; (i = next.fetch_add(1)) < names.size();) {
            // Opening relative to the folder spares resolving its path for every file. O_NONBLOCK
            // keeps the open from waiting should a name turn out to be a FIFO.
            const int fd = ::openat(folder, names[i].c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0 || !read(fd))
                failed.fetch_add(1);
            if (fd >= 0)
                ::close(fd);
        }
    };
    std::vector<std::thread> helpers;
    // Counts from 1 because the calling thread works too: 4 threads means 3 helpers, and 0 or 1
    // means none.
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread &h : helpers)
        h.join();
    // Checked only after every helper has joined, so the count is final. One failed file ends the
    // benchmark, as a pass that skipped work would give too short a time.
    if (failed.load() != 0) {
        std::fprintf(stderr, "%zu files failed\n", failed.load());
        std::exit(1);
    }
}

// Takes in a little of every result so that the work cannot be optimised away; its value is never
// printed. Relaxed order is enough, since only the sum is touched and nothing is published through
// it.
std::atomic<std::size_t> checksum{0};

bool floorRead(int fd)
{
    unsigned char header[10];
    if (::pread(fd, header, sizeof header, 0) != ssize_t(sizeof header))
        return false;
    std::size_t tagSize = 0;
    // Each size byte carries 7 bits, and the 10-byte header is not counted in the sum. Bytes 00 0C
    // 40 00 give 12 << 14 = 196608 plus 64 << 7 = 8192, so 204800.
    if (std::memcmp(header, "ID3", 3) == 0)
        tagSize = (std::size_t(header[6]) << 21) | (header[7] << 14) | (header[8] << 7) | header[9];
    std::vector<unsigned char> tagBytes(tagSize + 512);
    // Starts at 10, just behind the header already read. A file without a version 2 tag has
    // tagSize 0 and still gets its 512 bytes. A short read is accepted; only an error fails.
    const ssize_t got = ::pread(fd, tagBytes.data(), tagBytes.size(), 10);
    struct stat st {};
    if (got < 0 || ::fstat(fd, &st) != 0)
        return false;
    unsigned char tail[128];
    // In a file shorter than 128 bytes the offset turns negative and pread fails, so the file
    // counts as failed.
    if (::pread(fd, tail, sizeof tail, st.st_size - 128) != 128)
        return false;
    checksum.fetch_add(tagBytes[tagSize / 2] + tail[3], std::memory_order_relaxed);
    return true;
}

// The descriptor stays readAll's to close. An empty Tag counts as a failure, so each of the three
// kinds must yield a tag or the run stops.
bool tagsRead(int fd)
{
    const talvino::BestTags tags = talvino::readBestTags(fd);
    checksum.fetch_add(tags.Titel.size() + tags.Tag.size(), std::memory_order_relaxed);
    return !tags.Tag.empty();
}

// sync comes first because the kernel drops only clean pages; freshly written files would
// otherwise stay cached.
bool dropCaches()
{
    ::sync();
    FILE *drop = std::fopen("/proc/sys/vm/drop_caches", "w");
    if (!drop)
        return false;
    const bool done = std::fputs("3\n", drop) >= 0;
    // The text is buffered, so a refusal by the kernel may show only when fclose flushes it.
    // fclose stands first in the condition so that the stream is closed even after a failed fputs.
    return std::fclose(drop) == 0 && done;
}

} // namespace

int main(int argc, char **argv)
{
    bool cold = false;
    int arg = 1;
    // The flag is recognised only as the first argument; anywhere later it would be taken for the
    // folder or the count.
    if (arg < argc && std::strcmp(argv[arg], "--cold") == 0) {
        cold = true;
        ++arg;
    }
    const std::string folder = arg < argc ? argv[arg++] : QDir::tempPath().toStdString() + "/talvino-bench-best-tags";
    const std::size_t perKind = arg < argc ? std::stoul(argv[arg++]) : 3000;
    const std::vector<std::string> names = makeCorpus(folder, perKind);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::size_t threads = talvino::planReads(names.size(), 1024).readers;
    cpu_set_t cpus;
    // Counts the CPUs this process may run on, so under taskset the line printed shows the
    // restricted number and not the machine's.
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::printf("%zu files in %s, %zu threads on %d cores%s\n", names.size(), folder.c_str(), threads, CPU_COUNT(&cpus),
                cold ? ", page cache dropped before each pass" : ", warm");
    // Tried once before any timing, so a run without the rights ends with 77, distinct from 0 for
    // a kept limit and 1 for a missed one.
    if (cold && !dropCaches()) {
        std::printf("cold figures need root (writing /proc/sys/vm/drop_caches)\n");
        return 77;
    }
    const int runs = cold ? 3 : 7;
    // Takes either reader, so both go through the same threads, names and number of runs. Warm
    // runs are preceded by one untimed pass, without which the first reader measured would pay for
    // filling the cache.
    const auto pass = [&](auto read) {
        if (!cold)
            readAll(dir, names, threads, read); // fills the cache
        return bench::medianMs(runs, [&]() {
            if (cold)
                dropCaches();
            readAll(dir, names, threads, read);
        });
    };
    const double floorMs = pass(floorRead);
    const double tagsMs = pass(tagsRead);
    // Turns a pass in milliseconds into microseconds per file: for 9000 files, 450 ms * 1000 /
    // 9000 = 50 us.
    const double perFile = 1000.0 / double(names.size());
    std::printf("floor:      %8.1f ms  %6.2f us per file\n", floorMs, floorMs * perFile);
    std::printf("best tags:  %8.1f ms  %6.2f us per file\n", tagsMs, tagsMs * perFile);
    // Cold, the reads dominate and the limit is tight; warm, the parsing shows and more is
    // allowed. 90 ms over a floor of 45 ms is 2.0x, within the warm limit of 3.0 but beyond the
    // cold one of 1.2.
    const bool kept = bench::report(cold ? "best tags / floor, cold" : "best tags / floor, warm", tagsMs / floorMs,
                                    cold ? 1.2 : 3.0, "x");
    ::close(dir);
    return kept ? 0 : 1;
}
