// Every list target, once through the shared rule and once through
// talvino-liste: an MP3 is never written, devices and FIFOs are written into
// and stay what they are, a replaced list keeps its owner, group and mode.
// A medium that refuses chmod and chown and has no unnamed files (FAT,
// NTFS, SMB) is a small FUSE file system of the tests' own.

#include "browse/mp3_folder.h"
#include "browse/name_order.h"
#include "common/error_text.h"
#include "listfile/list_errors.h"
#include "listfile/target/list_target.h"
#include "listfile/write/list_writer.h"

#include "fixtures.h"
#include "private_mount.h"
#include "run_program.h"
#include "without_root.h"
#include "write_failures.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <optional>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

enum class Outcome {
    refusedMp3,
    refusedCreate, // by the writer, once every file was read
    refusedBeforeRead, // by the rule, before any file is read
    writeFailed, // the old list untouched
    replaced,
    intoDevice,
    intoFifo,
    standardOutput,
    appended,
    intoPipe,
    readerGone
};

// What a row makes before its target is checked, step by step, in order.
// Each step but a pipe names a file or folder below the row's folder (a
// medium its mode); a link also names what it leads to.
enum class Make {
    oldList, // a list of 5000 bytes 'o', which a failure must leave as it was
    symlink, // to what "to" names
    hardLink, // a second name of the file "to" names
    groupList, // the file given to nobody and group 100, mode 0640 (root)
    mp3, // an MP3 of the row's own, never to be touched
    folder,
    charDevice, // as /dev/null
    blockDevice, // as /dev/loop0
    fifo,
    fifoReader, // the FIFO opened for reading at once
    laterFifoReader, // the FIFO opened for reading a moment later
    // A log "alte Zeile" opened appending, given to the rule and to
    // talvino-liste as their standard input, as the shell's "3>>" would
    // give it; the target OpenDescriptor names it.
    givenLog,
    givenForReading, // the file opened for reading only, given so
    ownLog, // a log opened by the process itself, not given at its start
    // The row's own standard output: for the rule while it checks and
    // writes, for talvino-liste without -o. An existing file keeps what it
    // holds, a new one holds "alte Zeile".
    outputAppending,
    outputReadWrite,
    outputSocket, // a connection to a socket listening there
    outputSocketPipe, // a pipe made of sockets; names no file
    outputClosedPipe, // a pipe nobody reads; names no file
    acl, // named ACL entries and an attribute of the user's own
    medium, // the FUSE medium at "medium" over "backing", in this mode
    nobodyFolder, // a folder of nobody's (uid 65534), reachable by nobody
    nobodyOwns, // the file given to nobody
    unlink,
    appendOnly, // chattr +a
    openToAll, // mode 0666: anyone may write the file
    // "to" mounted over the file at the path, made empty where there is
    // none (a bind mount), in the test's own mount namespace
    bindMount,
    // A medium on which writes fail (fixtures::FailingMedium), in the mode
    // "to" gives
    failingMedium,
};

struct Step {
    Make make;
    QByteArray path;
    QByteArray to = {};
};
using Steps = QList<Step>;

// The target of a row whose step gave a descriptor at the start: that
// descriptor's name, /dev/fd/N, known once it is open.
const QByteArray OpenDescriptor = "/dev/fd/N";

// How a row's list is checked and written, besides as the test runs.
enum class Run {
    asTest,
    // As nobody, in a child without /proc, as in a chroot or a small
    // container.
    withoutProc,
    // Its owner may not replace the list but may write it (the folder is
    // someone else's): the rule writes it in place, and the list is swapped
    // for a FIFO between the check and the write, which only the rule's own
    // two steps let a test reach.
    swappedForFifo,
    // As nobody (uid 65534), with /proc: an ordinary user.
    asNobody,
};

// What a replaced list kept besides getting the new bytes.
enum class Keep {
    ownerGroupAndMode = 0x1, // nobody, group 100, 0640
    symlink = 0x2, // the symlink named stays one, its file is replaced
    attributesAndMode = 0x4, // the ACL and extended attributes, and the mode
};
Q_DECLARE_FLAGS(Kept, Keep)

// Whether a row runs through the rule's own two calls or through
// talvino-liste.
enum class Through { rule, program };

// The extended attributes of a file (its ACL among them), by name.
QMap<QByteArray, QByteArray> attributesOf(const QByteArray &path)
{
    QMap<QByteArray, QByteArray> attributes;
    QByteArray names(65536, '\0');
    const ssize_t length = ::listxattr(path.constData(), names.data(), size_t(names.size()));
    for (const QByteArray &name : names.left(int(std::max<ssize_t>(length, 0))).split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value(65536, '\0');
        const ssize_t size = ::getxattr(path.constData(), name.constData(), value.data(), size_t(value.size()));
        attributes.insert(name, value.left(int(std::max<ssize_t>(size, 0))));
    }
    return attributes;
}

// An access ACL as the system stores it: user::rw-, user:nobody:rw-,
// group::r--, group:100:r--, mask::rw-, other::---.
QByteArray namedAcl()
{
    QByteArray acl;
    const auto put = [&acl](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl.append(char((value >> (8 * i)) & 0xFF));
    };
    put(2, 4); // version
    const quint32 undefined = 0xFFFFFFFF;
    for (const auto &[tag, permissions, id] :
         {std::tuple{0x01u, 6u, undefined}, std::tuple{0x02u, 6u, 65534u}, std::tuple{0x04u, 4u, undefined},
          std::tuple{0x08u, 4u, 100u}, std::tuple{0x10u, 6u, undefined}, std::tuple{0x20u, 0u, undefined}}) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return acl;
}

QByteArray drain(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 2000) <= 0)
            break;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

struct FileState {
    QByteArray bytes;
    struct stat st {};
};

FileState stateOf(const QByteArray &path)
{
    FileState state;
    ::lstat(path.constData(), &state.st);
    state.bytes = fixtures::readFile(QFile::decodeName(path));
    return state;
}

// The hidden files in a folder: a temporary file left behind.
QStringList hiddenFiles(const QByteArray &folder)
{
    return QDir(QFile::decodeName(folder)).entryList({".*"}, QDir::Files | QDir::Hidden | QDir::System);
}

