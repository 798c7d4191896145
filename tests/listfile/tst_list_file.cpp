/*
 * Checks how a folder's MP3 files become a list of their ID3v1 tags, and how that list reaches the
 * disk. The reading tests make files with known tags, give the names in order to readTagList and
 * compare bytes, failures and progress calls with what the tags call for; csvRows feeds single tag
 * blocks to CsvText instead. The writing tests pass a target through checkListTarget, hand its
 * result to writeListFile and then look at what the folder holds. Conditions that would change the
 * test process for good, such as another user id, a mount namespace, a system call filter or a
 * deadly signal, are confined to a child process that answers with a small number.
 */
#include "browse/mp3_folder.h"
#include "browse/name_order.h"
#include "listfile/csv_format.h"
#include "listfile/list_errors.h"
#include "listfile/list_target.h"
#include "listfile/list_writer.h"
#include "listfile/tag_list.h"

#include "deep_folder.h"
#include "fixtures.h"
#include "private_mount.h"
#include "without_root.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <numeric>
#include <optional>
#include <set>
#include <thread>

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

using fixtures::Tag;

namespace {

// The list text of a folder, as the program makes it: listing, order, tags.
QByteArray listOf(const QString &folder)
{
    const std::string path = QFile::encodeName(folder).toStdString();
    // The order is settled before the tags are read, because the rows come out in the order of the
    // names passed to readTagList.
    std::vector<std::string> names = talvino::readFolder(path).mp3Files;
    talvino::NameOrder().sort(names);
    return QByteArray::fromStdString(talvino::readTagList(path, names).bytes());
}

// Hidden and system entries count too, so a temporary file left under a dotted name shows up in a
// comparison.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

using fixtures::inChild;

// Runs check and write in one try block, so a Failure from either step gives its text. An
// exception of another type is not caught here and ends the test, so a wrong type cannot pass for
// the expected one.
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

// The heading line of the fixed-width list. listBytes counts it as 38 bytes, with 130 more for
// each file.
const QByteArray &header = fixtures::headerLine;

// From here on this process cannot make unnamed files (O_TMPFILE), as on a
// file system that has none: openat fails with EOPNOTSUPP for them.
bool forbidUnnamedFiles()
{
#if defined(__x86_64__)
    // The jump numbers count the instructions to skip. On another architecture the call is
    // allowed, since the numbers below hold for x86-64 only. A call other than openat skips 3, to
    // the last line, which allows it. For openat the low half of the third argument, the flags, is
    // tested: a set __O_TMPFILE bit falls through to the error, otherwise 1 is skipped. JSET
    // matches on any common bit, so O_TMPFILE itself would not do: it contains O_DIRECTORY, and
    // plain opens of folders would fail too.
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
    // Without no_new_privs the kernel refuses a filter from a process lacking CAP_SYS_ADMIN, so
    // this call has to come first. A filter cannot be taken off again, so call this only in a
    // child that is about to end.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    // The caller turns false into exit code 77, and the test is then skipped.
    return false;
#endif
}

// Whether process has a file in folder open.
bool hasFileOpenIn(pid_t process, const QByteArray &folder)
{
    // Each entry in this folder is a link to an open file, and the kernel gives its resolved path.
    // So folder has to be canonical, or nothing matches.
    const QByteArray fds = "/proc/" + QByteArray::number(process) + "/fd";
    DIR *open = ::opendir(fds.constData());
    // A process that has already gone counts as having nothing open; the polling caller just asks
    // again.
    if (!open)
        return false;
    bool found = false;
    char link[4096];
    while (const dirent *entry = ::readdir(open)) {
        // readlink sets no closing NUL, hence the explicit length. For "." and ".." it returns -1,
        // which the length test drops. The added '/' keeps "/tmp/ab" from matching "/tmp/a". An
        // unnamed file is found as well, since its link reads like "/tmp/a/#123 (deleted)".
        const ssize_t length = ::readlink((fds + '/' + entry->d_name).constData(), link, sizeof link);
        found = found || (length > folder.size() && QByteArray(link, int(length)).startsWith(folder + '/'));
    }
    ::closedir(open);
    return found;
}

// A tag of its own for file i, so that a line out of place shows.
Tag tagOf(int i)
{
    // For i = 105 this gives "Titel 105", "Album 0" and the year 1905. Albums repeat every 7 files
    // and years every 100, but the title is different for each i. The last value alternates
    // between a blank and a NUL.
    return {"Titel " + QByteArray::number(i),     "Interpret",
            "Album " + QByteArray::number(i % 7), QByteArray::number(1900 + i % 100),
            "Nr\0" + QByteArray::number(i),       i % 2 ? ' ' : '\0'};
}

// count numbered files in folder, of which those in failing are 100 bytes
// short of a tag; the names in list order.
std::vector<std::string> makeFiles(const QString &folder, int count, const std::set<int> &failing = {})
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        // Five digits with leading zeros make the text order equal to the number order:
        // "00009.mp3" comes before "00010.mp3", where "9.mp3" would sort after "10.mp3" byte by
        // byte.
        const QString name = QStringLiteral("%1.mp3").arg(i, 5, 10, QLatin1Char('0'));
        // 100 bytes cannot hold the 128 bytes of a tag, so reading such a file fails with code
        // 131.
        const bool made = failing.count(i) ? fixtures::writeFile(folder + '/' + name, QByteArray(100, 'k'))
                                           : fixtures::writeMp3(folder + '/' + name, tagOf(i), 200 + i % 50);
        // An empty result is the sign of failure, so callers compare the number of names with
        // count before they use them.
        if (!made)
            return {};
        names.push_back(name.toStdString());
    }
    return names;
}

} // namespace

