#include "deep_folder.h"
#include "fixtures.h"
#include "listfile/rows/csv_fixtures.h"
#include "run_program.h"
#include "without_root.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using fixtures::runListe;
using fixtures::RunResult;

// talvino-liste started through command (a launcher and its arguments, then
// the program).
RunResult runThrough(const QStringList &command, const QStringList &arguments)
{
    // The leak check at exit needs a thread of its own, which a process
    // limit may refuse.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces an ASAN_OPTIONS the caller may have set, for this run alone. A program built
    // without AddressSanitizer does not look at the variable, so it can be set in either case.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return fixtures::run(command.first(), command.mid(1) + arguments, QString(), environment);
}

// fixtures::runRaw takes its command as bytes, while WithoutRoot::command() gives QStrings;
// encodeName turns each word into the bytes Qt itself would use for a file name.
QByteArrayList bytesOf(const QStringList &words)
{
    QByteArrayList bytes;
    for (const QString &word : words)
        bytes << QFile::encodeName(word);
    return bytes;
}

// How a test runs talvino-liste without root's rights, and where it keeps
// what that run reads. Root hands over to nobody through setpriv, running a
// copy of the program from a folder nobody can reach: the build tree may lie
// where nobody cannot enter (under /root). Any other user runs the program
// as itself, on the test's own folder.
class WithoutRoot {
public:
    // For an ordinary user the first return leaves launcher_ empty and folder_ on the test's own
    // folder, so command() is just inner and the program. The two returns that set whyNot_ leave
    // the same values for root: command() would then start the program with root's rights, and a
    // test about refused access would prove nothing. So whyNot() is asked first.
    explicit WithoutRoot(const QString &ownFolder)
        : folder_(ownFolder)
        , program_(QStringLiteral(TALVINO_LISTE))
    {
        if (!fixtures::isRoot())
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
            whyNot_ = QStringLiteral("setpriv (util-linux) is needed to run the program as nobody");
            return;
        }
        shared_ = std::make_unique<fixtures::NobodyFolder>();
        if (shared_->closedToNobody()) {
            whyNot_ = QString::fromLatin1(fixtures::NobodyFolder::closedMessage);
            return;
        }
        // From here on the test must build its files under folder(), not under dir_, since nobody
        // has to reach them. copyProgram takes the old program_ as its source, so program_ is
        // overwritten only by its result.
        folder_ = shared_->path();
        program_ = fixtures::copyProgram(program_, folder_);
        // 65534 is the usual number of nobody and its group on Linux. --clear-groups drops the
        // supplementary groups as well; otherwise folders open to one of root's groups would stay
        // readable and a refusal expected by a test might not come.
        launcher_ = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }

    // Why the test cannot run here; empty when it can.
    QString whyNot() const { return whyNot_; }
    QString folder() const { return folder_; }
    // The program with what starts it: setpriv for root, then inner (a
    // launcher such as prlimit and its arguments), then the program.
    QStringList command(const QStringList &inner = {}) const { return launcher_ + inner + QStringList{program_}; }
    // With the built program as the starting value, an empty program_ can only come from
    // copyProgram. The tests check this after whyNot(), as a failure and not as a reason to skip.
    bool programReady() const { return !program_.isEmpty(); }

private:
    // Null for an ordinary user and when setpriv is missing. It is held as long as the object
    // lives because folder_ and program_ name paths inside that folder.
    std::unique_ptr<fixtures::NobodyFolder> shared_;
    QString folder_;
    QString program_;
    QStringList launcher_;
    QString whyNot_;
};

const fixtures::Tag first{"Erstes", "Gruppe", "Platte", "1987", "gut", ' '};
// The harder of the two tags. Byte 0x80 has to come out as the euro sign (E2 82 AC) in the UTF-8
// CSV, the semicolon in "B;C" forces quotes there but stands bare in the plain list, and the empty
// album and comment must still take up their fields.
const fixtures::Tag second{"Zweites \x80", "B;C", "", "2001", "", '\0'};

// Many more files than are read at once, each with a tag of its own; those
// in failing are too short for a tag. Returns the list text when none fails.
QByteArray makeManyFiles(const QString &folder, int count, const QList<int> &failing = {})
{
    // The header makes the result non-empty even for a count of 0, so an empty return can only
    // mean that a file could not be written. Callers test for just that.
    QByteArray list = fixtures::headerLine;
    for (int i = 0; i < count; ++i) {
        // Four digits with leading zeros make the order by name the same as the order by number: 7
        // becomes 0007.mp3 and stands before 0010.mp3. The lines of the list can therefore be
        // added in loop order.
        const QString path = folder + QStringLiteral("/%1.mp3").arg(i, 4, 10, QLatin1Char('0'));
        // The number in the title tells the lines apart, so a list with two lines swapped or one
        // repeated does not match. The years run from 1950 to 1999 and then start again; file 599
        // gets 1950 + 49 = 1999.
        const fixtures::Tag tag{"Lied " + QByteArray::number(i),   "Gruppe", "",
                                QByteArray::number(1950 + i % 50), "",       ' '};
        if (!(failing.contains(i) ? fixtures::writeFile(path, QByteArray(20, 'k')) : fixtures::writeMp3(path, tag)))
            return {};
        // A line is added for a failing file too. With a non-empty failing the text is therefore
        // no list the program could write, and only its not being empty counts.
        list += tag.line() + "\r\n";
    }
    return list;
}

} // namespace

class TestTalvinoListe : public QObject {
    Q_OBJECT
private slots:
    void init();
    void writesTheList();
    void sameListInTheCLocale();
    void shortFileStopsWithoutWriting();
    void failures_data();
    void failures();
    void unfollowableLinkStops_data();
    void unfollowableLinkStops();
    void folderDeeperThanPathMax();
    void firstUnreadableInOrder_data();
    void firstUnreadableInOrder();
    void tightLimits_data();
    void tightLimits();
    void usage_data();
    void usage();
    void help_data();
    void help();
    void version();
    void failedStandardOutput_data();
    void failedStandardOutput();
    void closedStandardDescriptors_data();
    void closedStandardDescriptors();
    void standardErrorIntoAnMp3_data();
    void standardErrorIntoAnMp3();
    void afterDoubleDashEveryWordIsTheFolder_data();
    void afterDoubleDashEveryWordIsTheFolder();
    void namesThatAreNotUtf8();
    void noThreadsStillExports();
    void unreadableFolderIsRefused();
    void subfolders_data();
    void subfolders();
    void csvNamesFindTheirFiles();
    void shortOfMemory();
    void interruptEndsProgressLine();
    void progressOnSlowMedium();
    void csvOfEveryKindOfTag();
    void fourDescriptors();

private:
    // Replaced by init(), which removes the folder of the test before it. Paths kept from an
    // earlier test or row are no longer valid.
    std::unique_ptr<QTemporaryDir> dir_;
    QString music_;
    // The list text for music_ as init() fills it. A test that adds an MP3 file there can no
    // longer compare with it.
    QByteArray expected_;
};

// Sets up what the order and the choice of files are tested on. "track 9.MP3" must come before
// "Track 10.mp3": this holds only if case is ignored and the digits are compared as numbers, since
// by characters "1" stands before "9". The hidden file and cover.jpg must leave no line, so
// expected_ has two.
void TestTalvinoListe::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkdir("musik"));
    music_ = QDir(dir_->filePath("musik")).canonicalPath();
    QVERIFY(fixtures::writeMp3(music_ + "/Track 10.mp3", second));
    QVERIFY(fixtures::writeMp3(music_ + "/track 9.MP3", first));
    QVERIFY(fixtures::writeMp3(music_ + "/.versteckt.mp3", first));
    QVERIFY(fixtures::writeFile(music_ + "/cover.jpg", "x"));
    expected_ = fixtures::listText({first, second});
}

