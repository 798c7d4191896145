#include "browse/folder_path.h"
#include "browse/folder_snapshot.h"
#include "browse/folder_tree.h"
#include "browse/mp3_folder.h"
#include "browse/name_order.h"
#include "common/exception.h"
#include "common/io_error.h"
#include "common/path.h"

#include "deep_folder.h"
#include "fixtures.h"
#include "without_root.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stop_token>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Copies the bytes unchanged, so names that are not UTF-8 survive the way there and back.
std::vector<std::string> toNames(const QByteArrayList &list)
{
    std::vector<std::string> names;
    for (const QByteArray &name : list)
        names.push_back(name.toStdString());
    return names;
}

QByteArrayList toList(const std::vector<std::string> &names)
{
    QByteArrayList list;
    for (const std::string &name : names)
        list << QByteArray::fromStdString(name);
    return list;
}

// Plain byte order, for comparing listings whose order the file system decides. It says nothing
// about NameOrder.
QByteArrayList sorted(QByteArrayList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Sets LC_ALL for one test and restores it afterwards.
class ScopedLocale {
public:
    // had_ is kept besides old_ because qgetenv gives an empty array both for an unset variable
    // and for one set to nothing; only the flag tells the destructor whether to restore or to
    // unset.
    explicit ScopedLocale(const QByteArray &value)
        : old_(qgetenv("LC_ALL"))
        , had_(qEnvironmentVariableIsSet("LC_ALL"))
    {
        qputenv("LC_ALL", value);
    }
    ~ScopedLocale()
    {
        if (had_)
            qputenv("LC_ALL", old_);
        else
            qunsetenv("LC_ALL");
    }

private:
    QByteArray old_;
    bool had_;
};

// A tree's folders, one line each: the path below the folder given, its
// files and any error; "path?" where a folder's path is not the folder
// given joined with that.
QByteArrayList described(const talvino::FolderTree &tree, const std::string &root)
{
    QByteArrayList lines;
    for (const talvino::TreeFolder &folder : tree.folders) {
        QByteArray line = QByteArray::fromStdString(folder.relative) + ':';
        for (const std::string &name : folder.mp3Files)
            line += ' ' + QByteArray::fromStdString(name);
        if (folder.error != 0)
            line += " error " + QByteArray::number(folder.error);
        if (folder.path != (folder.relative.empty() ? root : talvino::joinPath(root, folder.relative)))
            line += " path?";
        lines << line;
    }
    return lines;
}

// The descriptors this process has open.
int openDescriptors()
{
    DIR *open = ::opendir("/proc/self/fd");
    if (!open)
        return -1;
    int count = -1; // the listing's own
    while (const dirent *entry = ::readdir(open))
        count += entry->d_name[0] != '.';
    ::closedir(open);
    return count;
}

// Removes path and all below it, however deep: rm walks it a folder at a time.
bool removeDeepTree(const QByteArray &path)
{
    const char *argv[] = {"rm", "-rf", "--", path.constData(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, "rm", nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

class TestBrowse : public QObject {
    Q_OBJECT
private slots:
    void listsOnlyVisibleRegularMp3Files();
    void listsSubfolders();
    void unreadableFolderThrows();
    void order_data();
    void order();
    void orderIsStableForCaseTwins();
    void folderChain();
    void enterFolderReadsAllAndChangesLast();
    void enterFolderDeeperThanPathMax();
    void enterFolderFailures_data();
    void enterFolderFailures();
    void treeWalkReportsWhatItFound();
    void treeWalkStopsWhenAsked();
    void treeDeeperThanDescriptors();
    void treeUnderDescriptorLimits_data();
    void treeUnderDescriptorLimits();
};

void TestBrowse::listsOnlyVisibleRegularMp3Files()
{
    const fixtures::NobodyFolder dir;
    if (dir.closedToNobody())
        QSKIP(fixtures::NobodyFolder::closedMessage);
    QVERIFY(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path()) + '/';
    const QByteArrayList files{"a.mp3",        "LIED.MP3", "Mixed.Mp3", "latin\xE9.mp3", ".hidden.mp3",
                               "song.mp3.txt", "mp3",      "x.wav",     "noext"};
    for (const QByteArray &name : files)
        QVERIFY2(fixtures::writeFile(root + name, "data"), name.constData());
    QVERIFY(QDir().mkdir(QFile::decodeName(root + "folder.mp3")));
    QCOMPARE(::symlink("a.mp3", (root + "link.mp3").constData()), 0);
    QCOMPARE(::symlink("folder.mp3", (root + "dirlink.mp3").constData()), 0);
    QCOMPARE(::mkfifo((root + "pipe.mp3").constData(), 0644), 0);
    QCOMPARE(::symlink("pipe.mp3", (root + "pipelink.mp3").constData()), 0);
    // Symlinks that cannot be followed: whether they name a file cannot be
    // told, so they are listed and their read says why it fails.
    QCOMPARE(::symlink("missing", (root + "dangling.mp3").constData()), 0);
    QCOMPARE(::symlink("loop.mp3", (root + "loop.mp3").constData()), 0);
    QCOMPARE(::mkdir((root + "closed").constData(), 0700), 0);
    QVERIFY(fixtures::writeFile(root + "closed/inside.mp3", "data"));
    QCOMPARE(::chmod((root + "closed").constData(), 0200), 0);
    QCOMPARE(::symlink("closed/inside.mp3", (root + "shut.mp3").constData()), 0);
    QCOMPARE(::symlink("missing", (root + "dangling-no-mp3").constData()), 0);
    const QByteArrayList expected = sorted(
            {"a.mp3", "LIED.MP3", "Mixed.Mp3", "latin\xE9.mp3", "link.mp3", "dangling.mp3", "loop.mp3", "shut.mp3"});

    // Without root's rights, so that the closed folder is closed; the
    // window's listing and talvino-liste's agree.
    const std::string folder = dir.path().toStdString();
    const int result = fixtures::inChildWithoutRoot([&]() {
        const QByteArrayList entries = sorted(toList(talvino::readFolder(folder).mp3Files));
        const talvino::FolderTree tree = talvino::readFolderTree(folder, false);
        const QByteArrayList listed =
                tree.folders.size() == 1 ? sorted(toList(tree.folders[0].mp3Files)) : QByteArrayList();
        if (entries == expected && listed == expected)
            return 0;
        std::fprintf(stderr, "read: %s\nlisted: %s\n", entries.join(' ').constData(), listed.join(' ').constData());
        return 1;
    });
    QCOMPARE(::chmod((root + "closed").constData(), 0700), 0);
    QCOMPARE(result, 0);
    QCOMPARE(::unlink((root + "latin\xE9.mp3").constData()), 0); // QTemporaryDir cannot remove it
}

void TestBrowse::listsSubfolders()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir d(dir.path());
    QVERIFY(d.mkdir("Musik") && d.mkdir(".versteckt") && d.mkdir("b"));
    QVERIFY(fixtures::writeFile(d.filePath("datei"), "x"));
    // A link to a folder counts as a subfolder, so "verweis" is expected beside "Musik", while the
    // hidden folder and the plain file are not.
    QCOMPARE(::symlink("Musik", QFile::encodeName(d.filePath("verweis")).constData()), 0);

    QVERIFY(fixtures::writeFile(d.filePath("lied.mp3"), "x"));
    const talvino::FolderEntries entries = talvino::readFolder(dir.path().toStdString());
    QCOMPARE(sorted(toList(entries.subfolders)), sorted({"Musik", "b", "verweis"}));
    QCOMPARE(toList(entries.mp3Files), QByteArrayList{"lied.mp3"});
}

void TestBrowse::unreadableFolderThrows()
{
    // ENOENT, where the parent is missing too: path not found.
    int code = 0;
    try {
        talvino::readFolder("/no/such/folder");
    } catch (const talvino::EInOutError &e) {
        code = e.code();
    }
    QCOMPARE(code, talvino::iocode::PathNotFound);
    QVERIFY_THROWS_EXCEPTION(talvino::EInOutError, talvino::readFolder(""));
}

// Each row gives the value of LC_ALL and the names in the order they must end up in; order()
// scrambles them itself. In the Latin-1 row "\304a" is octal on purpose: in "\xC4a" the "a" would
// be read as one more hex digit.
void TestBrowse::order_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::newRow("numbers by value") << QByteArray(
            "C.UTF-8") << QByteArrayList{"Track 1.mp3", "track 2.mp3", "Track 9.mp3", "Track 10.mp3", "track 100.mp3"};
    QTest::newRow("case-insensitive, German umlauts")
            << QByteArray("C") << QByteArrayList{"_x.mp3", "a.mp3", "Äpfel.mp3", "B.mp3", "über.mp3", "Zebra.mp3"};
    QTest::newRow("POSIX means German too")
            << QByteArray("POSIX") << QByteArrayList{"Abend.mp3", "Ärger.mp3", "Zorn.mp3"};
    QTest::newRow("Swedish puts Ä after Z")
            << QByteArray("sv_SE.UTF-8") << QByteArrayList{"Abend.mp3", "Zorn.mp3", "Ärger.mp3"};
    QTest::newRow("a name that is not UTF-8 still sorts")
            << QByteArray("C") << QByteArrayList{"a.mp3", "b\xE9.mp3", "c.mp3"};
    // Latin-1 names: each bad byte is one U+FFFD, which sorts after the
    // letters, and the bytes after it still count ("\xC4rger" is "?rger",
    // not one character made of "\xC4r"). Equal names are ordered by bytes.
    QTest::newRow("Latin-1 names, one U+FFFD per bad byte")
            << QByteArray("C")
            << QByteArrayList{"Abend.mp3", "Zorn.mp3", "\304a.mp3", "\xC4rger.mp3", "\xE9t\xE9.mp3", "\xE9\xE0.mp3"};
    // The first three all read as "x", one U+FFFD and ".mp3", so the bytes E4, F6 and FC decide.
    // The last has two U+FFFD and follows them.
    QTest::newRow("Latin-1 twins tie by bytes")
            << QByteArray("C") << QByteArrayList{"x\xE4.mp3", "x\xF6.mp3", "x\xFC.mp3", "x\xFC\xFC.mp3"};
}

void TestBrowse::order()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArrayList, expected);
    // Must stand before the NameOrder, so that the row's locale is already in force when the order
    // is made.
    const ScopedLocale setLocale(locale);
    const talvino::NameOrder order;

    // Reversing and then moving the first name to the end turns 1 2 3 into 2 1 3, so with three or
    // more names the input is neither sorted nor exactly backwards.
    QByteArrayList shuffled = expected;
    std::reverse(shuffled.begin(), shuffled.end());
    std::rotate(shuffled.begin(), shuffled.begin() + 1, shuffled.end());
    std::vector<std::string> names = toNames(shuffled);
    order.sort(names);
    QCOMPARE(toList(names), expected);
}

