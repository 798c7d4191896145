// talvino-liste.exe: the same list bytes as on Linux, German order, names
// outside the ANSI code page, Windows' error numbers, standard output that
// adds no CR, the targets Windows names (devices, streams), folders deeper
// than 260 characters, and a write ended from outside.

#include "fixtures.h"
#include "listfile/list_errors.h"
#include "listfile/rows/csv_fixtures.h"
#include "listfile/target/list_target.h"
#include "listfile/write/list_writer.h"
#include "platform/windows/win32.h"
#include "run_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

using fixtures::readFile;
using fixtures::runListe;
using fixtures::RunResult;
using fixtures::writeFile;
namespace windows = talvino::windows;

namespace {

enum class Outcome { written, intoDevice, refusedMp3, refusedCreate, refusedHeld };

// What a row of the targets' table makes before the run.
enum class Prepared { nothing, hardLink, symlink, heldOpen, folderNotWritable };

// Started with this and a target, the test program writes a large list
// there, for a test to end it meanwhile.
constexpr char WriteLargeList[] = "--write-large-list";
// Large enough that writing and flushing it take a while.
constexpr std::size_t LargeListSize = 128u << 20;

// Hidden and system files are included, so that a temporary file with such attributes is noticed
// too. The order is fixed by name, which lets two listings of one folder be compared directly.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

// The bytes of every MP3 in the folders, by path.
QMap<QString, QByteArray> mp3sIn(const QStringList &folders)
{
    QMap<QString, QByteArray> bytes;
    for (const QString &folder : folders)
        for (const QString &name : QDir(folder).entryList({QStringLiteral("*.mp3")}, QDir::Files))
            bytes[folder + u'\\' + name] = readFile(folder + u'\\' + name);
    return bytes;
}

// A symlink to a file, as Windows makes it where the user may; where the
// system only pretends to (wine), as its host makes it. False where neither
// can.
bool makeSymlink(const QString &link, const QString &target, const QString &relativeTarget)
{
    if (CreateSymbolicLinkW(wide(link), wide(target), 0) && GetFileAttributesW(wide(link)) != INVALID_FILE_ATTRIBUTES)
        return true;
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version"))
        return false;
    char unixName[MAX_PATH * 3] = {};
    using ToUnix = char *(CDECL *)(const wchar_t *);
    const auto toUnix = reinterpret_cast<ToUnix>(
            reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix)
        return false;
    if (char *name = toUnix(wide(QDir::toNativeSeparators(link)))) {
        qstrncpy(unixName, name, sizeof unixName);
        HeapFree(GetProcessHeap(), 0, name);
    }
    // Wine does not say when a host program ends: the link is waited for.
    QProcess::startDetached(
            QStringLiteral("Z:\\bin\\ln"),
            {QStringLiteral("-s"), QDir::fromNativeSeparators(relativeTarget), QString::fromUtf8(unixName)});
    QElapsedTimer waited;
    waited.start();
    while (GetFileAttributesW(wide(link)) == INVALID_FILE_ATTRIBUTES && waited.elapsed() < 5000)
        QTest::qSleep(20);
    return GetFileAttributesW(wide(link)) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Prepared)

class TestListeWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void writesTheLinuxBytes();
    void csvOfEveryKindOfTag();
    void shortFileStopsWithoutWriting();
    void targetRule_data();
    void targetRule();
    void targets_data();
    void targets();
    void standardOutputIntoAnMp3_data();
    void standardOutputIntoAnMp3();
    void standardErrorIntoAnMp3_data();
    void standardErrorIntoAnMp3();
    void foldersEndingInDotsAndBlanks();
    void deepFolder();
    void endedWriteLeavesNoTemporaryFile();
    void redirectedTextIsUtf8_data();
    void redirectedTextIsUtf8();
    void progressLineWhereAsked();
    void consoleShowsEveryLetter();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString music_;
    QString other_; // a folder beside the listed one, with an MP3 never listed
    // The exact bytes of the list for the files that init() writes. A test that adds an MP3 to
    // music_ can no longer expect them.
    QByteArray expected_;
};

void TestListeWindows::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    music_ = QDir::toNativeSeparators(dir_->filePath(QStringLiteral("Müsik Ω")));
    QVERIFY(QDir().mkpath(music_ + QStringLiteral("\\Unterordner.mp3")));

    // Written in one order, listed in German order: case ignored, umlauts
    // beside their base letter, numbers by value, equal names by code units.
    struct File {
        QString name;
        fixtures::Tag tag;
    };
    const QList<File> inGermanOrder{
            {QStringLiteral("apfel.mp3"), {"Apfel", "Gruppe", "Platte", "1987", "gut", ' '}},
            {QStringLiteral("Äpfel.mp3"), {"\xc4pfel", "B;C", "", "2001", "", '\0'}},
            {QStringLiteral("B.MP3"), {"Bee", "", "", "", "\x80\xff", '\0'}},
            {QStringLiteral("track 2.mp3"), {"Zwei", "Gruppe", "Platte", "1990", "", ' '}},
            {QStringLiteral("Track 10.mp3"), {"Zehn", "Gruppe", "Platte", "1991", "", ' '}},
            {QStringLiteral("Über.mp3"), {"\334ber", "", "", "", "", '\0'}},
            {QStringLiteral("Zebra.mp3"), {"Zebra", "Zoo", "", "2020", "", ' '}},
    };
    QList<fixtures::Tag> tags;
    for (const File &file : inGermanOrder)
        tags << file.tag;
    expected_ = fixtures::listText(tags);
    for (auto file = inGermanOrder.crbegin(); file != inGermanOrder.crend(); ++file)
        QVERIFY(writeFile(music_ + u'\\' + file->name, fixtures::audio(200) + file->tag.block()));
    QVERIFY(writeFile(music_ + QStringLiteral("\\notes.txt"), "keine MP3\n"));
    other_ = QDir::toNativeSeparators(dir_->filePath(QStringLiteral("Andere")));
    QVERIFY(QDir().mkpath(other_));
    QVERIFY(writeFile(other_ + QStringLiteral("\\Opfer.mp3"), fixtures::audio(300) + inGermanOrder[0].tag.block()));
}