// Covers the ways to name source and target: a folder given, no folder (the working directory), -o
// and --output. The same bytes are expected each time.
void TestTalvinoListe::writesTheList()
{
    const RunResult toStdout = runListe({music_});
    QCOMPARE(toStdout.status, 0);
    QCOMPARE(toStdout.out, expected_);
    QVERIFY2(toStdout.err.isEmpty(), toStdout.err.constData());

    const RunResult here = runListe({}, music_);
    QCOMPARE(here.out, expected_);

    const QString target = dir_->filePath("liste.csv");
    // Longer than the new list, so that a target written over without being cut off would show:
    // two lines and the header make 298 bytes, and the rest of the 9000 would still be there.
    QVERIFY(fixtures::writeFile(target, QByteArray(9000, 'o')));
    const RunResult toFile = runListe({"-o", target, music_});
    QCOMPARE(toFile.status, 0);
    QVERIFY(toFile.out.isEmpty());
    QCOMPARE(fixtures::readFile(target), expected_);
    QCOMPARE(runListe({"--output", target, music_}).status, 0);
    QCOMPARE(fixtures::readFile(target), expected_);

    // A folder without MP3 files is no error. It gives a list of the header line alone.
    QVERIFY(QDir(dir_->path()).mkdir("leer"));
    QCOMPARE(runListe({dir_->filePath("leer")}).out, fixtures::headerLine);
}

// The program runs through env in music_ without a folder argument. LC_ALL overrides LANG and the
// single LC_ settings, and LANGUAGE is removed because it could still choose message translations.
// Qt itself may warn about a locale that is not UTF-8; such a warning would land in err and fail
// the test.
void TestTalvinoListe::sameListInTheCLocale()
{
    // A locale without UTF-8 (as cron gives): the same bytes, and nothing on
    // standard error but the program's own messages.
    const fixtures::RunResult run =
            fixtures::runRaw(QFile::encodeName(music_), {"env", "-u", "LANGUAGE", "LC_ALL=C", "LANG=C", TALVINO_LISTE});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    QCOMPARE(run.out, expected_);
}

// The file of 100 bytes is too short for the 128 bytes of an ID3v1 tag. It sorts behind the two
// good files, so the program meets it with two lines already possible, and still neither the
// target nor standard output may get any of them.
void TestTalvinoListe::shortFileStopsWithoutWriting()
{
    QVERIFY(fixtures::writeFile(music_ + "/track 95.mp3", QByteArray(100, 'k')));
    const QString target = dir_->filePath("liste.csv");
    const QByteArray old = "alte Liste\r\n";
    QVERIFY(fixtures::writeFile(target, old));

    const RunResult run = runListe({"-o", target, music_});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, (music_ + "/track 95.mp3: I/O-Fehler 131.\n").toUtf8());
    QCOMPARE(fixtures::readFile(target), old);
    // Hidden files are included so that a temporary file with a leading dot would be seen as well.
    // Only the old list may be left in the folder.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"liste.csv"});
    QVERIFY(runListe({music_}).out.isEmpty());
}

void TestTalvinoListe::failures_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing folder") << QString() << "fehlt"
                                    << "fehlt: Datei nicht gefunden.";
    // A refused list says why on the line below.
    QTest::newRow("missing target folder")
            << "fehlt/liste.csv"
            << "musik"
            << "fehlt/liste.csv: Datei fehlt/liste.csv kann nicht erstellt werden.\nDatei oder Ordner nicht gefunden.";
    QTest::newRow("target is a folder") << "musik"
                                        << "musik"
                                        << "musik: Datei musik kann nicht erstellt werden.\nDas ist ein Ordner.";
    // What is wrong with the folder is said, not "Ungültiger Dateiname".
    // The folder is named by its full path once it was found.
    QTest::newRow("a file as the folder") << QString() << "musik/cover.jpg"
                                          << "%1/musik/cover.jpg: Kein Ordner (I/O-Fehler 267)";
    QTest::newRow("a device as the folder") << QString() << "/dev/null"
                                            << "/dev/null: Kein Ordner (I/O-Fehler 267)";
    QTest::newRow("a file on the way to the folder")
            << QString() << "musik/cover.jpg/x" << QString::fromUtf8("musik/cover.jpg/x: Ungültiger Dateiname.");
    QTest::newRow("an empty folder") << QString() << QString() << "\"\" (leerer Ordnername): Datei nicht gefunden.";
}

void TestTalvinoListe::failures()
{
    QFETCH(QString, target);
    QFETCH(QString, folder);
    QFETCH(QString, error);
    QStringList arguments;
    if (!target.isEmpty())
        arguments << "-o" << target;
    arguments << folder;
    for (const QString &recursive : {QString(), QStringLiteral("-r")}) {
        const RunResult run =
                runListe(recursive.isEmpty() ? arguments : QStringList{recursive} + arguments, dir_->path());
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(QString::fromUtf8(run.err), QString(error).replace("%1", QDir(dir_->path()).canonicalPath()) + "\n");
    }
}

void TestTalvinoListe::unfollowableLinkStops_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("dangling") << "dangling"
                              << "Datei nicht gefunden.";
    QTest::newRow("a loop") << "loop"
                            << "I/O-Fehler 1921.";
    QTest::newRow("into a folder the user may not search") << "shut"
                                                           << "Dateizugriff verweigert.";
}