// Names that differ only in case must always come out in the same order, the capital first,
// whatever the input order and however many names there are.
void TestBrowse::orderIsStableForCaseTwins()
{
    const ScopedLocale setLocale("C");
    const talvino::NameOrder order;
    // Enough names to take the parallel path as well.
    for (const int extra : {0, 40000}) {
        std::vector<std::string> names{"b.mp3", "a.mp3", "A.mp3", "B.mp3"};
        for (int i = 0; i < extra; ++i) {
            // Appended, not "z" + std::string: GCC 12 at -O3 warns falsely
            // (-Wrestrict) on inserting a literal in front.
            std::string name = "z";
            name.append(std::to_string(i)).append(".mp3");
            names.push_back(std::move(name));
        }
        std::reverse(names.begin(), names.end());
        order.sort(names);
        // The added names all begin with "z" and sort behind the four twins, so the first four
        // places hold the whole answer in both rounds.
        names.resize(4);
        QCOMPARE(toList(names), QByteArrayList({"A.mp3", "a.mp3", "B.mp3", "b.mp3"}));
    }
}

void TestBrowse::folderChain()
{
    // Folds each step into "name=path", so that one list comparison checks names, paths, their
    // number and their order.
    const auto chainOf = [](const std::string &directory) {
        QByteArrayList rows;
        for (const talvino::FolderStep &step : talvino::folderChain(directory))
            rows << QByteArray::fromStdString(step.name + "=" + step.path);
        return rows;
    };
    QCOMPARE(chainOf("/"), QByteArrayList{"/=/"});
    QCOMPARE(chainOf("/home/musik"), QByteArrayList({"/=/", "home=/home", "musik=/home/musik"}));
}