void TestListeWindows::writesTheLinuxBytes()
{
    // Standard error is compared before the status, so that a failing run shows its message and
    // not just a number.
    const RunResult toStdout = runListe({music_});
    QCOMPARE(toStdout.err, QByteArray());
    QCOMPARE(toStdout.status, 0);
    // Byte for byte: a CR added to each line end would show here.
    QCOMPARE(toStdout.out, expected_);

    const QString target = QDir::toNativeSeparators(dir_->filePath(QStringLiteral("Liste ö.csv")));
    // The target exists already, with other content and CR LF ends, so the comparison below proves
    // that it was replaced as a whole.
    QVERIFY(writeFile(target, "alte Liste\r\n"));
    const RunResult toFile = runListe({QStringLiteral("-o"), target, music_});
    QCOMPARE(toFile.status, 0);
    QCOMPARE(toFile.out, QByteArray());
    QCOMPARE(readFile(target), expected_);
    // The replace leaves no temporary file behind.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Liste ö.csv")});
}

// Every kind of tag gives the rows it gives on Linux, read through the
// handle the program opened.
void TestListeWindows::csvOfEveryKindOfTag()
{
    const QString folder = QDir::toNativeSeparators(dir_->filePath(QStringLiteral("Modern ö")));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(csvfixtures::writeAll(folder));
    const RunResult run = runListe({QStringLiteral("-f"), QStringLiteral("csv"), folder});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, csvfixtures::csvOfAll());
}

void TestListeWindows::shortFileStopsWithoutWriting()
{
    // In German order this name falls between "Track 10.mp3" and "Über.mp3", so the unreadable
    // file is neither the first nor the last of the list.
    const QString shortFile = music_ + QStringLiteral("\\track 95.mp3");
    QVERIFY(writeFile(shortFile, QByteArray(100, 'k')));
    const QString target = QDir::toNativeSeparators(dir_->filePath(QStringLiteral("liste.csv")));
    const QByteArray old = "alte Liste\r\n";
    QVERIFY(writeFile(target, old));

    const RunResult run = runListe({QStringLiteral("-o"), target, music_});
    QCOMPARE(run.status, 1);
    // Standard error is text, in the text mode a Windows console expects.
    QCOMPARE(run.err, (shortFile + QStringLiteral(": I/O-Fehler 131.\r\n")).toUtf8());
    QCOMPARE(readFile(target), old);
    // Standard output stays empty too. A list sent out entry by entry would already have shown the
    // files before the short one.
    QVERIFY(runListe({music_}).out.isEmpty());
}