// Qt Test calls the private slots in the order declared. A slot with a partner of the same name
// plus "_data" runs once for each row that partner adds; the others run once. A new test has to be
// declared here, or it is not run.
class TestListFile : public QObject {
    Q_OBJECT
private slots:
    void listBytes_data();
    void listBytes();
    void csvRows_data();
    void csvRows();
    void rootFolderPaths();
    void unreadableFileEndsTheList_data();
    void unreadableFileEndsTheList();
    void manyFilesKeepOrder_data();
    void manyFilesKeepOrder();
    void firstFailureInListOrderWins_data();
    void firstFailureInListOrderWins();
    void writesWholeFileAndReplaces();
    void createFailuresKeepOldFile_data();
    void createFailuresKeepOldFile();
    void listThatCannotBeReplaced_data();
    void listThatCannotBeReplaced();
    void fullDiskKeepsOldFile();
    void signalDuringWriteLeavesNoTemporaryFile_data();
    void signalDuringWriteLeavesNoTemporaryFile();
};

void TestListFile::listBytes_data()
{
    // The column names and types have to match the QFETCH lines in listBytes; a mismatch shows
    // only at run time.
    QTest::addColumn<QList<Tag>>("tags");
    QTest::addColumn<bool>("deep");
    QTest::newRow("empty folder: 38 bytes") << QList<Tag>{} << false;
    // The third tag fills title, artist and album to their full 30 bytes, so no padding is left
    // there. Its comment needs the explicit length 4, because a plain C string would end at the
    // NUL.
    const QList<Tag> odd{
            {"A;B", "Gruppe", "Platte", "1987", "gut", ' '},
            {"\xC4rger \x80", "x\r\ny", "", "", QByteArray(30, 'K'), '\0'},
            {QByteArray(30, 'T'), QByteArray(30, 'I'), QByteArray(30, 'A'), "2001", QByteArray("Nr\0\x05", 4), '\0'}};
    QTest::newRow("padding, ';', CR LF and Windows-1252 in fields") << odd << false;
    // Two files with equal tags have to give two rows: nothing may merge them.
    QTest::newRow("identical tags give identical lines")
            << QList<Tag>{{"Gleich", "Gleich", "Gleich", "1999", "Gleich", ' '},
                          {"Gleich", "Gleich", "Gleich", "1999", "Gleich", ' '}}
            << false;
    // The tags are those of the row above, so a failure here alone points to the handling of long
    // paths.
    QTest::newRow("a folder path longer than PATH_MAX") << odd << true;
}

// A tag block with a genre and, for a version 1.1 tag, a track in the
// comment's last byte after a NUL.
QByteArray blockOf(const Tag &tag, unsigned char genre, int track = -1)
{
    // A tag's comment takes bytes 97 to 126 and the genre byte 127. With a track, byte 125 becomes
    // the NUL that marks version 1.1 and byte 126 the number, which leaves 28 bytes for the text.
    // A track of -1 leaves the comment as the tag made it.
    QByteArray block = tag.block();
    block[127] = char(genre);
    if (track >= 0) {
        block[125] = '\0';
        block[126] = char(track);
    }
    return block;
}

