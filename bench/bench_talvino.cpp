// Speed and memory of entering a large folder and of reading tags, each
// against the bare system calls measured in the same run.

#include "bench_support.h"

#include "tag/file_record.h"
#include "tag/get_ident.h"
#include "ui/file_list_box.h"
#include "ui/frm_ident.h"
#include "ui/talvino_application.h"

#include <QListView>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Also the divisor of the per-file figures, so the folder must list exactly this many files; main
// checks that before the tag reads.
constexpr std::size_t FileCount = 100000;
constexpr int Runs = 5;

// Keeps every entry, even . and .., since only the cost of listing and sorting matters here.
std::vector<std::string> readdirAndSort(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = ::opendir(folder.c_str());
    while (const dirent *entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The least a version 1 reader has to do: fstat for the size, then the last 128 bytes. A short
// read aborts, because a pass with unread files would make the baseline too fast.
void bareRead(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    ::fstat(fd, &st);
    unsigned char block[128];
    if (::pread(fd, block, sizeof block, st.st_size - 128) != 128)
        std::abort();
    ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    // A platform set by the caller is kept, otherwise no display is needed. This has to precede
    // the Application, which picks its platform when constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const std::string folder = argc > 1 ? argv[1] : "/tmp/talvino-bench-100k";
    bench::makeMp3Folder(folder, FileCount);

    talvino::Application app(argc, argv);
    app.setTitle(QStringLiteral("TALVINO"));
    // The window must not start in the large folder, or the idle figures below would already
    // contain its list.
    if (::chdir("/") != 0)
        return 1;
    talvino::TFrmIdent form;
    form.show();
    QCoreApplication::processEvents();
    auto *files = form.findChild<talvino::TFileListBox *>(QStringLiteral("LstDatei"));
    bool kept = true;

    // Memory first, before the other measurements leave freed heap behind:
    // the idle window against the window listing the folder.
    const std::size_t heapIdle = bench::heapInUse();
    const std::size_t residentIdle = bench::residentBytes();
    form.openRequestedFolder(QByteArray::fromStdString(folder));
    // Paints at once instead of waiting for the event loop, so what painting allocates is part of
    // the figure.
    files->viewport()->repaint();
    // Whole bytes per file: a growth of 25,000,000 bytes over 100,000 files gives 250, within the
    // limit of 300.
    const std::size_t heapPerFile = (bench::heapInUse() - heapIdle) / FileCount;
    const std::size_t residentPerFile = (bench::residentBytes() - residentIdle) / FileCount;
    kept &= bench::report("heap in use per listed file", double(heapPerFile), 300, "bytes");
    kept &= bench::report("resident memory per listed file (whole process)", double(residentPerFile), 300, "bytes");
    form.openRequestedFolder("/");

    // Entering the folder: change into it, list, sort, fill both lists, paint.
    const double bare = bench::medianMs(Runs, [&]() { readdirAndSort(folder); });
    // Going back to / inside the timed work makes every run a real change of folder, at the price
    // of counting that small step too.
    const double enter = bench::medianMs(Runs, [&]() {
        form.openRequestedFolder(QByteArray::fromStdString(folder));
        files->viewport()->repaint();
        form.openRequestedFolder("/");
    });
    std::printf("readdir + sort of %zu names: %.1f ms; entering the folder: %.1f ms\n", FileCount, bare, enter);
    kept &= bench::report("entering a folder / (readdir + sort)", enter / bare, 3.0, "x");

    // The last timed run ended in /, so the folder is entered once more. No other folder is opened
    // after this, as names may refer to the list box's own data.
    form.openRequestedFolder(QByteArray::fromStdString(folder));
    const std::vector<std::string> &names = files->names();
    if (names.size() != FileCount) {
        std::printf("expected %zu rows, got %zu\n", FileCount, names.size());
        return 1;
    }

    // Joined before the timing, so that building the strings burdens neither bareAll nor
    // getIdentAll.
    std::vector<std::string> paths;
    for (const std::string &name : names)
        paths.push_back(folder + "/" + name);
    talvino::TIdentDaten record;
    const auto getIdentAll = [&]() {
        for (const std::string &path : paths)
            talvino::GetIdent(path, record);
    };
    // As the export reads: each name opened in the folder, held open.
    const auto inFolderAll = [&]() {
        // Opened once per pass, so its cost is spread over all the names.
        const talvino::TagFolder open(folder);
        for (const std::string &name : names)
            record = talvino::cutFields(open.readRecord(name).block);
    };
    const auto bareAll = [&]() {
        for (const std::string &path : paths)
            bareRead(path);
    };
    // An untimed pass fills the page cache; otherwise the first bare pass would pay for the disk
    // and flatter the ratios.
    bareAll();
    // Alternate the two so that both see the same cache and load.
    double bareTotal = 0, identTotal = 0, inFolderTotal = 0;
    for (int i = 0; i < Runs; ++i) {
        bareTotal += bench::medianMs(1, bareAll);
        identTotal += bench::medianMs(1, getIdentAll);
        inFolderTotal += bench::medianMs(1, inFolderAll);
    }
    std::printf("open/fstat/pread/close of %zu files: %.1f ms; GetIdent: %.1f ms; in the open folder: %.1f ms\n",
                FileCount, bareTotal / Runs, identTotal / Runs, inFolderTotal / Runs);
    // Each total covers the same number of passes, so their ratio equals that of the averages: 550
    // ms against 500 ms is 1.1x, within 1.2.
    kept &= bench::report("GetIdent / bare open+fstat+pread+close", identTotal / bareTotal, 1.2, "x");
    kept &= bench::report("read in the open folder / bare open+fstat+pread+close", inFolderTotal / bareTotal, 1.2, "x");
    return kept ? 0 : 1;
}