// Waits up to ten seconds for a temporary file in the folder; its hidden
// files then, none where none came.
QStringList awaitHiddenFiles(const QByteArray &folder)
{
    QStringList hidden;
    for (int tries = 0; tries < 1000 && hidden.isEmpty(); ++tries) {
        hidden = hiddenFiles(folder);
        if (hidden.isEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return hidden;
}

// Starts talvino-liste in the root folder writing the list of music to the
// target, as a shell starts it: the signal it is to be sent has its
// default action, none is held back, no core file is dumped, and it has
// nothing to read and nowhere to show anything.
pid_t startWrite(const QByteArray &root, const QByteArray &target, int signal)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2(null, fd);
    if (::chdir(root.constData()) == 0)
        ::execl(TALVINO_LISTE, TALVINO_LISTE, "-o", target.constData(), "music", static_cast<char *>(nullptr));
    ::_exit(96);
}

bool becomeNobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// Hides /proc, in a mount namespace of its own, then gives up root's
// rights: an ordinary user on a system without /proc (a chroot, a small
// container). For a child process that is about to do what is tested, or
// to start the program that does it.
bool becomeUserWithoutProc()
{
    return fixtures::enterPrivateMountNamespace("/proc")
           && ::mount("tmpfs", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=64k") == 0
           && ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

const fixtures::Tag tagA{"Erstes", "Gruppe", "Platte", "1987", "gut", ' '};
const fixtures::Tag tagB{"Zweites", "B;C", "", "2001", "", '\0'};

} // namespace

class TestListTarget : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void rule_data();
    void rule();
    void commandLine_data() { rule_data(); }
    void commandLine();
    void signalDuringWrite_data();
    void signalDuringWrite();
    void killedWriteLeftoverGoesNextTime();

private:
    // A row of rule_data() as rule() and commandLine() both take it.
    struct Row {
        QByteArray target;
        Outcome outcome = Outcome::replaced;
        Kept kept;
        Run run = Run::asTest;
        QByteArray cause; // the failure's second line; empty: any
    };
    // Takes the current row and makes its steps; why it cannot run here
    // (then it is to be skipped), else nothing.
    QString setUpRow(Row &row, Through through);
    // The same for steps and a target of the test's own.
    QString setUp(const Steps &steps, QByteArray &target, Run run, Through through);
    // The same for talvino-liste about to write medium/alt.csv slowly, over
    // an old list, on a medium without unnamed files.
    QString setUpSlowWrite(QByteArray &target);
    // Why a row cannot run here; empty when it can.
    QString whyNot(const Steps &steps, Run run, const QByteArray &target, Through through) const;
    // Makes the steps; the target OpenDescriptor becomes the descriptor's
    // name.
    void prepare(const Steps &steps, QByteArray &target);
    // What the FIFO's reader got, if the row has one; closes it.
    QByteArray takeFifoBytes();
    // Mounts the FUSE medium at medium, over the folder backing.
    void mountMedium(const QByteArray &mode);
    void verifyMp3sUntouched();
    void verifyOutcome(Outcome outcome, const QByteArray &target, const QByteArray &written, Kept kept);

    // Where the test's folders are made: the temporary folder, or a tmpfs
    // that allows device nodes in this process's own mount namespace.
    QString base_;
    std::unique_ptr<QTemporaryDir> mountPoint_;
    QString noDevices_;
    std::unique_ptr<QTemporaryDir> dir_;
    QByteArray root_;
    QByteArray music_;
    QList<QPair<QByteArray, FileState>> mp3s_;
    QByteArray list_;
    int fifoReader_ = -1;
    int descriptor_ = -1;
    // Whether descriptor_ is the row's standard output.
    bool rowOutput_ = false;
    // The number the target OpenDescriptor names; standard input's copy
    // while a file stands in for it; what else a row keeps open.
    int named_ = -1;
    int savedStandardInput_ = -1;
    QList<int> alsoOpen_;
    std::thread laterReader_;
    QByteArray skip_;
    QMap<QByteArray, QByteArray> attributes_;
    mode_t mode_ = 0;
    // The row's FUSE medium, its server, and files made append-only.
    QByteArray medium_;
    pid_t mediumServer_ = -1;
    std::unique_ptr<fixtures::FailingMedium> failingMedium_;
    QByteArrayList protected_;
    // The lists made by the row, 5000 bytes 'o', that a failure leaves.
    QByteArrayList oldLists_;
    // The row's bind mounts, in a mount namespace the test entered once.
    QByteArrayList bindMounts_;
    bool inOwnMountNamespace_ = false;
};

void TestListTarget::cleanup()
{
    if (laterReader_.joinable())
        laterReader_.join();
    if (savedStandardInput_ >= 0) {
        ::dup2(savedStandardInput_, 0);
        ::close(savedStandardInput_);
        savedStandardInput_ = -1;
    }
    for (const int fd : std::as_const(alsoOpen_))
        ::close(fd);
    alsoOpen_.clear();
    skip_.clear();
    rowOutput_ = false;
    named_ = -1;
    for (const QByteArray &path : std::as_const(protected_)) {
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int none = 0;
        if (fd >= 0) {
            ::ioctl(fd, FS_IOC_SETFLAGS, &none);
            ::close(fd);
        }
    }
    protected_.clear();
    oldLists_.clear();
    for (const QByteArray &path : std::as_const(bindMounts_))
        ::umount2(path.constData(), MNT_DETACH);
    bindMounts_.clear();
    failingMedium_.reset();
    if (mediumServer_ > 0) {
        if (::umount2(medium_.constData(), MNT_DETACH) != 0)
            QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-uz"), QFile::decodeName(medium_)});
        ::waitpid(mediumServer_, nullptr, 0);
        mediumServer_ = -1;
    }
}

void TestListTarget::initTestCase()
{
    base_ = QDir::tempPath();
    if (!fixtures::isRoot()) {
        noDevices_ = QStringLiteral("needs root, to make a device node (mknod)");
        return;
    }
    // A temporary folder on a nodev mount (a hardened /tmp) cannot hold a
    // device that opens: such a run gets a small tmpfs of its own, mounted
    // in a mount namespace private to this process, so that nothing outside
    // sees it. Threads and programs started later share the namespace.
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(base_).constData(), &fs) != 0 || (fs.f_flag & ST_NODEV)) {
        mountPoint_ = std::make_unique<QTemporaryDir>();
        QVERIFY(mountPoint_->isValid());
        const QByteArray point = QFile::encodeName(mountPoint_->path());
        if (!fixtures::enterPrivateMountNamespace(point)
            || ::mount("tmpfs", point.constData(), "tmpfs", MS_NOSUID, "size=16m,mode=0700") != 0) {
            mountPoint_.reset();
            noDevices_ =
                    QStringLiteral("the temporary folder's file system does not allow device nodes (nodev), and no "
                                   "tmpfs can be mounted in a private mount namespace here");
            return;
        }
        base_ = mountPoint_->path();
    }
    // What the rows need: a device node that can be made and opened for
    // writing (a container may refuse either).
    QTemporaryDir probeFolder(base_ + QStringLiteral("/tst_list_target-XXXXXX"));
    QVERIFY(probeFolder.isValid());
    const QByteArray probe = QFile::encodeName(probeFolder.filePath("null"));
    if (::mknod(probe.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        noDevices_ = QStringLiteral("mknod is not permitted here");
        return;
    }
    const int fd = ::open(probe.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        noDevices_ = QStringLiteral("a device node made here cannot be opened");
    else
        ::close(fd);
}

void TestListTarget::cleanupTestCase()
{
    if (mountPoint_) {
        QCOMPARE(::umount2(QFile::encodeName(mountPoint_->path()).constData(), MNT_DETACH), 0);
        mountPoint_.reset();
    }
}

QString TestListTarget::whyNot(const Steps &steps, Run run, const QByteArray &target, Through through) const
{
    const auto makes = [&steps](std::initializer_list<Make> kinds) {
        return std::any_of(steps.begin(), steps.end(), [&kinds](const Step &step) {
            return std::find(kinds.begin(), kinds.end(), step.make) != kinds.end();
        });
    };
    const bool program = through == Through::program;
    if (makes({Make::charDevice, Make::blockDevice}) && !noDevices_.isEmpty())
        return noDevices_;
    if (makes({Make::groupList, Make::nobodyFolder, Make::nobodyOwns}) && !fixtures::isRoot())
        return QStringLiteral("needs root, to give a file to another user (chown)");
    if (run == Run::withoutProc && !fixtures::isRoot())
        return QStringLiteral("needs root, to hide /proc in a mount namespace of its own");
    if (run == Run::asNobody && !fixtures::isRoot())
        return QStringLiteral("needs root, to hand the run over to nobody");
    if (makes({Make::bindMount}) && !fixtures::isRoot())
        return QStringLiteral("needs root, to bind-mount a file in a mount namespace of its own");
    if (makes({Make::medium})) {
#ifndef REFUSING_FS
        return QStringLiteral("libfuse3 was not found when the tests were built: no FUSE medium");
#else
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            return QStringLiteral("/dev/fuse is missing or closed to this user: no FUSE medium");
        if (!fixtures::isRoot() && QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty())
            return QStringLiteral("fusermount3 is missing: no FUSE medium");
#endif
    }
#ifdef __SANITIZE_ADDRESS__
    if (program && run == Run::withoutProc)
        return QStringLiteral("a program built with AddressSanitizer cannot run without /proc");
#endif
    if (program && run == Run::swappedForFifo)
        return QStringLiteral("the list is swapped between the rule's check and the write, which only the rule's "
                              "own two steps let a test reach");
    if (program && target.contains('\0'))
        return QStringLiteral("a command line cannot hold a NUL byte: only the rule's own call can be given one");
    return {};
}

QString TestListTarget::setUp(const Steps &steps, QByteArray &target, Run run, Through through)
{
    if (const QString why = whyNot(steps, run, target, through); !why.isEmpty())
        return why;
    prepare(steps, target);
    return QString::fromUtf8(skip_);
}

QString TestListTarget::setUpSlowWrite(QByteArray &target)
{
    target = "medium/alt.csv";
    return setUp({{Make::medium, "slow-write"}, {Make::oldList, "backing/alt.csv"}}, target, Run::asTest,
                 Through::program);
}

QString TestListTarget::setUpRow(Row &row, Through through)
{
    QFETCH(Steps, steps);
    QFETCH(QByteArray, target);
    QFETCH(Outcome, outcome);
    QFETCH(Kept, kept);
    QFETCH(Run, run);
    QFETCH(QByteArray, cause);
    row = {target, outcome, kept, run, cause};
    return setUp(steps, row.target, run, through);
}

void TestListTarget::init()
{
    mp3s_.clear();
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    dir_ = std::make_unique<QTemporaryDir>(base_ + QStringLiteral("/tst_list_target-XXXXXX"));
    QVERIFY(dir_->isValid());
    root_ = QFile::encodeName(QDir(dir_->path()).canonicalPath());
    music_ = root_ + "/music";
    QVERIFY(QDir().mkpath(QFile::decodeName(music_)) && QDir().mkpath(QFile::decodeName(root_ + "/store"))
            && QDir().mkpath(QFile::decodeName(root_ + "/outside")));
    QVERIFY(fixtures::writeMp3(music_ + "/a.mp3", tagA));
    QVERIFY(fixtures::writeMp3(music_ + "/B.MP3", tagB));
    QVERIFY(fixtures::writeMp3(root_ + "/store/d.csv", tagA));
    QCOMPARE(::symlink("../store/d.csv", (music_ + "/d.mp3").constData()), 0);
    QVERIFY(fixtures::writeMp3(root_ + "/outside/other.mp3", tagB));
    // Old times, so that any write would show in the modification time.
    for (const QByteArray &path :
         {music_ + "/a.mp3", music_ + "/B.MP3", root_ + "/store/d.csv", root_ + "/outside/other.mp3"}) {
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, path.constData(), old, 0), 0);
        mp3s_.append({path, stateOf(path)});
    }
    // Every row's folder holds the same files: their list is made once.
    if (list_.isEmpty()) {
        const fixtures::RunResult reference = fixtures::runListeRaw(root_, {"music"});
        QCOMPARE(reference.status, 0);
        list_ = reference.out;
    }
    QCOMPARE(list_.size(), 38 + 3 * 130);
}

