/*
 * Reads tags from files made in temporary folders and compares the record, the I/O code, the file
 * and the open descriptors afterwards. read() and unreadableFileIsAccessDenied() go through
 * readBothForms, so the full path and the pair of folder and name are held to the same outcome.
 * Functions ending in _data supply rows, and the slot of the same name without that ending runs
 * once for each row. In read() the record is filled from a known file first, so that a failed read
 * which touched it shows. Message texts and field offsets are checked without a file.
 */
#include "common/io_error.h"
#include "common/path.h"
#include "tag/file_record.h"
#include "tag/get_ident.h"
#include "tag/tag_block.h"

#include "deep_folder.h"
#include "fixtures.h"
#include "without_root.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using talvino::EInOutError;
using talvino::GetIdent;
using talvino::TIdentDaten;

namespace {

// Gives the fields in the order of the "fields" column, so that one QCOMPARE covers the whole
// record.
QByteArrayList fieldsOf(const TIdentDaten &d)
{
    // The length is passed because padding may be NUL: built from the pointer alone, the array
    // would end at the first NUL, and a padded "Titel" would count 5 bytes instead of 30.
    const auto b = [](std::string_view v) { return QByteArray(v.data(), qsizetype(v.size())); };
    return {b(d.Titel.view()), b(d.Interpret.view()), b(d.Album.view()), b(d.Jahr.view()), b(d.Kommentar.view())};
}

int openDescriptors()
{
    // Listing the folder takes a descriptor itself, which is counted in each call, so the
    // difference between two calls is what matters. QDir::System is needed for pipes and sockets,
    // whose links lead to no existing file name.
    return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

// What the file looks like from outside: its bytes and modification time.
struct Snapshot {
    QByteArray bytes;
    timespec mtime{};
    static Snapshot of(const QString &path)
    {
        Snapshot s;
        s.bytes = fixtures::readFile(path);
        struct stat st {};
        // A file that stat cannot reach keeps the zero time.
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            s.mtime = st.st_mtim;
        return s;
    }
    bool operator==(const Snapshot &o) const
    {
        // Nanoseconds count too: a write within the same second would leave tv_sec equal.
        return bytes == o.bytes && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

// Its title occurs in no row of read_data(), so a record left as it was can be told from one that
// was read.
const fixtures::Tag previousTag{"Vorher", "Alt", "Album", "1999", "frueher", ' '};

// GetIdent by the full path, then by folder and name: the I/O code of each
// (0 when it read the file) and the record after each.
struct BothForms {
    int byPath = 0;
    int inFolder = 0;
    TIdentDaten recordByPath;
    TIdentDaten recordInFolder;
};

// Each form has its own try block and its own copy of before: a failure of the first neither skips
// the second nor leaves anything behind in the second record.
BothForms readBothForms(const std::string &path, const TIdentDaten &before)
{
    BothForms result{0, 0, before, before};
    try {
        GetIdent(path, result.recordByPath);
    } catch (const EInOutError &e) {
        result.byPath = e.code();
    }
    try {
        GetIdent(talvino::folderOf(path), std::string(talvino::lastName(path)), result.recordInFolder);
    } catch (const EInOutError &e) {
        result.inFolder = e.code();
    }
    return result;
}

} // namespace

class TestGetIdent : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void unreadableFileIsAccessDenied_data();
    void unreadableFileIsAccessDenied();
    void messages_data();
    void messages();
    void cutFieldsUsesTheNamedWidths();
    void detailReaderReadsTheOpenFile_data();
    void detailReaderReadsTheOpenFile();
};

// The kind decides what read() puts at the path; content matters to "file" and "deep" alone. Rows
// with a code other than 0 leave fields empty, since read() then compares the record with its
// earlier state.
void TestGetIdent::read_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArrayList>("fields");

    const fixtures::Tag nulPadded{"Titel", "Interpret", "Album", "2001", "Kommentar", '\0'};
    const fixtures::Tag spacePadded{"Lied", "Gruppe", "Platte", "1987", "gut", ' '};
    const fixtures::Tag full{QByteArray(30, 'T'), QByteArray(30, 'I'), QByteArray(30, 'A'), "1234",
                             QByteArray(30, 'K')};
    // 28 bytes of text, a NUL and the track number 7 make the full 30 bytes. The length 2 is given
    // because the literal starts with a NUL and would otherwise count as empty.
    const QByteArray v11Comment = fixtures::field("Nummer", 28, '\0') + QByteArray("\0\x07", 2);
    const fixtures::Tag v11{"Track", "Band", "CD", "2020", v11Comment, '\0'};
    const QByteArray noTag = fixtures::audio(300);
    const QByteArray tail = noTag.right(128);

    // The smallest file that can be read: its tail starts at offset 0. With one byte less the code
    // is 131, as the row with 127 bytes expects.
    QTest::newRow("exactly 128 bytes") << "file" << full.block() << 0
                                       << QByteArrayList{full.titel, full.interpret, full.album, full.jahr,
                                                         full.kommentar};
    QTest::newRow("NUL padding kept") << "file" << fixtures::audio(1000) + nulPadded.block() << 0
                                      << QByteArrayList{fixtures::field("Titel", 30, '\0'),
                                                        fixtures::field("Interpret", 30, '\0'),
                                                        fixtures::field("Album", 30, '\0'), "2001",
                                                        fixtures::field("Kommentar", 30, '\0')};
    QTest::newRow("space padding kept") << "file" << fixtures::audio(129) + spacePadded.block() << 0
                                        << QByteArrayList{fixtures::field("Lied", 30, ' '),
                                                          fixtures::field("Gruppe", 30, ' '),
                                                          fixtures::field("Platte", 30, ' '), "1987",
                                                          fixtures::field("gut", 30, ' ')};
    QTest::newRow("ID3v1.1 comment is 30 bytes")
            << "file" << fixtures::audio(10) + v11.block() << 0
            << QByteArrayList{fixtures::field("Track", 30, '\0'), fixtures::field("Band", 30, '\0'),
                              fixtures::field("CD", 30, '\0'), "2020", v11Comment};
    // The tail of 300 bytes starts at offset 172, so the title expected here is bytes 175 to 204
    // of the file. Code 0 therefore says nothing about a tag being there.
    QTest::newRow("no tag: the tail is cut all the same")
            << "file" << noTag << 0
            << QByteArrayList{tail.mid(3, 30), tail.mid(33, 30), tail.mid(63, 30), tail.mid(93, 4), tail.mid(97, 30)};

    // 2 means that the last name is missing, 3 that something before it is no usable folder.
    QTest::newRow("missing file: 2") << "missing" << QByteArray() << 2 << QByteArrayList();
    QTest::newRow("missing folder: 3") << "missingFolder" << QByteArray() << 3 << QByteArrayList();
    QTest::newRow("file used as folder: 3") << "fileAsFolder" << QByteArray() << 3 << QByteArrayList();
    QTest::newRow("folder: 5") << "folder" << QByteArray() << 5 << QByteArrayList();
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain
    // blocking open would never return.
    QTest::newRow("FIFO: 5, no hang") << "fifo" << QByteArray() << 5 << QByteArrayList();
    QTest::newRow("empty path: 6") << "emptyPath" << QByteArray() << 6 << QByteArrayList();
    QTest::newRow("empty file: 131") << "file" << QByteArray() << 131 << QByteArrayList();
    QTest::newRow("1 byte: 131") << "file" << QByteArray("x") << 131 << QByteArrayList();
    QTest::newRow("127 bytes: 131") << "file" << fixtures::audio(127) << 131 << QByteArrayList();
    // The link's target lies in a missing folder, yet the code is 2 and not 3: the folder that
    // holds the link does exist.
    QTest::newRow("dangling symlink: 2") << "dangling" << QByteArray() << 2 << QByteArrayList();
    QTest::newRow("loop of symlinks: 1921") << "loop" << QByteArray() << 1921 << QByteArrayList();
    // A path beyond PATH_MAX cannot be handed to the system in one call, so the reader has to
    // reach the folder in shorter steps.
    QTest::newRow("folder path longer than PATH_MAX")
            << "deep" << fixtures::audio(300) + full.block() << 0
            << QByteArrayList{full.titel, full.interpret, full.album, full.jahr, full.kommentar};
}

void TestGetIdent::read()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(int, code);
    QFETCH(QByteArrayList, fields);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Used twice: it fills the record before the read under test, and it is the file that
    // "fileAsFolder" treats as a folder.
    const QString previousFile = dir.filePath("vorher.mp3");
    QVERIFY(fixtures::writeMp3(previousFile, previousTag));