void TestTalvinoListe::unfollowableLinkStops()
{
    // A symlink that cannot be followed is listed in its place, and its read
    // stops the list as that of any file that cannot be read.
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // Filled for the "shut" row alone: root may search a folder whatever its mode, so that row
    // needs another user. The other rows do not depend on setpriv and are not skipped when it is
    // missing.
    std::optional<WithoutRoot> unprivileged;
    if (kind == "shut") {
        unprivileged.emplace(dir_->path());
        if (!unprivileged->whyNot().isEmpty())
            QSKIP(qPrintable(unprivileged->whyNot()));
        QVERIFY(unprivileged->programReady());
    }
    const QString folder = QDir(unprivileged ? unprivileged->folder() : dir_->path()).canonicalPath() + "/links";
    QVERIFY(QDir().mkpath(folder + "/zu"));
    QVERIFY(fixtures::writeMp3(folder + "/Track 1.mp3", first));
    QVERIFY(fixtures::writeMp3(folder + "/Track 3.mp3", second));
    QVERIFY(fixtures::writeMp3(folder + "/zu/Track 2.mp3", second));
    // Ignoring case, "track 2.mp3" sorts between "Track 1.mp3" and "Track 3.mp3". The message
    // expected names this link, not the file it points to.
    const QByteArray link = QFile::encodeName(folder + "/track 2.mp3");
    // A relative target is looked up from the folder that holds the link. "track 2.mp3" is thus
    // the link itself, which makes the loop, and "fehlt" is never created, which makes the
    // dangling one.
    const QByteArray target = kind == "dangling" ? "fehlt/Track 2.mp3"
                              : kind == "loop"   ? "track 2.mp3"
                                                 : "zu/Track 2.mp3";
    QCOMPARE(::symlink(target.constData(), link.constData()), 0);
    const QStringList mp3s{"Track 1.mp3", "Track 3.mp3", "zu/Track 2.mp3"};
    // Contents are taken while zu can still be entered. After the run they are compared again, to
    // show that the program has not changed the MP3 files it was to read.
    QByteArrayList before;
    for (const QString &name : mp3s)
        before << fixtures::readFile(folder + '/' + name);
    // Without the right to search zu, the link's target cannot be reached even by the owner. The
    // mode is put back right after the run and before the results are compared, because a failing
    // QCOMPARE leaves the function and a closed folder could not be cleared away.
    QVERIFY(QFile::setPermissions(folder + "/zu", QFile::WriteOwner));

    const QByteArrayList command = unprivileged ? bytesOf(unprivileged->command()) : QByteArrayList{TALVINO_LISTE};
    const fixtures::RunResult run = fixtures::runRaw("/", command + QByteArrayList{QFile::encodeName(folder)});
    QVERIFY(QFile::setPermissions(folder + "/zu", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(QString::fromUtf8(run.err), QString::fromUtf8(link) + ": " + message + "\n");
    QCOMPARE(run.status, 1);
    QVERIFY(run.out.isEmpty());
    for (int i = 0; i < mp3s.size(); ++i)
        QCOMPARE(fixtures::readFile(folder + '/' + mp3s[i]), before[i]);
}

void TestTalvinoListe::folderDeeperThanPathMax()
{
    // Reached one folder at a time, as "cd" reaches it: named whole, by a
    // relative path, or as the working directory, it gives the same list.
    const QByteArray base = QFile::encodeName(QDir(dir_->path()).canonicalPath());
    const fixtures::DeepFolder deep(base);
    QVERIFY(deep.isValid());
    QVERIFY(deep.writeFile("Track 10.mp3", fixtures::audio(500) + second.block()));
    QVERIFY(deep.writeFile("track 9.MP3", fixtures::audio(500) + first.block()));
    QVERIFY(deep.writeFile("cover.jpg", "x"));

    const QByteArray relative = deep.path().mid(base.size() + 1);
    const int inside = deep.descriptor();
    for (const fixtures::RunResult &run :
         {fixtures::runListeRaw("/", {deep.path()}), fixtures::runListeRaw(base, {relative}),
          fixtures::runRaw({}, {TALVINO_LISTE}, -1, [inside]() { return ::fchdir(inside) == 0; })}) {
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, expected_);
    }
    QCOMPARE(deep.readFile("Track 10.mp3"), fixtures::audio(500) + second.block());
    QCOMPARE(deep.readFile("track 9.MP3"), fixtures::audio(500) + first.block());

    // A list goes there too, new or replaced, by its whole path or a
    // relative one.
    for (const QByteArray &target : {deep.path() + "/liste.csv", relative + "/liste.csv"}) {
        const fixtures::RunResult written = fixtures::runListeRaw(base, {"-o", target, relative});
        QVERIFY2(written.err.isEmpty(), written.err.constData());
        QCOMPARE(written.status, 0);
        QCOMPARE(deep.readFile("liste.csv"), expected_);
        QVERIFY(deep.writeFile("liste.csv", "alt"));
    }
    QCOMPARE(::symlinkat("track 9.MP3", deep.descriptor(), "zeiger.csv"), 0);
    const fixtures::RunResult refused = fixtures::runListeRaw(base, {"-o", relative + "/zeiger.csv", relative});
    QCOMPARE(refused.status, 1);
    // The list's name, far longer than a line, shown by its start and end.
    const QByteArray refusal = "/zeiger.csv: Eine Liste wird nie in eine MP3-Datei geschrieben.\n";
    QVERIFY2(refused.err.startsWith(relative.left(80)) && refused.err.endsWith(refusal)
                     && refused.err.contains("\u2026") && refused.err.size() < 600,
             refused.err.constData());

    // A file that cannot be read is named by its whole path.
    QVERIFY(deep.writeFile("track 95.mp3", QByteArray(100, 'k')));
    const fixtures::RunResult failed = fixtures::runListeRaw("/", {deep.path()});
    QCOMPARE(failed.status, 1);
    QCOMPARE(failed.err, deep.path() + "/track 95.mp3: I/O-Fehler 131.\n");
}

void TestTalvinoListe::firstUnreadableInOrder_data()
{
    QTest::addColumn<QList<int>>("failing");
    QTest::newRow("first") << QList<int>{0};
    QTest::newRow("middle") << QList<int>{300};
    QTest::newRow("last") << QList<int>{599};
    // The file to be named is 0250.mp3, the first in the list's order, even where a read of a
    // later one fails sooner.
    QTest::newRow("several, later ones read first") << QList<int>{250, 251, 260, 290, 400, 599};
}

// With several unreadable files the message must not depend on which read finishes first: it names
// the one that comes first in the list. Each row gives its numbers in ascending order, so
// failing.first() is that file. The old target has to survive, with no second file beside it.
void TestTalvinoListe::firstUnreadableInOrder()
{
    QFETCH(QList<int>, failing);
    const QString folder = dir_->filePath("viele");
    QVERIFY(QDir(dir_->path()).mkdir("viele"));
    QVERIFY(!makeManyFiles(folder, 600, failing).isEmpty());
    const QString target = dir_->filePath("liste.csv");
    const QByteArray old = "alte Liste\r\n";
    QVERIFY(fixtures::writeFile(target, old));

    const RunResult run = runListe({"-o", target, folder});
    QCOMPARE(run.status, 1);
    QCOMPARE(QString::fromUtf8(run.err),
             folder + QStringLiteral("/%1.mp3: I/O-Fehler 131.\n").arg(failing.first(), 4, 10, QLatin1Char('0')));
    QCOMPARE(fixtures::readFile(target), old);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"liste.csv"});
}

void TestTalvinoListe::tightLimits_data()
{
    QTest::addColumn<QStringList>("launcher");
    QTest::addColumn<bool>("withoutRoot");
    // Root may start threads beyond any process limit: that row runs
    // without root's rights.
    QTest::newRow("no thread can be started") << QStringList{"prlimit", "--nproc=1"} << true;
    // With 600 files in the folder, both descriptor rows show that files are closed again as the
    // reading goes on; one open descriptor for each file would pass the limit long before the end.
    QTest::newRow("32 descriptors") << QStringList{"prlimit", "--nofile=32"} << false;
    QTest::newRow("10 descriptors") << QStringList{"prlimit", "--nofile=10"} << false;
}

// A tight limit may slow the program but not change its result: the full list, status 0 and no
// message.
void TestTalvinoListe::tightLimits()
{
    QFETCH(QStringList, launcher);
    QFETCH(bool, withoutRoot);
    if (QStandardPaths::findExecutable(launcher.first()).isEmpty())
        QSKIP("prlimit (util-linux) is needed");
    std::optional<WithoutRoot> unprivileged;
    if (withoutRoot) {
        unprivileged.emplace(dir_->path());
        if (!unprivileged->whyNot().isEmpty())
            QSKIP(qPrintable(unprivileged->whyNot()));
        QVERIFY(unprivileged->programReady());
    }
    const QString work = unprivileged ? unprivileged->folder() : dir_->path();
    // For root the command becomes setpriv, then prlimit, then the program. The process limit is
    // set after the change of user and so counts against nobody, not against root.
    const QStringList command = unprivileged ? unprivileged->command(launcher) : launcher + QStringList{TALVINO_LISTE};
    const QString folder = work + "/viele";
    QVERIFY(QDir(work).mkdir("viele"));
    // Owner and others get read and search, the group nothing: mode 0705. To a folder made by
    // root, nobody is one of the others, and the mode is set explicitly because mkdir leaves it to
    // the umask.
    const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(folder, readable));
    const QByteArray expected = makeManyFiles(folder, 600);
    QVERIFY(!expected.isEmpty());

    const RunResult run = runThrough(command, {folder});
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, expected);
}

void TestTalvinoListe::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("problem");
    QTest::newRow("unknown option") << QStringList{"-x"} << QByteArray("unbekannte Option '-x'");
    QTest::newRow("two folders") << QStringList{"a", "b"} << QByteArray("nur ein ORDNER ist erlaubt");
    QTest::newRow("-o without a name") << QStringList{"-o"} << QByteArray("-o braucht den Namen der LISTENDATEI");
    // Qt's parser would take "--o" for "-o"; the program names what is wrong.
    QTest::newRow("--o with a name") << QStringList{"--o", "x"} << QByteArray("unbekannte Option '--o'");
    QTest::newRow("--o=name") << QStringList{"--o=x"} << QByteArray("unbekannte Option '--o'");
    // Qt's own options are not the program's.
    QTest::newRow("an option of Qt's") << QStringList{"-qmljsdebugger=port:1"} << QByteArray("unbekannte Option '-q'");
    QTest::newRow("a format not known") << QStringList{"-f", "xml"}
                                        << QByteArray("unbekanntes FORMAT 'xml': liste oder csv");
    QTest::newRow("-f without a name") << QStringList{"-f"} << QByteArray("-f braucht ein FORMAT: liste oder csv");
    QTest::newRow("--format without a name")
            << QStringList{"--format"} << QByteArray("-f braucht ein FORMAT: liste oder csv");
}

// Wrong command lines end with status 2, unlike the 1 of a failed read or write. The error text
// must begin with the exact problem and then show the line on how to call the program.
void TestTalvinoListe::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, problem);
    const RunResult run = runListe(arguments, dir_->path());
    QCOMPARE(run.status, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.startsWith("talvino-liste: " + problem + "\n")
                     && run.err.contains("Aufruf: talvino-liste [-o LISTENDATEI] [-f FORMAT] [-r] [-w] [ORDNER]"),
             run.err.constData());
}