void TestListTarget::rule_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<Kept>("kept");
    QTest::addColumn<Run>("run");
    QTest::addColumn<QByteArray>("cause");
    const auto row = [](const char *name, const Steps &steps, const QByteArray &target, Outcome outcome, Kept kept = {},
                        Run run = Run::asTest) {
        QTest::newRow(name) << steps << target << outcome << kept << run << QByteArray();
    };
    // A failure and the second line of its message.
    const auto failure = [](const char *name, const Steps &steps, const QByteArray &target, Outcome outcome,
                            const QByteArray &cause, Run run = Run::asTest) {
        QTest::newRow(name) << steps << target << outcome << Kept() << run << cause;
    };
    row("an MP3 by name", {}, "music/a.mp3", Outcome::refusedMp3);
    row("an MP3 by ./", {}, "./music/a.mp3", Outcome::refusedMp3);
    row("an MP3 by upper case", {}, "music/B.MP3", Outcome::refusedMp3);
    row("an MP3 by symlink", {{Make::symlink, "x.csv", "outside/other.mp3"}}, "x.csv", Outcome::refusedMp3);
    row("an MP3 by hard link", {{Make::hardLink, "h.csv", "music/a.mp3"}}, "h.csv", Outcome::refusedMp3);
    row("a dangling symlink to a new .mp3", {{Make::symlink, "y.csv", "neu.mp3"}}, "y.csv", Outcome::refusedMp3);
    row("a listed file under a .csv name", {}, "store/d.csv", Outcome::refusedMp3);
    // The system reads a name up to its first NUL: this one would be the
    // unlisted MP3.
    // An MP3 that is not listed, as the list by another name: refused
    // before any file is read, whether the list would be replaced (a folder
    // the user may write) or written in place (one they may not).
    const Step unlisted{Make::mp3, "outside/lied.mp3"};
    const Step openUnlisted{Make::openToAll, "outside/lied.mp3"};
    const Step reachable{Make::nobodyFolder, "pub"};
    const Step closedFolder{Make::folder, "zu"};
    row("an unlisted MP3 by hard link", {unlisted, {Make::hardLink, "h2.csv", "outside/lied.mp3"}}, "h2.csv",
        Outcome::refusedMp3);
    row("an unlisted MP3 by bind mount", {unlisted, {Make::bindMount, "b.csv", "outside/lied.mp3"}}, "b.csv",
        Outcome::refusedMp3);
    for (const auto &[where, folder] :
         {std::pair{"a folder nobody may write", "pub"}, {"a folder nobody may not write", "zu"}}) {
        const QByteArray list = QByteArray(folder) + "/liste.csv";
        row(qPrintable(QStringLiteral("an unlisted MP3 by hard link, as nobody in %1").arg(where)),
            {reachable, closedFolder, unlisted, openUnlisted, {Make::hardLink, list, "outside/lied.mp3"}}, list,
            Outcome::refusedMp3, {}, Run::asNobody);
        row(qPrintable(QStringLiteral("an unlisted MP3 by symlink, as nobody in %1").arg(where)),
            {reachable, closedFolder, unlisted, openUnlisted, {Make::symlink, list, "../outside/lied.mp3"}}, list,
            Outcome::refusedMp3, {}, Run::asNobody);
        row(qPrintable(QStringLiteral("an unlisted MP3 by bind mount, as nobody in %1").arg(where)),
            {reachable, closedFolder, unlisted, openUnlisted, {Make::bindMount, list, "outside/lied.mp3"}}, list,
            Outcome::refusedMp3, {}, Run::asNobody);
    }
    // A list with a second name is not written in place: that name would
    // change with it. Replaced, the second name keeps the old list.
    row("a list with a second name, as nobody in a folder nobody may not write",
        {reachable,
         closedFolder,
         {Make::oldList, "zu/alt.csv"},
         {Make::openToAll, "zu/alt.csv"},
         {Make::hardLink, "zu/zweit.csv", "zu/alt.csv"}},
        "zu/alt.csv", Outcome::refusedBeforeRead, {}, Run::asNobody);
    row("a list with a second name", {{Make::oldList, "alt.csv"}, {Make::hardLink, "zweit.csv", "alt.csv"}}, "alt.csv",
        Outcome::replaced);
    row("standard output appending to an unlisted MP3 by hard link",
        {unlisted, {Make::hardLink, "aus.csv", "outside/lied.mp3"}, {Make::outputAppending, "aus.csv"}}, "-",
        Outcome::refusedMp3);
    row("standard output on an unlisted MP3 by bind mount",
        {unlisted, {Make::bindMount, "aus.csv", "outside/lied.mp3"}, {Make::outputAppending, "aus.csv"}}, "-",
        Outcome::refusedMp3);
    failure("a new list in a folder nobody may not write, as nobody", {reachable, closedFolder}, "zu/neu.csv",
            Outcome::refusedBeforeRead, "Zugriff verweigert.", Run::asNobody);
    row("a name with a NUL byte", {}, QByteArrayLiteral("outside/other.mp3\0.csv"), Outcome::refusedBeforeRead);
    row("a new file", {}, "neu.csv", Outcome::replaced);
    row("an existing list", {{Make::oldList, "alt.csv"}}, "alt.csv", Outcome::replaced);
    row("a symlink to a list", {{Make::oldList, "alt.csv"}, {Make::symlink, "zeiger.csv", "alt.csv"}}, "zeiger.csv",
        Outcome::replaced, Keep::symlink);
    row("a group-owned 0640 list", {{Make::oldList, "gruppe.csv"}, {Make::groupList, "gruppe.csv"}}, "gruppe.csv",
        Outcome::replaced, Keep::ownerGroupAndMode);
    row("a character device", {{Make::charDevice, "null"}}, "null", Outcome::intoDevice);
    row("a symlink to a device", {{Make::charDevice, "null"}, {Make::symlink, "geraet.csv", "null"}}, "geraet.csv",
        Outcome::intoDevice);
    row("a FIFO with a reader", {{Make::fifo, "rohr"}, {Make::fifoReader, "rohr"}}, "rohr", Outcome::intoFifo);
    failure("a FIFO without a reader", {{Make::fifo, "rohr"}}, "rohr", Outcome::refusedCreate,
            "Die FIFO hat keinen Leser.");
    failure("a block device", {{Make::blockDevice, "platte"}}, "platte", Outcome::refusedBeforeRead,
            "Das ist ein Blockgerät.");
    failure("a folder", {{Make::folder, "ordner"}}, "ordner", Outcome::refusedBeforeRead, "Das ist ein Ordner.");
    failure("a missing folder", {}, "fehlt/liste.csv", Outcome::refusedBeforeRead, "Datei oder Ordner nicht gefunden.");
    failure("a name too long", {}, QByteArray(300, 'n') + ".csv", Outcome::refusedBeforeRead, "Der Name ist zu lang.");
    row("standard output", {}, "-", Outcome::standardOutput);
    // A name for an open descriptor writes through it, as the shell opened it.
    row("an open descriptor appending to a log", {{Make::givenLog, "log.csv"}}, OpenDescriptor, Outcome::appended);
    row("an open descriptor on an MP3", {{Make::givenForReading, "music/a.mp3"}}, OpenDescriptor, Outcome::refusedMp3);
    // Only a descriptor given at the start is the caller's, not one the
    // program opened itself.
    failure("a descriptor the caller did not open", {{Make::ownLog, "log.csv"}}, OpenDescriptor,
            Outcome::refusedBeforeRead, "Der Deskriptor wurde dem Programm nicht beim Start übergeben.");
    // Standard output follows the same rule: the shell opened it.
    row("standard output into a file", {{Make::outputAppending, "log.csv"}}, "-", Outcome::appended);
    row("standard output appending to a listed MP3", {{Make::outputAppending, "music/a.mp3"}}, "-",
        Outcome::refusedMp3);
    row("standard output read-write on a listed MP3", {{Make::outputReadWrite, "music/B.MP3"}}, "-",
        Outcome::refusedMp3);
    row("standard output on an unlisted .MP3",
        {{Make::mp3, "outside/ANDERS.MP3"}, {Make::outputReadWrite, "outside/ANDERS.MP3"}}, "-", Outcome::refusedMp3);
    failure("standard output on a socket", {{Make::outputSocket, "sock"}}, "-", Outcome::refusedBeforeRead,
            "Das ist ein Socket.");
    row("standard output on a pipe made of sockets", {{Make::outputSocketPipe, {}}}, "-", Outcome::intoPipe);
    row("standard output into a pipe nobody reads", {{Make::outputClosedPipe, {}}}, "-", Outcome::readerGone);
    // The shell waits for a FIFO's reader.
    row("a FIFO whose reader comes a moment later", {{Make::fifo, "rohr"}, {Make::laterFifoReader, "rohr"}}, "rohr",
        Outcome::intoFifo);
    row("a list with an ACL and extended attributes", {{Make::oldList, "acl.csv"}, {Make::acl, "acl.csv"}}, "acl.csv",
        Outcome::replaced, Keep::attributesAndMode);
    // A medium that keeps no owner or mode takes a list as "cp" does.
    row("a list on a medium that refuses chmod", {{Make::medium, "plain"}, {Make::oldList, "backing/alt.csv"}},
        "medium/alt.csv", Outcome::replaced);
    // close() reports a write the medium had deferred: the list stays as it
    // was, a new one is not made.
    row("a list whose close fails", {{Make::medium, "fail-close"}, {Make::oldList, "backing/alt.csv"}},
        "medium/alt.csv", Outcome::writeFailed);
    failure("a new list whose close fails", {{Make::medium, "fail-close"}}, "medium/neu.csv", Outcome::writeFailed,
            "Ein-/Ausgabefehler des Datenträgers.");
    for (const fixtures::WriteFailure &medium : fixtures::writeFailures())
        failure(qPrintable(QStringLiteral("a new list on %1").arg(QLatin1StringView(medium.name))),
                {{Make::failingMedium, "medium", medium.medium}}, "medium/neu.csv", Outcome::writeFailed, medium.cause);
    row("a list replaced by a user without /proc",
        {{Make::nobodyFolder, "pub"}, {Make::oldList, "pub/alt.csv"}, {Make::nobodyOwns, "pub/alt.csv"}}, "pub/alt.csv",
        Outcome::replaced, {}, Run::withoutProc);
    row("a new list of a user without /proc", {{Make::nobodyFolder, "pub"}}, "pub/neu.csv", Outcome::replaced, {},
        Run::withoutProc);
    // Nothing waits for a reader of the FIFO.
    row("a list swapped for a FIFO", {{Make::oldList, "alt.csv"}}, "alt.csv", Outcome::refusedCreate, {},
        Run::swappedForFifo);
    // What the writer would be refused is refused before any file is read.
    failure("an append-only list", {{Make::oldList, "alt.csv"}, {Make::appendOnly, "alt.csv"}}, "alt.csv",
            Outcome::refusedBeforeRead, "Nur Anhängen erlaubt oder unveränderlich.");
    failure("the program's own name in /proc", {}, "/proc/self/comm", Outcome::refusedBeforeRead,
            "Eine Datei des Kernels, wie in /proc und /sys.");
    failure("a new list in /sys", {}, "/sys/liste.csv", Outcome::refusedBeforeRead,
            "Eine Datei des Kernels, wie in /proc und /sys.");
    // The name the descriptor was opened by counts, also once deleted.
    row("standard output on an MP3 whose name was deleted",
        {{Make::mp3, "outside/behalten.dat"},
         {Make::hardLink, "outside/LIED.MP3", "outside/behalten.dat"},
         {Make::outputReadWrite, "outside/LIED.MP3"},
         {Make::unlink, "outside/LIED.MP3"}},
        "-", Outcome::refusedMp3);
}

