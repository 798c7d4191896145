#include "browse/folder_tree.h"
#include "browse/mp3_folder.h"
#include "browse/name_order.h"
#include "listfile/rows/make_list.h"

#include "csv_fixtures.h"
#include "deep_folder.h"
#include "fixtures.h"
#include "without_root.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <stop_token>
#include <thread>

#include <unistd.h>

using fixtures::Tag;

namespace {

const QByteArray &header = fixtures::headerLine;

// The list of names in folder, made as both programs make it.
talvino::MadeList listFiles(const std::string &folder, const std::vector<std::string> &names,
                            talvino::ListRequest request = {})
{
    return talvino::makeList(talvino::ListSource(folder, names), request);
}

using fixtures::inChild;

// The list text of a folder, as the program makes it: listing, order, tags.
QByteArray listOf(const QString &folder)
{
    const std::string path = QFile::encodeName(folder).toStdString();
    std::vector<std::string> names = talvino::readFolder(path).mp3Files;
    talvino::NameOrder().sort(names);
    return QByteArray::fromStdString(listFiles(path, names).bytes);
}

// A tag of its own for file i, so that a line out of place shows.
Tag tagOf(int i)
{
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
        const QString name = QStringLiteral("%1.mp3").arg(i, 5, 10, QLatin1Char('0'));
        const bool made = failing.count(i) ? fixtures::writeFile(folder + '/' + name, QByteArray(100, 'k'))
                                           : fixtures::writeMp3(folder + '/' + name, tagOf(i), 200 + i % 50);
        if (!made)
            return {};
        names.push_back(name.toStdString());
    }
    return names;
}

} // namespace

class TestMakeList : public QObject {
    Q_OBJECT
private slots:
    void listBytes_data();
    void listBytes();
    void csvRows_data();
    void csvRows();
    void csvOfManyFiles();
    void rowsBeyondTheReadAhead_data();
    void rowsBeyondTheReadAhead();
    void listOfVersion2FilesIsVersion1();
    void rootFolderPaths();
    void unreadableFileEndsTheList_data();
    void unreadableFileEndsTheList();
    void manyFilesKeepOrder_data();
    void manyFilesKeepOrder();
    void firstFailureInListOrderWins_data();
    void firstFailureInListOrderWins();
    void unreadableFilesLeftOut_data();
    void unreadableFilesLeftOut();
    void stopEndsTheList_data();
    void stopEndsTheList();
    void folderRenamedDuringTheList_data();
    void folderRenamedDuringTheList();
    void treeIsReadInItsFolders_data();
    void treeIsReadInItsFolders();
};

void TestMakeList::listBytes_data()
{
    QTest::addColumn<QList<Tag>>("tags");
    QTest::addColumn<bool>("deep");
    QTest::newRow("empty folder: 38 bytes") << QList<Tag>{} << false;
    const QList<Tag> odd{
            {"A;B", "Gruppe", "Platte", "1987", "gut", ' '},
            {"\xC4rger \x80", "x\r\ny", "", "", QByteArray(30, 'K'), '\0'},
            {QByteArray(30, 'T'), QByteArray(30, 'I'), QByteArray(30, 'A'), "2001", QByteArray("Nr\0\x05", 4), '\0'}};
    QTest::newRow("padding, ';', CR LF and Windows-1252 in fields") << odd << false;
    QTest::newRow("identical tags give identical lines")
            << QList<Tag>{{"Gleich", "Gleich", "Gleich", "1999", "Gleich", ' '},
                          {"Gleich", "Gleich", "Gleich", "1999", "Gleich", ' '}}
            << false;
    QTest::newRow("a folder path longer than PATH_MAX") << odd << true;
}

// A tag block with a genre and, for a version 1.1 tag, a track in the
// comment's last byte after a NUL.
QByteArray blockOf(const Tag &tag, unsigned char genre, int track = -1)
{
    QByteArray block = tag.block();
    block[127] = char(genre);
    if (track >= 0) {
        block[125] = '\0';
        block[126] = char(track);
    }
    return block;
}