void TestTalvinoListe::help_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("--help") << "--help";
    QTest::newRow("-h") << "-h";
    QTest::newRow("--help-all") << "--help-all";
}

// Besides status and wording, this checks that the text is German throughout, including the parts
// Qt's parser would supply in English, that no line is wider than 80 characters, and that the
// folder holds the same entries as before.
void TestTalvinoListe::help()
{
    QFETCH(QString, option);
    // Run in the music folder: help must not list it.
    const QStringList before = QDir(music_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const RunResult run = runListe({option}, music_);
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    const QString text = QString::fromUtf8(run.out);
    QVERIFY2(text.startsWith("Aufruf: talvino-liste [-o LISTENDATEI] [-f FORMAT] [-r] [-w] [ORDNER]\n"),
             run.out.constData());
    QVERIFY2(text.contains("--output <LISTENDATEI>") && text.contains("Optionen:")
                     && text.contains("Zeigt diese Hilfe"),
             run.out.constData());
    for (const char *english : {"Usage", "Options", "Arguments", "Displays"})
        QVERIFY2(!text.contains(QLatin1String(english)), english);
    QVERIFY2(!run.out.contains("Titel;Interpret"), "help wrote a list");
    for (const QString &line : text.split(u'\n'))
        QVERIFY2(line.size() <= 80, qPrintable(line));
    QCOMPARE(QDir(music_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

void TestTalvinoListe::version()
{
    const RunResult run = runListe({"--version"});
    QCOMPARE(run.status, 0);
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n');
    // Checked first because the lines below read lines[0] to lines[2].
    QVERIFY2(lines.size() >= 3, run.out.constData());
    QVERIFY2(QRegularExpression("^talvino-liste \\(TALVINO\\) \\d+\\.\\d+\\.\\d+$").match(lines[0]).hasMatch(),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith("Copyright (C) "), qPrintable(lines[1]));
    QVERIFY2(lines[2].contains("MIT"), qPrintable(lines[2]));
}

void TestTalvinoListe::failedStandardOutput_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("output"); // "full", "closed" or "pipe", a pipe nobody reads
    QTest::addColumn<bool>("pipeSignalIgnored");
    QTest::addColumn<QByteArray>("cause"); // the list's failure says why below
    const QByteArray none;
    QTest::newRow("--help into /dev/full") << QByteArrayList{"--help"} << QByteArray("full") << false << none;
    QTest::newRow("--version into /dev/full") << QByteArrayList{"--version"} << QByteArray("full") << false << none;
    QTest::newRow("--help, standard output closed")
            << QByteArrayList{"--help"} << QByteArray("closed") << false << none;
    QTest::newRow("--version, standard output closed")
            << QByteArrayList{"--version"} << QByteArray("closed") << false << none;
    QTest::newRow("the list into /dev/full") << QByteArrayList{"."} << QByteArray("full") << false
                                             << QByteArray("Kein Platz mehr auf dem Datenträger.\n");
    // As shell tools: a caller that ignores SIGPIPE gets a write error.
    QTest::newRow("the list, reader gone, SIGPIPE ignored")
            << QByteArrayList{"."} << QByteArray("pipe") << true << QByteArray("Der Leser hat die Pipe geschlossen.\n");
    QTest::newRow("--help, reader gone, SIGPIPE ignored")
            << QByteArrayList{"--help"} << QByteArray("pipe") << true << none;
    QTest::newRow("the list, reader gone") << QByteArrayList{"."} << QByteArray("pipe") << false << none;
}

void TestTalvinoListe::failedStandardOutput()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, output);
    QFETCH(bool, pipeSignalIgnored);
    int descriptor = -1;
    if (output == "full") {
        descriptor = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (descriptor < 0)
            QSKIP("/dev/full is missing");
    } else if (output == "pipe") {
        int ends[2];
        QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
        ::close(ends[0]);
        descriptor = ends[1];
    } else {
        // Any descriptor: the child closes its standard output itself.
        descriptor = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    const auto prepare = [&]() {
        if (output == "closed")
            ::close(STDOUT_FILENO);
        std::signal(SIGPIPE, pipeSignalIgnored ? SIG_IGN : SIG_DFL);
        return true;
    };
    const RunResult run =
            fixtures::runRaw(QFile::encodeName(music_), QByteArrayList{TALVINO_LISTE} + arguments, descriptor, prepare);
    ::close(descriptor);
    if (output == "pipe" && !pipeSignalIgnored) {
        // A reader gone ends it by SIGPIPE without a word, as it ends shell tools.
        QCOMPARE(run.signal, SIGPIPE);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        return;
    }
    QCOMPARE(run.status, 1);
    QFETCH(QByteArray, cause);
    QCOMPARE(run.err, "-: Stream-Write-Fehler.\n" + cause);
}

void TestTalvinoListe::closedStandardDescriptors_data()
{
    QTest::addColumn<QList<int>>("closed");
    QTest::addColumn<bool>("toFile");
    QTest::newRow("input closed") << QList<int>{0} << false;
    QTest::newRow("error closed") << QList<int>{2} << false;
    // The list's own files must not take the numbers of the closed streams.
    QTest::newRow("error closed, list into a file") << QList<int>{2} << true;
    QTest::newRow("all three closed, list into a file") << QList<int>{0, 1, 2} << true;
    QTest::newRow("input and output closed, list into a file") << QList<int>{0, 1} << true;
}

// The old list is written in the rows without a target too, so that the last check can expect the
// same single file in every row. When standard error is closed there is nothing to compare, and
// err is left out.
void TestTalvinoListe::closedStandardDescriptors()
{
    QFETCH(QList<int>, closed);
    QFETCH(bool, toFile);
    const QByteArray target = QFile::encodeName(dir_->filePath("liste.csv"));
    QVERIFY(fixtures::writeFile(QFile::decodeName(target), "alte Liste\r\n"));
    const auto prepare = [&]() {
        for (const int fd : closed)
            ::close(fd);
        return true;
    };
    const QByteArrayList command =
            toFile ? QByteArrayList{TALVINO_LISTE, "-o", target, "musik"} : QByteArrayList{TALVINO_LISTE, "musik"};
    const RunResult run = fixtures::runRaw(QFile::encodeName(dir_->path()), command, -1, prepare);
    QCOMPARE(run.status, 0);
    if (!closed.contains(2))
        QVERIFY2(run.err.isEmpty(), run.err.constData());
    QCOMPARE(toFile ? fixtures::readFile(QFile::decodeName(target)) : run.out, expected_);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"liste.csv"});
}

void TestTalvinoListe::standardErrorIntoAnMp3_data()
{
    QTest::addColumn<QByteArray>("error"); // standard error's file, in the test's folder
    QTest::addColumn<QByteArray>("made"); // "", "hardLink" or "symlink" to anderes.mp3
    QTest::addColumn<bool>("readWrite"); // 2<> rather than 2>>
    QTest::addColumn<QByteArrayList>("arguments");
    // What standard error gets as a pipe, the same run, the same status 1;
    // empty where that run would differ.
    QTest::addColumn<QString>("message");
    const QString missing = "fehlt: Datei nicht gefunden.\n";
    const QByteArrayList missingFolder{"-o", "liste.csv", "fehlt"};
    const QByteArray empty;
    QTest::newRow("2>> an MP3 never listed") << QByteArray("anderes.mp3") << empty << false << missingFolder << missing;
    // A short file fails the run, its message is not written.
    QTest::newRow("2>> a listed MP3") << QByteArray("musik/Track 10.mp3") << empty << false
                                      << QByteArrayList{"-o", "liste.csv", "musik"}
                                      << QString("{music}/track 95.mp3: I/O-Fehler 131.\n");
    QTest::newRow("2>> a hard link of an MP3, named .log")
            << QByteArray("fehler.log") << QByteArray("hardLink") << false << missingFolder << missing;
    QTest::newRow("2>> a symlink to an MP3, named .log")
            << QByteArray("fehler.log") << QByteArray("symlink") << false << missingFolder << missing;
    // Named as the list, it is still refused as the MP3 it was, not taken
    // for the null device it has become.
    QTest::newRow("2<> an MP3, -o /dev/stderr")
            << QByteArray("anderes.mp3") << empty << true << QByteArrayList{"-o", "/dev/stderr", "musik"} << QString();
    QTest::newRow("2>> an ordinary file") << QByteArray("fehler.log") << empty << false << missingFolder << missing;
}