void TestListeWindows::targetRule_data()
{
    // {music} is the listed folder, {dir} the one around it, which holds
    // Liste.csv.
    QTest::addColumn<QString>("target");
    QTest::addColumn<Outcome>("outcome");
    const auto row = [](const char *name, const char *target, Outcome outcome) {
        QTest::newRow(name) << QString::fromUtf8(target) << outcome;
    };
    row("a list", "{dir}\\Liste.csv", Outcome::written);
    row("a new list", "{dir}\\Neu.csv", Outcome::written);
    row("an MP3", "{music}\\Zebra.mp3", Outcome::refusedMp3);
    // Windows drops a trailing dot: "Zebra.mp3." is the MP3 itself.
    row("an MP3 with a trailing dot", "{music}\\Zebra.mp3.", Outcome::refusedMp3);
    row("an MP3 in other letter case", "{music}\\ZEBRA.Mp3", Outcome::refusedMp3);
    row("a listed file under another name", "{dir}\\Zebra-Link.csv", Outcome::refusedMp3);
    row("an MP3 never listed, under another name", "{dir}\\Opfer-Link.csv", Outcome::refusedMp3);

    row("an MP3's data stream", "{music}\\Zebra.mp3::$DATA", Outcome::refusedMp3);
    row("a stream of an MP3", "{music}\\Zebra.mp3:Notiz", Outcome::refusedMp3);
    row("a stream of a listed file under another name", "{dir}\\Zebra-Link.csv:Notiz", Outcome::refusedMp3);
    row("a stream of a list", "{dir}\\Liste.csv:Notiz", Outcome::refusedCreate);
    // Refused by its name, as on every system.
    row("a stream with an MP3's name", "{dir}\\Liste.csv:Notiz.mp3", Outcome::refusedMp3);
    row("a list's data stream", "{dir}\\Liste.csv::$DATA", Outcome::refusedCreate);
    row("a stream of a new file", "{dir}\\Neu.csv:Notiz:$DATA", Outcome::refusedCreate);
    row("a stream of a folder", "{dir}:Notiz", Outcome::refusedCreate);
    row("a stream, relative to a drive", "C:Liste.csv:Notiz", Outcome::refusedCreate);

    row("NUL", "NUL", Outcome::intoDevice);
    row("nul with trailing dots and blanks", "nul. .", Outcome::intoDevice);
    row("NUL in a folder", "{dir}\\NUL", Outcome::intoDevice);
    row("NUL as a device", "\\\\.\\NUL", Outcome::intoDevice);
    // Windows 10 takes these for the devices, Windows 11 for files.
    row("nul with an extension", "{dir}\\nul.txt", Outcome::refusedCreate);
    row("con with an extension", "{dir}\\Con.csv", Outcome::refusedCreate);
    row("AUX", "AUX", Outcome::refusedCreate);
    row("aux with an extension", "{dir}\\aux.csv", Outcome::refusedCreate);
    row("PRN with trailing dots and blanks", "{dir}\\PRN . .", Outcome::refusedCreate);
    row("prn, forward slashes", "{dir}/sub/prn.csv", Outcome::refusedCreate);
    row("COM1", "COM1", Outcome::refusedCreate);
    row("com9 with an extension", "{dir}\\com9.txt", Outcome::refusedCreate);
    row("COM2 with a blank before the extension", "{dir}\\COM2 .csv", Outcome::refusedCreate);
    row("LPT1", "LPT1", Outcome::refusedCreate);
    row("lpt5 with an extension", "{dir}\\Lpt5.csv", Outcome::refusedCreate);
    row("COM with a superscript digit", "{dir}\\COM\u00B9", Outcome::refusedCreate);
    row("LPT with a superscript digit and an extension", "{dir}\\lpt\u00B3.csv", Outcome::refusedCreate);
    row("a serial port as a device", "\\\\.\\COM1", Outcome::refusedCreate);
    row("a disk as a device", "\\\\.\\PhysicalDrive0", Outcome::refusedCreate);
    row("a longer name that begins alike", "{dir}\\Console.csv", Outcome::written);
    row("COM10", "{dir}\\COM10", Outcome::written);
}

void TestListeWindows::targetRule()
{
    QFETCH(QString, target);
    QFETCH(Outcome, outcome);
    const QString dir = QDir::toNativeSeparators(dir_->path());
    target.replace(QStringLiteral("{music}"), music_).replace(QStringLiteral("{dir}"), dir);
    QVERIFY(CreateHardLinkW(reinterpret_cast<const wchar_t *>((dir + QStringLiteral("\\Zebra-Link.csv")).utf16()),
                            reinterpret_cast<const wchar_t *>((music_ + QStringLiteral("\\Zebra.mp3")).utf16()),
                            nullptr));
    QVERIFY(CreateHardLinkW(wide(dir + QStringLiteral("\\Opfer-Link.csv")),
                            wide(other_ + QStringLiteral("\\Opfer.mp3")), nullptr));
    QVERIFY(writeFile(dir + QStringLiteral("\\Liste.csv"), "alte Liste\r\n"));
    std::vector<std::string> names;
    for (const QString &name : QDir(music_).entryList({QStringLiteral("*.mp3")}, QDir::Files))
        names.push_back(name.toStdString());

    const std::string path = target.toStdString();
    try {
        const talvino::ListTarget checked = talvino::checkListTarget(path, music_.toStdString(), names);
        QCOMPARE(checked.path, path);
        switch (outcome) {
        case Outcome::written:
            // filePath is the name in its long form, as the system names
            // it: written there, the list is the file named.
            QCOMPARE(checked.kind, talvino::ListTargetKind::replaceFile);
            talvino::writeListFile(checked, "neue Liste\r\n");
            QCOMPARE(readFile(target), QByteArray("neue Liste\r\n"));
            break;
        case Outcome::intoDevice:
            QCOMPARE(checked.kind, talvino::ListTargetKind::writeInto);
            QCOMPARE(checked.filePath, std::string("\\\\.\\NUL"));
            break;
        default: QFAIL("accepted");
        }
    } catch (const talvino::EMp3TargetError &) {
        QCOMPARE(outcome, Outcome::refusedMp3);
    } catch (const talvino::EFCreateError &e) {
        QCOMPARE(outcome, Outcome::refusedCreate);
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Datei %1 kann nicht erstellt werden").arg(target));
    }
}