void TestListFile::csvRows_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("row"); // without its CR LF

    // A row has nine fields and so eight separators outside quotes, even when the last fields are
    // empty. Quotes inside a quoted field are doubled: Sag "Hallo"; jetzt becomes "Sag ""Hallo"";
    // jetzt".
    QTest::newRow("quoted where ';', '\"' or a line break are in a field")
            << QByteArray("a;b.mp3") << blockOf({"Sag \"Hallo\"; jetzt", "Gruppe", "Platte", "1987", "gut", ' '}, 17)
            << QByteArray("\"a;b.mp3\";\"Sag \"\"Hallo\"\"; jetzt\";Gruppe;Platte;1987;gut;;Rock;");
    // The literals are split because a hex escape takes in all hex digits that follow: "\xDFe"
    // would be read as one number. Byte 0x80 is the euro sign in Windows-1252 and becomes E2 82
    // AC, 0x9E becomes C5 BE. Genre 255 has no name, so its field stays empty.
    QTest::newRow("Windows-1252 letters as UTF-8") << QByteArray("\xC3\xA4.mp3")
                                                   << blockOf({"Gr\xFC\xDF"
                                                               "e \x80",
                                                               "\xC4rger \x9E", "", "", "", '\0'},
                                                              255)
                                                   << QByteArray("\xC3\xA4.mp3;Gr\xC3\xBC\xC3\x9F"
                                                                 "e \xE2\x82\xAC;\xC3\x84rger \xC5\xBE;;;;;;");
    // Bytes 125 to 127 are 0, 7 and 0 here: the NUL mark, track 7 and genre 0, which is "Blues"
    // and not an empty field.
    QTest::newRow("version 1.1: a track, the comment 28 bytes")
            << QByteArray("t.mp3") << blockOf({"T", "", "", "2001", QByteArray(28, 'k'), '\0'}, 0, 7)
            << "t.mp3;T;;;2001;" + QByteArray(28, 'k') + ";7;Blues;";
    // Byte 125 is a 'k', not a NUL, so byte 126 belongs to the comment and all 30 bytes appear.
    // Genre 191 is the last one with a name; the next row tries 192.
    QTest::newRow("version 1.0: no track in a full comment")
            << QByteArray("t.mp3") << blockOf({"T", "", "", "", QByteArray(30, 'k'), ' '}, 191)
            << "t.mp3;T;;;;" + QByteArray(30, 'k') + ";;Psybient;";
    // The NUL padding sets bytes 125 and 126 both to zero. That is an empty comment, not track 0,
    // so the track field stays empty.
    QTest::newRow("NUL before a NUL: no track, genre past the table")
            << QByteArray("t.mp3") << blockOf({"T", "", "", "", "", '\0'}, 192) << QByteArray("t.mp3;T;;;;;;;");
    // "TAB" differs from the marker "TAG" in its last letter only, and 3 + 125 bytes make a full
    // block. The note goes into the ninth field.
    QTest::newRow("no marker: empty fields and the note")
            << QByteArray("x.mp3") << QByteArray("TAB").append(fixtures::audio(125))
            << QByteArray("x.mp3;;;;;;;;kein ID3-V1-Tag");
    // The title is 12 bytes with a NUL inside, so its length is given. Each control byte becomes
    // one blank, so CR LF leaves two between D and E, and the two at the end are cut off. The
    // artist keeps its leading blanks and loses only the trailing ones.
    QTest::newRow("padding cut, control bytes made blanks") << QByteArray("n.mp3")
                                                            << blockOf({QByteArray("A\tB\x01"
                                                                                   "C\0D\r\nE\x7F\x81",
                                                                                   12),
                                                                        "  x  ", "", "19\0\0", "", ' '},
                                                                       255)
                                                            << QByteArray("n.mp3;A B C D  E;  x;;19;;;;");
    // Genre names as today's readers write them, not the oldest lists'.
    QTest::newRow("genre 133") << QByteArray("g.mp3") << blockOf({"T", "", "", "", "", ' '}, 133)
                               << QByteArray("g.mp3;T;;;;;;Afro-Punk;");
    QTest::newRow("genre 40") << QByteArray("g.mp3") << blockOf({"T", "", "", "", "", ' '}, 40)
                              << QByteArray("g.mp3;T;;;;;;Alt. Rock;");
    // A name keeps its bytes: CR, LF and TAB as they are, in quotes; what a
    // cell cannot show, "%" and a first apostrophe as "%XX".
    QTest::newRow("a name with CR, LF and TAB")
            << QByteArray("a\rb\nc\td.mp3") << blockOf({"T", "", "", "", "", ' '}, 255)
            << QByteArray("\"a\rb\nc\td.mp3\";T;;;;;;;");
    // The control character U+0085 is the two bytes C2 85, and each is written as its own "%XX".
    // "%" becomes "%25", so an escape in the list cannot be mistaken for part of a name.
    QTest::newRow("a name with ESC, DEL, C1 and %")
            << QByteArray("e\x1b"
                          "f\x7f"
                          "g\xc2\x85"
                          "100%.mp3")
            << blockOf({"T", "", "", "", "", ' '}, 255) << QByteArray("e%1Bf%7Fg%C2%85100%25.mp3;T;;;;;;;");
    // FC and the last E4 are not valid UTF-8 where they stand and are escaped byte by byte, while
    // the pair C3 A4 is a proper letter and stays.
    QTest::newRow("a Latin-1 name") << QByteArray("f\xfcr \xc3\xa4 \xe4.mp3")
                                    << blockOf({"T", "", "", "", "", ' '}, 255)
                                    << QByteArray("f%FCr \xc3\xa4 %E4.mp3;T;;;;;;;");
    // In a name the first apostrophe is escaped, because the next rows put a plain one in front as
    // a guard: a guarded name stays distinct from one that really starts so. A tag field such as
    // 'T is left alone, and so is a later apostrophe. A TAB by itself does not call for quotes.
    QTest::newRow("a name that starts with an apostrophe")
            << QByteArray("'=x\t'.mp3") << blockOf({"'T", "", "", "", "", ' '}, 255)
            << QByteArray("%27=x\t'.mp3;'T;;;;;;;");
    QTest::newRow("a name that starts with a TAB gets the formula guard")
            << QByteArray("\tx.mp3") << blockOf({"T", "", "", "", "", ' '}, 255) << QByteArray("'\tx.mp3;T;;;;;;;");
    // Fields that start with "=", "+", "-" or "@" get an apostrophe in front. It goes in before
    // the quoting, so it stands inside the quotes of the HYPERLINK field.
    QTest::newRow("what a spreadsheet takes for a formula stays text")
            << QByteArray("=1+1.mp3") << blockOf({"=HYPERLINK(\"x\";\"y\")", "+49", "-", "@", "@SUM(A1)", ' '}, 255)
            << QByteArray("'=1+1.mp3;\"'=HYPERLINK(\"\"x\"\";\"\"y\"\")\";'+49;'-;'@;'@SUM(A1);;;");
}