    // "emptyPath" has no branch below, so path stays empty for it.
    QString path;
    if (kind == "file") {
        path = dir.filePath("lied.mp3");
        QVERIFY(fixtures::writeFile(path, content));
    } else if (kind == "missing") {
        path = dir.filePath("fehlt.mp3");
    } else if (kind == "missingFolder") {
        path = dir.filePath("fehlt/lied.mp3");
    } else if (kind == "fileAsFolder") {
        path = previousFile + "/lied.mp3";
    } else if (kind == "folder") {
        path = dir.filePath("ordner.mp3");
        QVERIFY(QDir(dir.path()).mkdir("ordner.mp3"));
    } else if (kind == "fifo") {
        path = dir.filePath("pipe.mp3");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    } else if (kind == "dangling") {
        path = dir.filePath("weg.mp3");
        QCOMPARE(::symlink("fehlt/lied.mp3", QFile::encodeName(path).constData()), 0);
    } else if (kind == "loop") {
        path = dir.filePath("kreis.mp3");
        // Two links that name each other, so following either one never ends at a file.
        QCOMPARE(::symlink("kreis2.mp3", QFile::encodeName(path).constData()), 0);
        QCOMPARE(::symlink("kreis.mp3", QFile::encodeName(dir.filePath("kreis2.mp3")).constData()), 0);
    }
    // Declared outside the branch so that the deep folder lasts until the checks, and after dir so
    // that it is destroyed before the temporary folder around it.
    std::optional<fixtures::DeepFolder> deep;
    if (kind == "deep") {
        deep.emplace(QFile::encodeName(dir.path()));
        QVERIFY(deep->isValid());
        QVERIFY(deep->writeFile("lied.mp3", content));
        path = QFile::decodeName(deep->path() + "/lied.mp3");
    }