void TestMakeList::csvRows_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("row"); // without its CR LF

    // Every kind of tag, as both programs' tests have them too.
    for (const csvfixtures::File &file : csvfixtures::files())
        QTest::newRow(file.what) << QFile::encodeName(file.name) << file.content << file.row;

    // Version 1 tags after bytes that are no MPEG audio: no length, no bit
    // rate.
    const auto v1 = [](const QByteArray &block) { return fixtures::audio(200) + block; };
    QTest::newRow("quoted where ';', '\"' or a line break are in a field")
            << QByteArray("a;b.mp3")
            << v1(blockOf({"Sag \"Hallo\"; jetzt", "Gruppe", "Platte", "1987", "gut", ' '}, 17))
            << QByteArray("\"a;b.mp3\";\"Sag \"\"Hallo\"\"; jetzt\";Gruppe;Platte;1987;gut;;Rock;;;;;ID3v1;");
    QTest::newRow("Windows-1252 letters as UTF-8")
            << QByteArray("\xC3\xA4.mp3")
            << v1(blockOf({"Gr\xFC\xDF"
                           "e \x80",
                           "\xC4rger \x9E", "", "", "", '\0'},
                          255))
            << QByteArray("\xC3\xA4.mp3;Gr\xC3\xBC\xC3\x9F"
                          "e \xE2\x82\xAC;\xC3\x84rger \xC5\xBE;;;;;;;;;;ID3v1;");
    QTest::newRow("version 1.1: a track, the comment 28 bytes")
            << QByteArray("t.mp3") << v1(blockOf({"T", "", "", "2001", QByteArray(28, 'k'), '\0'}, 0, 7))
            << "t.mp3;T;;;2001;" + QByteArray(28, 'k') + ";7;Blues;;;;;ID3v1.1;";
    QTest::newRow("version 1.0: no track in a full comment")
            << QByteArray("t.mp3") << v1(blockOf({"T", "", "", "", QByteArray(30, 'k'), ' '}, 191))
            << "t.mp3;T;;;;" + QByteArray(30, 'k') + ";;Psybient;;;;;ID3v1;";
    QTest::newRow("NUL before a NUL: no track, genre past the table")
            << QByteArray("t.mp3") << v1(blockOf({"T", "", "", "", "", '\0'}, 192))
            << QByteArray("t.mp3;T;;;;;;;;;;;ID3v1;");
    QTest::newRow("no marker: empty fields and the note")
            << QByteArray("x.mp3") << fixtures::audio(200) + QByteArray("TAB").append(fixtures::audio(125))
            << QByteArray("x.mp3;;;;;;;;;;;;;kein Tag");
    // What follows a NUL is another tagger's junk; control bytes before it
    // are blanks.
    QTest::newRow("cut at a NUL, control bytes made blanks") << QByteArray("n.mp3")
                                                             << v1(blockOf({QByteArray("A\tB\x01"
                                                                                       "C\0D\r\nE\x7F\x81",
                                                                                       12),
                                                                            "  x  ", "", "19\0\0", "", ' '},
                                                                           255))
                                                             << QByteArray("n.mp3;A B C;  x;;19;;;;;;;;ID3v1;");
    // Genre names as today's readers write them, not the oldest lists'.
    QTest::newRow("genre 133") << QByteArray("g.mp3") << v1(blockOf({"T", "", "", "", "", ' '}, 133))
                               << QByteArray("g.mp3;T;;;;;;Afro-Punk;;;;;ID3v1;");
    QTest::newRow("genre 40") << QByteArray("g.mp3") << v1(blockOf({"T", "", "", "", "", ' '}, 40))
                              << QByteArray("g.mp3;T;;;;;;Alt. Rock;;;;;ID3v1;");
    // A name keeps its bytes: CR, LF and TAB as they are, in quotes; what a
    // cell cannot show, "%" and a first apostrophe as "%XX".
    QTest::newRow("a name with CR, LF and TAB")
            << QByteArray("a\rb\nc\td.mp3") << v1(blockOf({"T", "", "", "", "", ' '}, 255))
            << QByteArray("\"a\rb\nc\td.mp3\";T;;;;;;;;;;;ID3v1;");
    QTest::newRow("a name with ESC, DEL, C1 and %") << QByteArray("e\x1b"
                                                                  "f\x7f"
                                                                  "g\xc2\x85"
                                                                  "100%.mp3")
                                                    << v1(blockOf({"T", "", "", "", "", ' '}, 255))
                                                    << QByteArray("e%1Bf%7Fg%C2%85100%25.mp3;T;;;;;;;;;;;ID3v1;");
    QTest::newRow("a Latin-1 name") << QByteArray("f\xfcr \xc3\xa4 \xe4.mp3")
                                    << v1(blockOf({"T", "", "", "", "", ' '}, 255))
                                    << QByteArray("f%FCr \xc3\xa4 %E4.mp3;T;;;;;;;;;;;ID3v1;");
    QTest::newRow("a name that starts with an apostrophe")
            << QByteArray("'=x\t'.mp3") << v1(blockOf({"'T", "", "", "", "", ' '}, 255))
            << QByteArray("%27=x\t'.mp3;'T;;;;;;;;;;;ID3v1;");
    QTest::newRow("a name that starts with a TAB gets the formula guard")
            << QByteArray("\tx.mp3") << v1(blockOf({"T", "", "", "", "", ' '}, 255))
            << QByteArray("'\tx.mp3;T;;;;;;;;;;;ID3v1;");
    QTest::newRow("what a spreadsheet takes for a formula stays text")
            << QByteArray("=1+1.mp3") << v1(blockOf({"=HYPERLINK(\"x\";\"y\")", "+49", "-", "@", "@SUM(A1)", ' '}, 255))
            << QByteArray("'=1+1.mp3;\"'=HYPERLINK(\"\"x\"\";\"\"y\"\")\";'+49;'-;'@;'@SUM(A1);;;;;;;ID3v1;");
}