void TestListFile::csvRows()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, row);
    // The copy below goes into a TagBlock without checking for room, so the size has to be right
    // first.
    QCOMPARE(block.size(), 128);
    talvino::TagBlock tail;
    std::copy(block.begin(), block.end(), tail.begin());
    // Two rows, of which only row 1 is set. Row 0 is taken without having been set and must leave
    // no trace, not even an empty line.
    talvino::CsvText text(2);
    text.setRow(1, name.toStdString(), tail);
    text.take(0); // a row left out
    text.take(1);
    // The text starts with the UTF-8 byte order mark, ahead of the column names.
    const QByteArray head = "\xEF\xBB\xBF"
                            "Datei;Titel;Interpret;Album;Jahr;Kommentar;Titelnummer;Genre;Hinweis\r\n";
    QCOMPARE(QByteArray::fromStdString(text.bytes()), head + row + "\r\n");
}

void TestListFile::listBytes()
{
    QFETCH(QList<Tag>, tags);
    QFETCH(bool, deep);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Deep below the temporary folder, made and filled one name at a time.
    std::optional<fixtures::DeepFolder> deepFolder;
    if (deep) {
        // deepFolder is declared after dir and so destroyed before it, while the temporary folder
        // still exists.
        deepFolder.emplace(QFile::encodeName(dir.path()));
        QVERIFY(deepFolder->isValid());
    }
    const QString folder = deep ? QFile::decodeName(deepFolder->path()) : dir.path();
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        return deep ? deepFolder->writeFile(QFile::encodeName(name), bytes)
                    : fixtures::writeFile(dir.filePath(name), bytes);
    };
    QByteArray expected = header;
    for (int i = 0; i < tags.size(); ++i) {
        // The audio part has a different length in each file, so the tag has to be found from the
        // end of the file and not at a fixed place.
        QVERIFY(write(QStringLiteral("%1.mp3").arg(i), fixtures::audio(100 + i) + tags[i].block()));
        expected += tags[i].line() + "\r\n";
    }
    // Not an MP3 file, so it must add no row.
    QVERIFY(write("notiz.txt", "x"));

    const QByteArray list = listOf(folder);
    // Compared before the bytes, so that a row of the wrong width shows as a plain number: three
    // tags give 38 + 3 * 130 = 428.
    QCOMPARE(list.size(), 38 + 130 * tags.size());
    QCOMPARE(list, expected);
    // Reading the same folder again has to give the same bytes.
    QCOMPARE(listOf(folder), list);
}

