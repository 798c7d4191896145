/*
 * Checks that writing a list file leaves either the complete new list or the untouched old one,
 * with no stray file beside it. The tests prepare a folder, pass a path to checkListTarget and
 * hand its result to writeListFile, then read the list and the folder back. Work that changes the
 * user, mounts a file system or must die by a signal runs in a child process, so that the test
 * process keeps its own state. Such a child reports through its exit code, and where a test looks
 * for 77, that code means the setup was impossible and the test is skipped.
 */
#include "listfile/list_errors.h"
#include "listfile/target/list_target.h"
#include "listfile/write/list_writer.h"

#include "fixtures.h"
#include "private_mount.h"
#include "without_root.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <csignal>
#include <cstddef>

#include <dirent.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Hidden and system entries count too, so a leftover temporary file shows up even if its name
// begins with a dot. QDir sorts by name unless told otherwise, which lets callers compare with a
// fixed list.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

using fixtures::inChild;

// Runs check and write together and returns the message of the expected exception class. Both
// calls stand in the try block, so a refusal by either counts. An exception of another class
// passes through to the caller, and a successful write gives "no failure", which matches none of
// the expected messages.
template <class Failure>
QString failureOf(const QString &target, const QByteArray &bytes)
{
    try {
        talvino::writeListFile(talvino::checkListTarget(QFile::encodeName(target).toStdString()),
                               std::string_view(bytes.constData(), std::size_t(bytes.size())));
    } catch (const Failure &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("no failure");
}

const QByteArray &header = fixtures::headerLine;

// From here on this process cannot make unnamed files (O_TMPFILE), as on a
// file system that has none: openat fails with EOPNOTSUPP for them.
bool forbidUnnamedFiles()
{
#if defined(__x86_64__)
    // The filter first lets calls of another architecture through, because system call numbers
    // differ between them. If the call is not openat, the jump of 3 lands on the last ALLOW. For
    // openat, args[2] holds the flags: with the __O_TMPFILE bit set the next line returns
    // EOPNOTSUPP, otherwise the jump of 1 skips it. The bare bit is tested because O_TMPFILE also
    // contains O_DIRECTORY, and JSET would then match ordinary folder opens as well.
    sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, __O_TMPFILE, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // Without no_new_privs the kernel accepts a filter only from a privileged process, so that
    // call comes first. An installed filter cannot be removed again, therefore only a child
    // process that is about to end may call this function.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    return false;
#endif
}

// Whether process has a file in folder open.
bool hasFileOpenIn(pid_t process, const QByteArray &folder)
{
    // The links in /proc/<pid>/fd show the path of each open file. An unnamed file appears there
    // too, under its folder with an invented name, so both kinds of temporary file are found.
    const QByteArray fds = "/proc/" + QByteArray::number(process) + "/fd";
    DIR *open = ::opendir(fds.constData());
    // A process that is already gone counts as having nothing open.
    if (!open)
        return false;
    bool found = false;
    char link[4096];
    while (const dirent *entry = ::readdir(open)) {
        // readlink adds no terminating zero, so only the returned length says where the path ends.
        // For "." and ".." it fails with -1, which the comparison with the folder's length below
        // rejects.
        const ssize_t length = ::readlink((fds + '/' + entry->d_name).constData(), link, sizeof link);
        // The added slash keeps a sibling apart: for folder /tmp/a, the file /tmp/ab/x does not
        // match. The folder must be given without symbolic links, since the kernel reports
        // resolved paths.
        found = found || (length > folder.size() && QByteArray(link, int(length)).startsWith(folder + '/'));
    }
    ::closedir(open);
    return found;
}

} // namespace

class TestListWriter : public QObject {
    Q_OBJECT
private slots:
    void writesWholeFileAndReplaces();
    void createFailuresKeepOldFile_data();
    void createFailuresKeepOldFile();
    void listThatCannotBeReplaced_data();
    void listThatCannotBeReplaced();
    void fullDiskKeepsOldFile();
    void signalDuringWriteLeavesNoTemporaryFile_data();
    void signalDuringWriteLeavesNoTemporaryFile();
};