void TestListeWindows::targets_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("detached"); // started without any console
    QTest::addColumn<Prepared>("prepared");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("cause"); // a refusal's second line
    const auto row = [](const char *name, const char *target, Outcome outcome, const char *cause = "",
                        bool readOnly = false, bool detached = false, Prepared prepared = Prepared::nothing) {
        QTest::newRow(name) << QString::fromUtf8(target) << readOnly << detached << prepared << outcome
                            << QString::fromUtf8(cause);
    };
    row("a new list", "{dir}\\Neu.csv", Outcome::written);
    row("a list replaced", "{dir}\\Liste.csv", Outcome::written);
    row("a read-only list", "{dir}\\Liste.csv", Outcome::refusedCreate, "Die Datei ist schreibgeschützt.", true);
    row("a folder", "{dir}", Outcome::refusedCreate, "Das ist ein Ordner.");
    row("in a folder that does not exist", "{dir}\\fehlt\\Liste.csv", Outcome::refusedCreate,
        "Datei oder Ordner nicht gefunden.");
    row("an MP3", "{music}\\Zebra.mp3", Outcome::refusedMp3);
    row("an MP3's data stream", "{music}\\Zebra.mp3::$DATA", Outcome::refusedMp3);
    row("a stream of a list", "{dir}\\Liste.csv:Notiz", Outcome::refusedCreate, "Ein Gerätename oder ein Datenstrom.");
    // An MP3 by another name: the file decides, not the name.
    row("a hard link of a listed MP3", "{dir}\\Link.csv", Outcome::refusedMp3, "", false, false, Prepared::hardLink);
    row("a hard link of an MP3 never listed", "{dir}\\Link.csv", Outcome::refusedMp3, "", false, false,
        Prepared::hardLink);
    row("a symlink to an MP3 never listed", "{dir}\\Link.csv", Outcome::refusedMp3, "", false, false,
        Prepared::symlink);
    row("a list another program holds open", "{dir}\\Liste.csv", Outcome::refusedHeld,
        "Die Datei ist von einem anderen Programm geöffnet.", false, false, Prepared::heldOpen);
    row("a list in a folder the user may not write", "{dir}\\Schreibgeschützt\\Neu.csv", Outcome::refusedCreate,
        "Zugriff verweigert.", false, false, Prepared::folderNotWritable);
    row("NUL", "NUL", Outcome::intoDevice);
    // A program started without a window of its own still has a console,
    // a hidden one; one started detached has none.
    row("CON", "CON", Outcome::intoDevice);
    row("CON without a console", "CON", Outcome::refusedCreate, "Der Deskriptor ist geschlossen.", false, true);
    row("a device name with an extension", "{dir}\\aux.csv", Outcome::refusedCreate,
        "Ein Gerätename oder ein Datenstrom.");
    row("a disk as a device", "\\\\.\\PhysicalDrive0", Outcome::refusedCreate, "Ein Gerätename oder ein Datenstrom.");
}

void TestListeWindows::targets()
{
    QFETCH(QString, target);
    QFETCH(bool, readOnly);
    QFETCH(bool, detached);
    QFETCH(Prepared, prepared);
    QFETCH(Outcome, outcome);
    QFETCH(QString, cause);
    const QString dir = QDir::toNativeSeparators(dir_->path());
    target.replace(QStringLiteral("{music}"), music_).replace(QStringLiteral("{dir}"), dir);
    const QString list = dir + QStringLiteral("\\Liste.csv");
    const QByteArray old = "alte Liste\r\n";
    QVERIFY(writeFile(list, old));
    if (readOnly)
        QVERIFY(SetFileAttributesW(wide(list), FILE_ATTRIBUTE_READONLY));
    const auto writable = qScopeGuard([&list] { SetFileAttributesW(wide(list), FILE_ATTRIBUTE_NORMAL); });
    const bool listed = QByteArray(QTest::currentDataTag()).contains("listed MP3");
    const QString linked = listed ? music_ + QStringLiteral("\\Zebra.mp3") : other_ + QStringLiteral("\\Opfer.mp3");
    windows::Handle held;
    const QString locked = dir + QStringLiteral("\\Schreibgeschützt");
    const auto unlock = qScopeGuard([&locked, &target, prepared] {
        SetFileAttributesW(wide(locked), FILE_ATTRIBUTE_NORMAL);
        // Qt cannot remove a link whose file went first.
        if (prepared == Prepared::symlink)
            DeleteFileW(wide(target));
    });
    switch (prepared) {
    case Prepared::nothing: break;
    case Prepared::hardLink: QVERIFY(CreateHardLinkW(wide(target), wide(linked), nullptr)); break;
    case Prepared::symlink:
        if (!makeSymlink(target, linked, QStringLiteral("Andere\\Opfer.mp3")))
            QSKIP("this user may not make symlinks here");
        break;
    case Prepared::heldOpen:
        // As a spreadsheet holds a list it shows: others may read it, not
        // write it.
        held.reset(CreateFileW(wide(list), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                               nullptr));
        QVERIFY(held.isOpen());
        break;
    case Prepared::folderNotWritable: {
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(SetFileAttributesW(wide(locked), FILE_ATTRIBUTE_READONLY));
        const windows::Handle probe(CreateFileW(wide(locked + QStringLiteral("\\Probe.csv")), GENERIC_WRITE, 0, nullptr,
                                                CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (probe.isOpen())
            QSKIP("this user may write a read-only folder (an administrator, or root under wine)");
        break;
    }
    }
    const bool refused = outcome != Outcome::written && outcome != Outcome::intoDevice;
    // A file that cannot be read: a target refused only after the read
    // would give its error instead.
    if (refused)
        QVERIFY(writeFile(music_ + QStringLiteral("\\track 95.mp3"), QByteArray(100, 'k')));
    const QStringList dirBefore = entriesOf(dir);
    const QStringList musicBefore = entriesOf(music_);
    const QMap<QString, QByteArray> mp3s = mp3sIn({music_, other_});

    RunResult run;
    QProcess process;
    if (detached)
        process.setCreateProcessArgumentsModifier(
                [](QProcess::CreateProcessArguments *args) { args->flags |= DWORD(DETACHED_PROCESS); });
    process.start(QStringLiteral(TALVINO_LISTE), {QStringLiteral("-o"), target, music_});
    QVERIFY(process.waitForFinished(30000));
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    QCOMPARE(run.out, QByteArray());
    switch (outcome) {
    case Outcome::written: {
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, 0);
        QCOMPARE(readFile(target), expected_);
        // Nothing else appeared: no temporary file is left.
        QStringList expected = dirBefore;
        if (!expected.contains(QFileInfo(target).fileName()))
            expected << QFileInfo(target).fileName();
        QStringList after = entriesOf(dir);
        expected.sort();
        after.sort();
        QCOMPARE(after, expected);
        break;
    }
    case Outcome::intoDevice:
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, 0);
        QCOMPARE(entriesOf(dir), dirBefore);
        QCOMPARE(readFile(list), old);
        break;
    case Outcome::refusedMp3:
    case Outcome::refusedCreate:
    case Outcome::refusedHeld: {
        const QString message =
                outcome == Outcome::refusedMp3    ? QStringLiteral("Eine Liste wird nie in eine MP3-Datei geschrieben")
                : outcome == Outcome::refusedHeld ? QStringLiteral("I/O-Fehler 32")
                                                  : QStringLiteral("Datei %1 kann nicht erstellt werden").arg(target);
        QCOMPARE(run.status, 1);
        // The first line as it always was; a refusal of the list says why
        // below it.
        const QString second = outcome == Outcome::refusedMp3 ? QString() : cause + QStringLiteral("\r\n");
        QVERIFY(outcome == Outcome::refusedMp3 || !cause.isEmpty());
        QCOMPARE(QString::fromUtf8(run.err),
                 target + QStringLiteral(": ") + message + QStringLiteral(".\r\n") + second);
        QCOMPARE(entriesOf(dir), dirBefore);
        held.close();
        QCOMPARE(readFile(list), old);
        break;
    }
    }
    QCOMPARE(entriesOf(music_), musicBefore);
    // Every MP3, byte for byte, the one never listed too.
    QCOMPARE(mp3sIn({music_, other_}), mp3s);
}

