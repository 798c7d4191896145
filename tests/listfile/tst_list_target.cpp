// Every list target, once through the shared rule and once through
// talvino-liste: an MP3 is never written, devices and FIFOs are written into
// and stay what they are, a replaced list keeps its owner, group and mode.

#include "browse/mp3_folder.h"
#include "browse/name_order.h"
#include "listfile/list_errors.h"
#include "listfile/list_target.h"
#include "listfile/list_writer.h"

#include "fixtures.h"
#include "private_mount.h"
#include "without_root.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What can happen to a target, shared by rule() and commandLine(). The table carries it as an int,
// and both tests cast it back before they switch on it or verify it.
enum class Outcome { refusedMp3, refusedCreate, replaced, intoDevice, intoFifo, standardOutput, appended };

using Effect = fixtures::RunResult;

Effect runListe(const QByteArray &workingDirectory, const QByteArrayList &arguments)
{
    return fixtures::runRaw(workingDirectory, QByteArrayList{TALVINO_LISTE} + arguments);
}

// Collects what a FIFO's writer left behind. It stops at end of file, on a read error, or after
// two seconds without data, so a writer that never closes its end cannot hang the test.
QByteArray drain(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        // Once the writer has closed, poll still reports the hang-up as an event, so the loop goes
        // on to read and finds end of file there instead of waiting out the timeout.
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

// lstat does not follow a symlink, while reading the bytes does. Both describe the same file only
// if the path is not a link, which is why init() records store/d.csv and not music/d.mp3.
FileState stateOf(const QByteArray &path)
{
    FileState state;
    ::lstat(path.constData(), &state.st);
    state.bytes = fixtures::readFile(QFile::decodeName(path));
    return state;
}

const fixtures::Tag tagA{"Erstes", "Gruppe", "Platte", "1987", "gut", ' '};
// Differs from tagA on purpose of coverage: a semicolon inside a value, two empty fields, and a
// zero byte where tagA has a space.
const fixtures::Tag tagB{"Zweites", "B;C", "", "2001", "", '\0'};

} // namespace

// Qt Test calls init() before each row, so every row of both tests starts from a fresh folder
// tree. Only base_, mountPoint_ and noDevices_ are set once for the whole run.
class TestListTarget : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void rule_data();
    void rule();
    // Both tests use one table, so a new row must hold for the direct calls into the library as
    // well as for the program.
    void commandLine_data() { rule_data(); }
    void commandLine();

