/*
 * Builds MP3 files from bytes, runs them through the tag reader and compares the record it returns
 * with the one expected. Each content row goes through readBytes, which writes it to a fresh file
 * in a temporary folder, and readFile, which opens that file and passes the raw handle or
 * descriptor to readBestTags. One table compares whole records and another damaged input, where
 * the title and the damage note count. Two further tests cover a failing read, which must throw,
 * and the text helpers called directly without a file.
 */
#include "common/io_error.h"
#include "tags/best_tags.h"
#include "tags/tag_text.h"

#include "tag_fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace tagfixtures;
using talvino::BestTags;

namespace {

// The columns of a record, Dauer and Bitrate as the list writes them.
QStringList columnsOf(const BestTags &t)
{
    const auto s = [](const std::string &v) { return QString::fromStdString(v); };
    // The order here is the order of every expected list in columns_data, so a column added or
    // moved must change in both. An absent Dauer or Bitrate becomes a null QString, which compares
    // equal to the "" in a row.
    return {s(t.Titel),
            s(t.Interpret),
            s(t.Album),
            s(t.Jahr),
            s(t.Kommentar),
            s(t.Titelnummer),
            s(t.Genre),
            s(t.Albuminterpret),
            s(t.CD),
            t.Dauer ? s(talvino::formatDauer(*t.Dauer)) : QString(),
            t.Bitrate ? QString::number(*t.Bitrate) : QString(),
            s(t.Tag),
            s(t.Hinweis)};
}

// The file opened read-only as the program opens it, read, and closed.
BestTags readFile(const QString &path)
{
#ifdef _WIN32
    // utf16() gives a NUL-terminated string, as CreateFileW needs. The share flags let the open
    // succeed while another handle still has the file open for reading or writing.
    const HANDLE file =
            CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        qFatal("cannot open %s", qPrintable(path));
    // Closes the handle on every way out of the function, also when readBestTags throws.
    struct Closer {
        HANDLE h;
        ~Closer() { CloseHandle(h); }
    } closer{file};
#else
    // encodeName turns the path into the file system's own encoding; its temporary result lives
    // until open returns, so constData() stays valid for the call.
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        qFatal("cannot open %s", qPrintable(path));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{file};
#endif
    // The result is built before closer is destroyed, so the file is still open during the whole
    // read.
    return talvino::readBestTags(file);
}

} // namespace

class TestBestTags : public QObject {
    Q_OBJECT

private:
    // Removes the folder and the files in it when the test object is destroyed.
    QTemporaryDir dir_;
    // Numbers the files f1.mp3, f2.mp3 and so on, so no row reads or overwrites the file of
    // another.
    int count_ = 0;

    BestTags readBytes(const QByteArray &content)
    {
        const QString path = dir_.filePath(QString("f%1.mp3").arg(++count_));
        QFile file(path);
        // A short write stops the run as well, since a truncated file would test something other
        // than the row describes.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        // QFile buffers what it writes. Without this close, readFile, which opens the path
        // separately, could see a file that is still incomplete.
        file.close();
        return readFile(path);
    }

private slots:
    // Qt Test runs this before the other slots and skips them all if it fails, so the rows can
    // rely on the folder being there.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void columns_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");