QByteArray TestListTarget::takeFifoBytes()
{
    if (laterReader_.joinable())
        laterReader_.join();
    if (fifoReader_ < 0)
        return {};
    const QByteArray bytes = drain(fifoReader_);
    ::close(fifoReader_);
    fifoReader_ = -1;
    return bytes;
}

void TestListTarget::mountMedium(const QByteArray &mode)
{
#ifdef REFUSING_FS
    const QByteArray backing = root_ + "/backing";
    medium_ = root_ + "/medium";
    QVERIFY(QDir().mkdir(QFile::decodeName(backing)) && QDir().mkdir(QFile::decodeName(medium_)));
    struct stat before {};
    QCOMPARE(::stat(medium_.constData(), &before), 0);
    mediumServer_ = ::fork();
    if (mediumServer_ == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(REFUSING_FS, REFUSING_FS, backing.constData(), medium_.constData(), mode.constData(),
                static_cast<char *>(nullptr));
        ::_exit(127);
    }
    QVERIFY(mediumServer_ > 0);
    for (int tries = 0; tries < 250; ++tries) {
        struct stat now {};
        if (::stat(medium_.constData(), &now) == 0 && now.st_dev != before.st_dev)
            return;
        if (::waitpid(mediumServer_, nullptr, WNOHANG) == mediumServer_) {
            mediumServer_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (mediumServer_ > 0)
        ::kill(mediumServer_, SIGTERM);
    skip_ = "a FUSE file system cannot be mounted here";
#else
    Q_UNUSED(mode);
#endif
}

void TestListTarget::prepare(const Steps &steps, QByteArray &target)
{
    for (const Step &step : steps) {
        const bool pipe = step.make == Make::outputSocketPipe || step.make == Make::outputClosedPipe;
        const bool link = step.make == Make::symlink || step.make == Make::hardLink || step.make == Make::bindMount;
        QVERIFY2(step.path.isEmpty() == pipe, "every step but a pipe names its file");
        QVERIFY2(step.to.isEmpty() != link || step.make == Make::failingMedium,
                 "a link, and only a link, names what it leads to");
        const QByteArray path = root_ + '/' + step.path;
        switch (step.make) {
        case Make::symlink: QCOMPARE(::symlink(step.to.constData(), path.constData()), 0); break;
        case Make::hardLink: QCOMPARE(::link((root_ + '/' + step.to).constData(), path.constData()), 0); break;
        case Make::oldList:
            QVERIFY(fixtures::writeFile(path, QByteArray(5000, 'o')));
            oldLists_.append(path);
            break;
        case Make::groupList:
            QCOMPARE(::chown(path.constData(), 65534, 100), 0);
            QCOMPARE(::chmod(path.constData(), 0640), 0);
            break;
        case Make::charDevice: QCOMPARE(::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 3)), 0); break;
        case Make::blockDevice: QCOMPARE(::mknod(path.constData(), S_IFBLK | 0600, makedev(7, 0)), 0); break;
        case Make::fifo: QCOMPARE(::mkfifo(path.constData(), 0600), 0); break;
        case Make::fifoReader:
            QVERIFY((fifoReader_ = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) >= 0);
            break;
        case Make::laterFifoReader:
            laterReader_ = std::thread([this, path]() {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                fifoReader_ = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            });
            break;
        case Make::givenLog:
        case Make::givenForReading:
            if (step.make == Make::givenLog)
                QVERIFY(fixtures::writeFile(path, "alte Zeile\n"));
            // Inherited by talvino-liste, as a shell's redirection would be.
            descriptor_ = ::open(path.constData(), step.make == Make::givenLog ? O_WRONLY | O_APPEND : O_RDONLY);
            QVERIFY(descriptor_ >= 0);
            // Only descriptors given at the start count, here as there:
            // standard input is one, and stands in for the shell's "3>>".
            savedStandardInput_ = ::dup(0);
            QVERIFY(savedStandardInput_ >= 0 && ::dup2(descriptor_, 0) == 0);
            named_ = 0;
            break;
        case Make::ownLog:
            QVERIFY(fixtures::writeFile(path, "alte Zeile\n"));
            descriptor_ = named_ = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            QVERIFY(descriptor_ >= 0);
            break;
        case Make::mp3:
            QVERIFY(fixtures::writeMp3(path, tagA));
            mp3s_.append({path, stateOf(path)});
            break;
        case Make::outputAppending:
        case Make::outputReadWrite:
            if (!QFile::exists(QFile::decodeName(path)))
                QVERIFY(fixtures::writeFile(path, "alte Zeile\n"));
            descriptor_ = ::open(path.constData(),
                                 (step.make == Make::outputReadWrite ? O_RDWR : O_WRONLY | O_APPEND) | O_CLOEXEC);
            QVERIFY(descriptor_ >= 0);
            rowOutput_ = true;
            break;
        case Make::outputSocket: {
            // A connection to a listening socket, as a service's would be.
            const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
            QVERIFY(listener >= 0 && path.size() < int(sizeof address.sun_path));
            alsoOpen_.append(listener);
            QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
            QCOMPARE(::listen(listener, 1), 0);
            descriptor_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            QCOMPARE(::connect(descriptor_, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
            rowOutput_ = true;
            break;
        }
        case Make::outputSocketPipe: {
            // One way only, as a shell that makes its pipes of sockets has it.
            int pair[2];
            QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
            QCOMPARE(::shutdown(pair[0], SHUT_RD), 0);
            QCOMPARE(::shutdown(pair[1], SHUT_WR), 0);
            descriptor_ = pair[0];
            fifoReader_ = pair[1];
            rowOutput_ = true;
            break;
        }
        case Make::outputClosedPipe: {
            int pipe[2];
            QCOMPARE(::pipe2(pipe, O_CLOEXEC), 0);
            ::close(pipe[0]);
            descriptor_ = pipe[1];
            rowOutput_ = true;
            break;
        }
        case Make::acl: {
            // Named entries for a user and a group, and an attribute of the
            // user's own; what the file system takes of them.
            const QByteArray acl = namedAcl();
            const bool aclTaken =
                    ::setxattr(path.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0)
                    == 0;
            const bool userTaken = ::setxattr(path.constData(), "user.talvino", "Liste", 5, 0) == 0;
            if (!aclTaken && !userTaken)
                skip_ = "the file system here takes neither ACLs nor extended attributes";
            attributes_ = attributesOf(path);
            struct stat st {};
            QCOMPARE(::stat(path.constData(), &st), 0);
            mode_ = st.st_mode;
            break;
        }
        case Make::folder: QVERIFY(QDir().mkdir(QFile::decodeName(path))); break;
        case Make::medium: mountMedium(step.path); break;
        case Make::failingMedium: QVERIFY(QDir().mkdir(QFile::decodeName(path)));
#ifdef REFUSING_FS
            failingMedium_ = std::make_unique<fixtures::FailingMedium>(path, step.to, REFUSING_FS);
#else
            failingMedium_ = std::make_unique<fixtures::FailingMedium>(path, step.to, nullptr);
#endif
            if (failingMedium_->skip())
                skip_ = failingMedium_->skip();
            break;
        case Make::nobodyFolder:
            QVERIFY(QDir().mkdir(QFile::decodeName(path)));
            QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
            QCOMPARE(::chmod(root_.constData(), 0755), 0);
            if (!fixtures::nobodyCanReach(QFile::decodeName(path), W_OK | X_OK))
                skip_ = "nobody (uid 65534) cannot reach the test's temporary folder";
            break;
        case Make::nobodyOwns: QCOMPARE(::chown(path.constData(), 65534, 65534), 0); break;
        case Make::unlink: QCOMPARE(::unlink(path.constData()), 0); break;
        case Make::openToAll: QCOMPARE(::chmod(path.constData(), 0666), 0); break;
        case Make::bindMount:
            if (!inOwnMountNamespace_ && !fixtures::enterPrivateMountNamespace(root_)) {
                skip_ = "no mount namespace of the test's own can be made here";
                break;
            }
            inOwnMountNamespace_ = true;
            // The name mounted over, as any file a list might be.
            if (!QFileInfo::exists(QFile::decodeName(path)))
                QVERIFY(fixtures::writeFile(path, {}));
            if (::mount((root_ + '/' + step.to).constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
                skip_ = "a file cannot be bind-mounted here";
                break;
            }
            bindMounts_.append(path);
            break;
        case Make::appendOnly: {
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            int flags = 0;
            QVERIFY(fd >= 0);
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags |= FS_APPEND_FL, true)
                && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0)
                protected_.append(path);
            else
                skip_ = "no append-only file can be made here (chattr +a needs root and a file system that keeps it)";
            ::close(fd);
            break;
        }
        }
    }
    if (target == OpenDescriptor) {
        QVERIFY2(named_ >= 0, "no step opened a descriptor for the target to name");
        target = "/dev/fd/" + QByteArray::number(named_);
    }
}

void TestListTarget::verifyMp3sUntouched()
{
    for (const auto &[path, before] : std::as_const(mp3s_)) {
        const FileState now = stateOf(path);
        QVERIFY2(now.bytes == before.bytes, path.constData());
        QVERIFY2(now.st.st_mtim.tv_sec == before.st.st_mtim.tv_sec && now.st.st_ino == before.st.st_ino,
                 path.constData());
    }
}

void TestListTarget::verifyOutcome(Outcome outcome, const QByteArray &target, const QByteArray &written, Kept kept)
{
    const QByteArray path = root_ + '/' + target;
    struct stat st {};
    switch (outcome) {
    case Outcome::replaced: {
        QCOMPARE(::stat(path.constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(fixtures::readFile(QFile::decodeName(path)), list_);
        if (kept.testFlag(Keep::ownerGroupAndMode)) {
            QCOMPARE(st.st_uid, uid_t(65534));
            QCOMPARE(st.st_gid, gid_t(100));
            QCOMPARE(st.st_mode & 07777, mode_t(0640));
        }
        if (kept.testFlag(Keep::attributesAndMode)) {
            QCOMPARE(attributesOf(path), attributes_);
            QCOMPARE(st.st_mode, mode_);
        }
        if (kept.testFlag(Keep::symlink)) {
            QCOMPARE(::lstat(path.constData(), &st), 0);
            QVERIFY2(S_ISLNK(st.st_mode), "the symlink stays, its file is replaced");
        }
        break;
    }
    case Outcome::intoPipe: QCOMPARE(written, list_); break;
    case Outcome::appended:
        QCOMPARE(fixtures::readFile(QFile::decodeName(root_ + "/log.csv")), "alte Zeile\n" + list_);
        break;
    case Outcome::intoDevice:
        QCOMPARE(::stat(path.constData(), &st), 0);
        QVERIFY2(S_ISCHR(st.st_mode), "the device node is still a device node");
        break;
    case Outcome::intoFifo:
        QCOMPARE(::stat(path.constData(), &st), 0);
        QVERIFY2(S_ISFIFO(st.st_mode), "the FIFO is still a FIFO");
        QCOMPARE(written, list_);
        break;
    default:
        QVERIFY2(!kept, "only a replaced list keeps anything");
        // A refused list was written nowhere, and an old one was kept.
        if (QFile::exists(QFile::decodeName(root_ + "/log.csv")))
            QCOMPARE(fixtures::readFile(QFile::decodeName(root_ + "/log.csv")), QByteArray("alte Zeile\n"));
        for (const QByteArray &old : std::as_const(oldLists_)) {
            if (QFileInfo(QFile::decodeName(old)).isFile())
                QCOMPARE(fixtures::readFile(QFile::decodeName(old)), QByteArray(5000, 'o'));
        }
        if (outcome == Outcome::writeFailed && oldLists_.isEmpty())
            QVERIFY2(!QFileInfo::exists(QFile::decodeName(path)), "a failed new list is not made");
        break;
    }
    // Nothing else appeared beside the targets: no temporary file is left.
    for (const QByteArray &folder : {root_, root_ + "/backing", root_ + "/pub"}) {
        const QStringList hidden = hiddenFiles(folder);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u',')));
    }
}