// The CSV of one file, read as both programs read it.
void TestMakeList::csvRows()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, row);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    QVERIFY(fixtures::writeFile(folder + '/' + name, content));
    talvino::ListRequest request;
    request.format = talvino::ListFormat::csv;
    const talvino::MadeList list = listFiles(folder.toStdString(), {name.toStdString()}, request);
    QCOMPARE(QByteArray::fromStdString(list.bytes), csvfixtures::head + row + "\r\n");
    // The files the terminal line counts: those without any tag.
    QCOMPARE(list.withoutTag, std::size_t(row.endsWith(";kein Tag") ? 1 : 0));
}

// The CSV of many files with long titles, longer than the first piece of
// its text, put together in order; the list's counts.
void TestMakeList::csvOfManyFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    // About 3.6 MB of text, where a row takes about 160 bytes: rows run
    // on from one piece into the next.
    const QByteArray title = QByteArray("\xE6\x97\xA5").repeated(4000);
    std::vector<std::string> names;
    QByteArray expected = csvfixtures::head;
    for (int i = 0; i < 300; ++i) {
        const QByteArray name = QByteArray::number(10000 + i) + ".mp3";
        const QByteArray text = QByteArray::number(i) + title;
        const QByteArray content = i % 100 == 7
                                           ? tagbytes::cbrAudio(2)
                                           : tagbytes::tag(3, 0, tagbytes::frame23("TIT2", tagbytes::utf8Text(text)))
                                                     + tagbytes::cbrAudio(2);
        QVERIFY(fixtures::writeFile(folder + '/' + name, content));
        names.push_back(name.toStdString());
        expected += name + ';' + (i % 100 == 7 ? QByteArray() : text) + ";;;;;;;;;0:00:00;128;"
                    + (i % 100 == 7 ? ";kein Tag" : "ID3v2.3;") + "\r\n";
    }
    talvino::ListRequest request;
    request.format = talvino::ListFormat::csv;
    const talvino::MadeList list = listFiles(folder.toStdString(), names, request);
    QVERIFY(list.bytes.size() > 3000000);
    QVERIFY(QByteArray::fromStdString(list.bytes) == expected);
    QCOMPARE(list.rows, std::size_t(300));
    QCOMPARE(list.withoutTag, std::size_t(3));
}