// Checks that a successful enterFolder returns the sorted contents and also moves the process into
// the folder.
void TestBrowse::enterFolderReadsAllAndChangesLast()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir d(dir.path());
    QVERIFY(d.mkdir("Zebra") && d.mkdir("apfel") && d.mkdir(".versteckt"));
    QVERIFY(fixtures::writeFile(d.filePath("b.mp3"), "x") && fixtures::writeFile(d.filePath("A.MP3"), "x"));
    const std::string before = talvino::currentDirectory();
    const talvino::NameOrder order;
    const talvino::FolderSnapshot snapshot = talvino::enterFolder(QFile::encodeName(dir.path()).toStdString(), order);
    // Taken before going back, as this is the proof that the folder was entered. The way back
    // comes before the comparisons, because a failing one returns at once and would leave later
    // tests inside a deleted folder.
    const std::string inside = talvino::currentDirectory();
    QVERIFY(::chdir(before.c_str()) == 0);
    QCOMPARE(snapshot.folder, inside);
    // The temporary path may lead through a link, while the snapshot names the folder by its real
    // path.
    QCOMPARE(QString::fromStdString(snapshot.folder), QDir(dir.path()).canonicalPath());
    // Byte order would put "Zebra" before "apfel", so this also shows that the given order was
    // used.
    QCOMPARE(toList(snapshot.subfolders), QByteArrayList({"apfel", "Zebra"}));
    QCOMPARE(toList(snapshot.mp3Files), QByteArrayList({"A.MP3", "b.mp3"}));
}