void TestListeWindows::standardOutputIntoAnMp3_data()
{
    QTest::addColumn<QString>("mp3");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("a listed MP3, >>") << QStringLiteral("{music}\\Zebra.mp3") << QStringList();
    QTest::newRow("an MP3 never listed, >>") << QStringLiteral("{other}\\Opfer.mp3") << QStringList();
    QTest::newRow("an MP3 never listed, -o - >>")
            << QStringLiteral("{other}\\Opfer.mp3") << QStringList{QStringLiteral("-o"), QStringLiteral("-")};
    QTest::newRow("a hard link of an MP3 never listed, >>") << QStringLiteral("{dir}\\Link.txt") << QStringList();
}

void TestListeWindows::standardOutputIntoAnMp3()
{
    QFETCH(QString, mp3);
    QFETCH(QStringList, options);
    const QString dir = QDir::toNativeSeparators(dir_->path());
    mp3.replace(QStringLiteral("{music}"), music_).replace(QStringLiteral("{other}"), other_);
    mp3.replace(QStringLiteral("{dir}"), dir);
    if (!QFileInfo::exists(mp3))
        QVERIFY(CreateHardLinkW(wide(mp3), wide(other_ + QStringLiteral("\\Opfer.mp3")), nullptr));
    QVERIFY(writeFile(music_ + QStringLiteral("\\track 95.mp3"), QByteArray(100, 'k')));
    const QMap<QString, QByteArray> mp3s = mp3sIn({music_, other_});

    // As cmd's ">>" hands it over: the file opened for appending.
    QProcess process;
    process.setStandardOutputFile(mp3, QIODevice::Append);
    process.start(QStringLiteral(TALVINO_LISTE), options + QStringList{music_});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             QStringLiteral("-: Eine Liste wird nie in eine MP3-Datei geschrieben.\r\n"));
    QCOMPARE(mp3sIn({music_, other_}), mp3s);
    // Removed now, with the handles on it closed: the temporary folder's
    // own removal misses it under wine.
    process.close();
    QTRY_VERIFY(QFile::remove(mp3) || !QFileInfo::exists(mp3));
}

void TestListeWindows::standardErrorIntoAnMp3_data()
{
    QTest::addColumn<QString>("error");
    QTest::newRow("a listed MP3, 2>>") << QStringLiteral("{music}\\Zebra.mp3");
    QTest::newRow("an MP3 never listed, 2>>") << QStringLiteral("{other}\\Opfer.mp3");
    QTest::newRow("a hard link of an MP3 never listed, 2>>") << QStringLiteral("{dir}\\Link.txt");
    QTest::newRow("an ordinary file, 2>>") << QStringLiteral("{dir}\\Fehler.txt");
}