void TestMakeList::rowsBeyondTheReadAhead_data()
{
    QTest::addColumn<int>("readers");
    QTest::addColumn<bool>("goOn");
    QTest::newRow("one reader") << 1 << false;
    QTest::newRow("32 at once") << 32 << false;
    QTest::newRow("32 at once, unreadable files left out") << 32 << true;
}

// More rows than the readers may run ahead of the row taken next, and more
// bytes in them than the rows in flight may hold: the CSV is the same
// however far the readers got, whichever rows waited.
void TestMakeList::rowsBeyondTheReadAhead()
{
    QFETCH(int, readers);
    QFETCH(bool, goOn);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    constexpr std::size_t aheadRows = 256;
    const int files = 1000;
    std::vector<std::string> names;
    QByteArray expected = csvfixtures::head;
    std::size_t leftOut = 0;
    for (int i = 0; i < files; ++i) {
        const QByteArray name = QByteArray::number(10000 + i) + ".mp3";
        names.push_back(name.toStdString());
        // Every 61st file is too short for a tag, left out.
        if (goOn && i % 61 == 30) {
            QVERIFY(fixtures::writeFile(folder + '/' + name, QByteArray(100, 'k')));
            ++leftOut;
            continue;
        }
        // Titles of a few bytes to 12 KB, long and short in no order.
        const QByteArray text = QByteArray::number(i) + QByteArray(i * 7919 % 12000, char('a' + i % 26));
        const QByteArray content =
                tagbytes::tag(3, 0, tagbytes::frame23("TIT2", tagbytes::utf8Text(text))) + tagbytes::cbrAudio(2);
        QVERIFY(fixtures::writeFile(folder + '/' + name, content));
        expected += name + ';' + text + ";;;;;;;;;0:00:00;128;ID3v2.3;\r\n";
    }
    QVERIFY(std::size_t(expected.size()) > talvino::readers::AheadBytes);

    std::size_t done = 0;
    bool inOrder = true;
    talvino::ListRequest request;
    request.format = talvino::ListFormat::csv;
    request.readers = std::size_t(readers);
    request.aheadRows = aheadRows;
    request.progress = [&](std::size_t row) { inOrder = inOrder && row == done++; };
    if (goOn)
        request.unreadable = talvino::UnreadableFile::leaveOut;
    const talvino::MadeList list = listFiles(folder.toStdString(), names, request);
    QVERIFY(QByteArray::fromStdString(list.bytes) == expected);
    QVERIFY(inOrder);
    QCOMPARE(done, names.size());
    QCOMPARE(list.leftOut, leftOut);
    QCOMPARE(list.rows, names.size() - leftOut);
}

// Version 2 tags change nothing of the list: it is the last 128 bytes of
// each file, as it always was.
void TestMakeList::listOfVersion2FilesIsVersion1()
{
    QTemporaryDir modern;
    QTemporaryDir tails;
    QVERIFY(modern.isValid() && tails.isValid());
    QVERIFY(csvfixtures::writeAll(modern.path()));
    for (const csvfixtures::File &file : csvfixtures::files())
        QVERIFY(fixtures::writeFile(tails.filePath(file.name), fixtures::audio(200) + file.content.right(128)));
    const QByteArray list = listOf(modern.path());
    QCOMPARE(list, listOf(tails.path()));
    QCOMPARE(list.size(), 38 + 130 * csvfixtures::files().size());
    const std::string folder = QFile::encodeName(modern.path()).toStdString();
    std::vector<std::string> names = talvino::readFolder(folder).mp3Files;
    QCOMPARE(listFiles(folder, names).withoutTag, std::size_t(7)); // of the ten, three end in a version 1 tag
}