void TestBrowse::enterFolderDeeperThanPathMax()
{
    // Too long a path for one call, as a user gets there one folder at a
    // time: it is entered, listed, and named as the system names it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const fixtures::DeepFolder deep(QFile::encodeName(QDir(dir.path()).canonicalPath()));
    QVERIFY(deep.isValid());
    QVERIFY(deep.writeFile("lied.mp3", "x"));
    QCOMPARE(::mkdirat(deep.descriptor(), "unten", 0755), 0);
    const std::string folder = deep.path().toStdString();
    const std::string before = talvino::currentDirectory();
    const talvino::NameOrder order;
    // Also with a "/" at the end, and with every "/" doubled, which must
    // not make a piece absolute.
    for (const QByteArray &given : {deep.path(), deep.path() + '/', QByteArray(deep.path()).replace("/", "//")}) {
        const talvino::FolderSnapshot snapshot = talvino::enterFolder(given.toStdString(), order);
        const std::string inside = talvino::currentDirectory();
        QVERIFY(::chdir(before.c_str()) == 0);
        QCOMPARE(inside, folder);
        QCOMPARE(snapshot.folder, folder);
        QCOMPARE(toList(snapshot.subfolders), QByteArrayList{"unten"});
        QCOMPARE(toList(snapshot.mp3Files), QByteArrayList{"lied.mp3"});
        QCOMPARE(toList(talvino::readFolder(given.toStdString()).mp3Files), QByteArrayList{"lied.mp3"});
    }
    QCOMPARE(::unlinkat(deep.descriptor(), "unten", AT_REMOVEDIR), 0);
}

void TestBrowse::enterFolderFailures_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("asNobody");
    QTest::newRow("missing folder") << QByteArray("fehlt") << 2 << false;
    QTest::newRow("missing parent") << QByteArray("fehlt/auch") << 3 << false;
    QTest::newRow("a file") << QByteArray("datei") << 267 << false;
    QTest::newRow("empty path") << QByteArray() << 3 << false;
    QTest::newRow("can be entered, not read") << QByteArray("nur-durchgang") << 5 << true;
}

void TestBrowse::enterFolderFailures()
{
    QFETCH(QByteArray, folder);
    QFETCH(int, code);
    QFETCH(bool, asNobody);
    const fixtures::NobodyFolder dir;
    if (asNobody && dir.closedToNobody())
        QSKIP(fixtures::NobodyFolder::closedMessage);
    QVERIFY(dir.isValid());
    QVERIFY(fixtures::writeFile(dir.filePath("datei"), "x"));
    QVERIFY(QDir(dir.path()).mkdir("nur-durchgang"));
    QVERIFY(fixtures::writeFile(dir.filePath("nur-durchgang/lied.mp3"), "x"));
    QCOMPARE(::chmod(QFile::encodeName(dir.filePath("nur-durchgang")).constData(), 0311), 0);
    const std::string path =
            folder.isEmpty() ? std::string() : QFile::encodeName(dir.filePath(QString::fromUtf8(folder))).toStdString();

    // In a child, so that it can give up root to meet the permission.
    const auto check = [&path]() {
        const std::string before = talvino::currentDirectory();
        int thrown = 0;
        try {
            const talvino::NameOrder order;
            talvino::enterFolder(path, order);
        } catch (const talvino::EInOutError &e) {
            thrown = e.code();
        }
        return talvino::currentDirectory() == before ? thrown : 98;
    };
    const int result = asNobody ? fixtures::inChildWithoutRoot(check) : fixtures::inChild(check);
    QCOMPARE(::chmod(QFile::encodeName(dir.filePath("nur-durchgang")).constData(), 0755), 0);
    // A child's exit status holds the low byte of the code (267: 11).
    QCOMPARE(result, code & 0xFF);
}