void TestListTarget::rule()
{
    Row row;
    const QString why = setUpRow(row, Through::rule);
    if (QTest::currentTestFailed())
        return;
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    std::vector<std::string> names = talvino::readFolder(music_.toStdString()).mp3Files;
    talvino::NameOrder().sort(names);

    // A row's own standard output stands in for the test's while the rule
    // looks at it and the list is written.
    const int testOutput = rowOutput_ ? ::dup(1) : -1;
    if (rowOutput_) {
        std::fflush(stdout);
        QVERIFY(testOutput >= 0 && ::dup2(descriptor_, 1) == 1);
    }
    const QByteArray &target = row.target;
    const std::string path =
            target == "-" || target.startsWith('/') ? target.toStdString() : (root_ + '/' + target).toStdString();
    const QByteArray comm = fixtures::readFile(QStringLiteral("/proc/self/comm"));
    // The second line of the failure's message, where the test's own
    // process met it.
    std::string cause;
    const auto attempt = [&]() {
        std::optional<talvino::ListTarget> checked;
        try {
            checked = talvino::checkListTarget(path, music_.toStdString(), names);
        } catch (const talvino::EMp3TargetError &) {
            return Outcome::refusedMp3;
        } catch (const talvino::EFCreateError &e) {
            cause = e.cause();
            return Outcome::refusedBeforeRead;
        }
        // Written in place, and the list swapped after the check.
        if (row.run == Run::swappedForFifo) {
            struct stat st {};
            ::stat(checked->filePath.c_str(), &st);
            checked->kind = talvino::ListTargetKind::overwriteFile;
            checked->device = st.st_dev;
            checked->inode = st.st_ino;
            ::unlink(checked->filePath.c_str());
            ::mkfifo(checked->filePath.c_str(), 0600);
        }
        try {
            if (checked->kind == talvino::ListTargetKind::standardOutput && !rowOutput_)
                return Outcome::standardOutput;
            talvino::writeListFile(*checked, std::string_view(list_.constData(), std::size_t(list_.size())));
        } catch (const talvino::EFCreateError &e) {
            cause = e.cause();
            return Outcome::refusedCreate;
        } catch (const talvino::EReaderGone &) {
            return Outcome::readerGone;
        } catch (const talvino::EWriteError &e) {
            cause = e.cause();
            return Outcome::writeFailed;
        }
        struct stat written {};
        if (checked->kind == talvino::ListTargetKind::openDescriptor
            || checked->kind == talvino::ListTargetKind::standardOutput)
            return ::fstat(checked->descriptor, &written) == 0 && S_ISSOCK(written.st_mode) ? Outcome::intoPipe
                                                                                            : Outcome::appended;
        if (checked->kind == talvino::ListTargetKind::writeInto)
            return ::stat(checked->filePath.c_str(), &written) == 0 && S_ISFIFO(written.st_mode) ? Outcome::intoFifo
                                                                                                 : Outcome::intoDevice;
        return Outcome::replaced;
    };
    // Without /proc, as an ordinary user: in a child of its own.
    const Outcome seen =
            row.run == Run::withoutProc
                    ? Outcome(fixtures::inChild([&]() { return becomeUserWithoutProc() ? int(attempt()) : 99; }))
            : row.run == Run::asNobody
                    ? Outcome(fixtures::inChild([&]() { return becomeNobody() ? int(attempt()) : 99; }))
                    : attempt();
    if (rowOutput_) {
        ::dup2(testOutput, 1);
        ::close(testOutput);
    }
    const QByteArray written = takeFifoBytes();
    QCOMPARE(int(seen), int(row.outcome));
    if (!row.cause.isEmpty() && row.run != Run::withoutProc && row.run != Run::asNobody)
        QCOMPARE(QByteArray::fromStdString(talvino::errorBoxText(cause)), row.cause);
    QCOMPARE(fixtures::readFile(QStringLiteral("/proc/self/comm")), comm);
    verifyOutcome(row.outcome, target, written, row.kept);
    verifyMp3sUntouched();
}