        // Titel, Interpret, Album, Jahr, Kommentar, Titelnummer, Genre,
        // Albuminterpret, CD, Dauer, Bitrate, Tag, Hinweis
        QTest::newRow("version 2.2") << version22()
                                     << QStringList{"Zwei Zwei", "Künstler", "Alt",     "1998", "kurz",    "3", "Rock",
                                                    "Diverse",   "1",        "0:00:24", "128",  "ID3v2.2", ""};
        // The title is little endian and the artist big endian, so both byte orders are covered.
        // 500 frames of 24 ms give 12 s, and track "07" loses its leading zero.
        QTest::newRow("version 2.3 UTF-16") << version23Utf16()
                                            << QStringList{QString::fromUtf8("Grüße 日本 🎵"),
                                                           "Ärzte",
                                                           "Album",
                                                           "1999",
                                                           "Größe",
                                                           "7",
                                                           "Synthwave",
                                                           "",
                                                           "",
                                                           "0:00:12",
                                                           "128",
                                                           "ID3v2.3",
                                                           ""};
        // Undoing the unsynchronisation must come before decoding: the inserted NULs would
        // otherwise show up in "ÿàÿ" and "ÿÿ". 100 frames last 2.4 s, shown as 0:00:02.
        QTest::newRow("version 2.3 unsynchronised")
                << version23Unsynchronised() << QStringList{"Café ÿàÿ", "ÿÿ",  "Preis 5€ „Gut“", "", "", "", "", "", "",
                                                            "0:00:02",  "128", "ID3v2.3",        ""};
        // The picture payload is 5019 bytes, stored synchsafe as 00 00 27 1B. Read as a plain
        // number that would be 10011, past the end of the tag, and the artist and all later frames
        // would be lost. Length and bit rate come from the Xing header: 10000 * 24 ms = 240 s, and
        // 4800000 * 8 / 240 = 160000 bit/s.
        QTest::newRow("version 2.4 UTF-8, extended header, picture")
                << version24Utf8()
                << QStringList{"Erster / Zweiter", "Band 🎸", "",        "2004", "",        "5", "Rock / Synthwave",
                               "Sampler",          "2",      "0:04:00", "160",  "ID3v2.4", ""};
        // Track 4 of the version 2 tag wins over 9 in version 1, while artist, album, year,
        // comment and genre are filled from version 1. The ten frames last 240 ms, hence 0:00:00.
        QTest::newRow("version 2 and 1 merged") << version2And1()
                                                << QStringList{"Langer Titel aus Version zwei",
                                                               "Interpret 1",
                                                               "Album 1",
                                                               "2001",
                                                               "Kommentar 1",
                                                               "4",
                                                               "Rock",
                                                               "",
                                                               "",
                                                               "0:00:00",
                                                               "128",
                                                               "ID3v2.3, ID3v1.1",
                                                               ""};
        // Text ends at the NUL, so the artist is "Hello", and the trailing spaces of the album go.
        // Genre 255 stands for none, and without a track number the tag counts as ID3v1 rather
        // than ID3v1.1.
        QTest::newRow("version 1 only") << version1Only()
                                        << QStringList{
                                                   "Grüße € „Hallo“", "Hello", "Album", "1987", "Ende", "", "", "", "",
                                                   "0:00:01",         "128",   "ID3v1", ""};
        QTest::newRow("no tag") << noTag()
                                << QStringList{"", "", "", "", "", "", "", "", "", "0:00:24", "128", "", "kein Tag"};
        // The artist frame claims 5000 bytes, so its "weg" is dropped and the artist comes from
        // version 1. The title read before the damage stays, and both tags are named beside the
        // note.
        QTest::newRow("damaged version 2 over version 1")
                << damagedVersion2OverVersion1()
                << QStringList{
                           "Erster",         "V1 Interpret",          "", "", "", "", "Other", "", "", "0:00:00", "128",
                           "ID3v2.3, ID3v1", "ID3v2.3-Tag beschädigt"};
        QTest::newRow("comment without description")
                << commentWithoutDescription()
                << QStringList{"", "", "", "", "Schön", "", "", "", "", "0:00:00", "128", "ID3v2.3", ""};

        // APE values win where both tags have one: track 11, not 3. The artist is missing from the
        // APE items and comes from version 1.
        QTest::newRow("APE and version 1")
                << cbrAudio(10)
                           + ape({{"Title", "APE Titel"},
                                  {"Album Artist", "Alle"},
                                  {"Year", "2010-01-02"},
                                  {"Track", "11/20"},
                                  {"Disc", "2/2"},
                                  {"Genre", "17"}})
                           + version1("", "V1", "", "", "", 3, 255)
                << QStringList{"APE Titel", "V1",      "",    "2010",         "", "11", "Rock", "Alle",
                               "2",         "0:00:00", "128", "APE, ID3v1.1", ""};