// Many folders, read on several threads: the walk reports each folder read
// once, one report at a time, and its last report counts every file listed.
void TestBrowse::treeWalkReportsWhatItFound()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    int files = 0;
    for (int i = 0; i < 40; ++i) {
        const QByteArray folder = root + "/Ordner " + QByteArray::number(i);
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        QCOMPARE(::mkdir((folder + "/innen").constData(), 0755), 0);
        for (int k = 0; k < i % 4; ++k, ++files)
            QVERIFY(fixtures::writeFile(folder + "/innen/" + QByteArray::number(k) + ".mp3", "x"));
    }
    QCOMPARE(::mkdir((root + "/.versteckt").constData(), 0755), 0);
    QVERIFY(fixtures::writeFile(root + "/.versteckt/h.mp3", "x"));
    QCOMPARE(::symlink("..", (root + "/Ordner 0/zurueck").constData()), 0);

    std::atomic<bool> inside{false};
    bool overlapped = false;
    std::vector<std::pair<std::size_t, std::size_t>> reports;
    const talvino::FolderTree tree =
            talvino::readFolderTree(root.toStdString(), true, [&](std::size_t folders, std::size_t found) {
                if (inside.exchange(true))
                    overlapped = true;
                reports.emplace_back(folders, found);
                inside.store(false);
            });
    QVERIFY(!overlapped);
    // Every folder read counts, also one the tree leaves out for it lists
    // no file; the one reached again through the loop does not.
    QCOMPARE(reports.size(), std::size_t(81));
    for (std::size_t i = 0; i < reports.size(); ++i) {
        QCOMPARE(reports[i].first, i + 1);
        QVERIFY(i == 0 || reports[i].second >= reports[i - 1].second);
    }
    std::size_t listed = 0;
    for (const talvino::TreeFolder &folder : tree.folders)
        listed += folder.mp3Files.size();
    QCOMPARE(listed, std::size_t(files));
    QCOMPARE(reports.back().second, std::size_t(files));
}

// A stop requested while the tree is walked ends it with EAbort: after the
// top folder, which is read alone, no other folder is read.
void TestBrowse::treeWalkStopsWhenAsked()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    for (int i = 0; i < 20; ++i)
        QCOMPARE(::mkdir((root + "/Ordner " + QByteArray::number(i)).constData(), 0755), 0);
    std::stop_source stop;
    std::size_t reports = 0;
    bool aborted = false;
    try {
        talvino::readFolderTree(
                root.toStdString(), true,
                [&](std::size_t, std::size_t) {
                    ++reports;
                    stop.request_stop();
                },
                stop.get_token());
    } catch (const talvino::EAbort &) {
        aborted = true;
    }
    QVERIFY(aborted);
    QCOMPARE(reports, std::size_t(1));
    // Without a stop the same tree is read whole.
    reports = 0;
    talvino::readFolderTree(
            root.toStdString(), true, [&](std::size_t, std::size_t) { ++reports; }, std::stop_source().get_token());
    QCOMPARE(reports, std::size_t(21));
}