    TIdentDaten record;
    GetIdent(QFile::encodeName(previousFile).toStdString(), record);
    const TIdentDaten before = record;
    // The deep file is left out because its path is too long for stat; its content is checked
    // through DeepFolder instead.
    const Snapshot fileBefore = kind == "file" ? Snapshot::of(path) : Snapshot();
    // Counted after the setup, so descriptors the fixtures hold are in both counts and a
    // difference comes from the two reads.
    const int descriptorsBefore = openDescriptors();

    const BothForms read = readBothForms(QFile::encodeName(path).toStdString(), record);

    QCOMPARE(read.byPath, code);
    QCOMPARE(read.inFolder, code);
    QVERIFY2(openDescriptors() == descriptorsBefore, "the file and its folder must be closed on every path");
    if (kind == "file")
        QVERIFY2(Snapshot::of(path) == fileBefore, "the MP3 file must not change, not even its time");
    if (deep)
        QCOMPARE(deep->readFile("lied.mp3"), content);
    if (code == 0) {
        QCOMPARE(fieldsOf(read.recordByPath), fields);
        QCOMPARE(fieldsOf(read.recordInFolder), fields);
    } else {
        QVERIFY2(read.recordByPath == before && read.recordInFolder == before,
                 "a failed read must leave the record as it was");
    }
}