void TestListeWindows::standardErrorIntoAnMp3()
{
    QFETCH(QString, error);
    const QString dir = QDir::toNativeSeparators(dir_->path());
    error.replace(QStringLiteral("{music}"), music_).replace(QStringLiteral("{other}"), other_);
    error.replace(QStringLiteral("{dir}"), dir);
    const bool ordinary = error.endsWith(QStringLiteral("Fehler.txt"));
    if (ordinary)
        QVERIFY(writeFile(error, "alt\r\n"));
    else if (!QFileInfo::exists(error))
        QVERIFY(CreateHardLinkW(wide(error), wide(other_ + QStringLiteral("\\Opfer.mp3")), nullptr));
    // The run fails, with a message it does not write.
    QVERIFY(writeFile(music_ + QStringLiteral("\\track 95.mp3"), QByteArray(100, 'k')));
    const QMap<QString, QByteArray> mp3s = mp3sIn({music_, other_});
    const QByteArray before = readFile(error);

    QProcess process;
    process.setStandardErrorFile(error, QIODevice::Append);
    const QString list = dir + QStringLiteral("\\liste.csv");
    process.start(QStringLiteral(TALVINO_LISTE), {QStringLiteral("-o"), list, music_});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(!QFileInfo::exists(list));
    QCOMPARE(mp3sIn({music_, other_}), mp3s);
    QCOMPARE(readFile(error),
             ordinary ? before + (music_ + QStringLiteral("\\track 95.mp3: I/O-Fehler 131.\r\n")).toUtf8() : before);
    process.close();
    QTRY_VERIFY(QFile::remove(error) || !QFileInfo::exists(error));
}

void TestListeWindows::foldersEndingInDotsAndBlanks()
{
    // Beside "Album", as a share from Linux or a NAS has them: each is a
    // folder of its own, never trimmed into another.
    const QStringList folders{QStringLiteral("Album"), QStringLiteral("Album."), QStringLiteral("Best of..."),
                              QStringLiteral("Live ")};
    QList<fixtures::Tag> tags;
    // Qt's own calls would trim them too: removed here.
    const auto remove = qScopeGuard([&] {
        for (const QString &folder : folders) {
            const QString path = QStringLiteral("\\\\?\\") + music_ + u'\\' + folder;
            DeleteFileW(wide(path + QStringLiteral("\\Lied.mp3")));
            RemoveDirectoryW(wide(path));
        }
    });
    for (const QString &folder : folders) {
        const QString path = QStringLiteral("\\\\?\\") + music_ + u'\\' + folder;
        QVERIFY(CreateDirectoryW(wide(path), nullptr));
        const fixtures::Tag tag{folder.toLatin1(), "Gruppe", "", "2000", "", ' '};
        const windows::Handle file(CreateFileW(wide(path + QStringLiteral("\\Lied.mp3")), GENERIC_WRITE, 0, nullptr,
                                               CREATE_NEW, 0, nullptr));
        QVERIFY(file.isOpen());
        const QByteArray bytes = fixtures::audio(200) + tag.block();
        DWORD written = 0;
        QVERIFY(WriteFile(file.get(), bytes.constData(), DWORD(bytes.size()), &written, nullptr));
        tags << tag;
    }
    const RunResult run = runListe({QStringLiteral("-r"), music_});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // Each folder's own file, once, in the folder list's order after the
    // files of the folder given.
    for (const fixtures::Tag &tag : tags)
        QCOMPARE(run.out.count(tag.line() + "\r\n"), 1);
    QVERIFY(run.out.startsWith(expected_));

    // Given itself, a folder ending in a dot is that folder.
    const RunResult single = runListe({music_ + QStringLiteral("\\Album.")});
    QCOMPARE(single.err, QByteArray());
    QCOMPARE(single.out, fixtures::listText({tags[1]}));
}

void TestListeWindows::deepFolder()
{
    // The programs declare themselves long-path aware, for the calls that
    // take plain paths (Qt's, the file dialog's).
    {
        const QString program = QDir::toNativeSeparators(QStringLiteral(TALVINO_LISTE));
        // Loaded as data only: the resources can be read, but no code of the program runs.
        const HMODULE image = LoadLibraryExW(reinterpret_cast<const wchar_t *>(program.utf16()), nullptr,
                                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        QVERIFY(image);
        const auto unload = qScopeGuard([image] { FreeLibrary(image); });
        // Resource type 24 is a manifest, and number 1 is the one Windows uses for a program.
        const HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        QVERIFY(found);
        const auto *bytes = static_cast<const char *>(LockResource(LoadResource(image, found)));
        // Copies the bytes, which belong to the loaded image and are gone once the guard has freed
        // it.
        const QByteArray manifest(bytes, int(SizeofResource(image, found)));
        QVERIFY2(manifest.contains(">true</longPathAware>"), manifest.constData());
    }

    // Past 300 characters, deeper than Windows takes a plain path.
    QString deep = music_;
    // Each round adds 34 characters, so the path ends up between 301 and 334 long. Each folder
    // name alone has 33, well below the limit for a single name.
    while (deep.size() <= 300)
        deep += QStringLiteral("\\Ein Ordner mit einem langen Namen");
    QVERIFY(QDir().mkpath(deep));
    const QStringList mp3s = QDir(music_).entryList({QStringLiteral("*.mp3")}, QDir::Files);
    // The copies carry the same names and tags, so expected_ holds for this folder too.
    for (const QString &name : mp3s)
        QVERIFY(QFile::copy(music_ + u'\\' + name, deep + u'\\' + name));
    const QString target = deep + QStringLiteral("\\Liste \u00F6.csv");

    // A new list, then one replaced.
    for (int round = 0; round < 2; ++round) {
        const RunResult run = runListe({QStringLiteral("-o"), target, deep});
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, 0);
        QCOMPARE(readFile(target), expected_);
        // The MP3s and the list, nothing more: a temporary file left behind would make it one too
        // many.
        QCOMPARE(entriesOf(deep).size(), mp3s.size() + 1);
        // Prepares the second round, which has to replace this file where the first had to create
        // one.
        QVERIFY(writeFile(target, "alte Liste\r\n"));
    }
    // To standard output, the folder named relatively, with "." and "..".
    const QString tail = deep.mid(music_.size() + 1);
    // The path goes down to the deepest folder, up one and down into it again. Windows does not
    // resolve "." and ".." in paths with the "\\?\" prefix, so they have to be worked out before a
    // long path takes that form.
    const RunResult relative =
            runListe({QStringLiteral(".\\") + tail + QStringLiteral("\\..\\") + tail.section(u'\\', -1)}, music_);
    QCOMPARE(relative.err, QByteArray());
    QCOMPARE(relative.out, expected_);
}