private:
    // Why the row with this setup cannot run here; empty when it can.
    QString whyNot(const QByteArray &setup) const;
    // Makes what setup names; a target "FD" becomes the descriptor's name.
    void prepare(const QByteArray &setup, QByteArray &target);
    // What the FIFO's reader got, if the row has one; closes it.
    QByteArray takeFifoBytes();
    void verifyMp3sUntouched();
    void verifyOutcome(Outcome outcome, const QByteArray &target, const QByteArray &written);

    // Where the test's folders are made: the temporary folder, or a tmpfs
    // that allows device nodes in this process's own mount namespace.
    QString base_;
    // Set only while the tmpfs is mounted; cleanupTestCase() takes a non-null pointer as the order
    // to unmount.
    std::unique_ptr<QTemporaryDir> mountPoint_;
    // The reason device rows are skipped; empty means they run.
    QString noDevices_;
    std::unique_ptr<QTemporaryDir> dir_;
    QByteArray root_;
    QByteArray music_;
    // Real path and recorded state of each MP3, taken in init() after the times were set back, and
    // compared at the end of a row.
    QList<QPair<QByteArray, FileState>> mp3s_;
    // The expected list, as talvino-liste printed it to standard output in init().
    QByteArray list_;
    // Opened non-blocking, so prepare() can open the reading end before any writer exists. It is
    // -1 when the row has no reader.
    int fifoReader_ = -1;
    // Stays open through the row, since the target names it by number; the next init() closes it.
    int descriptor_ = -1;
};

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
    // A failing statvfs is treated like a nodev mount: the tmpfs is tried rather than trusting an
    // unknown file system.
    if (::statvfs(QFile::encodeName(base_).constData(), &fs) != 0 || (fs.f_flag & ST_NODEV)) {
        mountPoint_ = std::make_unique<QTemporaryDir>();
        QVERIFY(mountPoint_->isValid());
        const QByteArray point = QFile::encodeName(mountPoint_->path());
        // The namespace has to be entered before the mount, or the tmpfs would show up in the
        // namespace of the whole system.
        if (!fixtures::enterPrivateMountNamespace(point)
            || ::mount("tmpfs", point.constData(), "tmpfs", MS_NOSUID, "size=16m,mode=0700") != 0) {
            // Nothing was mounted, so the pointer is cleared to keep cleanupTestCase() from
            // unmounting. base_ still names the temporary folder, where the rows without devices
            // go on running.
            mountPoint_.reset();
            noDevices_ = QStringLiteral("the temporary folder's file system does not allow device nodes (nodev), and no "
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
    // Creating the node is not proof enough: a nodev mount or a container's device policy refuses
    // at open, not at mknod.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        noDevices_ = QStringLiteral("a device node made here cannot be opened");
    else
        ::close(fd);
}

void TestListTarget::cleanupTestCase()
{
    if (mountPoint_) {
        // The last row's folder still lies on the tmpfs, and its descriptor may be open. A lazy
        // unmount succeeds even when the mount is busy; the mount point can be removed only
        // afterwards.
        QCOMPARE(::umount2(QFile::encodeName(mountPoint_->path()).constData(), MNT_DETACH), 0);
        mountPoint_.reset();
    }
}

QString TestListTarget::whyNot(const QByteArray &setup) const
{
    // Matches both "chardev " and "blockdev ". The trailing space ties the match to the step word,
    // so "appendfd log.csv" does not count.
    if (setup.contains("dev ") && !noDevices_.isEmpty())
        return noDevices_;
    if (setup.contains("owner ") && !fixtures::isRoot())
        return QStringLiteral("needs root, to give a file to another user (chown)");
    return {};
}

void TestListTarget::init()
{
    mp3s_.clear();
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    dir_ = std::make_unique<QTemporaryDir>(base_ + QStringLiteral("/tst_list_target-XXXXXX"));
    QVERIFY(dir_->isValid());
    // With the temporary path resolved, the only symlinks below root_ are the ones made here and
    // by the row.
    root_ = QFile::encodeName(QDir(dir_->path()).canonicalPath());
    music_ = root_ + "/music";
    QVERIFY(QDir().mkpath(QFile::decodeName(music_)) && QDir().mkpath(QFile::decodeName(root_ + "/store"))
            && QDir().mkpath(QFile::decodeName(root_ + "/outside")));
    QVERIFY(fixtures::writeMp3(music_ + "/a.mp3", tagA));
    QVERIFY(fixtures::writeMp3(music_ + "/B.MP3", tagB));
    // MP3 content under a .csv name. The link music/d.mp3 below makes it a listed file, so a
    // target of store/d.csv must be refused although its own name looks harmless.
    QVERIFY(fixtures::writeMp3(root_ + "/store/d.csv", tagA));
    QCOMPARE(::symlink("../store/d.csv", (music_ + "/d.mp3").constData()), 0);
    // Lies outside the listed folder, so a refusal of this file cannot come from the list of
    // names.
    QVERIFY(fixtures::writeMp3(root_ + "/outside/other.mp3", tagB));
    // Old times, so that any write would show in the modification time.
    for (const QByteArray &path : {music_ + "/a.mp3", music_ + "/B.MP3", root_ + "/store/d.csv", root_ + "/outside/other.mp3"}) {
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, path.constData(), old, 0), 0);
        mp3s_.append({path, stateOf(path)});
    }
    // Run without -o, so the list goes to standard output and becomes the reference for every row.
    const Effect reference = runListe(root_, {"music"});
    QCOMPARE(reference.status, 0);
    list_ = reference.out;
    // Pins the reference to 428 bytes, with music holding three entries: a.mp3, B.MP3 and the link
    // d.mp3. Without this check an empty or short reference could match equally wrong output
    // later.
    QCOMPARE(list_.size(), 38 + 3 * 130);
}