void TestTalvinoListe::standardErrorIntoAnMp3()
{
    QFETCH(QByteArray, error);
    QFETCH(QByteArray, made);
    QFETCH(bool, readWrite);
    QFETCH(QByteArrayList, arguments);
    QFETCH(QString, message);
    message.replace("{music}", music_);
    const QString dir = dir_->path();
    if (!message.isEmpty())
        QVERIFY(fixtures::writeFile(music_ + "/track 95.mp3", QByteArray(100, 'k')));
    const QString other = dir + "/anderes.mp3";
    QVERIFY(fixtures::writeMp3(other, first));
    const QByteArray errorPath = QFile::encodeName(dir + '/' + QFile::decodeName(error));
    const QByteArray otherPath = QFile::encodeName(other);
    if (made == "hardLink")
        QCOMPARE(::link(otherPath.constData(), errorPath.constData()), 0);
    else if (made == "symlink")
        QCOMPARE(::symlink("anderes.mp3", errorPath.constData()), 0);
    const bool mp3 = error.endsWith(".mp3") || !made.isEmpty();
    if (!mp3)
        QVERIFY(fixtures::writeFile(QFile::decodeName(errorPath), "alt\n"));
    const QByteArray before = fixtures::readFile(QFile::decodeName(errorPath));
    const QMap<QString, QByteArray> mp3s{{other, fixtures::readFile(other)},
                                         {music_ + "/Track 10.mp3", fixtures::readFile(music_ + "/Track 10.mp3")}};

    const auto prepare = [&]() {
        const int fd = ::open(errorPath.constData(), readWrite ? O_RDWR : O_WRONLY | O_APPEND);
        return fd >= 0 && ::dup2(fd, STDERR_FILENO) == STDERR_FILENO && ::close(fd) == 0;
    };
    const RunResult run =
            fixtures::runRaw(QFile::encodeName(dir), QByteArrayList{TALVINO_LISTE} + arguments, -1, prepare);
    QCOMPARE(run.status, 1);
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QFileInfo::exists(dir + "/liste.csv"));
    for (auto file = mp3s.cbegin(); file != mp3s.cend(); ++file)
        QCOMPARE(fixtures::readFile(file.key()), file.value());
    QCOMPARE(fixtures::readFile(QFile::decodeName(errorPath)), mp3 ? before : before + message.toUtf8());
    if (message.isEmpty())
        return;
    const RunResult piped = fixtures::runRaw(QFile::encodeName(dir), QByteArrayList{TALVINO_LISTE} + arguments);
    QCOMPARE(piped.status, run.status);
    QCOMPARE(QString::fromUtf8(piped.err), message);
}

void TestTalvinoListe::afterDoubleDashEveryWordIsTheFolder_data()
{
    QTest::addColumn<QString>("folder");
    // Qt's application object takes these from any command line it sees.
    QTest::newRow("-qmljsdebugger=port:1") << "-qmljsdebugger=port:1";
    QTest::newRow("-reverse") << "-reverse";
    QTest::newRow("-o") << "-o";
    QTest::newRow("--help") << "--help";
}

// The music folder gets a name that looks like an option. Given behind "--" it must be listed like
// any folder, neither acted on as an option nor refused.
void TestTalvinoListe::afterDoubleDashEveryWordIsTheFolder()
{
    QFETCH(QString, folder);
    QVERIFY(QDir(dir_->path()).rename("musik", folder));
    const RunResult run = runListe({"--", folder}, dir_->path());
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, expected_);
}

void TestTalvinoListe::namesThatAreNotUtf8()
{
    // A Latin-1 folder and list name are taken as the bytes they are.
    const QByteArray root = QFile::encodeName(dir_->path());
    const QByteArray folder = root + "/\xE4lter Ordner";
    // Made with mkdir and bytes, not QDir: 0xE4 alone is not valid UTF-8 and might not survive the
    // way through a QString.
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    QVERIFY(fixtures::writeMp3(folder + "/\xC4rger.mp3", first));
    // The name is split in two literals because a hex escape takes as many hex digits as follow.
    // In one piece, "\xFCbe" would be read as a single number too large for a char.
    const QByteArray target = root
                              + "/\xFC"
                                "bersicht.csv";
    const fixtures::RunResult run = fixtures::runListeRaw(root, {"-o", target, folder});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    const int fd = ::open(target.constData(), O_RDONLY);
    QVERIFY2(fd >= 0, "the list has exactly the name given");
    // Ample for the expected 168 bytes: the header of 38 and one line of 130.
    char buffer[1024];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    QCOMPARE(QByteArray(buffer, int(got)), fixtures::listText({first}));

    const fixtures::RunResult missing = fixtures::runListeRaw(root, {root + "/\xE4lter"});
    QCOMPARE(missing.status, 1);
    QCOMPARE(missing.err, root + "/\xE4lter: Datei nicht gefunden.\n");
    // QTemporaryDir cannot remove names that are not UTF-8.
    fixtures::removeTree(folder);
    QCOMPARE(::unlink(target.constData()), 0);
}

void TestTalvinoListe::noThreadsStillExports()
{
    // Enough files for the work to be spread over threads, then a user who
    // may start none: the list is the same, made on one thread.
    if (QStandardPaths::findExecutable("prlimit").isEmpty())
        QSKIP("prlimit (util-linux) is needed");
    const WithoutRoot unprivileged(dir_->path());
    if (!unprivileged.whyNot().isEmpty())
        QSKIP(qPrintable(unprivileged.whyNot()));
    QVERIFY(unprivileged.programReady());
    QVERIFY(QDir(unprivileged.folder()).mkdir("viele"));
    const QByteArray many = QFile::encodeName(unprivileged.folder() + "/viele");
    QCOMPARE(::chmod(many.constData(), 0755), 0);
    // One small block serves for the 20000 files, as this test is about their number and not about
    // their order.
    const QByteArray block = fixtures::audio(10) + first.block();
    for (int i = 0; i < 20000; ++i)
        QVERIFY(fixtures::writeFile(many + "/Lied " + QByteArray::number(i) + ".mp3", block));
    const fixtures::RunResult normal = fixtures::runListeRaw(many, {});
    QCOMPARE(normal.status, 0);
    QCOMPARE(normal.out.size(), 38 + 20000 * 130);

    const fixtures::RunResult limited =
            fixtures::runRaw(many, QByteArrayList{"env", "ASAN_OPTIONS=detect_leaks=0"}
                                           // the leak check needs a thread of its own at exit
                                           + bytesOf(unprivileged.command({"prlimit", "--nproc=1", "--"})));
    QVERIFY2(limited.status == 0, limited.err.constData());
    QCOMPARE(limited.out, normal.out);
}

void TestTalvinoListe::unreadableFolderIsRefused()
{
    // A folder that may be entered but not read is not taken as empty.
    const WithoutRoot unprivileged(dir_->path());
    if (!unprivileged.whyNot().isEmpty())
        QSKIP(qPrintable(unprivileged.whyNot()));
    QVERIFY(unprivileged.programReady());
    const QByteArray folder = QFile::encodeName(unprivileged.folder() + "/nur-durchgang");
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    QVERIFY(fixtures::writeMp3(folder + "/lied.mp3", first));
    // 0311 leaves the owner write and search, and others search alone. Whether the program runs as
    // the owner or as nobody, it can enter the folder and open a file by name, but not read the
    // list of names.
    QCOMPARE(::chmod(folder.constData(), 0311), 0);
    const fixtures::RunResult run = fixtures::runRaw("/", bytesOf(unprivileged.command()) + QByteArrayList{folder});
    // Put back before the first check, so that a failing one does not leave a folder behind that
    // cannot be cleared.
    QCOMPARE(::chmod(folder.constData(), 0755), 0);
    QCOMPARE(run.status, 1);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(run.err, folder + ": Dateizugriff verweigert.\n");
}