void TestListTarget::commandLine()
{
    Row row;
    const QString why = setUpRow(row, Through::program);
    if (QTest::currentTestFailed())
        return;
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    const QByteArray &target = row.target;

    // Standard output of a row's own without -o, as "talvino-liste > x" has
    // it; without /proc as an ordinary user where the row says so.
    fixtures::RunResult run;
    if (rowOutput_)
        run = fixtures::runListeRaw(root_, {"music"}, descriptor_);
    else if (row.run == Run::withoutProc || row.run == Run::asNobody) {
        // nobody may not reach the build tree (a clone under /root, say):
        // a copy of the program where it may.
        const fixtures::NobodyFolder programFolder;
        if (programFolder.closedToNobody())
            QSKIP(fixtures::NobodyFolder::closedMessage);
        struct statvfs programFs {};
        if (::statvfs(QFile::encodeName(programFolder.path()).constData(), &programFs) == 0
            && (programFs.f_flag & ST_NOEXEC))
            QSKIP("the temporary folder nobody can reach is mounted noexec: no copy of the program can start there");
        const QString program = fixtures::copyProgram(QStringLiteral(TALVINO_LISTE), programFolder.path());
        QVERIFY2(!program.isEmpty(), "talvino-liste could not be copied for nobody");
        run = fixtures::runRaw(root_, {QFile::encodeName(program), "-o", target, "music"}, -1,
                               row.run == Run::asNobody ? becomeNobody : becomeUserWithoutProc);
        QVERIFY2(run.status != 96, "nobody could not start the copy of talvino-liste");
    } else
        run = fixtures::runListeRaw(root_, {"-o", target, "music"});
    const QByteArray written = takeFifoBytes();
    switch (row.outcome) {
    case Outcome::refusedMp3:
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err, target + ": Eine Liste wird nie in eine MP3-Datei geschrieben.\n");
        break;
    case Outcome::refusedCreate:
    case Outcome::refusedBeforeRead:
    case Outcome::writeFailed: {
        // The first line as it always was; below it the cause, which every
        // failure of the list file has.
        QCOMPARE(run.status, 1);
        const QList<QByteArray> lines = run.err.split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], target
                                   + (row.outcome == Outcome::writeFailed
                                              ? QByteArray(": Stream-Write-Fehler.")
                                              : ": Datei " + target + " kann nicht erstellt werden."));
        if (!row.cause.isEmpty())
            QCOMPARE(lines[1], row.cause);
        QVERIFY2(!lines[1].isEmpty(), "a cause");
        QCOMPARE(lines[2], QByteArray());
        break;
    }
    case Outcome::standardOutput:
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, list_);
        QVERIFY2(!QFile::exists(QFile::decodeName(root_ + "/-")), "no file named -");
        break;
    case Outcome::readerGone:
        // Ended as shell tools end when nobody reads on: by SIGPIPE, silent.
        QCOMPARE(run.status, 128 + SIGPIPE);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        break;
    default:
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QVERIFY(run.out.isEmpty());
        break;
    }
    verifyOutcome(row.outcome, target, written, row.kept);
    verifyMp3sUntouched();
}