void TestListFile::rootFolderPaths()
{
    // The folder "/" joins without a second "/": /tmp is read as "/" + "tmp".
    try {
        // The name does not exist, so the test needs no right to write to "/" and can check the
        // joined path in the error.
        talvino::readTagList("/", {"nicht-da.mp3"});
        QFAIL("a missing file must fail");
    } catch (const talvino::EListReadError &e) {
        QCOMPARE(QByteArray::fromStdString(e.path()), QByteArray("/nicht-da.mp3"));
        QCOMPARE(e.code(), 2);
    }
}

void TestListFile::unreadableFileEndsTheList_data()
{
    // kind says how b.mp3 is made; code and message are what its failure must carry. Codes 2 and 5
    // have texts of their own, the other two show as "I/O-Fehler" with the number.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("too short for a tag") << "short" << 131 << "I/O-Fehler 131";
    QTest::newRow("a dangling symlink") << "dangling" << 2 << "Datei nicht gefunden";
    QTest::newRow("a loop of symlinks") << "loop" << 1921 << "I/O-Fehler 1921";
    QTest::newRow("a symlink into a folder the user may not search") << "shut" << 5 << "Dateizugriff verweigert";
}

void TestListFile::unreadableFileEndsTheList()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QFETCH(QString, message);
    const fixtures::NobodyFolder dir;
    if (kind == "shut" && dir.closedToNobody())
        QSKIP(fixtures::NobodyFolder::closedMessage);
    QVERIFY(dir.isValid());
    const Tag tag{"Lied", "Band", "CD", "2000", "", ' '};
    QVERIFY(fixtures::writeMp3(dir.filePath("a.mp3"), tag));
    QVERIFY(fixtures::writeMp3(dir.filePath("c.mp3"), tag));
    QVERIFY(QDir(dir.path()).mkdir("zu"));
    QVERIFY(fixtures::writeMp3(dir.filePath("zu/b.mp3"), tag));
    // Kept while the folder can still be searched, to show at the end that the file behind the
    // symlink was not changed.
    const QByteArray hidden = fixtures::readFile(dir.filePath("zu/b.mp3"));
    const QByteArray b = QFile::encodeName(dir.filePath("b.mp3"));
    // 127 bytes are one short of a tag, the closest case that must fail.
    if (kind == "short")
        QVERIFY(fixtures::writeFile(dir.filePath("b.mp3"), QByteArray(127, 'x')));
    else if (kind == "dangling")
        QCOMPARE(::symlink("fehlt.mp3", b.constData()), 0);
    else if (kind == "loop")
        QCOMPARE(::symlink("b.mp3", b.constData()), 0);
    else
        QCOMPARE(::symlink("zu/b.mp3", b.constData()), 0);
    // Without the execute right the folder cannot be searched, so a path through it fails for a
    // user without root's rights.
    QVERIFY(QFile::setPermissions(dir.filePath("zu"), QFile::WriteOwner));

    // Listed in its place, and the read ends there; the closed folder is
    // closed only without root's rights.
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    // This runs in a child process, where a failed QVERIFY would not reach the parent's test
    // result. So each step has a number of its own, and 0 means that all went well.
    const auto check = [&]() {
        std::vector<std::string> names = talvino::readFolder(folder).mp3Files;
        talvino::NameOrder().sort(names);
        if (names != std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"})
            return 1;
        std::vector<std::size_t> progress;
        try {
            talvino::readTagList(folder, names, [&progress](std::size_t i) { progress.push_back(i); });
        } catch (const talvino::EListReadError &e) {
            // Row 0, a.mp3, was read and reported before b.mp3 failed as row 1. c.mp3 must not be
            // reported, even if it was read ahead.
            if (e.path() != b.toStdString() || e.row() != 1 || progress != std::vector<std::size_t>{0})
                return 2;
            if (e.code() != code || QString::fromUtf8(e.what()) != message)
                return 3;
            return 0;
        }
        return 4;
    };
    const int result = kind == "shut" ? fixtures::inChildWithoutRoot(check) : inChild(check);
    // The rights come back before any check on the result, because a failing check returns at once
    // and would leave a folder that cannot be cleaned up as an ordinary user.
    QVERIFY(QFile::setPermissions(dir.filePath("zu"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY2(result == 0,
             qPrintable(QStringLiteral("step %1 failed: 1 listing, 2 where, 3 which failure, 4 none").arg(result)));
    QCOMPARE(fixtures::readFile(dir.filePath("zu/b.mp3")), hidden);
}

void TestListFile::manyFilesKeepOrder_data()
{
    QTest::addColumn<int>("readers");
    QTest::addColumn<int>("files");
    // 0 is not passed on as a number of readers: the test then calls the overload that takes none.
    QTest::newRow("as the program chooses") << 0 << 700;
    QTest::newRow("one after another") << 1 << 300;
    QTest::newRow("4 at once") << 4 << 300;
    // More readers than files: some of them find nothing to do.
    QTest::newRow("64 at once, few files") << 64 << 40;
}

void TestListFile::manyFilesKeepOrder()
{
    QFETCH(int, readers);
    QFETCH(int, files);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::vector<std::string> names = makeFiles(dir.path(), files);
    QCOMPARE(int(names.size()), files);
    QByteArray expected = header;
    for (int i = 0; i < files; ++i)
        expected += tagOf(i).line() + "\r\n";

    std::vector<std::size_t> progress;
    // Progress is only ever reported on the calling thread, the one that may
    // touch the window.
    bool onCallingThread = true;
    const std::thread::id caller = std::this_thread::get_id();
    const auto followHere = [&](std::size_t i) {
        progress.push_back(i);
        // Once false it stays false, so a single call on another thread is enough to fail the
        // test.
        onCallingThread &= std::this_thread::get_id() == caller;
    };
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    const talvino::ListText list = readers == 0 ? talvino::readTagList(folder, names, followHere)
                                                : talvino::readTagList(std::size_t(readers), folder, names, followHere);
    QCOMPARE(QByteArray::fromStdString(list.bytes()), expected);
    // Each row has to be reported exactly once and in ascending order, however many readers work
    // at the same time: for 40 files, 0 to 39.
    std::vector<std::size_t> inOrder{};
    inOrder.resize(std::size_t(files));
    std::iota(inOrder.begin(), inOrder.end(), 0);
    QCOMPARE(progress, inOrder);
    QVERIFY(onCallingThread);
}

void TestListFile::firstFailureInListOrderWins_data()
{
    QTest::addColumn<int>("readers");
    QTest::addColumn<QList<int>>("failing");
    // 1 reads one file after another; 8 and 32 let later files finish, or fail, ahead of earlier
    // ones.
    for (const int readers : {1, 8, 32}) {
        const QByteArray at = " (" + QByteArray::number(readers) + " at once)";
        QTest::newRow("first" + at) << readers << QList<int>{0};
        QTest::newRow("middle" + at) << readers << QList<int>{250};
        QTest::newRow("last" + at) << readers << QList<int>{499};
        // Later files fail while an earlier one is still being read.
        QTest::newRow("several" + at) << readers << QList<int>{3, 4, 40, 41, 42, 260, 499};
        QList<int> tail;
        for (int i = 120; i < 500; i += 2)
            tail << i;
        QTest::newRow("every second from 120" + at) << readers << tail;
    }
}

void TestListFile::firstFailureInListOrderWins()
{
    QFETCH(int, readers);
    QFETCH(QList<int>, failing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::vector<std::string> names = makeFiles(dir.path(), 500, std::set<int>(failing.begin(), failing.end()));
    QCOMPARE(names.size(), std::size_t(500));
    // The lists of failing files are in ascending order, so their first entry is the failure that
    // must win.
    const int first = failing.first();

    std::vector<std::size_t> progress;
    try {
        talvino::readTagList(std::size_t(readers), QFile::encodeName(dir.path()).toStdString(), names,
                             [&progress](std::size_t i) { progress.push_back(i); });
        QFAIL("a short file must end the list");
    } catch (const talvino::EListReadError &e) {
        QCOMPARE(QString::fromStdString(e.path()), dir.filePath(QString::fromStdString(names[std::size_t(first)])));
        QCOMPARE(e.code(), 131);
        QCOMPARE(e.row(), std::size_t(first));
    }
    // Only the rows before the failure are reported: with file 250 failing that is 0 to 249, so
    // 250 calls; with file 0 failing, none.
    QCOMPARE(progress.size(), std::size_t(first));
}

void TestListFile::writesWholeFileAndReplaces()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath("liste.csv");
    // The old list is much longer than the new one, so old bytes left behind the new end would
    // show.
    QVERIFY(fixtures::writeFile(target, QByteArray(5000, 'o')));
    talvino::writeListFile(talvino::checkListTarget(QFile::encodeName(target).toStdString()),
                           std::string_view(header.constData(), std::size_t(header.size())));
    QCOMPARE(fixtures::readFile(target), header);
    // Nothing else may stay in the folder, no temporary file either.
    QCOMPARE(entriesOf(dir.path()), QStringList{"liste.csv"});
}

void TestListFile::createFailuresKeepOldFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing folder") << "fehlt/liste.csv";
    QTest::newRow("target is a folder") << "ordner";
    QTest::newRow("read-only target") << "schreibgeschuetzt.csv";
}

void TestListFile::createFailuresKeepOldFile()
{
    QFETCH(QString, name);
    // Root is not held back by a file's missing write right, so this row needs a child without
    // root's rights. The other two rows fail for root as well.
    const bool asNobody = fixtures::isRoot() && name == "schreibgeschuetzt.csv";
    const fixtures::NobodyFolder dir;
    if (asNobody && dir.closedToNobody())
        QSKIP(fixtures::NobodyFolder::closedMessage);
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("ordner"));
    const QByteArray old(3000, 'a');
    QVERIFY(fixtures::writeFile(dir.filePath("schreibgeschuetzt.csv"), old));
    QVERIFY(QFile::setPermissions(dir.filePath("schreibgeschuetzt.csv"), QFile::ReadOwner));
    // Compared again at the end: a failed write may neither add nor remove an entry.
    const QStringList before = entriesOf(dir.path());

    const QString target = dir.filePath(name);
    if (asNobody) {
        // Root may write anything: try as nobody, in a folder nobody may
        // write to, so that only the file's own protection stops it.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
        // The child compares the text itself, because only a number comes back from it.
        const int result = fixtures::inChildAsNobody([&]() {
            return failureOf<talvino::EFCreateError>(target, header)
                                   == "Datei " + target + " kann nicht erstellt werden"
                           ? 0
                           : 1;
        });
        QCOMPARE(result, 0);
    } else {
        QCOMPARE(failureOf<talvino::EFCreateError>(target, header), "Datei " + target + " kann nicht erstellt werden");
    }
    QCOMPARE(fixtures::readFile(dir.filePath("schreibgeschuetzt.csv")), old);
    QCOMPARE(entriesOf(dir.path()), before);
}

void TestListFile::listThatCannotBeReplaced_data()
{
    // Where the list cannot be replaced but the shell's ">" could write it,
    // it is written in place; where nothing may be written, the rule says
    // so before any file is read.
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("exists");
    QTest::newRow("a writable list in a folder the user may not write") << 0755 << true;
    QTest::newRow("someone else's writable list in a sticky folder") << 01777 << true;
    QTest::newRow("a new list in a folder the user may not write") << 0755 << false;
}

void TestListFile::listThatCannotBeReplaced()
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
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0666), 0);
        // Neither the writer's nor the folder's owner's.
        QCOMPARE(::chown(QFile::encodeName(target).constData(), 1, 1), 0);
        // Inode, owner and mode are noted after chown and chmod, for the comparison with the state
        // after the write.
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);
    }
    // Set only after the list exists. The folder is then open to everyone with the sticky bit
    // (01777), or writable by its owner alone (0755).
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), mode_t(folderMode)), 0);
    // Where Linux keeps others from opening such a file in a sticky folder
    // (fs.protected_regular), the shell's ">" fails too: then it is refused.
    int protectedRegular = 0;
    // Where the setting cannot be read it counts as 0, no protection.
    if (FILE *setting = std::fopen("/proc/sys/fs/protected_regular", "re")) {
        if (std::fscanf(setting, "%d", &protectedRegular) != 1)
            protectedRegular = 0;
        std::fclose(setting);
    }
    // A new list is always refused here, since its folder is 0755. An existing one is refused only
    // with both the sticky bit and the protection: 01777 with a setting of 1 gives true, 0755
    // gives false whatever the setting.
    const bool refused = !exists || ((folderMode & 01000) && protectedRegular >= 1);

    // 1: refused when checked, as it must be; 2: refused only when written;
    // 3: checked but written elsewhere than in place; 4: wrong failure.
    const int result = inChild([&]() {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. 77 equals neither expected result, so the test fails and is not skipped.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 77;
        talvino::ListTarget checked;
        try {
            checked = talvino::checkListTarget(QFile::encodeName(target).toStdString());
        } catch (const talvino::EFCreateError &e) {
            return e.what() == "Datei " + QFile::encodeName(target).toStdString() + " kann nicht erstellt werden" ? 1
                                                                                                                  : 4;
        }
        // The check alone must settle that the list is written in place; writeListFile then works
        // from that result.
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
    // Even where the write is refused the file is still looked at: its old content has to be
    // whole.
    QCOMPARE(fixtures::readFile(target), refused ? old : header);
    // The same file, with its owner and mode: written into, not replaced.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_mode, before.st_mode);
}

void TestListFile::fullDiskKeepsOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString disk = dir.path();
    const QString target = dir.filePath("liste.csv");
    const QByteArray old = header + QByteArray(4000, 'o');

    // A small tmpfs of its own in a private mount namespace, filled up.
    const int result = inChild([&]() {
        // The mount covers the temporary folder only in this child's namespace, so the parent sees
        // neither the small disk nor its files.
        if (!fixtures::enterPrivateMountNamespace(QFile::encodeName(disk))
            || ::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=256k") != 0)
            return 77;
        // Written after the mount, so that the old list lies on the small disk, and before the
        // filling, while there is room.
        if (!fixtures::writeFile(target, old))
            return 2;
        // Writes blocks until the disk takes no more. The new list of over 100000 bytes then finds
        // no room.
        const int fill = ::open(QFile::encodeName(dir.filePath("fuellung")).constData(), O_WRONLY | O_CREAT, 0644);
        const QByteArray block(4096, 'f');
        while (::write(fill, block.constData(), size_t(block.size())) > 0) {}
        ::close(fill);
        const QString failure = failureOf<talvino::EWriteError>(target, header + QByteArray(100000, 'n'));
        if (failure != QStringLiteral("Stream-Write-Fehler"))
            return 3;
        if (fixtures::readFile(target) != old)
            return 4;
        // The file that fills the disk and the old list are all that may be left: a half-written
        // temporary file has to be gone.
        if (entriesOf(disk) != QStringList({"fuellung", "liste.csv"}))
            return 5;
        return 0;
    });
    // 77 means that the conditions could not be set up, which is no failure of the code under
    // test.
    if (result == 77)
        QSKIP(fixtures::isRoot() ? "no tmpfs can be mounted in a private mount namespace here"
                                 : "needs root, to mount a small tmpfs in a private mount namespace");
    QVERIFY2(result == 0,
             qPrintable(QStringLiteral("step %1 failed: 3 wrong error, 4 old file changed, 5 files left").arg(result)));
}

void TestListFile::signalDuringWriteLeavesNoTemporaryFile_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("unnamed");
    for (const auto &[name, signal] :
         {std::pair{"SIGINT", SIGINT}, std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGHUP", SIGHUP}}) {
        // Each signal is tried both with unnamed files and without, since a named temporary file
        // has to be removed while an unnamed one vanishes with its process.
        QTest::addRow("%s", name) << signal << true;
        QTest::addRow("%s, without unnamed files", name) << signal << false;
    }
}

void TestListFile::signalDuringWriteLeavesNoTemporaryFile()
{
    QFETCH(int, signal);
    QFETCH(bool, unnamed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // hasFileOpenIn compares with paths as the kernel resolves them, so symlinks on the way to the
    // temporary folder have to be followed first.
    const QByteArray folder = QFile::encodeName(QDir(dir.path()).canonicalPath());
    const QString target = dir.filePath("liste.csv");
    const QByteArray old = "alte Liste\r\n";
    QVERIFY(fixtures::writeFile(target, old));
    // Large enough that writing and flushing it take a while.
    const std::string list(64u << 20, 'n');

    // The signal may come after the child has finished, which proves nothing, so there are up to
    // five tries.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const pid_t child = ::fork();
        if (child == 0) {
            // The signals' own actions, as the programs start with them, not
            // the test library's handlers.
            for (const int terminating : {SIGINT, SIGTERM, SIGHUP})
                std::signal(terminating, SIG_DFL);
            // Set before the write begins, so that no unnamed file can be made by then.
            if (!unnamed && !forbidUnnamedFiles())
                ::_exit(77);
            // The child leaves by _exit on each path, so it runs neither the destructor of dir,
            // which would delete the folder under the parent, nor the rest of the tests.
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
        // Holds however the child ended: killed in the middle or finished in time.
        QCOMPARE(entriesOf(dir.path()), QStringList{"liste.csv"});
        const QByteArray now = fixtures::readFile(target);
        // The old list has 12 bytes and the new one 64 MiB, so the size tells them apart and a
        // list cut short matches neither.
        QVERIFY2(now == old || now.size() == qsizetype(list.size()), "the old list whole, or the new one");
        if (WIFSIGNALED(status)) {
            // The child has to die of the very signal it was sent, so that whoever started it sees
            // the true cause. One such try is enough.
            QCOMPARE(WTERMSIG(status), signal);
            return;
        }
        // Written before the signal came: again.
        QVERIFY(fixtures::writeFile(target, old));
    }
    // Reached only if no try ended by a signal, so nothing was shown either way.
    QSKIP("the list was written each time before the signal came");
}

// No application object is made, as nothing here needs an event loop. The moc file is included
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_APPLESS_MAIN(TestListFile)
#include "tst_list_file.moc"