void TestTalvinoListe::subfolders_data()
{
    QTest::addColumn<QByteArrayList>("format");
    QTest::addColumn<bool>("csv");
    QTest::newRow("the list") << QByteArrayList{} << false;
    QTest::newRow("CSV (UTF-8)") << QByteArrayList{"--format", "csv"} << true;
}

// A collection as folders: files first, then each subfolder's tree in the
// folder list's order; hidden, empty, symlinked folders and a loop; one
// folder that cannot be read stops it, or with --weiter is named and left
// out.
void TestTalvinoListe::subfolders()
{
    QFETCH(QByteArrayList, format);
    QFETCH(bool, csv);
    const WithoutRoot unprivileged(dir_->path());
    if (!unprivileged.whyNot().isEmpty())
        QSKIP(qPrintable(unprivileged.whyNot()));
    QVERIFY(unprivileged.programReady());
    const QByteArray root = QFile::encodeName(unprivileged.folder() + "/sammlung");
    for (const char *folder : {"", "/B", "/B/Sub", "/.versteckt", "/leer", "/zu"})
        QCOMPARE(::mkdir(root + folder, 0755), 0);
    const fixtures::Tag third{"Drittes", "", "", "", "", ' '};
    const QByteArray noTag = fixtures::audio(300);
    QVERIFY(fixtures::writeMp3(root + "/z.mp3", second));
    QVERIFY(fixtures::writeMp3(root + "/a.mp3", first));
    QVERIFY(fixtures::writeMp3(root + "/B/b.mp3", third));
    QVERIFY(fixtures::writeFile(root + "/B/Sub/c.mp3", noTag));
    QVERIFY(fixtures::writeMp3(root + "/.versteckt/h.mp3", first));
    QVERIFY(fixtures::writeMp3(root + "/zu/x.mp3", first));
    QCOMPARE(::symlink("B", root + "/verweis"), 0);
    QCOMPARE(::symlink("..", root + "/B/zurueck"), 0);

    QByteArray expected;
    if (csv) {
        expected = "\xEF\xBB\xBF"
                   "Datei;Titel;Interpret;Album;Jahr;Kommentar;Titelnummer;Genre;Albuminterpret;CD;Dauer;Bitrate;"
                   "Tag;Hinweis\r\n"
                   "a.mp3;Erstes;Gruppe;Platte;1987;gut;;Other;;;;;ID3v1;\r\n"
                   "z.mp3;Zweites \xE2\x82\xAC;\"B;C\";;2001;;;Other;;;;;ID3v1;\r\n"
                   "B/b.mp3;Drittes;;;;;;Other;;;;;ID3v1;\r\n"
                   "B/Sub/c.mp3;;;;;;;;;;;;;kein Tag\r\n";
    } else {
        const QByteArray tail = noTag.right(128);
        expected = fixtures::listText({first, second, third}) + tail.mid(3, 30) + ';' + tail.mid(33, 30) + ';'
                   + tail.mid(63, 30) + ';' + tail.mid(93, 4) + ';' + tail.mid(97, 30) + "\r\n";
    }
    const QByteArray refused = root + "/zu: Dateizugriff verweigert.\n";
    QCOMPARE(::chmod(root + "/zu", 0311), 0);
    const QByteArrayList command = bytesOf(unprivileged.command()) + format;
    const fixtures::RunResult stopped = fixtures::runRaw("/", command + QByteArrayList{"-r", root});
    const fixtures::RunResult goneOn = fixtures::runRaw("/", command + QByteArrayList{"--rekursiv", "--weiter", root});
    QCOMPARE(::chmod(root + "/zu", 0755), 0);
    QCOMPARE(stopped.status, 1);
    QVERIFY(stopped.out.isEmpty());
    QCOMPARE(stopped.err, refused);
    QCOMPARE(goneOn.status, 1);
    QCOMPARE(goneOn.err, refused);
    QCOMPARE(goneOn.out, expected);

    // Readable, the folder is listed in its place and all is well.
    const fixtures::RunResult whole = fixtures::runRaw("/", command + QByteArrayList{"-rw", root});
    QCOMPARE(whole.status, 0);
    QVERIFY2(whole.err.isEmpty(), whole.err.constData());
    QCOMPARE(whole.out.size(),
             expected.size()
                     + (csv ? qsizetype(sizeof "zu/x.mp3;Erstes;Gruppe;Platte;1987;gut;;Other;;;;;ID3v1;\r\n") - 1
                            : 130));
}

namespace {

// The Datei cells of a CSV list, read as RFC 4180 says (quotes hold ";",
// CR and LF, a quote doubled).
QByteArrayList csvFirstCells(const QByteArray &csv)
{
    QByteArrayList cells;
    QByteArray cell;
    bool quoted = false;
    bool first = true;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"')
                cell += csv[++i];
            else if (c == '"')
                quoted = false;
            else
                cell += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            if (first)
                cells << cell;
            first = false;
            cell.clear();
        } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
            ++i;
            first = true;
            cell.clear();
        } else {
            cell += c;
        }
    }
    return cells;
}

// A Datei cell made the file's path again: the formula guard dropped,
// then percent-decoded.
QByteArray nameOfCell(QByteArray cell)
{
    if (cell.size() > 1 && cell[0] == '\'' && QByteArray("=+-@\t\r").contains(cell[1]))
        cell.remove(0, 1);
    return QByteArray::fromPercentEncoding(cell);
}

} // namespace

// Every name keeps its bytes in the CSV: CR, LF and TAB as they are, the
// rest in the documented "%XX" form, so that no two files share a cell and
// each cell finds its file again.
void TestTalvinoListe::csvNamesFindTheirFiles()
{
    const QByteArray root = QFile::encodeName(QDir(dir_->path()).canonicalPath()) + "/namen";
    QCOMPARE(::mkdir(root.constData(), 0755), 0);
    QCOMPARE(::mkdir(root + "/Alt\xE4", 0755), 0);
    QCOMPARE(::mkdir(root + "/100%", 0755), 0);
    const QByteArrayList names{"a\rb.mp3",
                               "a\nb.mp3",
                               "a\tb.mp3",
                               "a\x1b"
                               "b.mp3",
                               "a\x7f"
                               "b.mp3",
                               "a\xC2\x85"
                               "b.mp3",
                               "f\xFCr.mp3",
                               "f\xE4r.mp3",
                               "f\xEF\xBF\xBDr.mp3",
                               "100%.mp3",
                               "100%25.mp3",
                               "'=x.mp3",
                               "=x.mp3",
                               "\tx.mp3",
                               "'\tx.mp3",
                               "a;\"b\".mp3",
                               "Alt\xE4/\xFF.mp3",
                               "100%/a\\b.mp3"};
    for (const QByteArray &name : names)
        QVERIFY2(fixtures::writeMp3(root + '/' + name, first), name.constData());

    const fixtures::RunResult run = fixtures::runListeRaw(root, {"-r", "-f", "csv"});
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    QCOMPARE(run.status, 0);
    const QByteArrayList cells = csvFirstCells(run.out);
    QCOMPARE(cells.size(), names.size() + 1);
    QCOMPARE(cells.first(), QByteArray("\xEF\xBB\xBF"
                                       "Datei"));
    QSet<QByteArray> found;
    for (const QByteArray &cell : cells.mid(1)) {
        // Only UTF-8 in the cell, and no control character but CR, LF, TAB.
        QVERIFY2(QString::fromUtf8(cell).toUtf8() == cell, cell.constData());
        for (const char c : cell)
            QVERIFY2(static_cast<unsigned char>(c) >= 0x20 || c == '\r' || c == '\n' || c == '\t', cell.constData());
        const QByteArray name = nameOfCell(cell);
        QVERIFY2(names.contains(name), cell.constData());
        QVERIFY2(::access((root + '/' + name).constData(), R_OK) == 0, cell.constData());
        found.insert(name);
    }
    QCOMPARE(found.size(), names.size());
    fixtures::removeTree(root);
}