void TestListWriter::writesWholeFileAndReplaces()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath("liste.csv");
    // The 5000 old bytes would show in the comparison below if the new list were appended, or
    // written over the start without cutting off the rest.
    QVERIFY(fixtures::writeFile(target, QByteArray(5000, 'o')));
    talvino::writeListFile(talvino::checkListTarget(QFile::encodeName(target).toStdString()),
                           std::string_view(header.constData(), std::size_t(header.size())));
    QCOMPARE(fixtures::readFile(target), header);
    QCOMPARE(entriesOf(dir.path()), QStringList{"liste.csv"});
}

void TestListWriter::createFailuresKeepOldFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing folder") << "fehlt/liste.csv";
    QTest::newRow("target is a folder") << "ordner";
    QTest::newRow("read-only target") << "schreibgeschuetzt.csv";
}

void TestListWriter::createFailuresKeepOldFile()
{
    QFETCH(QString, name);
    // Only the read-only row needs another user, since root ignores a file's mode. A missing
    // folder or a folder as target fails for root as well.
    const bool asNobody = fixtures::isRoot() && name == "schreibgeschuetzt.csv";
    const fixtures::NobodyFolder dir;
    if (asNobody && dir.closedToNobody())
        QSKIP(fixtures::NobodyFolder::closedMessage);
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("ordner"));
    const QByteArray old(3000, 'a');
    QVERIFY(fixtures::writeFile(dir.filePath("schreibgeschuetzt.csv"), old));
    QVERIFY(QFile::setPermissions(dir.filePath("schreibgeschuetzt.csv"), QFile::ReadOwner));
    // Taken after all preparation, so that the comparison at the end shows just what the failed
    // write added or removed.
    const QStringList before = entriesOf(dir.path());

    const QString target = dir.filePath(name);
    if (asNobody) {
        // Root may write anything: try as nobody, in a folder nobody may
        // write to, so that only the file's own protection stops it.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
        const int result = fixtures::inChildAsNobody([&]() {
            return failureOf<talvino::EFCreateError>(target, header)
                                   == "Datei " + target + " kann nicht erstellt werden"
                           ? 0
                           : 1;
        });
        QCOMPARE(result, 0);
    } else {
        // Without root the file belongs to the user running the test, who could still rename
        // another file over it. The refusal must therefore come from the file's missing write
        // permission.
        QCOMPARE(failureOf<talvino::EFCreateError>(target, header), "Datei " + target + " kann nicht erstellt werden");
    }
    QCOMPARE(fixtures::readFile(dir.filePath("schreibgeschuetzt.csv")), old);
    QCOMPARE(entriesOf(dir.path()), before);
}

void TestListWriter::listThatCannotBeReplaced_data()
{
    // Where the list cannot be replaced but the shell's ">" could write it,
    // it is written in place; where nothing may be written, the rule says
    // so before any file is read.
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("exists");
    // Mode 0755 lets only the folder's owner create or rename entries, so no temporary file can be
    // put beside the list. The list itself is made writable for everyone, which leaves writing in
    // place.
    QTest::newRow("a writable list in a folder the user may not write") << 0755 << true;
    // In a sticky folder everyone may create files, but only the owner of a file, the folder's
    // owner or root may rename over it.
    QTest::newRow("someone else's writable list in a sticky folder") << 01777 << true;
    QTest::newRow("a new list in a folder the user may not write") << 0755 << false;
}