void TestGetIdent::unreadableFileIsAccessDenied_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("a file the user may not read") << false;
    QTest::newRow("a symlink into a folder the user may not search") << true;
}

void TestGetIdent::unreadableFileIsAccessDenied()
{
    QFETCH(bool, throughLink);
    const fixtures::NobodyFolder dir;
    if (dir.closedToNobody())
        QSKIP(fixtures::NobodyFolder::closedMessage);
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("geschlossen"));
    const QString file = dir.filePath(throughLink ? "geschlossen/geheim.mp3" : "geheim.mp3");
    QVERIFY(fixtures::writeMp3(file, previousTag));
    const Snapshot fileBefore = Snapshot::of(file);
    const QString path = throughLink ? dir.filePath("verweis.mp3") : file;
    if (throughLink)
        QCOMPARE(::symlink("geschlossen/geheim.mp3", QFile::encodeName(path).constData()), 0);
    // With the write right alone, the file cannot be opened for reading and the folder cannot be
    // searched: the link is found, but its target is out of reach.
    QVERIFY(QFile::setPermissions(throughLink ? dir.filePath("geschlossen") : file, QFile::WriteOwner));
    const std::string bytes = QFile::encodeName(path).toStdString();

    // Root reads everything: it drops to nobody in the child to see the
    // failure, of both forms.
    const int result = fixtures::inChildWithoutRoot([&bytes]() {
        const BothForms read = readBothForms(bytes, TIdentDaten());
        // One int must carry both codes, so 99 stands for two forms that disagree and cannot pass
        // for the expected 5.
        return read.byPath == read.inFolder ? read.byPath : 99;
    });
    // The rights come back before the first check: a failing QCOMPARE leaves the function at once,
    // and Snapshot::of has to read the file again. Changing rights leaves the modification time
    // alone, so the comparison still holds.
    QVERIFY(QFile::setPermissions(dir.filePath("geschlossen"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(result, 5);
    QVERIFY2(Snapshot::of(file) == fileBefore, "the MP3 file must not change, not even its time");
}

// Codes with a text of their own stand beside codes that fall back to "I/O-Fehler" and the number:
// 6, 32, 131 and 1117.
void TestGetIdent::messages_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("2") << 2 << "Datei nicht gefunden";
    QTest::newRow("3") << 3 << "Ungültiger Dateiname";
    QTest::newRow("4") << 4 << "Zu viele Dateien geöffnet";
    QTest::newRow("5") << 5 << "Dateizugriff verweigert";
    QTest::newRow("6") << 6 << "I/O-Fehler 6";
    QTest::newRow("32") << 32 << "I/O-Fehler 32";
    QTest::newRow("100") << 100 << "Lesen nach Dateiende (EOF)";
    QTest::newRow("101") << 101 << "Kapazität der Diskette/Festplatte erschöpft";
    QTest::newRow("106") << 106 << "Ungültige numerische Eingabe";
    QTest::newRow("131") << 131 << "I/O-Fehler 131";
    QTest::newRow("1117") << 1117 << "I/O-Fehler 1117";
}

void TestGetIdent::messages()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    // fromStdString decodes UTF-8, so what() must return its umlauts in that encoding.
    QCOMPARE(QString::fromStdString(EInOutError(code).what()), message);
}

void TestGetIdent::cutFieldsUsesTheNamedWidths()
{
    talvino::TagBlock block;
    // Each byte holds its own offset, so the first byte of a field tells where it was cut. The
    // values stay below 128 and so remain positive in a signed char too.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(i);
    const TIdentDaten d = talvino::cutFields(block);
    // Three marker bytes come first, then 3 + 30 = 33, 33 + 30 = 63, 63 + 30 = 93 and 93 + 4 = 97;
    // the comment ends at 97 + 29 = 126. Byte 127 belongs to none of the five fields.
    QCOMPARE(int(d.Titel.view().front()), 3);
    QCOMPARE(int(d.Titel.size()), 30);
    QCOMPARE(int(d.Interpret.view().front()), 33);
    QCOMPARE(int(d.Album.view().front()), 63);
    QCOMPARE(int(d.Jahr.view().front()), 93);
    QCOMPARE(int(d.Jahr.size()), 4);
    QCOMPARE(int(d.Kommentar.view().front()), 97);
    QCOMPARE(int(d.Kommentar.view().back()), 126);
}