namespace {

// talvino-liste with arguments, limited in resource to limit, with only
// standard input, output and error open, as from a shell.
fixtures::RunResult runLimited(int resource, rlim_t limit, const QByteArrayList &arguments)
{
    // The child closes everything from 3 up before it sets the limit. A lower RLIMIT_NOFILE does
    // not close what is already open, so inherited descriptors could otherwise stay in use above
    // it.
    return fixtures::runRaw({}, QByteArrayList{TALVINO_LISTE} + arguments, -1, [resource, limit]() {
        ::close_range(3, ~0U, 0);
        // The hard limit is set along with the soft one, so a program without privileges cannot
        // raise it again.
        const rlimit bounds{limit, limit};
        return ::setrlimit(resource, &bounds) == 0;
    });
}

} // namespace

void TestTalvinoListe::shortOfMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves far more address space than any limit here leaves");
#endif
    // Tens of thousands of names, sorted and read on several threads: short
    // of memory anywhere, the program says so and ends with 1, or writes the
    // whole list; it is never ended by a signal.
    QVERIFY(QDir(dir_->path()).mkdir("viele"));
    const QByteArray many = QFile::encodeName(dir_->filePath("viele"));
    const QByteArray block = fixtures::audio(10) + first.block();
    constexpr int count = 30000;
    for (int i = 0; i < count; ++i)
        QVERIFY(fixtures::writeFile(many + "/Lied " + QByteArray::number(i) + " aus einer langen Reihe.mp3", block));
    // Run through the same function with no limit, so that the runs of the sweep differ from this
    // one in nothing but the memory allowed.
    const fixtures::RunResult unlimited = runLimited(RLIMIT_AS, RLIM_INFINITY, {many});
    QCOMPARE(unlimited.status, 0);
    QCOMPARE(unlimited.out.size(), 38 + count * 130);

    // From too little to start at all upward, megabyte by megabyte. More
    // room can fail where less did not, since then more threads start: the
    // sweep goes on for 24 MB past the first start, and at least until the
    // list was written three times in a row.
    const QByteArray shortMessage = many + ": Zu wenig Arbeitsspeicher.\n";
    rlim_t firstStart = 0;
    int enough = 0;
    int refused = 0;
    // If the program first starts at 40 MB, the sweep goes on to 63 MB at least, then ends as soon
    // as the last three runs have each written the list. At 512 MB it ends in any case, and the
    // check after the loop fails if three in a row were not reached.
    for (rlim_t megabytes = 16; megabytes <= 512 && (enough < 3 || !firstStart || megabytes < firstStart + 24);
         ++megabytes) {
        // RLIMIT_AS is in bytes; shifting by 20 turns megabytes into bytes, so 16 becomes
        // 16777216.
        const fixtures::RunResult run = runLimited(RLIMIT_AS, megabytes << 20, {many});
        const QByteArray where = QByteArray::number(qulonglong(megabytes)) + " MB: ";
        QVERIFY2(!run.signal,
                 (where + "ended by signal " + QByteArray::number(run.signal) + "\n" + run.err).constData());
        // Status 127 with this text comes from the dynamic loader, which found no room for the
        // libraries. The program's own code has not run then, so its message cannot be asked for.
        const bool notStarted =
                run.status == 96 || (run.status == 127 && run.err.contains("error while loading shared libraries"));
        if (notStarted) {
            // Both this and a refused run set the count back, since the sweep wants three whole
            // lists in direct succession.
            enough = 0;
            continue;
        }
        if (!firstStart)
            firstStart = megabytes;
        if (run.status == 1) {
            QVERIFY2(run.err == shortMessage, (where + run.err).constData());
            QVERIFY(run.out.isEmpty());
            enough = 0;
            ++refused;
        } else {
            QVERIFY2(run.status == 0, (where + "exit " + QByteArray::number(run.status) + "\n" + run.err).constData());
            QVERIFY2(run.err.isEmpty(), (where + run.err).constData());
            QVERIFY2(run.out == unlimited.out, where.constData());
            ++enough;
        }
    }
    QVERIFY(enough >= 3);
    qInfo("%d limits too small for the list, each told so", refused);
    // Faster than QTemporaryDir for this many files.
    fixtures::removeTree(many);
}

void TestTalvinoListe::interruptEndsProgressLine()
{
    // On a terminal the progress line has no newline until the read ends;
    // Ctrl+C meanwhile must still leave the shell's prompt a line of its own.
    QVERIFY(QDir(dir_->path()).mkdir("viele"));
    const QByteArray many = QFile::encodeName(dir_->filePath("viele"));
    const QByteArray block = fixtures::audio(10) + first.block();
    for (int i = 0; i < 20000; ++i)
        QVERIFY(fixtures::writeFile(many + "/Lied " + QByteArray::number(i) + ".mp3", block));

    for (int attempt = 0; attempt < 5; ++attempt) {
        const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(terminal >= 0 && ::grantpt(terminal) == 0 && ::unlockpt(terminal) == 0);
        const QByteArray side = ::ptsname(terminal);
        const pid_t child = ::fork();
        if (child == 0) {
            const int err = ::open(side.constData(), O_RDWR | O_NOCTTY);
            const int out = ::open("/dev/null", O_WRONLY);
            if (err < 0 || out < 0 || ::dup2(err, 2) != 2 || ::dup2(out, 1) != 1)
                ::_exit(97);
            std::signal(SIGINT, SIG_DFL);
            // At once, not after two seconds: the read may be over by then.
            ::execl(TALVINO_LISTE, TALVINO_LISTE, "--fortschritt=immer", many.constData(),
                    static_cast<char *>(nullptr));
            ::_exit(96);
        }
        // Ctrl+C once the line shows.
        QByteArray shown;
        bool interrupted = false;
        char buffer[4096];
        for (;;) {
            pollfd ready{terminal, POLLIN, 0};
            if (::poll(&ready, 1, 10000) <= 0)
                break;
            const ssize_t got = ::read(terminal, buffer, sizeof buffer);
            if (got <= 0)
                break; // the program has ended: its side of the terminal is closed
            shown.append(buffer, got);
            if (!interrupted && shown.contains("Dateien")) {
                ::kill(child, SIGINT);
                interrupted = true;
            }
        }
        ::close(terminal);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            continue; // read to its end before the signal came: again
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT, shown.constData());
        QVERIFY2(shown.contains("Dateien") && shown.endsWith('\n'), shown.constData());
        fixtures::removeTree(many);
        return;
    }
    fixtures::removeTree(many);
    QSKIP("the folder was read each time before the signal came");
}

namespace {

// A run of talvino-liste with standard output on a pipe and standard error
// on a pipe or a pseudo-terminal, started at once; finish() collects both.
class StartedRun {
public:
    StartedRun(const QByteArrayList &arguments, bool terminal)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        QByteArray side;
        int err[2] = {-1, -1};
        if (terminal) {
            err[0] = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (err[0] < 0 || ::grantpt(err[0]) != 0 || ::unlockpt(err[0]) != 0)
                return;
            side = ::ptsname(err[0]);
        } else if (::pipe2(err, O_CLOEXEC) != 0) {
            return;
        }
        QByteArrayList words = QByteArrayList{TALVINO_LISTE} + arguments;
        std::vector<char *> argv;
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        child_ = ::fork();
        if (child_ == 0) {
            const int errSide = terminal ? ::open(side.constData(), O_RDWR | O_NOCTTY) : err[1];
            if (errSide < 0 || ::dup2(errSide, 2) != 2 || ::dup2(out[1], 1) != 1)
                ::_exit(97);
            ::execv(argv[0], argv.data());
            ::_exit(96);
        }
        ::close(out[1]);
        if (err[1] >= 0)
            ::close(err[1]);
        fds_[0] = out[0];
        fds_[1] = err[0];
    }

    bool started() const { return child_ > 0; }