void TestListWriter::listThatCannotBeReplaced()
{
    QFETCH(int, folderMode);
    QFETCH(bool, exists);
    if (::geteuid() != 0)
        QSKIP("needs root, to make the folder and the list another user's");
    const fixtures::NobodyFolder dir;
    if (dir.closedToNobody())
        QSKIP(fixtures::NobodyFolder::closedMessage);
    QVERIFY(dir.isValid());
    const QString target = dir.filePath("liste.csv");
    const QByteArray old(2000, 'o');
    struct stat before {};
    if (exists) {
        QVERIFY(fixtures::writeFile(target, old));
        // chmod sets the mode exactly, while the mode given on creation would be reduced by the
        // umask.
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0666), 0);
        // Neither the writer's nor the folder's owner's.
        QCOMPARE(::chown(QFile::encodeName(target).constData(), 1, 1), 0);
        // Recorded after chmod and chown, since owner and mode are compared with these values at
        // the end.
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);
    }
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), mode_t(folderMode)), 0);
    // Where Linux keeps others from opening such a file in a sticky folder
    // (fs.protected_regular), the shell's ">" fails too: then it is refused.
    int protectedRegular = 0;
    if (FILE *setting = std::fopen("/proc/sys/fs/protected_regular", "re")) {
        if (std::fscanf(setting, "%d", &protectedRegular) != 1)
            protectedRegular = 0;
        std::fclose(setting);
    }
    // A new list is refused in the 0755 folder. For an existing one, 01777 & 01000 is not zero, so
    // the kernel setting decides; 0755 & 01000 is zero, so the list must be written.
    const bool refused = !exists || ((folderMode & 01000) && protectedRegular >= 1);

    // 1: refused when checked, as it must be; 2: refused only when written;
    // 3: checked but written elsewhere than in place; 4: wrong failure.
    const int result = inChild([&]() {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. The 77 returned on failure equals neither expected result, so the comparison below
        // fails.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 77;
        talvino::ListTarget checked;
        try {
            checked = talvino::checkListTarget(QFile::encodeName(target).toStdString());
        } catch (const talvino::EFCreateError &e) {
            return e.what() == "Datei " + QFile::encodeName(target).toStdString() + " kann nicht erstellt werden" ? 1
                                                                                                                  : 4;
        }
        // The kind is checked before writing, so that a list that would be replaced is told apart
        // from one written in place.
        if (checked.kind != talvino::ListTargetKind::overwriteFile)
            return 3;
        try {
            talvino::writeListFile(checked, std::string_view(header.constData(), std::size_t(header.size())));
        } catch (const talvino::Exception &) {
            return 2;
        }
        return 0;
    });
    QCOMPARE(result, refused ? 1 : 0);
    QCOMPARE(entriesOf(dir.path()), exists ? QStringList{"liste.csv"} : QStringList{});
    if (!exists)
        return;
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
    QCOMPARE(fixtures::readFile(target), refused ? old : header);
    // The same file, with its owner and mode: written into, not replaced.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_mode, before.st_mode);
}

void TestListWriter::fullDiskKeepsOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString disk = dir.path();
    const QString target = dir.filePath("liste.csv");
    const QByteArray old = header + QByteArray(4000, 'o');

    // A small tmpfs of its own in a private mount namespace, filled up.
    const int result = inChild([&]() {
        // The tmpfs covers the temporary folder for this child alone. The parent keeps seeing the
        // empty folder beneath, so all checks of the files must run in here.
        if (!fixtures::enterPrivateMountNamespace(QFile::encodeName(disk))
            || ::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=256k") != 0)
            return 77;
        if (!fixtures::writeFile(target, old))
            return 2;
        // The old list is written before the filling, while there is still room. Filling matters
        // because the new list of a little over 100000 bytes would otherwise fit into the 256k
        // beside the old one.
        const int fill = ::open(QFile::encodeName(dir.filePath("fuellung")).constData(), O_WRONLY | O_CREAT, 0644);
        const QByteArray block(4096, 'f');
        // A short write still returns more than 0 and the loop goes on; it ends at the first write
        // that stores nothing.
        while (::write(fill, block.constData(), size_t(block.size())) > 0) {}
        ::close(fill);
        const QString failure = failureOf<talvino::EWriteError>(target, header + QByteArray(100000, 'n'));
        if (failure != QStringLiteral("Stream-Write-Fehler"))
            return 3;
        if (fixtures::readFile(target) != old)
            return 4;
        // The filling file and the old list are all that may remain, so a temporary file left
        // after the failed write is caught.
        if (entriesOf(disk) != QStringList({"fuellung", "liste.csv"}))
            return 5;
        return 0;
    });
    if (result == 77)
        QSKIP(fixtures::isRoot() ? "no tmpfs can be mounted in a private mount namespace here"
                                 : "needs root, to mount a small tmpfs in a private mount namespace");
    QVERIFY2(result == 0,
             qPrintable(QStringLiteral("step %1 failed: 3 wrong error, 4 old file changed, 5 files left").arg(result)));
}