void TestListeWindows::endedWriteLeavesNoTemporaryFile()
{
    const QString target = QDir::toNativeSeparators(dir_->filePath(QStringLiteral("liste.csv")));
    const QByteArray old = "alte Liste\r\n";
    QVERIFY(writeFile(target, old));
    const QStringList before = entriesOf(dir_->path());

    // Whether the program is ended in time depends on the machine, so a write that finishes first
    // is tried again, up to five times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        QProcess writer;
        // Starts this test program a second time. main() sees the argument and writes the list in
        // place of running the tests.
        writer.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(WriteLargeList), target});
        QVERIFY(writer.waitForStarted());
        // Ended (TerminateProcess, as the Task Manager does) once the
        // list's temporary file is there.
        bool ended = false;
        // Waits one millisecond for the end of the program and then looks at the folder again, so
        // it is ended soon after the temporary file appears.
        while (!ended && !writer.waitForFinished(1)) {
            // The target exists already, so one more entry can only be the temporary file, which
            // is written in the same folder.
            if (entriesOf(dir_->path()).size() > before.size()) {
                writer.kill();
                ended = true;
            }
        }
        QVERIFY(writer.waitForFinished(30000));
        // The system removes the file as it closes the dead program's handles.
        QElapsedTimer waited;
        waited.start();
        // The removal may come a moment after the process has ended, so the folder is given up to
        // five seconds.
        while (entriesOf(dir_->path()) != before && waited.elapsed() < 5000)
            QTest::qSleep(10);
        QCOMPARE(entriesOf(dir_->path()), before);
        const QByteArray now = readFile(target);
        // The size is enough to know the new list: 128 MiB, 134217728 bytes. Any other size would
        // be a torn write.
        QVERIFY2(now == old || std::size_t(now.size()) == LargeListSize, "the old list whole, or the new one");
        // Only an attempt that was ended with the old list still in place proves anything. If the
        // new one is there, the replace came before the end.
        if (ended && now == old)
            return;
        // Written before it was ended: again.
        QVERIFY(writeFile(target, old));
    }
    // Five writes too fast to be interrupted show neither success nor failure, so the test counts
    // as skipped.
    QSKIP("the list was written each time before the program was ended");
}

void TestListeWindows::redirectedTextIsUtf8_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("onStandardError");
    QTest::addColumn<QString>("line");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << false
                          << QStringLiteral(
                                     "Rückgabewert: 0 bei Erfolg; 1 bei einem Fehler, die LISTENDATEI bleibt dann");
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0 << false
                             << QStringLiteral("Dies ist freie Software: Sie dürfen sie verändern und weitergeben.");
    // Once written in code page 1252 while the other messages were UTF-8.
    QTest::newRow("usage error") << QStringList{QStringLiteral("--größe")} << 2 << true
                                 << QStringLiteral("talvino-liste: unbekannte Option '--größe'");
    // Code page 1252 has the umlauts but neither "ж" nor the Japanese characters, so a detour
    // through it would lose them.
    QTest::newRow("missing folder") << QStringList{QStringLiteral("C:\\Gibt es nicht ÄÖÜ ж 日本")} << 1 << true
                                    << QStringLiteral("C:\\Gibt es nicht ÄÖÜ ж 日本: Datei nicht gefunden.");
}

void TestListeWindows::redirectedTextIsUtf8()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(bool, onStandardError);
    QFETCH(QString, line);
    const RunResult run = runListe(arguments);
    QCOMPARE(run.status, status);
    const QByteArray text = onStandardError ? run.err : run.out;
    // The other stream has to be empty: help and version must not reach standard error, nor errors
    // standard output.
    QCOMPARE(onStandardError ? run.out : run.err, QByteArray());
    // UTF-8 on both streams, every line ended by CR LF.
    QVERIFY2(text.contains((line + QStringLiteral("\r\n")).toUtf8()), text.constData());
    // Equal counts mean that no LF stands without a CR before it.
    QCOMPARE(text.count("\n"), text.count("\r\n"));
}