void TestListTarget::signalDuringWrite_data()
{
    QTest::addColumn<int>("signal");
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT,
                             SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR})
        QTest::newRow(sigabbrev_np(signal)) << signal;
    QTest::newRow("RTMIN") << int(SIGRTMIN);
}

// Every signal whose default action ends talvino-liste ends it while it
// writes a list on a medium without unnamed files, from outside, as kill
// or the shell sends it: the temporary file goes, the list is the old or
// the new one whole, and the program ends by that signal.
void TestListTarget::signalDuringWrite()
{
    QFETCH(int, signal);
    QByteArray target;
    const QString why = setUpSlowWrite(target);
    if (QTest::currentTestFailed())
        return;
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    const QByteArray backing = root_ + "/backing";

    const pid_t child = startWrite(root_, target, signal);
    QVERIFY(child > 0);
    const bool writing = !awaitHiddenFiles(backing).isEmpty();
    ::kill(child, writing ? signal : SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(writing, "the temporary file never appeared");
    QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(WEXITSTATUS(status))));
    QCOMPARE(WTERMSIG(status), signal);
    const QStringList hidden = hiddenFiles(backing);
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u',')));
    const QByteArray list = fixtures::readFile(QFile::decodeName(backing + "/alt.csv"));
    QVERIFY(list == QByteArray(5000, 'o') || list == list_);
    verifyMp3sUntouched();
}