void TestListWriter::signalDuringWriteLeavesNoTemporaryFile_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("unnamed");
    for (const auto &[name, signal] :
         {std::pair{"SIGINT", SIGINT}, std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGHUP", SIGHUP}}) {
        // Three signals with two rows each give six runs: one with whatever the file system
        // offers, one with unnamed files forbidden, so that the writer has to manage without them.
        QTest::addRow("%s", name) << signal << true;
        QTest::addRow("%s, without unnamed files", name) << signal << false;
    }
}

void TestListWriter::signalDuringWriteLeavesNoTemporaryFile()
{
    QFETCH(int, signal);
    QFETCH(bool, unnamed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Symbolic links are resolved because hasFileOpenIn compares with the kernel's resolved paths;
    // otherwise a linked temporary folder would never match.
    const QByteArray folder = QFile::encodeName(QDir(dir.path()).canonicalPath());
    const QString target = dir.filePath("liste.csv");
    const QByteArray old = "alte Liste\r\n";
    QVERIFY(fixtures::writeFile(target, old));
    // Large enough that writing and flushing it take a while.
    const std::string list(64u << 20, 'n');

    // Whether the signal arrives in time is a race, so a child that finished first is tried again,
    // up to five times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const pid_t child = ::fork();
        if (child == 0) {
            // The signals' own actions, as the programs start with them, not
            // the test library's handlers.
            for (const int terminating : {SIGINT, SIGTERM, SIGHUP})
                std::signal(terminating, SIG_DFL);
            // The filter is set in the child, as it stays until the process ends and would hamper
            // the later rows in the parent.
            if (!unnamed && !forbidUnnamedFiles())
                ::_exit(77);
            // The child leaves by _exit on all paths, so it runs none of the exit handlers
            // inherited from the test process and flushes none of its copied output buffers.
            try {
                talvino::writeListFile(talvino::checkListTarget(QFile::encodeName(target).toStdString()), list);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        // The signal comes once the list's temporary file is open.
        for (int wait = 0; wait < 5000 && !hasFileOpenIn(child, folder); ++wait)
            ::usleep(1000);
        ::kill(child, signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
            QSKIP("no seccomp filter here to take unnamed files away");
        // Holds for both outcomes, whether the child was killed or had finished writing.
        QCOMPARE(entriesOf(dir.path()), QStringList{"liste.csv"});
        const QByteArray now = fixtures::readFile(target);
        QVERIFY2(now == old || now.size() == qsizetype(list.size()), "the old list whole, or the new one");
        if (WIFSIGNALED(status)) {
            // The child must die of the very signal it was sent, so that whoever started the
            // program sees the true cause. One such death settles the row.
            QCOMPARE(WTERMSIG(status), signal);
            return;
        }
        // Written before the signal came: again.
        QVERIFY(fixtures::writeFile(target, old));
    }
    // Reached only when all five children ended on their own; the interruption was then not
    // tested, so the row does not count as passed.
    QSKIP("the list was written each time before the signal came");
}

QTEST_APPLESS_MAIN(TestListWriter)
#include "tst_list_writer.moc"