void TestMakeList::listBytes()
{
    QFETCH(QList<Tag>, tags);
    QFETCH(bool, deep);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Deep below the temporary folder, made and filled one name at a time.
    std::optional<fixtures::DeepFolder> deepFolder;
    if (deep) {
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
        QVERIFY(write(QStringLiteral("%1.mp3").arg(i), fixtures::audio(100 + i) + tags[i].block()));
        expected += tags[i].line() + "\r\n";
    }
    QVERIFY(write("notiz.txt", "x"));

    const QByteArray list = listOf(folder);
    QCOMPARE(list.size(), 38 + 130 * tags.size());
    QCOMPARE(list, expected);
    QCOMPARE(listOf(folder), list);
}

void TestMakeList::rootFolderPaths()
{
    // The folder "/" joins without a second "/": /tmp is read as "/" + "tmp".
    try {
        listFiles("/", {"nicht-da.mp3"});
        QFAIL("a missing file must fail");
    } catch (const talvino::EListReadError &e) {
        QCOMPARE(QByteArray::fromStdString(e.path()), QByteArray("/nicht-da.mp3"));
        QCOMPARE(e.code(), 2);
    }
}

void TestMakeList::unreadableFileEndsTheList_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("too short for a tag") << "short" << 131 << "I/O-Fehler 131";
    QTest::newRow("a dangling symlink") << "dangling" << 2 << "Datei nicht gefunden";
    QTest::newRow("a loop of symlinks") << "loop" << 1921 << "I/O-Fehler 1921";
    QTest::newRow("a symlink into a folder the user may not search") << "shut" << 5 << "Dateizugriff verweigert";
}

