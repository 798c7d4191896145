// Speed and memory of the export, against a minimal C++ loop measured in the
// same run: talvino-liste against the whole loop as a process of its own,
// the window's export against the loop's read-and-write part.
//   talvino_bench_export TALVINO-LISTE [folder]

#include "bench_support.h"

#include "ui/frm_ident.h"
#include "ui/talvino_application.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::size_t FileCount = 100000;
constexpr int Runs = 5;

std::vector<std::string> ListAndSort(const std::string &folder)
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

// The read-and-write part: per file open/fstat/pread/close, one buffer, one write.
void ReadAndWrite(const std::string &folder, const std::vector<std::string> &names, const std::string &out)
{
    std::string buffer = "Titel;Interpret;Album;Jahr;Kommentar\r\n";
    buffer.reserve(38 + names.size() * 130);
    std::string path;
    for (const std::string &name : names) {
        path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        ::fstat(fd, &st);
        char block[128];
        if (::pread(fd, block, sizeof block, st.st_size - 128) != 128)
            std::abort();
        ::close(fd);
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

// Runs a program to its end; returns the wall time in ms and its peak RSS.
double RunProcess(const std::vector<std::string> &arguments, long *peakKb = nullptr)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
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
    if (peakKb)
        *peakKb = usage.ru_maxrss;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

long StatusKb(const char *field)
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

bool SameFile(const std::string &a, const std::string &b)
{
    const std::string command = "cmp -s '" + a + "' '" + b + "'";
    return std::system(command.c_str()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--minimal-loop") == 0) {
        ReadAndWrite(argv[2], ListAndSort(argv[2]), argv[3]);
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TALVINO-LISTE [folder]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const std::string liste = argv[1];
    const std::string folder = argc > 2 ? argv[2] : "/tmp/talvino-bench-100k";
    const std::string self = "/proc/self/exe";
    char selfPath[4096] = {};
    if (::readlink(self.c_str(), selfPath, sizeof selfPath - 1) < 0)
        return 1;
    bench::MakeMp3Folder(folder, FileCount);
    const std::string out = folder + "-out";
    ::mkdir(out.c_str(), 0755);
    bool kept = true;

    // The command against the minimal loop, each a process of its own.
    double loopTotal = 0, listeTotal = 0;
    long listePeakKb = 0;
    RunProcess({selfPath, "--minimal-loop", folder, out + "/loop.csv"});
    for (int i = 0; i < Runs; ++i) {
        loopTotal += RunProcess({selfPath, "--minimal-loop", folder, out + "/loop.csv"});
        listeTotal += RunProcess({liste, "-o", out + "/liste.csv", folder}, &listePeakKb);
    }
    std::printf("minimal loop: %.1f ms; talvino-liste: %.1f ms (peak RSS %ld KiB)\n", loopTotal / Runs, listeTotal / Runs,
                listePeakKb);
    kept &= bench::Report("talvino-liste / minimal loop", listeTotal / loopTotal, 1.2, "x");

    // The window's export from the dialog's OK to idle, painting included.
    talvino::TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("TALVINO"));
    if (::chdir(folder.c_str()) != 0)
        return 1;
    talvino::TFrmIdent form;
    form.show();
    QCoreApplication::processEvents();
    // Peak memory of the first export against the idle window, before other
    // measurements leave freed heap behind.
    const int reset = ::open("/proc/self/clear_refs", O_WRONLY);
    if (reset < 0 || ::write(reset, "5", 1) != 1)
        std::printf("peak memory cannot be reset here\n");
    if (reset >= 0)
        ::close(reset);
    const long idleKb = StatusKb("VmRSS:");
    form.ExportTo(QString::fromStdString(out + "/window.csv"));
    const long peakKb = StatusKb("VmHWM:");
    struct stat list {};
    ::stat((out + "/window.csv").c_str(), &list);
    const double listMb = double(list.st_size) / (1 << 20);
    std::printf("list file %.1f MiB; idle %.1f MiB; peak during export %.1f MiB\n", listMb, idleKb / 1024.0, peakKb / 1024.0);
    kept &= bench::Report("export peak above idle / list file size", (peakKb - idleKb) / 1024.0 / listMb, 2.0, "x");

    const std::vector<std::string> names = ListAndSort(folder);
    double partTotal = 0, windowTotal = 0;
    for (int i = 0; i < Runs; ++i) {
        partTotal += bench::MedianMs(1, [&]() { ReadAndWrite(folder, names, out + "/part.csv"); });
        windowTotal += bench::MedianMs(1, [&]() { form.ExportTo(QString::fromStdString(out + "/window.csv")); });
    }
    std::printf("read-and-write part: %.1f ms; window export: %.1f ms\n", partTotal / Runs, windowTotal / Runs);
    kept &= bench::Report("window export / read-and-write part", windowTotal / partTotal, 1.3, "x");

    if (!SameFile(out + "/window.csv", out + "/liste.csv")) {
        std::printf("the window and talvino-liste wrote different files\n");
        kept = false;
    }
    return kept ? 0 : 1;
}