    // Reads until the program has closed both (a terminal's other side
    // reads as ended once the program is gone).
    static void finish(std::vector<StartedRun *> runs)
    {
        for (;;) {
            std::vector<pollfd> open;
            std::vector<std::pair<StartedRun *, int>> owner;
            for (StartedRun *run : runs)
                for (int i = 0; i < 2; ++i)
                    if (run->fds_[i] >= 0) {
                        open.push_back({run->fds_[i], POLLIN, 0});
                        owner.emplace_back(run, i);
                    }
            if (open.empty())
                break;
            if (::poll(open.data(), nfds_t(open.size()), 30000) <= 0)
                break;
            for (std::size_t k = 0; k < open.size(); ++k) {
                if (open[k].revents == 0)
                    continue;
                auto [run, i] = owner[k];
                char buffer[4096];
                const ssize_t got = ::read(run->fds_[i], buffer, sizeof buffer);
                if (got > 0) {
                    (i == 0 ? run->out : run->err).append(buffer, got);
                } else {
                    ::close(run->fds_[i]);
                    run->fds_[i] = -1;
                }
            }
        }
        for (StartedRun *run : runs) {
            for (int &fd : run->fds_)
                if (fd >= 0) {
                    ::close(fd);
                    fd = -1;
                }
            int status = 0;
            if (run->child_ > 0 && ::waitpid(run->child_, &status, 0) == run->child_)
                run->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }

    QByteArray out;
    QByteArray err;
    int status = -1;

private:
    pid_t child_ = -1;
    int fds_[2] = {-1, -1};
};

} // namespace

// Every kind of tag through the program: the CSV's rows, and the line on
// a terminal that counts the files without the format's tag (the CSV: any
// tag; the list: version 1, as always).
void TestTalvinoListe::csvOfEveryKindOfTag()
{
    const QString folder = dir_->filePath("modern");
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(csvfixtures::writeAll(folder));
    StartedRun csv({"-f", "csv", QFile::encodeName(folder)}, true);
    StartedRun list({QFile::encodeName(folder)}, true);
    QVERIFY(csv.started() && list.started());
    StartedRun::finish({&csv, &list});
    QCOMPARE(csv.status, 0);
    QCOMPARE(csv.out, csvfixtures::csvOfAll());
    // A terminal ends each line with CR LF.
    QCOMPARE(csv.err, QByteArray("1 von 10 Dateien hat kein Tag.\r\n"));
    QCOMPARE(list.status, 0);
    QCOMPARE(list.err, QByteArray("7 von 10 Dateien haben kein ID3-V1-Tag.\r\n"));
}

// A tree of folders one inside the other on a medium that is slow to open
// each, so that the walk alone outlasts the two seconds: on a terminal the
// line counts the folders and files found, then the files read, and ends
// with its newline; forced off, or on a pipe, nothing; forced on, also on a
// pipe. The list is the same in every run.
void TestTalvinoListe::progressOnSlowMedium()
{
#ifndef SLOW_TREE_FS
    QSKIP("libfuse3 was not found when the tests were built: no slow medium");
#else
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        QSKIP("/dev/fuse is missing or closed to this user: no slow medium");
    if (!fixtures::isRoot() && QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty())
        QSKIP("fusermount3 is missing: no slow medium");
    const QByteArray source = QFile::encodeName(dir_->filePath("quelle"));
    const QByteArray medium = QFile::encodeName(dir_->filePath("langsam"));
    QVERIFY(QDir().mkdir(QFile::decodeName(medium)));
    // 31 folders one inside the other, 3 files each; 100 ms to open a
    // folder makes the walk last at least 3.1 s.
    constexpr int depth = 31;
    QByteArray folder = source;
    for (int level = 0; level < depth; ++level) {
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        for (int i = 0; i < 3; ++i)
            QVERIFY(fixtures::writeMp3(folder + "/Lied " + QByteArray::number(i) + ".mp3", first));
        folder += "/Ebene " + QByteArray::number(level + 1);
    }
    const fixtures::RunResult warm = fixtures::runRaw({}, {TALVINO_LISTE, "-r", source});
    QCOMPARE(warm.status, 0);
    QVERIFY2(warm.err.isEmpty(), warm.err.constData());

    struct stat before {};
    QCOMPARE(::stat(medium.constData(), &before), 0);
    const pid_t server = ::fork();
    if (server == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(SLOW_TREE_FS, SLOW_TREE_FS, source.constData(), medium.constData(), "100", "5",
                static_cast<char *>(nullptr));
        ::_exit(127);
    }
    QVERIFY(server > 0);
    bool mounted = false;
    for (int tries = 0; tries < 250 && !mounted; ++tries) {
        struct stat now {};
        mounted = ::stat(medium.constData(), &now) == 0 && now.st_dev != before.st_dev;
        if (!mounted && ::waitpid(server, nullptr, WNOHANG) == server)
            QSKIP("a FUSE file system cannot be mounted here");
        if (!mounted)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto unmount = qScopeGuard([&]() {
        if (::umount2(medium.constData(), MNT_DETACH) != 0)
            QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-uz"), QFile::decodeName(medium)});
        if (!mounted)
            ::kill(server, SIGTERM);
        ::waitpid(server, nullptr, 0);
    });
    if (!mounted)
        QSKIP("a FUSE file system cannot be mounted here");

    // All four at once: the test waits for the medium once.
    StartedRun onTerminal({"-r", medium}, true);
    StartedRun forcedOff({"-r", "--fortschritt", "nie", medium}, true);
    StartedRun onPipe({"-r", medium}, false);
    StartedRun forcedOn({"-rpimmer", medium}, false);
    QVERIFY(onTerminal.started() && forcedOff.started() && onPipe.started() && forcedOn.started());
    StartedRun::finish({&onTerminal, &forcedOff, &onPipe, &forcedOn});

    const QByteArray files = QByteArray::number(3 * depth);
    // A terminal ends each line with CR LF.
    const QRegularExpression read("\\r" + files + "/" + files + " Dateien *\\r?\\n$");
    for (const StartedRun *shown : {&onTerminal, &forcedOn}) {
        const qsizetype walk = shown->err.indexOf("\rDurchsucht: ");
        QVERIFY2(walk >= 0 && shown->err.indexOf(" Ordner, ", walk) > walk, shown->err.constData());
        const QRegularExpressionMatch last = read.match(QString::fromLatin1(shown->err));
        QVERIFY2(last.hasMatch() && last.capturedStart() > walk, shown->err.constData());
    }
    QVERIFY2(forcedOff.err.isEmpty(), forcedOff.err.constData());
    QVERIFY2(onPipe.err.isEmpty(), onPipe.err.constData());
    for (const StartedRun *run : {&onTerminal, &forcedOff, &onPipe, &forcedOn}) {
        QCOMPARE(run->status, 0);
        QCOMPARE(run->out, warm.out);
    }
#endif
}

void TestTalvinoListe::fourDescriptors()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizers' own checks need descriptors beyond the four");
#endif
    // Standard input, output and error, and one more: for the folder, then
    // each file in turn, then the list.
    const QString folder = dir_->filePath("viele");
    QVERIFY(QDir(dir_->path()).mkdir("viele"));
    const QByteArray expected = makeManyFiles(folder, 600);
    QVERIFY(!expected.isEmpty());
    const QByteArray many = QFile::encodeName(folder);
    // The limit is one more than the highest number allowed: 4 permits descriptors 0 to 3. As
    // runLimited closes the rest, number 3 is the single free one.
    const fixtures::RunResult toStandardOutput = runLimited(RLIMIT_NOFILE, 4, {many});
    QVERIFY2(toStandardOutput.err.isEmpty(), toStandardOutput.err.constData());
    QCOMPARE(toStandardOutput.status, 0);
    QCOMPARE(toStandardOutput.out, expected);

    const QByteArray target = QFile::encodeName(dir_->filePath("liste.csv"));
    // An old list is in place, so writing with -o has to replace it within the same four
    // descriptors.
    QVERIFY(fixtures::writeFile(target, "alte Liste\r\n"));
    const fixtures::RunResult toFile = runLimited(RLIMIT_NOFILE, 4, {"-o", target, many});
    QVERIFY2(toFile.err.isEmpty(), toFile.err.constData());
    QCOMPARE(toFile.status, 0);
    QCOMPARE(fixtures::readFile(QFile::decodeName(target)), expected);
}

// Creates a QCoreApplication and no windows, so the tests run without a display. The .moc file is
// included at the end because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestTalvinoListe)
#include "tst_talvino_liste.moc"