        // The APE header 131 bytes from the end: its "TAG" is no version 1 tag.
        QTest::newRow("APE header where version 1 would start")
                << cbrAudio(10) + ape({{"Title", QByteArray(22, 'a')}})
                << QStringList{QString(22, 'a'), "", "", "", "", "", "", "", "", "0:00:00", "128", "APE", ""};
    }

    void columns()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        QCOMPARE(columnsOf(readBytes(content)), expected);
    }

    // Damaged and hostile input: read to an end without crash, hang or
    // unbounded memory, the damage named where it is a tag's.
    void hostile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("titel");
        QTest::addColumn<QString>("hinweis");

        const QByteArray audio = cbrAudio(20);
        const QByteArray title = frame23("TIT2", latin1Text("Titel"));
        // 0x0FFFFFFF is the largest size four 7-bit bytes can hold. The claim is reported, yet the
        // title inside the real data is still read.
        QTest::newRow("tag size beyond the file") << tag(3, 0, title, 0, 0x0FFFFFFF) + audio << "Titel"
                                                  << "ID3v2.3-Tag beschädigt";
        QTest::newRow("frame size beyond the tag")
                << tag(3, 0, title + frame23("TALB", latin1Text("x"), 0x7FFFFFFF)) + audio << "Titel"
                << "ID3v2.3-Tag beschädigt";
        QTest::newRow("picture claiming 256 MB")
                << tag(4, 0, frame24("TIT2", utf8Text("Titel")) + frame24("APIC", "\0x\0\3\0", 0x0FFFFFFF), 10) + audio
                << "Titel"
                << "ID3v2.4-Tag beschädigt";
        // The last 0xFF gets a NUL after it, so 17 bytes of frame become 18 in the tag. The
        // frame's own size stays 7, counted before the insertion, and the title must keep its ÿ
        // without the extra byte.
        QTest::newRow("unsynchronised to the last byte")
                << tag(3, 0x80, unsynchronised(frame23("TIT2", latin1Text("Titel\xFF")))) + audio << "Titel\u00FF"
                << "";
        // The text has 13 bytes after the encoding byte: the byte order mark, five characters and
        // a lone 'x'. The half character is dropped and does not count as damage.
        QTest::newRow("odd UTF-16 byte count")
                << tag(3, 0, frame23("TIT2", utf16Text("Titel") + 'x'), 4) + audio << "Titel"
                << "";
        QTest::newRow("UTF-16 without byte order mark")
                << tag(3, 0, title + frame23("TPE1", bytes("\1A\0B\0")), 4) + audio << "Titel"
                << "";
        // The literal is split because a hex escape takes every hex digit that follows:
        // "\x0AAlbum" would read the A of Album as part of the number.
        QTest::newRow("text encoding 10") << tag(3, 0,
                                                 title
                                                         + frame23("TALB", bytes("\x0A"
                                                                                 "Album")),
                                                 4) + audio
                                          << "Titel"
                                          << "ID3v2.3-Tag beschädigt";
        // Unsynchronised, with a data length: decoded, its encoding byte is "E".
        QTest::newRow("text encoding E after decoding")
                << tag(4, 0, frame24("TIT2", utf8Text("Titel")) + "TALB" + synchsafe(7) + bytes("\0\x03\0\0\0\xFF\0EX"),
                       4) + audio
                << "Titel"
                << "ID3v2.4-Tag beschädigt";
        QTest::newRow("genre (999)") << tag(3, 0, title + frame23("TCON", latin1Text("(999)")), 4) + audio << "Titel"
                                     << "";
        QTest::newRow("track abc") << tag(3, 0, title + frame23("TRCK", latin1Text("abc")), 4) + audio << "Titel"
                                   << "";
        // Offset 9 is the second flag byte, after four bytes of identifier, four of size and the
        // first flag byte; 0x80 there marks a compressed frame in version 2.3. The title comes
        // after it, so the reader must step over the frame by its size.
        QTest::newRow("compressed frame")
                << tag(3, 0, frame23("TALB", "\x78\x9C" + QByteArray(40, '\xFF')).replace(9, 1, "\x80") + title, 4)
                           + audio
                << "Titel"
                << "";
        QTest::newRow("extended header beyond the tag") << tag(3, 0x40, synchsafe(0x0FFFFFFF) + title, 4) + audio << ""
                                                        << "ID3v2.3-Tag beschädigt";
        // Size bytes of a synchsafe number have their top bit clear, so 0xFF is invalid. The
        // version byte is still readable, which is why the note can name ID3v2.3.
        QTest::newRow("unreadable header") << QByteArray("ID3\x03\x00\x00\xFF\xFF\xFF\xFF", 10) + audio << ""
                                           << "ID3v2.3-Tag beschädigt";
        // The file ends after 5 of the 10 header bytes, and the note names no minor version.
        QTest::newRow("header only") << QByteArray("ID3\x04\x00", 5) << ""
                                     << "ID3v2-Tag beschädigt";
        QTest::newRow("empty file") << QByteArray() << ""
                                    << "kein Tag";
        QTest::newRow("version 2.2 frame beyond the tag")
                << tag(2, 0, frame22("TT2", latin1Text("Titel")) + QByteArray("TAL\xFF\xFF\xFF\0ab", 9)) + audio
                << "Titel"
                << "ID3v2.2-Tag beschädigt";
        // Just the 32-byte footer is there, so neither the claimed size nor the item count has any
        // data behind it.
        QTest::newRow("APE claiming 4 GB and a million items")
                << audio + QByteArray("APETAGEX", 8) + littleEndian(2000, 4) + littleEndian(0xFFFFFFFF, 4)
                           + littleEndian(1000000, 4) + littleEndian(0, 4) + QByteArray(8, '\0')
                << ""
                << "";
        // 4294967295 frames of 24 ms are about 1.03 * 10^11 ms, more than 32 bits hold. The row
        // checks that the title survives; the length is not compared.
        QTest::newRow("Xing claiming 4 billion frames")
                << tag(3, 0, title) + xingAudio(0xFFFFFFFF, 0xFFFFFFFF) << "Titel"
                << "";
        // Every position looks like the start of a frame sync, but a header of all ones has an
        // invalid bit rate, so a search for audio finds no frame in 300000 bytes.
        QTest::newRow("no audio, only noise") << QByteArray(300000, '\xFF') << ""
                                              << "kein Tag";
    }

    void hostile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, titel);
        QFETCH(QString, hinweis);
        const BestTags tags = readBytes(content);
        QCOMPARE(QString::fromStdString(tags.Titel), titel);
        // The note is compared when the row expects one or when a tag was found. A row with an
        // empty note and no recognised tag therefore checks the title alone, so that a "kein Tag"
        // there does not fail it.
        if (!hinweis.isEmpty() || tags.Tag.empty() == false)
            QCOMPARE(QString::fromStdString(tags.Hinweis), hinweis);
    }

    // A read that fails is the program's I/O error, never a record.
    void unreadableFile()
    {
#ifdef _WIN32
        // Written out rather than with the Qt macro, because the error code is checked too. QFAIL
        // is reached if the call returns normally.
        try {
            talvino::readBestTags(INVALID_HANDLE_VALUE);
            QFAIL("no failure");
        } catch (const talvino::EInOutError &e) {
            QCOMPARE(e.code(), talvino::iocode::InvalidHandle);
        }
#else
        QVERIFY_THROWS_EXCEPTION(talvino::EInOutError, talvino::readBestTags(-1));
        // A folder opens read-only without error, but read() on it fails. This reaches a failure
        // in the reading itself, unlike -1, which is no descriptor at all.
        const int folder = ::open(QFile::encodeName(dir_.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // If the open failed, folder would be -1 and the next check would pass for the wrong
        // reason.
        QVERIFY(folder >= 0);
        QVERIFY_THROWS_EXCEPTION(talvino::EInOutError, talvino::readBestTags(folder));
        ::close(folder);
#endif
    }

    void formats_data()
    {
        // kind selects the helper in formats(): "number", "year", "genre" or "dauer".
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("track 3/12") << "number"
                                    << "3/12"
                                    << "3";
        QTest::newRow("track 03") << "number"
                                  << " 03 "
                                  << "3";
        // Leading zeros are dropped, but a lone zero must remain "0" and not become empty.
        QTest::newRow("track 0") << "number"
                                 << "0"
                                 << "0";
        QTest::newRow("track /12") << "number"
                                   << "/12"
                                   << "";
        QTest::newRow("year date") << "year"
                                   << "2004-05-01T10:00"
                                   << "2004";
        // Fewer than four digits make no year: the result is empty, not a guessed century.
        QTest::newRow("year short") << "year"
                                    << "04"
                                    << "";
        QTest::newRow("genre (17)") << "genre"
                                    << "(17)"
                                    << "Rock";
        QTest::newRow("genre 17") << "genre"
                                  << "17"
                                  << "Rock";
        // Text after the number in brackets takes precedence over the genre the number stands for.
        QTest::newRow("genre (17)Text") << "genre"
                                        << "(17)Hard Rock"
                                        << "Hard Rock";
        QTest::newRow("genre (RX)") << "genre"
                                    << "(RX)"
                                    << "Remix";
        QTest::newRow("genre 255") << "genre"
                                   << "255"
                                   << "";
        // A number outside the genre list gives an empty genre, whereas text that is no number
        // passes through unchanged, as "Krautrock" does below.
        QTest::newRow("genre 1234") << "genre"
                                    << "1234"
                                    << "";
        QTest::newRow("genre text") << "genre"
                                    << "Krautrock"
                                    << "Krautrock";
        // 205 = 3 * 60 + 25. Minutes and seconds have two digits, hours as many as they need.
        QTest::newRow("205 s") << "dauer"
                               << "205"
                               << "0:03:25";
        QTest::newRow("10 h") << "dauer"
                              << "36000"
                              << "10:00:00";
    }

    void formats()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        namespace t = talvino::tagtext;
        const std::string in = input.toStdString();
        // Any kind other than the first three ends up in formatDauer, and toUInt gives 0 for text
        // that is no number. A misspelt kind in a row would thus be compared as a duration.
        const std::string out = kind == "number"  ? t::numberBefore(in)
                                : kind == "year"  ? t::yearOf(in)
                                : kind == "genre" ? t::genreOf(in)
                                                  : t::formatDauer(unsigned(input.toUInt()));
        QCOMPARE(QString::fromStdString(out), expected);
    }
};

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestBestTags)
#include "tst_best_tags.moc"