void TestListTarget::rule_data()
{
    // Steps are separated by '|' and words by single spaces, so names can contain neither. "file
    // alt.csv|symlink zeiger.csv alt.csv" first writes alt.csv, then makes zeiger.csv a link to
    // it.
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("outcome");
    const auto row = [](const char *name, const char *setup, const char *target, Outcome outcome) {
        QTest::newRow(name) << QByteArray(setup) << QByteArray(target) << int(outcome);
    };
    row("an MP3 by name", "", "music/a.mp3", Outcome::refusedMp3);
    row("an MP3 by ./", "", "./music/a.mp3", Outcome::refusedMp3);
    row("an MP3 by upper case", "", "music/B.MP3", Outcome::refusedMp3);
    row("an MP3 by symlink", "symlink x.csv outside/other.mp3", "x.csv", Outcome::refusedMp3);
    row("an MP3 by hard link", "hardlink h.csv music/a.mp3", "h.csv", Outcome::refusedMp3);
    row("a dangling symlink to a new .mp3", "symlink y.csv neu.mp3", "y.csv", Outcome::refusedMp3);
    row("a listed file under a .csv name", "", "store/d.csv", Outcome::refusedMp3);
    row("a new file", "", "neu.csv", Outcome::replaced);
    // prepare() fills the old list with 5000 bytes, more than the 428 of the new one, so a
    // leftover tail would fail the content comparison.
    row("an existing list", "file alt.csv", "alt.csv", Outcome::replaced);
    row("a symlink to a list", "file alt.csv|symlink zeiger.csv alt.csv", "zeiger.csv", Outcome::replaced);
    row("a group-owned 0640 list", "file gruppe.csv|owner gruppe.csv", "gruppe.csv", Outcome::replaced);
    row("a character device", "chardev null", "null", Outcome::intoDevice);
    row("a symlink to a device", "chardev null|symlink geraet.csv null", "geraet.csv", Outcome::intoDevice);
    row("a FIFO with a reader", "fifo rohr|reader rohr", "rohr", Outcome::intoFifo);
    // Opening a FIFO for writing normally blocks until a reader comes; this row expects a refusal
    // instead of a hang.
    row("a FIFO without a reader", "fifo rohr", "rohr", Outcome::refusedCreate);
    row("a block device", "blockdev platte", "platte", Outcome::refusedCreate);
    row("a folder", "folder ordner", "ordner", Outcome::refusedCreate);
    row("a missing folder", "", "fehlt/liste.csv", Outcome::refusedCreate);
    row("standard output", "", "-", Outcome::standardOutput);
    // A name for an open descriptor writes through it, as the shell opened it.
    row("an open descriptor appending to a log", "appendfd log.csv", "FD", Outcome::appended);
    row("an open descriptor on an MP3", "readfd music/a.mp3", "FD", Outcome::refusedMp3);
}

QByteArray TestListTarget::takeFifoBytes()
{
    if (fifoReader_ < 0)
        return {};
    // The reader is drained only after the writer is done, which works because the short list fits
    // into the pipe's buffer. A list larger than that buffer would need a reader running
    // alongside.
    const QByteArray bytes = drain(fifoReader_);
    ::close(fifoReader_);
    fifoReader_ = -1;
    return bytes;
}

void TestListTarget::prepare(const QByteArray &setup, QByteArray &target)
{
    for (const QByteArray &step : setup.split('|')) {
        const QByteArrayList words = step.split(' ');
        // An empty setup splits into one step with a single empty word and is skipped here.
        if (words.size() < 2)
            continue;
        // The first name is the one being created. A symlink's second name is stored as written
        // and so resolves relative to the link's folder, while a hard link's is taken below root_.
        const QByteArray path = root_ + '/' + words[1];
        if (words[0] == "symlink")
            QCOMPARE(::symlink(words[2].constData(), path.constData()), 0);
        else if (words[0] == "hardlink")
            QCOMPARE(::link((root_ + '/' + words[2]).constData(), path.constData()), 0);
        else if (words[0] == "file")
            QVERIFY(fixtures::writeFile(path, QByteArray(5000, 'o')));
        else if (words[0] == "owner") {
            QCOMPARE(::chown(path.constData(), 65534, 100), 0);
            QCOMPARE(::chmod(path.constData(), 0640), 0);
        } else if (words[0] == "chardev")
            QCOMPARE(::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        else if (words[0] == "blockdev")
            QCOMPARE(::mknod(path.constData(), S_IFBLK | 0600, makedev(7, 0)), 0);
        else if (words[0] == "fifo")
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else if (words[0] == "reader")
            QVERIFY((fifoReader_ = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) >= 0);
        else if (words[0] == "appendfd" || words[0] == "readfd") {
            // The open below has no O_CREAT, so the log must exist first; its old line later shows
            // that the list was added after it. A "readfd" row opens a file that is already there.
            if (words[0] == "appendfd")
                QVERIFY(fixtures::writeFile(path, "alte Zeile\n"));
            // Inherited by talvino-liste, as a shell's redirection would be.
            descriptor_ = ::open(path.constData(), words[0] == "appendfd" ? O_WRONLY | O_APPEND : O_RDONLY);
            QVERIFY(descriptor_ >= 0);
        } else if (words[0] == "folder")
            QVERIFY(QDir().mkdir(QFile::decodeName(path)));
    }
    // Replaced only now because the number is known only after the open. Descriptor 5, for
    // example, gives "/dev/fd/5", whose leading slash keeps rule() from putting root_ in front.
    if (target == "FD")
        target = "/dev/fd/" + QByteArray::number(descriptor_);
}

void TestListTarget::verifyMp3sUntouched()
{
    for (const auto &[path, before] : std::as_const(mp3s_)) {
        const FileState now = stateOf(path);
        QVERIFY2(now.bytes == before.bytes, path.constData());
        // The inode catches a file swapped for an identical copy, the time a rewrite with the same
        // bytes. Whole seconds are enough, as init() set the time back to 1000000000.
        QVERIFY2(now.st.st_mtim.tv_sec == before.st.st_mtim.tv_sec && now.st.st_ino == before.st.st_ino, path.constData());
    }
}

void TestListTarget::verifyOutcome(Outcome outcome, const QByteArray &target, const QByteArray &written)
{
    // Meaningful only for targets below root_. The cases for "-" and for descriptors do not use
    // it.
    const QByteArray path = root_ + '/' + target;
    struct stat st {};
    switch (outcome) {
    case Outcome::replaced: {
        // stat follows links, so for zeiger.csv this examines the file behind the link; the link
        // itself is checked below with lstat.
        QCOMPARE(::stat(path.constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(fixtures::readFile(QFile::decodeName(path)), list_);
        if (target == "gruppe.csv") {
            QCOMPARE(st.st_uid, uid_t(65534));
            QCOMPARE(st.st_gid, gid_t(100));
            QCOMPARE(st.st_mode & 07777, mode_t(0640));
        }
        if (target == "zeiger.csv") {
            QCOMPARE(::lstat(path.constData(), &st), 0);
            QVERIFY2(S_ISLNK(st.st_mode), "the symlink stays, its file is replaced");
        }
        break;
    }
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
        break;
    }
    // Nothing else appeared beside the targets: no temporary file is left.
    const QStringList hidden = QDir(QFile::decodeName(root_)).entryList({".*"}, QDir::Files | QDir::Hidden | QDir::System);
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u',')));
}