void TestBrowse::treeDeeperThanDescriptors()
{
    // 30,000 nested folders, far more than a process may hold open and far
    // longer a path than any call takes: each folder is listed by its path
    // and in the window's order, a branch after the deep one below its
    // folder, and the loop at the bottom and a hidden folder are not
    // followed. Made name by name, as no path of that length may be given.
    constexpr int Levels = 30000;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray base = QFile::encodeName(QDir(dir.path()).canonicalPath()) + "/kette";
    QCOMPARE(::mkdir(base.constData(), 0755), 0);
    const auto write = [](int at, const char *name) {
        const int fd = ::openat(at, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        return fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0;
    };
    QByteArrayList expected;
    QByteArray relative;
    QByteArrayList branches; // listed after the chain below their folder, deepest first
    int at = ::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(at >= 0 && write(at, "a.mp3"));
    expected << ": a.mp3";
    for (int level = 1; level <= Levels && at >= 0; ++level) {
        QCOMPARE(::mkdirat(at, "d", 0755), 0);
        const int next = ::openat(at, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = next;
        QVERIFY(at >= 0);
        relative += relative.isEmpty() ? "d" : "/d";
        if (level == 1 || level % 5000 == 0) {
            QVERIFY(write(at, "x.mp3"));
            expected << relative + ": x.mp3";
        }
        if (level % 10000 == 0) {
            QCOMPARE(::mkdirat(at, "e", 0755), 0);
            QCOMPARE(::mkdirat(at, "e/f", 0755), 0);
            QVERIFY(write(at, "e/f/y.mp3"));
            branches.prepend(relative + "/e/f: y.mp3");
        }
    }
    QCOMPARE(::mkdirat(at, ".versteckt", 0755), 0);
    QVERIFY(write(at, ".versteckt/h.mp3"));
    QCOMPARE(::symlinkat("../../..", at, "oben"), 0);
    ::close(at);
    expected += branches;

    const int before = openDescriptors();
    const talvino::FolderTree tree = talvino::readFolderTree(base.toStdString(), true);
    QCOMPARE(openDescriptors(), before);
    QCOMPARE(described(tree, base.toStdString()), expected);
    QVERIFY(tree.identified);
    QCOMPARE(tree.fileIdentities.size(), std::size_t(expected.size()));
    QVERIFY(removeDeepTree(base));
}

void TestBrowse::treeUnderDescriptorLimits_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("none to hold, one reader") << 6;
    QTest::newRow("two to hold, one reader") << 12;
    QTest::newRow("many readers, fewer to hold than folders") << 100;
}

// A broad tree, with more folders waiting for their subfolders than there
// are descriptors to hold for them: those are reached again by name from a
// folder still held, or from the folder given. The same tree, and no
// descriptor left open.
void TestBrowse::treeUnderDescriptorLimits()
{
    QFETCH(int, limit);
#if defined(__SANITIZE_ADDRESS__)
    if (limit < 64)
        QSKIP("the sanitizers' own checks need more descriptors");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray root = QFile::encodeName(QDir(dir.path()).canonicalPath());
    QVERIFY(fixtures::writeFile(root + "/r.mp3", "x"));
    for (int i = 0; i < 30; ++i) {
        const QByteArray folder = root + "/Ordner " + QByteArray::number(i);
        for (const char *sub : {"", "/eins", "/eins/tief", "/zwei"})
            QCOMPARE(::mkdir(folder + sub, 0755), 0);
        QVERIFY(fixtures::writeFile(folder + "/o.mp3", "x"));
        QVERIFY(fixtures::writeFile(folder + "/eins/tief/t.mp3", "x"));
        QVERIFY(fixtures::writeFile(folder + "/zwei/z.mp3", "x"));
    }
    QCOMPARE(::symlink("../..", root + "/Ordner 7/zwei/schleife"), 0);
    const std::string path = root.toStdString();
    const QByteArrayList expected = described(talvino::readFolderTree(path, true), path);
    QCOMPARE(expected.size(), 1 + 30 * 3);
    QVERIFY(std::none_of(expected.begin(), expected.end(),
                         [](const QByteArray &line) { return line.endsWith("path?"); }));

    const int result = fixtures::inChild([&]() {
        ::close_range(3, ~0U, 0);
        const rlimit bounds{rlim_t(limit), rlim_t(limit)};
        if (::setrlimit(RLIMIT_NOFILE, &bounds) != 0)
            return 97;
        const int open = openDescriptors();
        const QByteArrayList listed = described(talvino::readFolderTree(path, true), path);
        if (openDescriptors() != open)
            return 2;
        if (listed == expected)
            return 0;
        std::fprintf(stderr, "%s\n", listed.join('\n').constData());
        return 1;
    });
    QCOMPARE(result, 0);
}

// Runs the tests without creating an application object. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestBrowse)
#include "tst_browse.moc"