// SIGKILL, which no program can catch, during the write on a medium without
// unnamed files leaves the temporary file; the next write of the same list
// removes it, and only it: not another's, not one a write still holds, not
// one of another list or of a name no write gives.
void TestListTarget::killedWriteLeftoverGoesNextTime()
{
    QByteArray target;
    const QString why = setUpSlowWrite(target);
    if (QTest::currentTestFailed())
        return;
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    const QByteArray backing = root_ + "/backing";
    const pid_t child = startWrite(root_, target, SIGKILL);
    QVERIFY(child > 0);
    const QStringList left = awaitHiddenFiles(backing);
    ::kill(child, SIGKILL);
    QCOMPARE(::waitpid(child, nullptr, 0), child);
    QCOMPARE(hiddenFiles(backing), left);
    QCOMPARE(left.size(), 1);

    // Beside it what is not such a leftover, as the medium shows it.
    const QByteArrayList strangers{".alt.csv.0badf00d", ".alt.csv.1234567", ".neu.csv.00000000", ".alt.csv.0000beef"};
    QVERIFY(fixtures::writeFile(root_ + "/medium/" + strangers[0], "fremde Bytes\n"));
    QVERIFY(fixtures::writeFile(root_ + "/medium/" + strangers[1], {}));
    QVERIFY(fixtures::writeFile(root_ + "/medium/" + strangers[2], {}));
    QVERIFY(fixtures::writeFile(root_ + "/medium/" + strangers[3], {}));
    // A write still under way holds its temporary file's lock.
    const int held = ::open((root_ + "/medium/" + strangers[3]).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

    const fixtures::RunResult again = fixtures::runListeRaw(root_, {"-o", target, "music"});
    ::close(held);
    QVERIFY2(again.err.isEmpty(), again.err.constData());
    QCOMPARE(again.status, 0);
    QCOMPARE(fixtures::readFile(QFile::decodeName(backing + "/alt.csv")), list_);
    QStringList stay;
    for (const QByteArray &name : strangers)
        stay << QString::fromLatin1(name);
    stay.sort();
    QCOMPARE(hiddenFiles(backing), stay);
    for (const QByteArray &name : strangers)
        QCOMPARE(::unlink((backing + '/' + name).constData()), 0);
    verifyMp3sUntouched();
}

QTEST_APPLESS_MAIN(TestListTarget)
#include "tst_list_target.moc"