void TestListeWindows::progressLineWhereAsked()
{
    // Redirected, no line unless asked for; asked for, it ends with the
    // last count and its line end, and the list stays the same.
    const RunResult forced = runListe({QStringLiteral("--fortschritt=immer"), music_});
    QCOMPARE(forced.status, 0);
    QCOMPARE(forced.out, expected_);
    QVERIFY2(QRegularExpression(QStringLiteral("^(\\r[^\\r\\n]*)*\\r7/7 Dateien *\\r\\n$"))
                     .match(QString::fromUtf8(forced.err))
                     .hasMatch(),
             forced.err.constData());
    const RunResult off = runListe({QStringLiteral("-p"), QStringLiteral("nie"), music_});
    QCOMPARE(off.status, 0);
    QCOMPARE(off.out, expected_);
    QCOMPARE(off.err, QByteArray());
}

void TestListeWindows::consoleShowsEveryLetter()
{
    // A console of the test's own, in code page 850 as in a German
    // Windows: UTF-8 bytes would show there as "d├╝rfen", and "ж"
    // is not in it at all. Text written as UTF-16 shows as it is.
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    if (!AllocConsole())
        QSKIP("needs a console of its own (AllocConsole failed)");
    const auto restore = qScopeGuard([output, error] {
        FreeConsole();
        SetStdHandle(STD_OUTPUT_HANDLE, output);
        SetStdHandle(STD_ERROR_HANDLE, error);
    });
    SetConsoleOutputCP(850);
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherited, OPEN_EXISTING, 0, nullptr);
    QVERIFY(screen != INVALID_HANDLE_VALUE);
    const auto closeScreen = qScopeGuard([screen] { CloseHandle(screen); });
    DWORD mode = 0;
    if (!GetConsoleMode(screen, &mode)) {
        // Where the run is meant to have a console, missing it is a fault.
        if (qEnvironmentVariableIsSet("TALVINO_CONSOLE_EXPECTED"))
            QFAIL("no console although a display is there");
        QSKIP("wine without a display makes no console: tst_liste_windows_console runs this on Xvfb");
    }

    // Both standard streams on the console, as when started from cmd.
    const auto onConsole = [screen](const QStringList &arguments) {
        QProcess process;
        process.setCreateProcessArgumentsModifier([screen](QProcess::CreateProcessArguments *args) {
            args->flags &= ~DWORD(CREATE_NO_WINDOW);
            args->startupInfo->hStdOutput = screen;
            args->startupInfo->hStdError = screen;
        });
        process.start(QStringLiteral(TALVINO_LISTE), arguments);
        return process.waitForFinished(30000) ? process.exitCode() : -1;
    };
    QCOMPARE(onConsole({QStringLiteral("--version")}), 0);
    // Short enough for one line of the console.
    const QString missing = QStringLiteral("C:\\fehlt ж");
    QCOMPARE(onConsole({missing}), 1);
    // CON is the console, written into as a terminal on Linux.
    QCOMPARE(onConsole({QStringLiteral("-o"), QStringLiteral("CON"), music_}), 0);
    // Done before two seconds: the progress line only where asked for.
    const QString list = QDir::toNativeSeparators(dir_->filePath(QStringLiteral("Konsole.csv")));
    QCOMPARE(onConsole({QStringLiteral("-p"), QStringLiteral("immer"), QStringLiteral("-o"), list, music_}), 0);

    CONSOLE_SCREEN_BUFFER_INFO info{};
    QVERIFY(GetConsoleScreenBufferInfo(screen, &info));
    const int width = info.dwSize.X;
    QString shown;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        std::wstring cells(std::size_t(width), L' ');
        DWORD read = 0;
        QVERIFY(ReadConsoleOutputCharacterW(screen, cells.data(), DWORD(width), COORD{0, row}, &read));
        shown += QString::fromWCharArray(cells.data(), int(read)).trimmed() + u'\n';
    }
    QVERIFY2(shown.contains(QStringLiteral("Dies ist freie Software: Sie dürfen sie verändern und weitergeben.\n")),
             qPrintable(shown));
    QVERIFY2(shown.contains(missing + QStringLiteral(": Datei nicht gefunden.\n")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Zebra")), qPrintable(shown));
    QVERIFY2(shown.count(QStringLiteral("7/7 Dateien\n")) == 1, qPrintable(shown));
}

// Written by hand, because the program also serves as the writer that
// endedWriteLeavesNoTemporaryFile() starts and ends.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Exactly three arguments: the program, the switch and the target. Anything else goes to
    // QtTest, which would not know the switch.
    if (arguments.size() == 3 && arguments[1] == QLatin1String(WriteLargeList)) {
        try {
            // The target is checked by its path alone, without a music folder. The list is one
            // letter repeated, as the test looks only at its size.
            talvino::writeListFile(talvino::checkListTarget(arguments[2].toStdString()),
                                   std::string(LargeListSize, 'n'));
        } catch (...) {
            // An exception must not leave main(). The waiting test does not read this status; it
            // judges by the files.
            return 2;
        }
        return 0;
    }
    TestListeWindows test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_liste_windows.moc"