namespace {
// What the test's detail reader found in the open file.
struct Found : talvino::RecordDetails {
    QByteArray head;
    QByteArray pastTheEnd;
    std::uint64_t size = 0;
    // Taken from the block the reader is given, which shows that the tail was there before the
    // reader ran.
    bool tailRead = false;
};
} // namespace

void TestGetIdent::detailReaderReadsTheOpenFile_data()
{
    QTest::addColumn<bool>("inFolder");
    QTest::addColumn<int>("fails"); // the I/O code the reader throws; 0: none
    QTest::newRow("by path") << false << 0;
    QTest::newRow("in its folder") << true << 0;
    QTest::newRow("a failure of the reader fails the file") << true << 23;
}

// A format that needs more than the tail reads it through the file the
// step holds open, after the tail; the file is closed on every way out.
void TestGetIdent::detailReaderReadsTheOpenFile()
{
    QFETCH(bool, inFolder);
    QFETCH(int, fails);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The first four bytes lie far before the 128-byte tail, so the reader can get them from the
    // open file but not from the block.
    const QByteArray bytes = "ID3\x04" + fixtures::audio(400) + fixtures::Tag{"T", "I", "A", "2000", "K", ' '}.block();
    QVERIFY(fixtures::writeFile(dir.filePath("a.mp3"), bytes));
    const talvino::DetailReader reader = [fails](const talvino::OpenFile &file, const talvino::FileRecord &record) {
        // Throws while the file is open, so the descriptor count at the end covers this way out as
        // well.
        if (fails)
            throw EInOutError(fails);
        auto found = std::make_unique<Found>();
        found->size = file.size();
        found->tailRead = talvino::hasTagMarker(record.block);
        unsigned char head[4];
        found->head = QByteArray(reinterpret_cast<const char *>(head), qsizetype(file.readAt(0, head)));
        unsigned char end[16];
        // Asks for 16 bytes where 3 are left: the call must return 3, neither failing nor
        // reporting bytes it did not read.
        found->pastTheEnd =
                QByteArray(reinterpret_cast<const char *>(end), qsizetype(file.readAt(file.size() - 3, end)));
        return found;
    };
    const int before = openDescriptors();
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    const auto read = [&]() {
        // The TagFolder is a temporary and is gone once the record is returned, so a folder left
        // open would show in the final count.
        return inFolder ? talvino::TagFolder(folder).readRecord("a.mp3", reader)
                        : talvino::readFileRecord(folder + "/a.mp3", reader);
    };
    if (fails) {
        try {
            read();
            // QFAIL returns from the function instead of throwing, so the catch below cannot
            // swallow it.
            QFAIL("the reader's failure must fail the file");
        } catch (const EInOutError &e) {
            QCOMPARE(e.code(), fails);
        }
    } else {
        const talvino::FileRecord record = read();
        QCOMPARE(record.size, std::uint64_t(bytes.size()));
        // The cast holds because the reader above returns nothing but a Found; the QVERIFY stops
        // at a record without details.
        const auto *found = static_cast<const Found *>(record.details.get());
        QVERIFY(found);
        QCOMPARE(found->size, std::uint64_t(bytes.size()));
        QVERIFY(found->tailRead);
        QCOMPARE(found->head, QByteArray("ID3\x04"));
        QCOMPARE(found->pastTheEnd, bytes.right(3));
    }
    // The record and its details ended with the branch above, so nothing they might hold is
    // counted.
    QCOMPARE(openDescriptors(), before);
}

QTEST_APPLESS_MAIN(TestGetIdent)
#include "tst_get_ident.moc"