void TestListTarget::rule()
{
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, target);
    QFETCH(int, outcome);
    // Asked before prepare(), whose mknod and chown would otherwise fail the row instead of
    // skipping it.
    if (const QString why = whyNot(setup); !why.isEmpty())
        QSKIP(qPrintable(why));
    prepare(setup, target);
    std::vector<std::string> names = talvino::listMp3Files(music_.toStdString());
    talvino::NameOrder().sort(names);

    const std::string path = target == "-" || target.startsWith('/') ? target.toStdString() : (root_ + '/' + target).toStdString();
    // Stands when nothing is thrown and none of the special kinds matches, which is the case of an
    // ordinary file.
    Outcome seen = Outcome::replaced;
    try {
        const talvino::ListTarget checked = talvino::checkListTarget(path, music_.toStdString(), names);
        // Standard output is only recognised here, not written to; commandLine() compares the
        // actual output.
        if (checked.kind == talvino::ListTargetKind::standardOutput)
            seen = Outcome::standardOutput;
        else
            talvino::writeListFile(checked, std::string_view(list_.constData(), std::size_t(list_.size())));
        if (checked.kind == talvino::ListTargetKind::openDescriptor)
            seen = Outcome::appended;
        if (checked.kind == talvino::ListTargetKind::writeInto)
            seen = setup.contains("fifo") ? Outcome::intoFifo : Outcome::intoDevice;
    } catch (const talvino::EMp3TargetError &) {
        seen = Outcome::refusedMp3;
    } catch (const talvino::EFCreateError &) {
        seen = Outcome::refusedCreate;
    }
    // Taken before the first comparison: a failing QCOMPARE leaves the function at once, and the
    // reader would stay open into the next row.
    const QByteArray written = takeFifoBytes();
    QCOMPARE(int(seen), outcome);
    verifyOutcome(Outcome(outcome), target, written);
    verifyMp3sUntouched();
}

void TestListTarget::commandLine()
{
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, target);
    QFETCH(int, outcome);
    if (const QString why = whyNot(setup); !why.isEmpty())
        QSKIP(qPrintable(why));
    prepare(setup, target);

    // Runs in root_, so relative targets resolve there just as rule() builds them by hand.
    const Effect run = runListe(root_, {"-o", target, "music"});
    const QByteArray written = takeFifoBytes();
    switch (Outcome(outcome)) {
    case Outcome::refusedMp3:
        QCOMPARE(run.status, 1);
        // The message starts with the target exactly as it was passed, so for a symlink it names
        // the link and not the MP3 behind it.
        QCOMPARE(run.err, target + ": Eine Liste wird nie in eine MP3-Datei geschrieben.\n");
        break;
    case Outcome::refusedCreate:
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err, target + ": Datei " + target + " kann nicht erstellt werden.\n");
        break;
    case Outcome::standardOutput:
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, list_);
        QVERIFY2(!QFile::exists(QFile::decodeName(root_ + "/-")), "no file named -");
        break;
    default:
        // Covers every outcome that writes to a named target: the program succeeds and prints
        // nothing on either stream.
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QVERIFY(run.out.isEmpty());
        break;
    }
    verifyOutcome(Outcome(outcome), target, written);
    verifyMp3sUntouched();
}

QTEST_APPLESS_MAIN(TestListTarget)
#include "tst_list_target.moc"