void TestMakeList::unreadableFileEndsTheList()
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
    const QByteArray hidden = fixtures::readFile(dir.filePath("zu/b.mp3"));
    const QByteArray b = QFile::encodeName(dir.filePath("b.mp3"));
    if (kind == "short")
        QVERIFY(fixtures::writeFile(dir.filePath("b.mp3"), QByteArray(127, 'x')));
    else if (kind == "dangling")
        QCOMPARE(::symlink("fehlt.mp3", b.constData()), 0);
    else if (kind == "loop")
        QCOMPARE(::symlink("b.mp3", b.constData()), 0);
    else
        QCOMPARE(::symlink("zu/b.mp3", b.constData()), 0);
    QVERIFY(QFile::setPermissions(dir.filePath("zu"), QFile::WriteOwner));

    // Listed in its place, and the read ends there; the closed folder is
    // closed only without root's rights.
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    const auto check = [&]() {
        std::vector<std::string> names = talvino::readFolder(folder).mp3Files;
        talvino::NameOrder().sort(names);
        if (names != std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"})
            return 1;
        std::vector<std::size_t> progress;
        try {
            talvino::ListRequest request;
            request.progress = [&progress](std::size_t i) { progress.push_back(i); };
            listFiles(folder, names, request);
        } catch (const talvino::EListReadError &e) {
            if (e.path() != b.toStdString() || e.row() != 1 || progress != std::vector<std::size_t>{0})
                return 2;
            if (e.code() != code || QString::fromUtf8(e.what()) != message)
                return 3;
            return 0;
        }
        return 4;
    };
    const int result = kind == "shut" ? fixtures::inChildWithoutRoot(check) : inChild(check);
    QVERIFY(QFile::setPermissions(dir.filePath("zu"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY2(result == 0,
             qPrintable(QStringLiteral("step %1 failed: 1 listing, 2 where, 3 which failure, 4 none").arg(result)));
    QCOMPARE(fixtures::readFile(dir.filePath("zu/b.mp3")), hidden);
}

void TestMakeList::manyFilesKeepOrder_data()
{
    QTest::addColumn<int>("readers");
    QTest::addColumn<int>("files");
    QTest::newRow("as the program chooses") << 0 << 700;
    QTest::newRow("one after another") << 1 << 300;
    QTest::newRow("4 at once") << 4 << 300;
    QTest::newRow("64 at once, few files") << 64 << 40;
}

void TestMakeList::manyFilesKeepOrder()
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
        onCallingThread &= std::this_thread::get_id() == caller;
    };
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    talvino::ListRequest request;
    request.progress = followHere;
    request.readers = std::size_t(readers);
    const talvino::MadeList list = listFiles(folder, names, request);
    QCOMPARE(QByteArray::fromStdString(list.bytes), expected);
    QCOMPARE(list.rows, std::size_t(files));
    std::vector<std::size_t> inOrder{};
    inOrder.resize(std::size_t(files));
    std::iota(inOrder.begin(), inOrder.end(), 0);
    QCOMPARE(progress, inOrder);
    QVERIFY(onCallingThread);
}

void TestMakeList::firstFailureInListOrderWins_data()
{
    QTest::addColumn<int>("readers");
    QTest::addColumn<int>("aheadRows");
    QTest::addColumn<QList<int>>("failing");
    for (const int readers : {1, 8, 32}) {
        const QByteArray at = " (" + QByteArray::number(readers) + " at once)";
        QTest::newRow("first" + at) << readers << 0 << QList<int>{0};
        QTest::newRow("middle" + at) << readers << 0 << QList<int>{250};
        QTest::newRow("last" + at) << readers << 0 << QList<int>{499};
        // Later files fail while an earlier one is still being read.
        QTest::newRow("several" + at) << readers << 0 << QList<int>{3, 4, 40, 41, 42, 260, 499};
        QList<int> tail;
        for (int i = 120; i < 500; i += 2)
            tail << i;
        QTest::newRow("every second from 120" + at) << readers << 0 << tail;
    }
    // With one row ahead, every helper but the failing row's waits for room
    // when the failure ends the list: they are to stop all the same.
    QTest::newRow("middle (32 at once, 1 row ahead)") << 32 << 1 << QList<int>{250};
    QTest::newRow("several (32 at once, 4 rows ahead)") << 32 << 4 << QList<int>{3, 4, 40, 41, 42, 260, 499};
}

void TestMakeList::firstFailureInListOrderWins()
{
    QFETCH(int, readers);
    QFETCH(int, aheadRows);
    QFETCH(QList<int>, failing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::vector<std::string> names = makeFiles(dir.path(), 500, std::set<int>(failing.begin(), failing.end()));
    QCOMPARE(names.size(), std::size_t(500));
    const int first = failing.first();

    std::vector<std::size_t> progress;
    try {
        talvino::ListRequest request;
        request.readers = std::size_t(readers);
        request.aheadRows = std::size_t(aheadRows);
        request.progress = [&progress](std::size_t i) { progress.push_back(i); };
        listFiles(QFile::encodeName(dir.path()).toStdString(), names, request);
        QFAIL("a short file must end the list");
    } catch (const talvino::EListReadError &e) {
        QCOMPARE(QString::fromStdString(e.path()), dir.filePath(QString::fromStdString(names[std::size_t(first)])));
        QCOMPARE(e.code(), 131);
        QCOMPARE(e.row(), std::size_t(first));
    }
    QCOMPARE(progress.size(), std::size_t(first));
}

void TestMakeList::unreadableFilesLeftOut_data()
{
    QTest::addColumn<talvino::ListFormat>("format");
    QTest::addColumn<int>("readers");
    QTest::addColumn<QList<int>>("failing");
    for (const auto &[name, format] :
         {std::pair{"list", talvino::ListFormat::fixedWidth}, std::pair{"CSV", talvino::ListFormat::csv}}) {
        for (const int readers : {1, 8}) {
            const QByteArray at = QByteArray(name) + ", " + QByteArray::number(readers) + " at once";
            QTest::newRow("first and last, " + at) << format << readers << QList<int>{0, 299};
            QTest::newRow("runs of them, " + at) << format << readers << QList<int>{5, 6, 7, 100, 101, 250};
        }
    }
}

// Left out, each file that cannot be read is named in list order before
// its row's progress, and the list is the one of the files that can be.
void TestMakeList::unreadableFilesLeftOut()
{
    QFETCH(talvino::ListFormat, format);
    QFETCH(int, readers);
    QFETCH(QList<int>, failing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    std::vector<std::string> names = makeFiles(dir.path(), 300, std::set<int>(failing.begin(), failing.end()));
    QCOMPARE(names.size(), std::size_t(300));

    QList<int> events; // a file left out as -1 - row, progress as row
    talvino::ListRequest request;
    request.format = format;
    request.readers = std::size_t(readers);
    request.unreadable = talvino::UnreadableFile::leaveOut;
    request.progress = [&events](std::size_t row) { events << int(row); };
    request.leftOut = [&](std::size_t row, const std::string &path, const talvino::EInOutError &e) {
        events << -1 - int(row);
        QCOMPARE(path, folder + '/' + names[row]);
        QCOMPARE(e.code(), 131);
    };
    const talvino::MadeList list = listFiles(folder, names, request);
    QList<int> expected;
    for (int row = 0; row < 300; ++row) {
        if (failing.contains(row))
            expected << -1 - row;
        expected << row;
    }
    QCOMPARE(events, expected);
    QCOMPARE(list.leftOut, std::size_t(failing.size()));
    QCOMPARE(list.rows, std::size_t(300 - failing.size()));

    // The same bytes as the list of the readable files alone.
    std::vector<std::string> readable;
    for (int row = 0; row < 300; ++row)
        if (!failing.contains(row))
            readable.push_back(names[std::size_t(row)]);
    talvino::ListRequest alone;
    alone.format = format;
    QCOMPARE(QByteArray::fromStdString(list.bytes),
             QByteArray::fromStdString(listFiles(folder, readable, alone).bytes));
}

void TestMakeList::stopEndsTheList_data()
{
    QTest::addColumn<int>("readers");
    QTest::addColumn<int>("stopAt"); // the row after which the stop comes; -1: before the first
    QTest::addColumn<int>("aheadRows");
    for (const int readers : {1, 8}) {
        const QByteArray at = " (" + QByteArray::number(readers) + " at once)";
        QTest::newRow("before the first row" + at) << readers << -1 << 0;
        QTest::newRow("after the first row" + at) << readers << 0 << 0;
        QTest::newRow("in the middle" + at) << readers << 200 << 0;
        QTest::newRow("after the last row" + at) << readers << 399 << 0;
    }
    // The helpers wait for room when the stop comes.
    QTest::newRow("in the middle (32 at once, 4 rows ahead)") << 32 << 200 << 4;
}

// A stop ends the list between two rows, with nothing made of it, also
// one that comes from another thread while helpers read ahead.
void TestMakeList::stopEndsTheList()
{
    QFETCH(int, readers);
    QFETCH(int, stopAt);
    QFETCH(int, aheadRows);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::vector<std::string> names = makeFiles(dir.path(), 400);
    QCOMPARE(names.size(), std::size_t(400));

    std::stop_source stop;
    if (stopAt < 0)
        stop.request_stop();
    std::vector<std::size_t> progress;
    talvino::ListRequest request;
    request.readers = std::size_t(readers);
    request.aheadRows = std::size_t(aheadRows);
    request.stop = stop.get_token();
    request.progress = [&](std::size_t row) {
        progress.push_back(row);
        if (int(row) == stopAt)
            std::thread([&stop]() { stop.request_stop(); }).join();
    };
    bool cancelled = false;
    try {
        listFiles(QFile::encodeName(dir.path()).toStdString(), names, request);
    } catch (const talvino::ListCancelled &) {
        cancelled = true;
    }
    // A stop after the last row comes when nothing is left to stop.
    QCOMPARE(cancelled, stopAt != 399);
    QCOMPARE(progress.size(), std::size_t(stopAt + 1));
}

void TestMakeList::folderRenamedDuringTheList_data()
{
    QTest::addColumn<int>("readers");
    QTest::newRow("one after another") << 1;
    QTest::newRow("8 at once") << 8;
}

// The files come from the folder opened, also when it is renamed while the
// list is made.
void TestMakeList::folderRenamedDuringTheList()
{
    QFETCH(int, readers);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("alt"));
    const std::vector<std::string> names = makeFiles(dir.filePath("alt"), 200);
    QCOMPARE(names.size(), std::size_t(200));
    QByteArray expected = header;
    for (int i = 0; i < 200; ++i)
        expected += tagOf(i).line() + "\r\n";

    talvino::ListRequest request;
    request.readers = std::size_t(readers);
    request.progress = [&](std::size_t row) {
        if (row == 0)
            QVERIFY(QDir(dir.path()).rename("alt", "neu"));
    };
    const talvino::MadeList list = listFiles(QFile::encodeName(dir.filePath("alt")).toStdString(), names, request);
    QVERIFY(QFileInfo::exists(dir.filePath("neu/00199.mp3")));
    QCOMPARE(QByteArray::fromStdString(list.bytes), expected);
}

void TestMakeList::treeIsReadInItsFolders_data()
{
    QTest::addColumn<talvino::ListFormat>("format");
    QTest::newRow("list") << talvino::ListFormat::fixedWidth;
    QTest::newRow("CSV") << talvino::ListFormat::csv;
}

// Every folder of a tree, one deeper than PATH_MAX among them, each file
// opened in its folder; the CSV names each by its path below the tree.
void TestMakeList::treeIsReadInItsFolders()
{
    QFETCH(talvino::ListFormat, format);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = QDir(dir.path()).canonicalPath();
    const fixtures::DeepFolder deep(QFile::encodeName(root));
    QVERIFY(deep.isValid());
    QVERIFY(deep.writeFile("tief.mp3", fixtures::audio(300) + tagOf(7).block()));
    QVERIFY(QDir(root).mkpath("a/b"));
    // Enough files that many are read at once, across the folders.
    QVERIFY(!makeFiles(root + "/a", 40).empty());
    QVERIFY(!makeFiles(root + "/a/b", 40).empty());
    QVERIFY(fixtures::writeMp3(root + "/oben.mp3", tagOf(3)));

    const talvino::FolderTree tree = talvino::readFolderTree(QFile::encodeName(root).toStdString(), true);
    const talvino::ListSource source(tree);
    QCOMPARE(source.rows(), std::size_t(82));
    talvino::ListRequest request;
    request.format = format;
    const talvino::MadeList list = talvino::makeList(source, request);
    QCOMPARE(list.rows, std::size_t(82));

    // Row by row what the list of each file alone holds.
    QByteArray expected;
    for (std::size_t row = 0; row < source.rows(); ++row) {
        const std::string folder = source.folderPath(source.folderOf(row));
        const std::vector<std::string> one{source.nameOf(row)};
        talvino::ListRequest single;
        single.format = format;
        QByteArray text = QByteArray::fromStdString(listFiles(folder, one, single).bytes);
        const qsizetype firstRow = text.indexOf("\r\n") + 2;
        QByteArray line = text.mid(firstRow);
        if (format == talvino::ListFormat::csv) {
            const QByteArray relative = QByteArray::fromStdString(source.relativeOf(row));
            if (!relative.isEmpty())
                line = relative + '/' + line;
        }
        if (row == 0)
            expected = text.left(firstRow);
        expected += line;
    }
    QCOMPARE(QByteArray::fromStdString(list.bytes), expected);
    QVERIFY(list.bytes.find("tief.mp3") != std::string::npos || format == talvino::ListFormat::fixedWidth);
}

QTEST_APPLESS_MAIN(TestMakeList)
#include "tst_make_list.moc"
